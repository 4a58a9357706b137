// The help, privacy and terms pages: the questions opening and closing one by one, the live-chat
// notices queueing, the support chat link and its way through the host's URL opener, and the
// shape of the policy and terms sections.
#include "core/screens/info/contact_card.h"
#include "core/screens/info/faq_item.h"
#include "core/screens/info/help_support_screen.h"
#include "core/screens/info/line_spaced_label.h"
#include "core/screens/info/privacy_policy_screen.h"
#include "core/screens/info/support_chat.h"
#include "core/screens/info/terms_of_service_screen.h"
#include "engine/channels/binary_messenger.h"
#include "engine/ui/app_bar.h"
#include "engine/ui/icons.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QUrlQuery>
#include <memory>

using namespace kelvane;
using testsupport::RecordingUrlOpener;
using testsupport::TestEnvironment;
using testsupport::waitUntil;
namespace palette = engine::ui::palette;

namespace {

// The plain and the encoded form are both written out, so the encoder is compared with a fixed
// text and not with its own output. Of these characters only the spaces change; the "!" may stand
// in a query as it is.
const QString kPreset = QStringLiteral("Ola! Preciso de ajuda com o Kelvane VPN");
const QString kEncodedPreset =
    QStringLiteral("Ola!%20Preciso%20de%20ajuda%20com%20o%20Kelvane%20VPN");

struct Window
{
    Window()
    {
        stack.setRoot(new QLabel(QStringLiteral("settings")));
        stack.resize(440, 840);
        stack.show();
    }
    // Builds the page and hands it to the stack. Callers keep the pointer for their checks and do
    // not delete it; it must not be used once the Window has gone out of scope.
    template<typename Page>
    Page *open()
    {
        auto *page = new Page;
        stack.push(page);
        return page;
    }
    engine::ui::SnackBarQueue *snackBars() { return engine::ui::SnackBarQueue::of(&stack); }
    engine::ui::PageStack stack;
};

// Each question as "open" or "closed"; "mixed" when its answer and arrow disagree with it.
QStringList expandedStates(const HelpSupportScreen *page)
{
    QStringList states;
    for (const FaqItem *item : page->faqItems()) {
        const bool open = item->isExpanded();
        // isVisible needs every parent up to the window to be shown too, so this helper works only
        // for a page opened in a shown Window. An answer scrolled out of view still counts as
        // visible.
        const bool shown = item->answerLabel()->isVisible();
        const QColor arrow = item->arrow()->iconColor();
        // A row has three signs that must agree: the flag, the visible answer and the arrow's
        // colour. "mixed" is a word states() never produces, so any disagreement makes the
        // comparison fail.
        if (shown != open || arrow != (open ? palette::kAccent : palette::kGrey))
            states << QStringLiteral("mixed");
        else
            states << (open ? QStringLiteral("open") : QStringLiteral("closed"));
    }
    return states;
}

// Writes the expected result in the same words as expandedStates: {true, false} becomes "open",
// "closed". A failed comparison then reads as states and not as bare flags.
QStringList states(std::initializer_list<bool> open)
{
    QStringList list;
    for (bool o : open)
        list << (o ? QStringLiteral("open") : QStringLiteral("closed"));
    return list;
}

// The press goes to the header, the part of an item that takes clicks. The index counts from 0 and
// must be below the number of questions, since QList::at does no recovery from a bad one.
void tapQuestion(const HelpSupportScreen *page, int index)
{
    QTest::mouseClick(page->faqItems().at(index)->header(), Qt::LeftButton);
}

// Titles and bodies of a page's sections, in order.
QList<QPair<QString, QString>> sectionsOf(const QWidget *page)
{
    QList<QPair<QString, QString>> sections;
    // Starts from the bodies, which have a type of their own, and finds each title through the
    // body's parent: the first QLabel there. A section without a title gives an empty string and
    // stays in the list, so positions do not shift.
    for (const LineSpacedLabel *body : page->findChildren<LineSpacedLabel *>()) {
        const auto *title = body->parentWidget()->findChild<QLabel *>();
        sections.append({title ? title->text() : QString(), body->text()});
    }
    return sections;
}

// Stores one value in the test's own configuration directory. The folder is made first because a
// fresh environment may not have it, and QSettings writes its changes out when it is destroyed, so
// the value is on disk by the time the function returns.
void writeConfig(const TestEnvironment &env, const QString &key, const QString &value)
{
    QDir(env.configDir()).mkpath(QStringLiteral("kelvane"));
    QSettings conf(env.configDir() + QStringLiteral("/kelvane/kelvane.conf"), QSettings::IniFormat);
    conf.setValue(key, value);
}

} // namespace

class TestInfoScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        // Objects released with deleteLater wait for an event loop that a finished test no longer
        // runs. They are deleted here, before env goes, so that their destructors still run inside
        // the test's environment.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.reset();
    }

    void pagesHaveTheirTitles()
    {
        Window w;
        // The pages are pushed on top of one another, and the covered ones stay alive, so all
        // three titles can be read afterwards through the stored pointers.
        const QList<QPair<QWidget *, QString>> pages {
            {w.open<HelpSupportScreen>(), QStringLiteral("Help & Support")},
            {w.open<PrivacyPolicyScreen>(), QStringLiteral("Privacy Policy")},
            {w.open<TermsOfServiceScreen>(), QStringLiteral("Terms of Service")},
        };
        for (const auto &[page, title] : pages)
            QCOMPARE(page->findChild<engine::ui::AppBar *>()->title(), title);
    }

    // All five start collapsed; each opens and closes on its own.
    void questionsExpandIndependently()
    {
        Window w;
        auto *page = w.open<HelpSupportScreen>();
        QCOMPARE(page->faqItems().size(), 5);
        QCOMPARE(page->faqItems().first()->header()->findChild<QLabel *>()->text(),
                 QStringLiteral("How do I connect to a VPN server?"));
        QCOMPARE(expandedStates(page), states({false, false, false, false, false}));

        tapQuestion(page, 0);
        QCOMPARE(expandedStates(page), states({true, false, false, false, false}));
        // Question 0 is still open at this point. Opening question 2 must leave it so, which tells
        // independent items from a list where opening one closes the rest.
        tapQuestion(page, 2);
        QCOMPARE(expandedStates(page), states({true, false, true, false, false}));
        tapQuestion(page, 0);
        QCOMPARE(expandedStates(page), states({false, false, true, false, false}));
        // The header must answer the keyboard as it does the mouse: Space opens the last question
        // just as a click would.
        QTest::keyClick(page->faqItems().at(4)->header(), Qt::Key_Space);
        QCOMPARE(expandedStates(page), states({false, false, true, false, true}));
        QCOMPARE(page->faqItems().at(4)->answerLabel()->text(),
                 QStringLiteral("We currently use Kelvane Protocol, providing state-of-the-art "
                                "cryptography and optimal performance."));
    }

    // Two taps, two accent notices of 4 s, one after the other.
    void liveChatNoticesQueue()
    {
        Window w;
        auto *page = w.open<HelpSupportScreen>();
        QTest::mouseClick(page->liveChatCard(), Qt::LeftButton);
        QTest::mouseClick(page->liveChatCard(), Qt::LeftButton);
        const QString notice = QStringLiteral("Live chat coming soon!");
        // The first notice is already up and the second waits behind it. An equal text is not
        // merged with the one on display, so both taps get their notice.
        QCOMPARE(w.snackBars()->currentMessage(), notice);
        QCOMPARE(w.snackBars()->currentColor(), palette::kAccent);
        QCOMPARE(w.snackBars()->queuedMessages(), QStringList({notice}));
        // Recording starts when the first notice is already on display, so the list ends with one
        // entry, the second notice, although two were raised.
        QStringList shown;
        connect(w.snackBars(), &engine::ui::SnackBarQueue::shown, page,
                [&shown](const QString &text) { shown << text; });
        QVERIFY(waitUntil([&w] { return !w.snackBars()->isShowing(); }));
        QCOMPARE(shown, QStringList({notice}));
    }

    // Both rows lead to the same link. A missing slash is added after the base, and all but the
    // digits is dropped from the number: "+55 (21) 99999-8888" becomes 5521999998888.
    void chatLink_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("url");
        QTest::newRow("address with slash")
            << QStringLiteral("https://wa.me/") << QStringLiteral("5521999998888")
            << QStringLiteral("https://wa.me/5521999998888?text=");
        QTest::newRow("address without slash, number with separators")
            << QStringLiteral("https://wa.me") << QStringLiteral("+55 (21) 99999-8888")
            << QStringLiteral("https://wa.me/5521999998888?text=");
    }

    void chatLink()
    {
        QFETCH(QString, base);
        QFETCH(QString, phone);
        QFETCH(QString, url);
        const QString link = support_chat::chatUrl(base, phone);
        QCOMPARE(link, url + kEncodedPreset);
        // Strict mode refuses a link with characters that should have been escaped, where the
        // default mode would quietly mend it. Decoding the query afterwards shows that the message
        // survives the round trip.
        const QUrl parsed(link, QUrl::StrictMode);
        QVERIFY(parsed.isValid());
        QCOMPARE(QUrlQuery(parsed).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 kPreset);
    }

    void messageEncoding()
    {
        QCOMPARE(support_chat::encodeMessage(kPreset), kEncodedPreset);
        // Letters outside ASCII are escaped byte by byte from UTF-8, so "á" gives %C3%A1. "&" has
        // to become %26, or it would end the text parameter early, and a space becomes %20, not
        // "+".
        QCOMPARE(support_chat::encodeMessage(QStringLiteral("Olá & até?")),
                 QStringLiteral("Ol%C3%A1%20%26%20at%C3%A9%3F"));
    }

    // The base address and the number come from the configuration, the environment first.
    void chatLinkFollowsConfiguration()
    {
        // Nothing is configured yet, so this is the built-in link. The steps below add the file
        // and then the environment, each expected to win over the one before, and each call sees
        // the change without a restart.
        QCOMPARE(support_chat::configuredChatUrl(),
                 QStringLiteral("https://wa.me/5521999998888?text=") + kEncodedPreset);
        writeConfig(*env, QStringLiteral("supportChatBase"), QStringLiteral("https://chat.test/"));
        writeConfig(*env, QStringLiteral("supportPhone"), QStringLiteral("+1 555 0100"));
        QCOMPARE(support_chat::configuredChatUrl(),
                 QStringLiteral("https://chat.test/15550100?text=") + kEncodedPreset);
        // Only the number is overridden, so the base address still comes from the file: the two
        // settings are looked up separately.
        qputenv("KELVANE_SUPPORT_PHONE", "44 20 7946 0000");
        QCOMPARE(support_chat::configuredChatUrl(),
                 QStringLiteral("https://chat.test/442079460000?text=") + kEncodedPreset);
        // An environment variable belongs to the whole process, so it is removed again to keep it
        // from the tests that follow.
        qunsetenv("KELVANE_SUPPORT_PHONE");
    }

    void whatsappCardAsksThenOpens_data()
    {
        QTest::addColumn<bool>("canOpen");
        QTest::newRow("can open") << true;
        QTest::newRow("cannot open") << false;
    }

    // The card asks whether the link can be opened and opens it only then; either way nothing
    // shows on the page.
    void whatsappCardAsksThenOpens()
    {
        QFETCH(bool, canOpen);
        engine::InProcessMessenger messenger;
        // The messenger joins two ends in one process: the application asks on the core side, and
        // the recording opener answers on the host side. Both are in place before the click, since
        // the question is sent from there.
        engine::setCoreMessenger(&messenger.coreSide());
        RecordingUrlOpener opener(&messenger.hostSide());
        opener.canOpen = canOpen;
        Window w;
        auto *page = w.open<HelpSupportScreen>();
        QTest::mouseClick(page->whatsappCard(), Qt::LeftButton);

        const QString link = support_chat::configuredChatUrl();
        using Call = RecordingUrlOpener::Call;
        // The question always comes first and carries the same link as the launch. With canOpen
        // false it must remain the single call.
        QList<Call> expected {{QStringLiteral("canLaunch"), link}};
        if (canOpen)
            expected << Call {QStringLiteral("launch"), link};
        QVERIFY(waitUntil([&] { return opener.calls.size() == expected.size(); }));
        QTest::qWait(50); // nothing more follows
        QCOMPARE(opener.calls, expected);
        QVERIFY(!w.snackBars()->isShowing());
        // The messenger is a local object. The global pointer to it is cleared before it is
        // destroyed, so that later tests do not reach a dead one.
        engine::setCoreMessenger(nullptr);
    }

    // Without any opener the card still does nothing visible.
    void whatsappCardWithoutOpener()
    {
        engine::setCoreMessenger(nullptr);
        Window w;
        auto *page = w.open<HelpSupportScreen>();
        QTest::mouseClick(page->whatsappCard(), Qt::LeftButton);
        // Gives work queued by the click a chance to run, so that a notice raised a little later
        // would also be seen by the checks below.
        QCoreApplication::processEvents();
        QVERIFY(!w.snackBars()->isShowing());
        QCOMPARE(w.stack.currentPage(), page);
    }

    // Privacy sections: an introduction, an empty line and "• " bullets, or a plain paragraph.
    void privacySections()
    {
        Window w;
        const auto sections = sectionsOf(w.open<PrivacyPolicyScreen>());
        QCOMPARE(sections.size(), 8);
        QCOMPARE(sections.at(0).first, QStringLiteral("Information We Collect"));
        QCOMPARE(sections.at(0).second,
                 QStringLiteral("We collect minimal information necessary to provide our "
                                "services:\n\n• Technical logs for troubleshooting (no browsing "
                                "history)\n• App usage statistics (anonymous)"));
        // Counts bullets: the first follows an empty line, the others a single line break, and
        // either way each has exactly one "\n• " in front of it.
        QCOMPARE(sections.at(1).second.count(QStringLiteral("\n• ")), 5);
        QCOMPARE(sections.at(4).second,
                 QStringLiteral("We use trusted third-party services only when necessary:\n\n• "
                                "Cloud infrastructure providers (encrypted data only)"));
        QCOMPARE(sections.at(7).first, QStringLiteral("Contact Us"));
        QVERIFY(!sections.at(7).second.contains(QLatin1Char('\n')));
    }

    // Terms sections are numbered 1 to 7.
    void termsSectionsAreNumbered()
    {
        Window w;
        const auto sections = sectionsOf(w.open<TermsOfServiceScreen>());
        QStringList titles;
        // The number is part of the title text itself, so comparing the titles checks the
        // numbering, the order and the count of sections at once.
        for (const auto &section : sections)
            titles << section.first;
        QCOMPARE(
            titles,
            QStringList(
                {QStringLiteral("1. Acceptance of Terms"),
                 QStringLiteral("2. Description of Service"), QStringLiteral("3. User Accounts"),
                 QStringLiteral("4. Acceptable Use"), QStringLiteral("5. Limitation of Liability"),
                 QStringLiteral("6. Changes to Terms"), QStringLiteral("7. Contact Information")}));
        // Positions count from 0, so this is the body of section 5.
        QCOMPARE(sections.at(4).second,
                 QStringLiteral("Kelvane VPN is provided \"as is\" without warranties of any "
                                "kind. We shall not be liable for any indirect, incidental, "
                                "special, or consequential damages arising from your use of the "
                                "service."));
    }
};

QTEST_MAIN(TestInfoScreens)
#include "test_info_screens.moc"
