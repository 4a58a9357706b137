#pragma once

#include "core/servers/vpn_server.h"
#include "core/vpn/vpn_stage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorofwd.h>

namespace engine::time {
class WakeableDelay;
}

namespace engine::time {
class PeriodicTimer;
}

namespace kelvane {

// Decides what the user sees of the tunnel and when the app acts on its own: the connect and
// disconnect flows behind the home button, the wait for the tunnel, the stage stream, the
// connection timer, re-synchronisation with a running tunnel, server switches and the kill
// switch. The navigation shell owns it and renders its state; `changed` asks for a rebuild,
// `snackBarRequested` carries every user message and `connectionFailed` singles out failures.
class ConnectionController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval {300};
    static constexpr std::chrono::milliseconds kConnectionTimeLimit {30000};
    static constexpr std::chrono::milliseconds kStatsPeriod {1000};
    static constexpr std::chrono::milliseconds kKillSwitchReconnectDelay {2000};
    static constexpr std::chrono::milliseconds kServerSwitchPause {700};

    explicit ConnectionController(QObject *parent = nullptr);
    ~ConnectionController() override;

    // initState: lifecycle observer, Shield start, stage subscription, synchronisation.
    void start();

    int selectedIndex() const { return _selectedIndex; }
    bool isConnected() const { return _isConnected; }
    bool isConnecting() const { return _isConnecting; }
    const VpnServer &selectedServer() const { return _selectedServer; }
    std::chrono::seconds connectionDuration() const { return _connectionDuration; }
    const std::optional<QString> &clientIp() const { return _clientIp; }
    bool killSwitchTriggered() const { return _killSwitchTriggered; }
    bool killSwitchReconnecting() const { return _killSwitchReconnecting; }
    bool statsTimerRunning() const;

    // The shell's tab switch.
    void setSelectedIndex(int index);

    QCoro::Task<void> _toggleConnection();
    QCoro::Task<void> _startConnection();
    QCoro::Task<void> _syncCurrentVpnState();
    // Shows and keeps the tunnel's real address once the facility reports one.
    QCoro::Task<void> _adoptTunnelAddress();
    QCoro::Task<void> _attemptKillSwitchReconnect();
    QCoro::Task<void> _reconnectToNewServer();
    void _handleStageChange(VpnStage stage);
    void _onServerSelected(const VpnServer &server);
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Kill-switch overlay actions.
    void retryKillSwitch();
    void disconnectFromKillSwitch();

    // The eSIM store's callback: select the server with `serverId` (or the catalog's first) and
    // make sure a connection to it is made or re-made.
    void connectRecommendedServer(const QString &serverId);

Q_SIGNALS:
    void changed();
    void snackBarRequested(const QString &message);
    // A connection attempt ended without a tunnel; `message` is what the snack bar says.
    void connectionFailed(const QString &message);

private:
    void _startStatsTimer();
    void _stopStatsTimer();
    void _showSnackBar(const QString &message);
    void _showFailure(const QString &message);
    void notify() { Q_EMIT changed(); }

    int _selectedIndex = 0;
    bool _isConnected = false;
    bool _isConnecting = false;
    VpnServer _selectedServer;
    std::chrono::seconds _connectionDuration {0};
    std::optional<QString> _clientIp;
    std::unique_ptr<engine::time::PeriodicTimer> _statsTimer;
    std::shared_ptr<void> _stageSubscription;
    // The connect attempt's wait between polls.
    const std::unique_ptr<engine::time::WakeableDelay> _nextPoll;
    bool _killSwitchTriggered = false;
    bool _killSwitchReconnecting = false;
    bool _userInitiatedDisconnect = false;
    // A refusal (`denied`) arrived while the present attempt waits for its tunnel.
    bool _attemptDenied = false;
    // Counts the disconnects the user asked for; a connect attempt that sees it change has been
    // overtaken and must not claim the tunnel afterwards.
    quint64 _userDisconnects = 0;
    bool _started = false;
};

} // namespace kelvane
