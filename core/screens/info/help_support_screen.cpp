/*
 * Assembles the help page from top to bottom: introduction, contact cards, frequent questions,
 * troubleshooting and footer. setUpInfoPage supplies the app bar, scrolling area and heading, and
 * returns the column that the constructor goes on filling. The texts are constants held here,
 * turned into widgets by the build functions. Each of those returns a widget without a parent,
 * which the column then adopts.
 */
#include "core/screens/info/help_support_screen.h"

#include "core/screens/info/contact_card.h"
#include "core/screens/info/faq_item.h"
#include "core/screens/info/info_page.h"
#include "core/screens/info/support_chat.h"
#include "core/screens/info/troubleshooting_panel.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {

constexpr int kIntroGap = 8;
constexpr int kBlockGap = 32;
constexpr int kHelpSupportCardGap = 12;
constexpr int kFaqGap = 12;
constexpr int kHeadingGap = 16;
constexpr engine::ui::TextStyle kIntroStyle {15, QFont::Normal, palette::kGrey};
constexpr engine::ui::TextStyle kFaqHeadingStyle {20, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kFooterNameStyle {14, QFont::DemiBold, palette::kGrey};
constexpr engine::ui::TextStyle kFooterVersionStyle {12, QFont::Normal, palette::kDarkGrey};

// Plain pointers to UTF-16 literals, so the table below can be constexpr and needs no QString
// built at startup.
struct Faq
{
    const char16_t *question;
    const char16_t *answer;
};

// Shown in this order. The size must match the entries: one too small does not compile, while one
// too large leaves null pointers at the end, which would become blank panels.
constexpr std::array<Faq, 5> kFaqs {{
    {u"How do I connect to a VPN server?",
     u"Open the app, select a server location from the Servers tab, then tap the \"Connect\" "
     u"button on the home screen. The shield icon will turn green when connected."},
    {u"Why is my connection slow?",
     u"VPN speed depends on server distance and load. Try connecting to a server closer to your "
     u"location (lower ping)."},
    {u"What is the Kill Switch?",
     u"If the VPN tunnel drops unexpectedly, Kill Switch pauses the app's protected features and "
     u"tries to reconnect automatically instead of silently falling back to your normal "
     u"connection. Enable it in Settings > Connection."},
    {u"Is my data really private?",
     u"Absolutely. We operate under a strict no-logs policy. We do not track, store, or share your "
     u"browsing history, traffic content, or IP addresses."},
    {u"Which protocols do you support?",
     u"We currently use Kelvane Protocol, providing state-of-the-art cryptography and optimal "
     u"performance."},
}};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. QString entries cannot be constexpr, hence a function and not a table like the one
// above.
const QList<TroubleshootingPanel::Entry> &troubleshooting()
{
    static const QList<TroubleshootingPanel::Entry> entries {
        {QStringLiteral("Connection fails"),
         QStringLiteral(
             "Check your internet connection, try a different server, or restart the app.")},
        {QStringLiteral("App crashes"),
         QStringLiteral("Ensure you have the latest version installed. Clear app cache or "
                        "reinstall if needed.")},
        {QStringLiteral("Can't access specific websites"),
         QStringLiteral("Try switching servers. Some sites may block VPN IPs - contact support for "
                        "assistance.")},
        {QStringLiteral("Battery drain"),
         QStringLiteral("VPN encryption requires processing power. Enable \"Battery Saver\" mode "
                        "in settings to reduce usage.")},
    };
    return entries;
}

// The version line is fixed text, so a release has to change it here. The caller must put the
// returned widget in a layout to give it an owner.
QWidget *makeFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("helpFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (auto *label : {engine::ui::makeLabel(QStringLiteral("Kelvane VPN"), kFooterNameStyle),
                        engine::ui::makeLabel(QStringLiteral("Version 1.0.0 (Build 2026.4)"),
                                              kFooterVersionStyle)}) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    return footer;
}

} // namespace

