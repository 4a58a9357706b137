/*
 * Assembles the Shield page and runs its three asynchronous jobs: the timed diagnostic, the
 * credential check and the saving of a trusted Wi-Fi name. The page holds the transient flags and
 * texts, and _rebuild() pushes them into the header and the credential monitor, so a changed flag
 * shows once that has run. The toggles bypass this path and are bound directly to the service's
 * observable values. The jobs are static coroutines holding a QPointer to the page, and they ask
 * onDisplay() after a wait before touching it again.
 */
#include "core/screens/shield/security_scanner_screen.h"

#include "core/screens/shield/add_trusted_wifi_dialog.h"
#include "core/screens/shield/credential_monitor.h"
#include "core/screens/shield/diagnostic_steps.h"
#include "core/screens/shield/scan_status_header.h"
#include "core/screens/shield/shield_section.h"
#include "core/screens/shield/shield_toggle_tile.h"
#include "core/screens/shield/threat_counters.h"
#include "core/screens/shield/trusted_wifi_chips.h"
#include "core/services/shield_security_service.h"
#include "engine/time.h"
#include "engine/ui/app_bar.h"
#include "engine/ui/card.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/modal.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace kelvane {

namespace palette = engine::ui::palette;
using Shield = KelvaneShieldService;

namespace {

using namespace std::chrono_literals;

// Pause after each step's text, so the three steps take about 1500 ms together.
constexpr engine::time::Millis kScanStepDuration = 500ms;
constexpr int kSecurityScannerPageMargin = 20;
constexpr int kSecurityScannerSectionSpacing = 24;
constexpr int kAddIconSize = 18;
constexpr engine::ui::TextStyle kTrustedHeadingStyle {13, QFont::DemiBold, palette::kWhite};

// Progress is a fraction from 0 to 1. The text is a pointer to a literal, which lets the table be
// constexpr.
struct ScanStep
{
    qreal progress;
    const char16_t *text;
};

// The diagnostic reads and measures nothing: these texts and their pauses are the whole of it.
constexpr std::array<ScanStep, 3> kScanSteps {{
    {0.15, u"1/3 Verificando interface local do dispositivo..."},
    {0.55, u"2/3 Auditando Túnel Criptografado & Kelvane Shield..."},
    {0.85, u"3/3 Testando rota de baixa latência no Nó Kelvane..."},
}};

// One row of a toggle table: the tile's texts, the value it controls and the object name of its
// switch.
struct ToggleSpec
{
    const char16_t *title;
    const char16_t *subtitle;
    // A function returning a reference to the observable, not the observable itself: building the
    // tables does not call into the service, which happens when toggleTiles() runs.
    engine::ObservableValue<bool> &(*field)();
    const char *switchName;
};

const std::array<ToggleSpec, 3> kShieldToggles {{
    {u"Anti-Malware & Anti-Phishing",
     u"Bloqueia sites falsos de bancos, golpes Pix e malwares na borda DNS (0ms de impacto).",
     &Shield::antiMalwarePhishing, "antiMalwarePhishingSwitch"},
    {u"Ad & Tracker Blocker",
     u"Neutraliza telemetria invasiva e scripts pesados, acelerando o carregamento de sites.",
     &Shield::adTrackerBlocker, "adTrackerBlockerSwitch"},
    {u"Proteção Familiar (Safe DNS)", u"Bloqueia domínios de conteúdo adulto e sites de apostas.",
     &Shield::familySafeFilter, "familySafeFilterSwitch"},
}};

const std::array<ToggleSpec, 2> kAutoShieldToggles {{
    {u"Ativar Automaticamente em Wi-Fi Público",
     u"Liga a blindagem imediatamente ao conectar em aeroportos, hotéis, cafés e redes "
     u"desconhecidas.",
     &Shield::autoShieldPublicWifi, "autoShieldPublicWifiSwitch"},
    {u"Pausar no Wi-Fi de Casa / Confiável", u"Mantém conexão direta nas redes cadastradas abaixo.",
     &Shield::pauseOnTrustedWifi, "pauseOnTrustedWifiSwitch"},
}};

const std::array<ToggleSpec, 2> kShortcutToggles {{
    {u"Status na Tela Bloqueada / Dynamic Island",
     u"Exibe indicador de proteção e tempo de sessão no topo do aparelho.",
     &Shield::iosLiveActivityEnabled, "iosLiveActivitySwitch"},
    {u"Botão Rápido na Central de Controle",
     u"Conectar/desconectar em 1 toque sem precisar abrir o aplicativo.",
     &Shield::quickSettingsTileEnabled, "quickSettingsTileSwitch"},
}};

// Turns a table of any length into tiles in table order. They have no parent yet;
// makeStackedCard() puts them in a layout, which takes them over.
template<std::size_t N>
QList<QWidget *> toggleTiles(const std::array<ToggleSpec, N> &specs)
{
    QList<QWidget *> tiles;
    for (const ToggleSpec &spec : specs) {
        tiles << new ShieldToggleTile(QString::fromUtf16(spec.title),
                                      QString::fromUtf16(spec.subtitle), spec.field(),
                                      QString::fromLatin1(spec.switchName));
    }
    return tiles;
}

} // namespace

