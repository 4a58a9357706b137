/*
 * Builds the settings page as four sections and builds its content anew when the interface
 * language changes. event and changeEvent both call followLanguage, which calls _rebuild when the
 * language code differs. Kill switch and DNS shield are bound to app-wide values, while auto
 * connect and push notifications are kept in the page's own fields, so both kinds keep their state
 * across a rebuild. Rows that lead somewhere push a new page or open one of two dialogs, which the
 * destructor closes. A chosen language travels from the selector through chooseLanguage to
 * KelvaneApp::setLocale.
 */
#include "core/screens/settings/settings_screen.h"

#include "core/app/app_settings.h"
#include "core/app/kelvane_app.h"
#include "core/screens/account/account_screen.h"
#include "core/screens/info/help_support_screen.h"
#include "core/screens/info/privacy_policy_screen.h"
#include "core/screens/info/terms_of_service_screen.h"
#include "core/screens/main_navigation_screen.h"
#include "core/screens/navigation_bar.h"
#include "core/screens/settings/info_settings_tile.h"
#include "core/screens/settings/language_selector.h"
#include "core/screens/settings/settings_section.h"
#include "core/screens/settings/settings_tile.h"
#include "core/screens/settings/split_tunneling_dialog.h"
#include "core/screens/settings/toggle_settings_tile.h"
#include "core/screens/shield/security_scanner_screen.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/modal.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/switch.h"
#include "engine/ui/text.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {

using namespace std::chrono_literals;

constexpr int kSettingsPageMargin = 20;
constexpr int kSettingsSectionSpacing = 24;
constexpr auto kLanguageSnackDuration = 2000ms;

// These texts do not come from _l10n, so a rebuild in another language leaves them as they are.
const QString kAccountSectionTitle = QStringLiteral("Conta");
const QString kAccountTitle = QStringLiteral("Minha Conta");
const QString kAccountSubtitle = QStringLiteral("Perfil de convidado e WhatsApp vinculado");
const QString kDnsShieldTitle = QStringLiteral("DNS Shield (Anti-Malware & Phishing)");
const QString kDnsShieldSubtitle =
    QStringLiteral("Filtra ameaças e bloqueia conexões maliciosas no DNS");
const QString kSplitTunnelingSubtitle = QStringLiteral("Túnel dividido para aplicativos");
const QString kDiagnosticsTitle = QStringLiteral("Diagnóstico de Rede & Integridade");
const QString kDiagnosticsSubtitle =
    QStringLiteral("Auditoria de IP, DNS Shield e integridade do aparelho");

// Returns the tile with its own type, so it can be named in the same expression that creates it
// and still be connected as that type.
template<typename Tile>
Tile *named(Tile *tile, const char *objectName)
{
    tile->setObjectName(QString::fromLatin1(objectName));
    return tile;
}

// A switch row that shows an app-wide value, follows its changes and sets it when turned.
ToggleSettingsTile *boundToggle(const QString &iconName, const QString &title,
                                const QString &subtitle, engine::ObservableValue<bool> &value,
                                const char *switchName)
{
    auto *tile = new ToggleSettingsTile(iconName, title, subtitle, value.value());
    tile->toggle()->setObjectName(QString::fromLatin1(switchName));
    // Turning the switch just writes the shared value; the tile is set from the subscription
    // below, as for a change made elsewhere. The value is captured by reference and must outlive
    // the tile.
    QObject::connect(tile, &ToggleSettingsTile::changed, tile, [&value](bool on) { value = on; });
    value.subscribe(tile, [tile](bool on) { tile->setValue(on); });
    return tile;
}

} // namespace

