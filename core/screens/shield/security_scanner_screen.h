#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace engine::ui {
class Modal;
}

namespace kelvane {

class CredentialMonitor;
class DiagnosticSteps;
class ScanStatusHeader;
class ThreatCounters;
class TrustedWifiChips;

// The Shield page, pushed above the navigation shell: protection status with a short three-step
// diagnostic, the threat counters, the Shield's toggles, the trusted Wi-Fi names and the
// credential monitor. Everything it shows belongs to the Shield service, except the
// diagnostic's progress, the two fields' texts and the checking flag.
//
// Its inputs are fixed when it opens: the home page passes its connection state, tunnel address
// and the selected server's latency; the settings page opens it disconnected with latency 15.
// Meant to be pushed on the PageStack, which then owns it.
class SecurityScannerScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDisconnectedPercentage = 45;
    static constexpr int kFullPercentage = 100;
    static constexpr int kWithoutAntiMalwarePercentage = 88;

    SecurityScannerScreen(bool isConnected, std::optional<QString> clientIp, int ping,
                          QWidget *parent = nullptr);
    ~SecurityScannerScreen() override;

    bool isConnected() const { return _isConnected; }
    const std::optional<QString> &clientIp() const { return _clientIp; }
    int ping() const { return _ping; }

    // 45 while disconnected; connected, 100 with anti-malware on, else 88.
    static int protectionPercentage(bool isConnected, bool antiMalwarePhishing);

    // Transient state, for tests and the inspector.
    bool isScanning() const { return _scanning; }
    qreal progress() const { return _progress; }
    QString stepText() const { return _stepText; }
    bool isChecking() const { return _checking; }
    QString wifiNameDraft() const { return _wifiNameDraft; }
    // The add dialog while it is open (not while it closes).
    engine::ui::Modal *addWifiDialog() const;
    ScanStatusHeader *header() const { return _header; }
    DiagnosticSteps *diagnosticSteps() const { return _steps; }
    ThreatCounters *threatCounters() const { return _counters; }
    TrustedWifiChips *trustedWifiChips() const { return _chips; }
    CredentialMonitor *credentialMonitor() const { return _monitor; }

    // The diagnostic: three 500 ms steps of texts and progress; it stops at the next step once
    // the page has closed.
    QCoro::Task<> _startScan();
    // Audits the credential field's text (trimmed; blank does nothing) and tells the result.
    QCoro::Task<> _handleCheckBreach();
    void _showAddTrustedWifiDialog();

Q_SIGNALS:
    // After each rebuild of the page's content (opening, each diagnostic step, the start and
    // end of a credential check).
    void rebuilt();

private:
    static QCoro::Task<> runScan(QPointer<SecurityScannerScreen> self);
    static QCoro::Task<> checkBreach(QPointer<SecurityScannerScreen> self);
    static QCoro::Task<> saveTrustedWifi(QPointer<SecurityScannerScreen> self);

    // The page is still on display: it exists and has not left its page stack.
    static bool onDisplay(const QPointer<SecurityScannerScreen> &self);
    void _rebuild();
    void setScanStep(qreal progress, const QString &text);
    QWidget *buildContent();
    QWidget *buildAutoShieldSection();

    const bool _isConnected;
    const std::optional<QString> _clientIp;
    const int _ping;

    bool _scanning = false;
    qreal _progress = 0;
    QString _stepText;
    bool _checking = false;
    QString _wifiNameDraft;
    QPointer<engine::ui::Modal> _wifiDialog;

    ScanStatusHeader *_header = nullptr;
    DiagnosticSteps *_steps = nullptr;
    ThreatCounters *_counters = nullptr;
    TrustedWifiChips *_chips = nullptr;
    CredentialMonitor *_monitor = nullptr;
};

} // namespace kelvane