// The content is built before the first _rebuild(), which dereferences _header and _monitor
// without a check. QCoro tasks start running at once, so _startScan() has already shown the first
// step when the constructor returns.
SecurityScannerScreen::SecurityScannerScreen(bool isConnected, std::optional<QString> clientIp,
                                             int ping, QWidget *parent)
    : QWidget(parent), _isConnected(isConnected), _clientIp(std::move(clientIp)), _ping(ping)
{
    setObjectName(QStringLiteral("securityScannerScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    // Before :: the compiler looks up only namespaces and types, so palette:: means the alias here
    // although palette() is also a QWidget method.
    background.setColor(QPalette::Window, palette::kBackground);
    setPalette(background);

    auto *appBar = new engine::ui::AppBar(QStringLiteral("Kelvane Shield & Diagnóstico"));
    appBar->setObjectName(QStringLiteral("shieldAppBar"));
    appBar->setBackLabel(QStringLiteral("Voltar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    column->addWidget(
        engine::ui::makeVerticalScroll(buildContent(), QStringLiteral("shieldScroll")), 1);

    // Both run on without being waited for: the load only refreshes what already follows the
    // Shield's values, and the diagnostic looks after itself.
    Shield::initialize();
    _rebuild();
    _startScan();
}

// The pointer is null when no dialog is open or the dialog has already been destroyed, and there
// is nothing to close then.
SecurityScannerScreen::~SecurityScannerScreen()
{
    // The dialog lives above the window, not inside the page: it goes with the page.
    if (_wifiDialog)
        _wifiDialog->close();
}

engine::ui::Modal *SecurityScannerScreen::addWifiDialog() const
{
    return _wifiDialog;
}

// The connection is tested first, so the anti-malware switch counts only with the tunnel up:
// (false, true) still gives 45.
int SecurityScannerScreen::protectionPercentage(bool isConnected, bool antiMalwarePhishing)
{
    if (!isConnected)
        return kDisconnectedPercentage;
    return antiMalwarePhishing ? kFullPercentage : kWithoutAntiMalwarePercentage;
}

// Creates the widgets that _rebuild() and the accessors reach through member pointers, then stacks
// the sections from top to bottom. The connection flag and latency are const, so the header and
// steps can take them once here.
QWidget *SecurityScannerScreen::buildContent()
{
    _header = new ScanStatusHeader(_isConnected);
    // The returned task is dropped on purpose: a QCoro coroutine carries on when its Task object
    // is destroyed.
    connect(_header, &ScanStatusHeader::scanRequested, this, [this] { _startScan(); });
    _steps = new DiagnosticSteps(_isConnected, _ping);
    _counters = new ThreatCounters;
    _monitor = new CredentialMonitor;
    connect(_monitor, &CredentialMonitor::auditRequested, this, [this] { _handleCheckBreach(); });

    auto *monitorCard = makeStackedCard({_monitor});
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("shieldContent"));
    auto *column = new QVBoxLayout(content);
    // The top margin is 20 / 2 = 10, the other three are 20.
    column->setContentsMargins(kSecurityScannerPageMargin, kSecurityScannerPageMargin / 2,
                               kSecurityScannerPageMargin, kSecurityScannerPageMargin);
    column->setSpacing(kSecurityScannerSectionSpacing);
    column->addWidget(_header);
    column->addWidget(makeShieldSection(QStringLiteral("Diagnóstico Visual de Rede (3 Etapas)"),
                                        _steps, QStringLiteral("diagnosticSection")));
    column->addWidget(makeShieldSection(QStringLiteral("Contador de Ameaças Bloqueadas"), _counters,
                                        QStringLiteral("countersSection")));
    column->addWidget(makeShieldSection(QStringLiteral("Kelvane Shield (DNS Zero-Latency)"),
                                        makeStackedCard(toggleTiles(kShieldToggles)),
                                        QStringLiteral("shieldTogglesSection")));
    column->addWidget(makeShieldSection(QStringLiteral("Auto-Shield para Wi-Fi Público"),
                                        buildAutoShieldSection(),
                                        QStringLiteral("autoShieldSection")));
    column->addWidget(makeShieldSection(QStringLiteral("Monitor de Credenciais (24/7)"),
                                        monitorCard, QStringLiteral("credentialSection")));
    column->addWidget(makeShieldSection(QStringLiteral("Atalhos Nativos (iOS & Android)"),
                                        makeStackedCard(toggleTiles(kShortcutToggles)),
                                        QStringLiteral("shortcutsSection")));
    column->addStretch(1);
    return content;
}

// Two toggle tiles followed by the block of trusted networks as a third row of the same card, so a
// divider also separates it from the toggles. Sets _chips on the way.
QWidget *SecurityScannerScreen::buildAutoShieldSection()
{
    auto *add = new QPushButton(QStringLiteral("Adicionar Wi-Fi"));
    add->setObjectName(QStringLiteral("addWifiButton"));
    add->setFlat(true);
    add->setIcon(engine::ui::icon(QStringLiteral("add"), palette::kAccent, kAddIconSize));
    add->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 6px; }")
                           .arg(palette::kAccent.name()));
    connect(add, &QPushButton::clicked, this, &SecurityScannerScreen::_showAddTrustedWifiDialog);

    auto *trusted = new QWidget;
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *trustedTitle = engine::ui::makeLabel(QStringLiteral("Redes Confiáveis Cadastradas:"),
                                               kTrustedHeadingStyle);
    trustedTitle->setWordWrap(true); // the narrowest window has no room for it on one line
    heading->addWidget(trustedTitle, 1);
    heading->addWidget(add);
    _chips = new TrustedWifiChips;
    auto *trustedColumn = new QVBoxLayout(trusted);
    trustedColumn->setContentsMargins(0, 0, 0, 0);
    trustedColumn->setSpacing(10);
    trustedColumn->addLayout(heading);
    trustedColumn->addWidget(_chips);

    QList<QWidget *> rows = toggleTiles(kAutoShieldToggles);
    rows << trusted;
    return makeStackedCard(rows);
}