// The parent is asked for the language because it has to be known before buildContent runs; event
// corrects it if the page is placed in an app later.
SettingsScreen::SettingsScreen(QWidget *parent)
    : QWidget(parent), _l10n(localizationsAt(parent)), _scroll(nullptr)
{
    setObjectName(QStringLiteral("settingsScreen"));
    // A plain child widget paints no background of its own, so the Window colour set below would
    // not show without this.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette::kBackground);
    setPalette(background);

    _scroll = engine::ui::makeVerticalScroll(buildContent(), QStringLiteral("settingsScroll"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
}

SettingsScreen::~SettingsScreen()
{
    // The dialogs live above the window, not inside the page: they go with the page.
    if (_languageDialog)
        _languageDialog->close();
    if (_splitDialog)
        _splitDialog->close();
}

AppLocalizations SettingsScreen::localizationsAt(const QWidget *context)
{
    // Outside an app (a page shown on its own) the page speaks the app's start language.
    if (std::optional<AppLocalizations> found = AppLocalizations::of(context))
        return *found;
    return lookupAppLocalizations(KelvaneApp::kDefaultLocale);
}

// The reference points into the static list of settingsLanguages, so it outlives the page.
const LanguageEntry &SettingsScreen::currentLanguageEntry() const
{
    return languageEntryFor(_l10n.languageCode());
}

// A dialog that is already closing counts as gone, so a new one can be opened before the old one
// has been destroyed.
engine::ui::Modal *SettingsScreen::languageSelector() const
{
    return _languageDialog && !_languageDialog->isClosing() ? _languageDialog.data() : nullptr;
}

engine::ui::Modal *SettingsScreen::splitTunnelingDialog() const
{
    return _splitDialog && !_splitDialog->isClosing() ? _splitDialog.data() : nullptr;
}

// Covers a page placed in the app after it was made; outside an app it keeps the language it has.
// The base class still has to see the event.
bool SettingsScreen::event(QEvent *event)
{
    // A page is made before the shell places it: once it is inside the app, it takes the app's
    // language.
    if (event->type() == QEvent::ParentChange && KelvaneApp::of(this))
        followLanguage();
    return QWidget::event(event);
}

// Covers a language change that reaches a page already in place.
void SettingsScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        followLanguage();
    QWidget::changeEvent(event);
}

void SettingsScreen::followLanguage()
{
    AppLocalizations now = localizationsAt(this);
    // Avoids needless rebuilds, since ParentChange also arrives for moves that leave the language
    // alone. Just the language code is compared.
    if (now.languageCode() == _l10n.languageCode())
        return;
    // Must be set before _rebuild, because buildContent takes its texts from _l10n.
    _l10n = std::move(now);
    _rebuild();
}

void SettingsScreen::_rebuild()
{
    // Read before the content is taken out, since the scroll bar's range follows the content. The
    // value is clamped when set again: 500 against a new maximum of 420 ends at 420.
    const int scrolled = _scroll->verticalScrollBar()->value();
    // The old rows may be in the middle of delivering the event that led here.
    engine::ui::retireWidget(_scroll->takeWidget());
    _scroll->setWidget(buildContent());
    Q_EMIT rebuilt();
    // The new content is laid out on the next pass; the place in the page is kept.
    QTimer::singleShot(0, this,
                       [this, scrolled] { _scroll->verticalScrollBar()->setValue(scrolled); });
}

// Returns the content without a parent; the scroll area it is handed to takes ownership.
QWidget *SettingsScreen::buildContent()
{
    auto *title = engine::ui::makeLabel(_l10n.settings(), engine::ui::text::kHeadline);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setWordWrap(true);

    // Replaces the pointers to the previous sections, which go with the old content. The builders
    // run from left to right, and the page shows the sections in this order.
    _sections = {buildConnectionSection(), buildAccountSection(), buildNotificationsSection(),
                 buildAboutSection()};
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSettingsPageMargin, kSettingsPageMargin, kSettingsPageMargin,
                               kSettingsPageMargin);
    column->setSpacing(kSettingsSectionSpacing);
    column->addWidget(title);
    for (SettingsSection *section : std::as_const(_sections))
        column->addWidget(section);
    column->addStretch(1);
    return content;
}