HelpSupportScreen::HelpSupportScreen(QWidget *parent) : QWidget(parent)
{
    // The column has no spacing of its own, so each gap below is added explicitly. The page's icon
    // and heading are already in it, and everything added from here on scrolls with them.
    QVBoxLayout *column =
        setUpInfoPage(this,
                      {QStringLiteral("helpSupportScreen"), QStringLiteral("Help & Support"),
                       QStringLiteral("help"), QStringLiteral("How Can We Help?")});
    column->addSpacing(kIntroGap);
    auto *intro = engine::ui::makeLabel(
        QStringLiteral("Find answers to common questions or contact our support team."),
        kIntroStyle);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(kBlockGap);
    column->addWidget(buildContactCards());
    column->addSpacing(kBlockGap);
    column->addWidget(buildFaq());
    column->addSpacing(kBlockGap);
    column->addWidget(new TroubleshootingPanel(troubleshooting()));
    column->addSpacing(kBlockGap);
    column->addWidget(makeFooter());
    // Takes up the spare height when the page is taller than its content, so the blocks stay at
    // the top and are not spread apart.
    column->addStretch(1);
}

// Creates both cards, keeps them in members and ties each to its action. Passing `this` as context
// ends the connections together with the page.
QWidget *HelpSupportScreen::buildContactCards()
{
    _whatsapp = new ContactCard(QStringLiteral("chat"), QStringLiteral("WhatsApp"),
                                QStringLiteral("Chat with us"));
    _whatsapp->setObjectName(QStringLiteral("whatsappContactCard"));
    // Nothing to show when the chat cannot be opened: the card simply does nothing.
    connect(_whatsapp, &ContactCard::clicked, this, [] { support_chat::openSupportChat(); });
    _liveChat = new ContactCard(QStringLiteral("chat_bubble"), QStringLiteral("Live Chat"),
                                QStringLiteral("Available 24/7"));
    _liveChat->setObjectName(QStringLiteral("liveChatContactCard"));
    connect(_liveChat, &ContactCard::clicked, this, &HelpSupportScreen::showLiveChatNotice);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kHelpSupportCardGap);
    // Equal stretches make the two cards share the row evenly, whatever the length of their texts.
    layout->addWidget(_whatsapp, 1);
    layout->addWidget(_liveChat, 1);
    return row;
}

// Turns the question table into one FaqItem per entry. Each call appends to _faqItems, so it is
// meant to run once, from the constructor.
QWidget *HelpSupportScreen::buildFaq()
{
    auto *faq = new QWidget;
    faq->setObjectName(QStringLiteral("faqSection"));
    auto *column = new QVBoxLayout(faq);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFaqGap);
    auto *heading =
        engine::ui::makeLabel(QStringLiteral("Frequently Asked Questions"), kFaqHeadingStyle);
    heading->setWordWrap(true);
    column->addWidget(heading);
    // Only the difference is added, because the column already puts 12 between its widgets: 16 -
    // 12 = 4 more makes 16 below the heading.
    column->addSpacing(kHeadingGap - kFaqGap);
    for (std::size_t i = 0; i < kFaqs.size(); ++i) {
        // Names count from 1: the first item is "faq1", and FaqItem derives "faq1Header" and
        // "faq1Answer" from it. Changing the order of the table therefore changes which question a
        // name refers to.
        auto *item =
            new FaqItem(QString::fromUtf16(kFaqs[i].question), QString::fromUtf16(kFaqs[i].answer),
                        QStringLiteral("faq%1").arg(i + 1));
        _faqItems << item;
        column->addWidget(item);
    }
    return faq;
}

// Runs on a tap on the Live Chat card. It opens no chat and only shows a message in the accent
// colour.
void HelpSupportScreen::showLiveChatNotice()
{
    // Each tap queues its own notice.
    engine::ui::SnackBarQueue::of(this)->show(QStringLiteral("Live chat coming soon!"),
                                              palette::kAccent);
}

} // namespace kelvane