// The null test has to come first, since the stack is looked up from the page itself. A page
// without a stack counts as displayed, so one that was never pushed still completes its jobs.
bool SecurityScannerScreen::onDisplay(const QPointer<SecurityScannerScreen> &self)
{
    if (!self)
        return false;
    // A popped page stays in memory until the event loop comes round; it is gone all the same.
    const engine::ui::PageStack *stack = engine::ui::PageStack::of(self);
    return !stack || stack->contains(self);
}

void SecurityScannerScreen::_rebuild()
{
    // The values follow the field order of ScanHeaderState: scanning, percentage, progress, step
    // text. The percentage is computed anew from the service's current anti-malware value.
    _header->setState({_scanning,
                       protectionPercentage(_isConnected, Shield::antiMalwarePhishing().value()),
                       _progress, _stepText});
    _monitor->setChecking(_checking);
    Q_EMIT rebuilt();
}

// Raises the flag that _startScan() tests. As the first step runs before runScan() first suspends,
// the flag is up by the time _startScan() returns.
void SecurityScannerScreen::setScanStep(qreal progress, const QString &text)
{
    _scanning = true;
    _progress = progress;
    _stepText = text;
    _rebuild();
}

QCoro::Task<> SecurityScannerScreen::_startScan()
{
    // The button that starts it is hidden while a diagnostic runs: one at a time per page.
    if (_scanning)
        return []() -> QCoro::Task<> {
            // This function is not a coroutine itself, so it needs a task to hand back; this empty
            // one is finished at once and a caller may await it like a real run.
            co_return;
        }();
    return runScan(QPointer<SecurityScannerScreen>(this));
}