SettingsSection *SettingsScreen::buildConnectionSection()
{
    auto *protocol = named(new InfoSettingsTile(QStringLiteral("shield"), _l10n.protocol(),
                                                _l10n.wireguard(), _l10n.protocolDesc()),
                           "protocolTile");
    auto *killSwitch = boundToggle(QStringLiteral("power_settings_new"), _l10n.killSwitch(),
                                   _l10n.killSwitchDesc(), killSwitchEnabled(), "killSwitchSwitch");
    auto *dnsShield = boundToggle(QStringLiteral("shield"), kDnsShieldTitle, kDnsShieldSubtitle,
                                  dnsShieldEnabled(), "dnsShieldSwitch");

    auto *splitTunneling =
        named(new SettingsTile(QStringLiteral("alt_route"), SplitTunnelingDialog::kTitle,
                               kSplitTunnelingSubtitle),
              "splitTunnelingTile");
    connect(splitTunneling, &SettingsTile::clicked, this,
            &SettingsScreen::_showSplitTunnelingDialog);

    // The diagnostic opens as if disconnected, whatever the tunnel is doing.
    auto *diagnostics = named(new SettingsTile(QStringLiteral("health_and_safety"),
                                               kDiagnosticsTitle, kDiagnosticsSubtitle),
                              "diagnosticsTile");
    // A new page is made at the click and handed to pushPage, which deals with its lifetime.
    connect(diagnostics, &SettingsTile::clicked, this, [this] {
        pushPage(new SecurityScannerScreen(false, std::nullopt, kDiagnosticsLatency));
    });

    auto *autoConnect =
        new ToggleSettingsTile(QStringLiteral("autorenew"), _l10n.autoConnectSetting(),
                               _l10n.autoConnectDesc(), _autoConnect);
    autoConnect->toggle()->setObjectName(QStringLiteral("autoConnectSwitch"));
    // The handler stores the choice and sets the tile itself, as no shared value does it here. The
    // field, not the tile, carries the choice into the tile made by the next rebuild.
    connect(autoConnect, &ToggleSettingsTile::changed, this, [this, autoConnect](bool on) {
        _autoConnect = on;
        autoConnect->setValue(on);
    });

    auto *language = named(
        new SettingsTile(QStringLiteral("language"), _l10n.language(), currentLanguageEntry().name),
        "languageTile");
    connect(language, &SettingsTile::clicked, this, &SettingsScreen::_showLanguageSelector);

    auto *section = new SettingsSection(
        _l10n.connection(),
        {protocol, killSwitch, dnsShield, splitTunneling, diagnostics, autoConnect, language});
    section->setObjectName(QStringLiteral("connectionSection"));
    return section;
}

SettingsSection *SettingsScreen::buildAccountSection()
{
    auto *account = named(
        new SettingsTile(QStringLiteral("person"), kAccountTitle, kAccountSubtitle), "accountTile");
    connect(account, &SettingsTile::clicked, this, [this] { pushPage(new AccountScreen); });
    auto *section = new SettingsSection(kAccountSectionTitle, {account});
    section->setObjectName(QStringLiteral("accountSection"));
    return section;
}

SettingsSection *SettingsScreen::buildNotificationsSection()
{
    auto *push = new ToggleSettingsTile(QStringLiteral("notifications"), _l10n.pushNotifications(),
                                        _l10n.pushNotificationsDesc(), _pushNotifications);
    push->toggle()->setObjectName(QStringLiteral("pushNotificationsSwitch"));
    // Works like the auto connect row: the field keeps the choice, the tile shows it.
    connect(push, &ToggleSettingsTile::changed, this, [this, push](bool on) {
        _pushNotifications = on;
        push->setValue(on);
    });
    auto *section = new SettingsSection(_l10n.notifications(), {push});
    section->setObjectName(QStringLiteral("notificationsSection"));
    return section;
}

