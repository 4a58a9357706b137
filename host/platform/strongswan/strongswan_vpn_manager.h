#pragma once

#include "host/platform/keychain.h"
#include "host/platform/serial_queue.h"
#include "host/platform/stored_profile_vpn_manager.h"
#include "host/platform/strongswan/charon_control.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace host::platform {

struct StrongSwanSettings
{
    // charon's VICI socket.
    std::string socketPath = vici::kDefaultSocketPath;
    // A PEM bundle of the certificate authorities a gateway certificate may chain to; loaded
    // into the daemon before each connect. Empty or unreadable: the daemon's own trust only.
    QString caCertificates;
    // Where the profile is kept (the same place and form as the simulated system's).
    QString configDir = SimVpnStore::defaultConfigDir();
    // How long an initiate may take before the attempt counts as "server not responding".
    std::chrono::milliseconds initiateTimeout {45000};
    // How soon a vanished daemon is looked for again.
    std::chrono::milliseconds reconnectInterval {1000};
};

// The system VPN facility on Linux: strongSwan's charon, driven over its VICI socket.
//
// The profile is kept in the configuration directory like the simulated system keeps it (the
// password only as its keychain reference). Starting loads the trust anchors, the EAP secret
// (read through the profile's keychain reference, handed to charon only over VICI, under an id
// so it can be unloaded) and the connection, then initiates; stopping terminates the IKE SA and
// unloads the secret and the connection. The status follows the daemon: the outcome of each
// initiate, its updown events on a separate connection, and list-sas when the manager (re)joins
// the daemon, so a tunnel left up by an earlier run shows as connected.
//
// Threads: connect attempts and preferences completions run on one worker, stops on another
// (a stop must not wait behind a long initiate), events are read on a third, and status
// notifications are delivered on a fourth, in order. Every public call may come from any
// thread.
class StrongSwanVpnManager : public StoredProfileVpnManager
{
public:
    StrongSwanVpnManager(Keychain &keychain, StrongSwanSettings settings);
    ~StrongSwanVpnManager() override;

    // For tests: whether the event watcher is in touch with the daemon.
    bool watchingDaemon() const { return _watching; }

private:
    void start() override;
    void stop() override;
    void runConnect(quint64 sequence, IKEv2Protocol protocol);
    void runStop(quint64 sequence);
    // Unloads what a connect loaded; the daemon may be gone.
    void cleanUp(vici::Connection *connection);
    // Ends the app's IKE SA, then cleans up; the daemon may be gone.
    void terminateAndCleanUp();
    void postPreferencesWork(std::function<void()> work) override;
    void statusChangedBySave() override;

    void watch();
    void watchOnce();
    void onEvent(const vici::Packet &event);
    // While the tunnel is up without a known address (the daemon did not tell it when the
    // connect asked), asks the daemon again; without it the host cannot watch the tunnel.
    void learnAddressIfMissing();
    // _tunnelChanges, read before a look-up of the daemon.
    quint64 tunnelChanges() const;
    // What a look-up found, unless the tunnel moved since `changesBefore` (then it is older than
    // what this process knows).
    void daemonState(const charon::SaState &state, quint64 changesBefore);
    void daemonLost();

    // Under _mutex.
    VpnStatus statusLocked() const override;
    QString tunnelAddressLocked() const override;
    QString probeTargetLocked() const override;
    void onTunnelLost() override;
    void setTunnelLocked(VpnStatus tunnel);
    // Keeps the reason and moves to disconnecting; the caller finishes with disconnected.
    void beginDownLocked(const QString &reason);
    // An unasked drop: down, and what the tunnel loaded is unloaded.
    void dropLocked();
    void notifyLocked();

    Keychain &_keychain;
    const StrongSwanSettings _settings;
    VpnStatus _tunnel = VpnStatus::Disconnected;
    // The tunnel's virtual address while it is up, as the daemon reports it.
    QString _virtualIp;
    // Bumped by every start, stop and drop: an outcome that arrives for an older sequence is
    // ignored.
    quint64 _sequence = 0;
    // Bumped by every move of _tunnel.
    quint64 _tunnelChanges = 0;

    std::atomic_bool _stopping {false};
    std::atomic_bool _watching {false};
    std::mutex _wakeMutex;
    std::condition_variable _wake;
    // The socket of a running connect attempt, cut when the manager ends (under _wakeMutex).
    int _activeDescriptor = -1;
    class ActiveConnection
    {
    public:
        ActiveConnection(StrongSwanVpnManager &manager, const vici::Connection &connection);
        ~ActiveConnection();

    private:
        StrongSwanVpnManager &_manager;
    };

    // Last, so they stop before anything their jobs use goes away.
    SerialQueue _notifications;
    SerialQueue _connects;
    SerialQueue _stops;
    std::thread _watcher;
};

} // namespace host::platform