// Static with a guarded pointer by value: the copy lives in the coroutine's frame and turns null
// if the page is destroyed during a pause, which a plain this would not show.
QCoro::Task<> SecurityScannerScreen::runScan(QPointer<SecurityScannerScreen> self)
{
    for (const ScanStep &step : kScanSteps) {
        // No check is needed here: the page has just started the first step itself, and later
        // steps come after the onDisplay() test below. The bar goes to 0.15 at once, 0.55 after
        // about 500 ms and 0.85 after about 1000 ms.
        self->setScanStep(step.progress, QString::fromUtf16(step.text));
        co_await engine::time::delay(kScanStepDuration);
        if (!onDisplay(self))
            co_return;
    }
    // Lowered after the last pause. Progress stays at 0.85, but the header hides the bar when not
    // scanning.
    self->_scanning = false;
    self->_rebuild();
}

QCoro::Task<> SecurityScannerScreen::_handleCheckBreach()
{
    return checkBreach(QPointer<SecurityScannerScreen>(this));
}

QCoro::Task<> SecurityScannerScreen::checkBreach(QPointer<SecurityScannerScreen> self)
{
    // Copied before the wait, so the message later quotes the text that was checked even if the
    // field has changed. Blanks alone trim to an empty string and end the check.
    const QString input = self->_monitor->field()->text().trimmed();
    if (input.isEmpty() || self->_checking)
        co_return;
    // Set before the wait, so that a second request arriving meanwhile returns at the test above.
    self->_checking = true;
    self->_rebuild();

    const BreachRecord record = co_await Shield::checkAndMonitorCredential(input);
    if (!onDisplay(self))
        co_return;
    // The field is emptied after the answer has come, and the checking state is lifted before the
    // message is shown.
    self->_checking = false;
    self->_monitor->field()->clear();
    self->_rebuild();

    const QString quoted = QLatin1Char('"') + input + QLatin1Char('"');
    // Looked up after the onDisplay() test, because it needs a live page.
    auto *snackBars = engine::ui::SnackBarQueue::of(self);
    if (record.isSafe) {
        snackBars->show(QStringLiteral("✅ Nenhum vazamento detectado para ") + quoted +
                            QStringLiteral(". Monitoramento 24/7 ativo!"),
                        palette::kGreen);
    } else {
        snackBars->show(
            QStringLiteral("⚠️ Atenção: ") + QString::number(record.breachesFound) +
                QStringLiteral(" exposição(ões) encontrada(s) para ") + quoted + QLatin1Char('.'),
            palette::kRed);
    }
}

// At most one dialog is tracked: a second click while it is open does nothing. The closed signal
// resets the pointer and so allows the next opening.
void SecurityScannerScreen::_showAddTrustedWifiDialog()
{
    if (_wifiDialog)
        return;
    // Starts with the kept draft, so a name typed before a cancel is there again.
    auto *content = new AddTrustedWifiDialog(_wifiNameDraft);
    // The typed name outlives the dialog: a cancel keeps it for the next opening.
    connect(content->field(), &QLineEdit::textChanged, this,
            [this](const QString &text) { _wifiNameDraft = text; });
    connect(content, &AddTrustedWifiDialog::saveRequested, this,
            [this] { saveTrustedWifi(QPointer<SecurityScannerScreen>(this)); });
    _wifiDialog = engine::ui::Modal::showDialog(this, content);
    // Connected after showDialog(), as the dialog is both context and target. The lambda holds its
    // own copy of the pointer, so it closes this dialog and not one the member may point to later.
    connect(content, &AddTrustedWifiDialog::cancelRequested, _wifiDialog,
            [dialog = _wifiDialog] { dialog->close(engine::ui::Modal::Rejected); });
    // A closing dialog still animates out; the page may open the next one meanwhile.
    connect(_wifiDialog, &engine::ui::Modal::closed, this, [this] { _wifiDialog = nullptr; });
    content->field()->setFocus();
}

// Works from the draft, which textChanged keeps equal to the field. A blank name stores nothing
// and just closes the dialog; "  Casa " is stored as "Casa".
QCoro::Task<> SecurityScannerScreen::saveTrustedWifi(QPointer<SecurityScannerScreen> self)
{
    const QString name = self->_wifiNameDraft.trimmed();
    if (!name.isEmpty()) {
        co_await Shield::addTrustedWifi(name);
        if (!onDisplay(self))
            co_return;
        // Cleared once the name has been added, so the next opening starts empty, unlike after a
        // cancel.
        self->_wifiNameDraft.clear();
    }
    // The dialog may have been cancelled during the wait, which leaves the pointer null.
    if (onDisplay(self) && self->_wifiDialog)
        self->_wifiDialog->close(engine::ui::Modal::Accepted);
}

} // namespace kelvane
