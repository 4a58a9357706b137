#pragma once

#include "engine/channels/codec.h"
#include "engine/channels/event_channel.h"
#include "engine/channels/plugin_registry.h"
#include "host/mac_keychain_service.h"
#include "host/platform/keychain.h"
#include "host/platform/vpn_manager.h"
#include "host/tunnel_watch.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace engine {
class MethodResult;
}

namespace host {

// The server used when a connect call names none.
inline const QString kDefaultServerAddress = QStringLiteral("vpn.kelvane.com");
// The account under which the tunnel password is filed.
inline const QString kPasswordAccount = QStringLiteral("vpn_IKEv2_password");
// The name under which the system lists the profile.
inline const QString kProfileDescription = QStringLiteral("Kelvane VPN");

// The host's half of the VPN connection: serves core's control and state channels, writes the
// one IKEv2 profile into the system's VPN preferences (the password only as a keychain
// reference), starts and stops the tunnel and forwards every status change to core.
//
// Channel calls, listen and cancel arrive on the main thread; the system's completions and
// notifications come on worker threads and post every event back to the main thread.
class MacVpnService : public engine::StreamHandler,
                      public std::enable_shared_from_this<MacVpnService>
{
public:
    // The process-wide instance over the system's VPN manager and keychain: created once, on
    // first use from any thread, never released.
    static MacVpnService &shared();
    // A separate instance over the given facilities (tests use a fresh simulated system).
    // Both must outlive it.
    static std::shared_ptr<MacVpnService> create(platform::VpnManager &manager,
                                                 platform::Keychain &keychain);
    ~MacVpnService() override;

    // Creates the control and state channels on the registrar's connection. The handlers hold
    // the service without keeping it alive.
    void registerWith(engine::PluginRegistrar *registrar);

    std::optional<engine::StreamError> onListen(const engine::EncodableValue &arguments,
                                                engine::EventSink sink) override;
    std::optional<engine::StreamError> onCancel(const engine::EncodableValue &arguments) override;

    // Observer of the system's status-change notification; any thread.
    void vpnStatusDidChange();

    // How the liveness watch reads a tunnel (the system's by default; tests inject their own).
    using ProbeFactory =
        std::function<std::unique_ptr<TunnelProbe>(const QString &address, const QString &target)>;
    void setProbeFactory(ProbeFactory factory) { _probeFactory = std::move(factory); }
    // For tests: whether a real tunnel is being watched now.
    bool watchingTunnel() const { return _watch && _watch->isRunning(); }

private:
    MacVpnService(platform::VpnManager &manager, platform::Keychain &keychain);

    void handleMethodCall(const engine::MethodCall &call, const engine::MethodResult &result);
    void disconnectTunnel();
    void connectIkev2(const QString &server, const QString &username, const QString &password,
                      const QString &description, const engine::MethodResult &result);
    // Runs `job` on the main thread later, if the service still exists then.
    void onMain(std::function<void(MacVpnService *)> job);
    void onFirstLoad(quint64 attempt, const QString &server, const QString &username,
                     const QString &password);
    void onSaved(quint64 attempt, std::optional<platform::VpnError> error);
    void onReloaded(quint64 attempt, std::optional<platform::VpnError> error);
    // Posts a status code to the main thread, sent there if a subscriber is present by then;
    // `reason` is the system's reason for the last failure, read together with the status, and
    // `read` orders that reading among the others (see _statusReads).
    void postEvent(int code, const QString &reason, quint64 read);
    // Posts the failure of connect attempt `attempt` to the main thread: sent there as an error
    // event (the code, a message for the user, the error state as details) unless the attempt
    // has ended meanwhile.
    void postFailure(quint64 attempt, const QString &code, const QString &message);
    // Posts to the main thread that the system accepted the start of attempt `attempt`, with
    // the status code read right after the start (reading number `read`).
    void postStarted(quint64 attempt, quint64 read, int code);
    // Main thread: follows the running attempt through the status codes. A tunnel read down
    // after it was read connecting since its start was accepted has failed, and the system's
    // reason says why. (A facility that fails faster than its statuses can be read reports the
    // failure itself, through the failure observer.)
    void followAttempt(int code, const QString &reason, quint64 read);
    void failAttempt(const QString &reason);
    void sendFailure(const QString &code, const QString &message);
    // A failure the facility reports (any thread): it ends the running attempt with the
    // facility's message, or the one for `reason` when it gives none; refused credentials are
    // told apart by `reason`.
    void postFacilityFailure(const QString &reason, const QString &message);
    // Main thread: watches the tunnel while the facility reports it up with a probe target.
    void followTunnel(bool up, const QString &address, const QString &target);

    // The state channel's sink; set and read on the main thread only.
    std::optional<engine::EventSink> eventSink;
    // Numbers every reading of the status, on whichever thread it happens. Notifications reach
    // the main thread late and in no fixed order with the start's completion: a profile's first
    // save, for one, announces "disconnected" a moment later, possibly after the start. Only a
    // status read after the start was accepted tells the attempt's outcome.
    std::atomic<quint64> _statusReads {0};
    // The connect attempt in progress, main thread only: its number, whether it still runs
    // (a disconnect, a connected tunnel or a reported failure ends it), and whether its start was
    // accepted (and at which reading).
    quint64 _attempt = 0;
    bool _attemptActive = false;
    bool _attemptStarted = false;
    quint64 _attemptStartRead = 0;
    bool _attemptConnecting = false;
    // The latest status reading that reached the main thread, and the latest that read
    // connecting.
    quint64 _lastRead = 0;
    int _lastCode = 0;
    QString _lastReason;
    quint64 _lastConnectingRead = 0;
    MacKeychainService kcs;

    platform::VpnManager &_manager;
    platform::VpnManager::ObserverId _observer = 0;
    platform::VpnManager::ObserverId _failureObserver = 0;
    ProbeFactory _probeFactory = systemTunnelProbe;
    // Main thread only.
    std::unique_ptr<TunnelWatch> _watch;
};

} // namespace host
