/*
 * Builds the terms page from a table of texts fixed at compile time. The constructor sets up the
 * common page frame, adds the date, then walks kTerms and turns each entry into a numbered
 * section. The agreement note comes last, after the text it refers to. The numbers are worked out
 * from the table positions and are not part of the stored titles.
 */
#include "core/screens/info/terms_of_service_screen.h"

#include "core/screens/info/info_page.h"
#include "engine/ui/card.h"
#include "engine/ui/text.h"

#include <QLabel>
#include <QVBoxLayout>
#include <array>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {

constexpr int kTermsOfServiceUpdatedGap = 8;
constexpr int kTermsOfServiceBlockGap = 24;
// Wider than the gap between the date and the first section, to set the closing note apart from
// the numbered terms.
constexpr int kAgreementGap = 32;
constexpr int kInfoIconSize = 20;
constexpr engine::ui::TextStyle kAgreementStyle {12, QFont::Normal, palette::kGrey};

// Points at string literals, which live as long as the program, so nothing has to be freed. Plain
// pointers also let the whole table be constexpr, which a QString member would not allow here.
struct Term
{
    const char16_t *title;
    const char16_t *body;
};

// Keep the array size in step with the entries: one too many does not compile, but one too few
// leaves a last entry with null pointers that would show as an empty numbered section. Moving an
// entry renumbers those around it.
constexpr std::array<Term, 7> kTerms {{
    {u"Acceptance of Terms",
     u"By accessing or using Kelvane VPN, you agree to be bound by these Terms of Service. If you "
     u"disagree with any part of the terms, you may not access the service."},
    {u"Description of Service",
     u"Kelvane VPN provides virtual private network services designed to enhance your online "
     u"privacy and security."},
    {u"User Accounts",
     u"When you create an account with us, you must provide accurate and complete information. "
     u"You are responsible for safeguarding the password and for all activities that occur under "
     u"your account."},
    {u"Acceptable Use",
     u"You agree not to use the service for any illegal purposes, including but not limited to: "
     u"hacking, distributing malware, sending spam, or engaging in any activity that violates "
     u"applicable laws."},
    {u"Limitation of Liability",
     u"Kelvane VPN is provided \"as is\" without warranties of any kind. We shall not be liable "
     u"for any indirect, incidental, special, or consequential damages arising from your use of "
     u"the service."},
    {u"Changes to Terms",
     u"We reserve the right to modify these terms at any time. We will notify users of any "
     u"material changes via email or through the application."},
    {u"Contact Information",
     u"For any questions about these Terms, please contact us via WhatsApp (see the Support "
     u"screen)."},
}};

// Keeps the shared panel's own background and border; only the object name is set here, unlike the
// privacy page's tinted version.
QWidget *makeAgreementPanel()
{
    engine::ui::Card *panel = makeNotePanel(
        QStringLiteral("info"), palette::kGrey, kInfoIconSize,
        QStringLiteral("By using Kelvane VPN, you acknowledge that you have read, understood, and "
                       "agree to be bound by these Terms of Service."),
        kAgreementStyle);
    panel->setObjectName(QStringLiteral("termsAgreement"));
    return panel;
}

} // namespace

TermsOfServiceScreen::TermsOfServiceScreen(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column =
        setUpInfoPage(this,
                      {QStringLiteral("termsOfServiceScreen"), QStringLiteral("Terms of Service"),
                       QStringLiteral("description"), QStringLiteral("Terms of Service")});
    column->addSpacing(kTermsOfServiceUpdatedGap);
    column->addWidget(makeLastUpdatedLabel());
    column->addSpacing(kTermsOfServiceBlockGap);
    // The index is needed for the number as well as the entry, hence no range-based loop. The
    // seventh and last entry has index 6 and shows as "7. Contact Information".
    for (std::size_t i = 0; i < kTerms.size(); ++i) {
        // Each title shows its place in the list: "1. Acceptance of Terms".
        const QString title =
            QString::number(i + 1) + QStringLiteral(". ") + QString::fromUtf16(kTerms[i].title);
        // fromUtf16 reads up to the literal's terminating zero and makes a QString of its own.
        column->addWidget(makeInfoSection(title, QString::fromUtf16(kTerms[i].body)));
    }
    // Below the last section's own room.
    column->addSpacing(kAgreementGap);
    column->addWidget(makeAgreementPanel());
    // Absorbs leftover height so that the sections stay together at the top.
    column->addStretch(1);
}

} // namespace kelvane
