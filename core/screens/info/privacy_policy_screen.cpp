/*
 * Builds the privacy policy as one column of widgets inside the common information page frame. The
 * wording comes from sections(), which returns title and body pairs in reading order, and the
 * constructor turns each pair into a section widget. The date and the commitment panel go in
 * before the sections, and a stretch closes the column. Everything happens once in the
 * constructor, so the page keeps no state of its own.
 */
#include "core/screens/info/privacy_policy_screen.h"

#include "core/screens/info/info_page.h"
#include "engine/ui/card.h"
#include "engine/ui/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {

constexpr int kUpdatedGap = 8;
// Used twice, above and below the commitment panel, so the panel keeps equal room on both sides.
constexpr int kPrivacyPolicyBlockGap = 24;
constexpr int kPrivacyPolicyShieldSize = 28;
// Share of the accent colour in the panel's background, 0 to 1; at 0.1 the white text still stands
// out from it.
constexpr qreal kPanelTint = 0.1;
constexpr engine::ui::TextStyle kPanelStyle {14, QFont::Medium, palette::kWhite};

// One heading with its finished body text; bullets are already joined into the body by the time it
// is stored here.
struct Section
{
    QString title;
    QString body;
};

// Builds the list anew on each call. The order here is the order on the page. Six bodies go
// through bulletedBody, while the last two are plain paragraphs passed as they are; both kinds end
// up as a single string, so the caller need not tell them apart.
QList<Section> sections()
{
    return {
        {QStringLiteral("Information We Collect"),
         bulletedBody(
             QStringLiteral("We collect minimal information necessary to provide our services:"),
             {QStringLiteral("Technical logs for troubleshooting (no browsing history)"),
              QStringLiteral("App usage statistics (anonymous)")})},
        {QStringLiteral("No-Logs Policy"),
         bulletedBody(QStringLiteral("Kelvane VPN operates under a strict no-logs policy. We do "
                                     "not monitor, record, log, or store any of your online "
                                     "activities, including:"),
                      {QStringLiteral("Browsing history"),
                       QStringLiteral("Traffic destination or content"),
                       QStringLiteral("DNS queries"), QStringLiteral("Connection timestamps"),
                       QStringLiteral("IP addresses used while connected")})},
        {QStringLiteral("How We Use Information"),
         bulletedBody(QStringLiteral("We use the collected information solely for:"),
                      {QStringLiteral("Providing and maintaining the VPN service"),
                       QStringLiteral("Improving app performance and user experience"),
                       QStringLiteral("Communicating important service updates")})},
        {QStringLiteral("Data Security"),
         bulletedBody(QStringLiteral("We implement industry-standard security measures including:"),
                      {QStringLiteral("Encryption for all VPN tunnels"),
                       QStringLiteral("Regular security audits"),
                       QStringLiteral("Limited access to user data by staff")})},
        {QStringLiteral("Third-Party Services"),
         bulletedBody(QStringLiteral("We use trusted third-party services only when necessary:"),
                      {QStringLiteral("Cloud infrastructure providers (encrypted data only)")})},
        {QStringLiteral("Your Rights"),
         bulletedBody(QStringLiteral("You have the right to:"),
                      {QStringLiteral("Access your personal data"),
                       QStringLiteral("Request deletion of your account and data"),
                       QStringLiteral("Export your data"),
                       QStringLiteral("Opt-out of non-essential communications")})},
        {QStringLiteral("Changes to This Policy"),
         QStringLiteral("We may update our Privacy Policy from time to time. We will notify you of "
                        "any changes by posting the new Privacy Policy in the app and updating "
                        "the \"Last updated\" date.")},
        {QStringLiteral("Contact Us"),
         QStringLiteral("If you have any questions about this Privacy Policy, please contact us "
                        "via WhatsApp (see the Support screen).")},
    };
}

// Takes the shared note panel and recolours it after creation, so the terms page's panel, made by
// the same helper, is not affected.
QWidget *makeCommitmentPanel()
{
    engine::ui::Card *panel = makeNotePanel(
        QStringLiteral("verified_user"), palette::kAccent, kPrivacyPolicyShieldSize,
        QStringLiteral("Your privacy is our top priority. We follow a strict no-logs policy and do "
                       "not collect or store your online activity."),
        kPanelStyle);
    panel->setObjectName(QStringLiteral("privacyCommitment"));
    // The faint fill and the full-strength border use the same accent, which ties the panel to its
    // icon.
    panel->setBackground(palette::withOpacity(palette::kAccent, kPanelTint));
    panel->setBorderColor(palette::kAccent);
    return panel;
}

} // namespace

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget *parent) : QWidget(parent)
{
    // The title is given twice: the second string is for the top bar, the fourth for the large
    // heading under the icon.
    QVBoxLayout *column =
        setUpInfoPage(this,
                      {QStringLiteral("privacyPolicyScreen"), QStringLiteral("Privacy Policy"),
                       QStringLiteral("privacy_tip"), QStringLiteral("Privacy Policy")});
    column->addSpacing(kUpdatedGap);
    column->addWidget(makeLastUpdatedLabel());
    column->addSpacing(kPrivacyPolicyBlockGap);
    column->addWidget(makeCommitmentPanel());
    column->addSpacing(kPrivacyPolicyBlockGap);
    // The temporary list stays alive until the loop ends, so the references into it are valid for
    // each pass.
    for (const Section &section : sections())
        column->addWidget(makeInfoSection(section.title, section.body));
    // Takes up spare height on a tall window; without it the blocks above would be spread apart.
    column->addStretch(1);
}

} // namespace kelvane