SettingsSection *SettingsScreen::buildAboutSection()
{
    // The version row is a row like the others but leads nowhere.
    auto *version = named(new SettingsTile(QStringLiteral("info"), _l10n.appVersion(), kAppVersion),
                          "appVersionTile");
    auto *terms = named(new SettingsTile(QStringLiteral("description"), _l10n.termsOfService(), {}),
                        "termsTile");
    connect(terms, &SettingsTile::clicked, this, [this] { pushPage(new TermsOfServiceScreen); });
    auto *privacy = named(
        new SettingsTile(QStringLiteral("privacy_tip"), _l10n.privacyPolicy(), {}), "privacyTile");
    connect(privacy, &SettingsTile::clicked, this, [this] { pushPage(new PrivacyPolicyScreen); });
    auto *help =
        named(new SettingsTile(QStringLiteral("help"), _l10n.helpSupport(), {}), "helpTile");
    connect(help, &SettingsTile::clicked, this, [this] { pushPage(new HelpSupportScreen); });

    auto *section = new SettingsSection(_l10n.about(), {version, terms, privacy, help});
    section->setObjectName(QStringLiteral("aboutSection"));
    return section;
}

// Takes over a page made without a parent: the stack gets it, or it is deleted when this screen is
// not inside a stack, so it does not leak.
void SettingsScreen::pushPage(QWidget *page)
{
    if (engine::ui::PageStack *stack = engine::ui::PageStack::of(this))
        stack->push(page);
    else
        delete page;
}

void SettingsScreen::_showSplitTunnelingDialog()
{
    // A second click while the dialog is open changes nothing.
    if (splitTunnelingDialog())
        return;
    auto *content = new SplitTunnelingDialog;
    engine::ui::Modal *modal = engine::ui::Modal::showDialog(this, content);
    // With the modal as context the connection ends when the modal is destroyed, so the captured
    // pointer is not used after that.
    connect(content, &SplitTunnelingDialog::closeRequested, modal, [modal] { modal->close(); });
    _splitDialog = modal;
}

void SettingsScreen::_showLanguageSelector()
{
    if (languageSelector())
        return;
    // The confirmation speaks the language in effect when the dialog opened, not the new one.
    const AppLocalizations opened = _l10n;
    auto *selector = new LanguageSelector(opened.selectLanguage(), currentLanguageEntry().code);
    engine::ui::Modal *modal = engine::ui::Modal::showDialog(this, selector);
    connect(selector, &LanguageSelector::closeRequested, modal, [modal] { modal->close(); });
    // The texts are copied into the lambda because _l10n may already hold the new language when
    // the message is put together.
    connect(selector, &LanguageSelector::chosen, this,
            [this, opened](const QString &code) { chooseLanguage(opened, code); });
    _languageDialog = modal;
}

void SettingsScreen::chooseLanguage(const AppLocalizations &opened, const QString &code)
{
    // Refers to the static list, so it stays valid even if setLocale leads to a rebuild of this
    // page.
    const LanguageEntry &entry = languageEntryFor(code);
    KelvaneApp::setLocale(this, entry.locale);
    if (_languageDialog)
        _languageDialog->close();

    auto *queue = engine::ui::SnackBarQueue::of(this);
    // Above the tab bar, like every message shown over the shell.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // The nearest shell up the parent chain gives the anchor; without one the anchor is left
        // as it was.
        if (auto *shell = qobject_cast<MainNavigationScreen *>(w)) {
            queue->setBottomAnchor(shell->navigationBar());
            break;
        }
    }
    // If the dialog opened in Portuguese and "de" was chosen, this is the Portuguese text, given
    // the name "German", since entry.name holds the English name.
    queue->show(opened.languageChanged(entry.name), palette::kAccent, kLanguageSnackDuration);
}

} // namespace kelvane
