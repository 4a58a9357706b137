#pragma once

#include "host/platform/keychain.h"
#include "host/platform/networkmanager/nm_names.h"
#include "host/platform/serial_queue.h"
#include "host/platform/stored_profile_vpn_manager.h"

#include <memory>

class QThread;

namespace host::platform {

class NmSession;

struct NetworkManagerSettings
{
    // The CA bundle named to the plugin (the system's own store when it is the default one).
    QString caCertificates;
    // Where the profile is kept (the same place and form as the simulated system's).
    QString configDir = SimVpnStore::defaultConfigDir();
    // The bus NetworkManager is on; empty: the system bus.
    QString busAddress;
    // The login the private profile belongs to; empty: the running user's.
    QString login;
    // Present when NetworkManager's strongSwan plugin is installed.
    QString pluginFile = nm::kStrongSwanPluginFile;
};

// The system VPN facility of Linux desktops: NetworkManager's strongSwan plugin over D-Bus.
//
// The profile is kept like the simulated system keeps it (the password only as its keychain
// reference). Each start adds a private, volatile connection (only this user may use it, never
// autoconnected, gone once deactivated) and activates it; the password is agent-owned, so
// NetworkManager asks the host, as its secret agent, and never stores it. Statuses follow the
// connection's VPN state signals; a tunnel an earlier run left up is reported connected from
// the first status on.
//
// Threads: all D-Bus work runs on one thread of its own with an event loop; preferences
// completions, status notifications and failure reports are delivered on a worker, in order.
class NetworkManagerVpnManager : public StoredProfileVpnManager
{
public:
    NetworkManagerVpnManager(Keychain &keychain, NetworkManagerSettings settings);
    ~NetworkManagerVpnManager() override;

private:
    VpnStatus statusLocked() const override;
    void start() override;
    void stop() override;
    QString tunnelAddressLocked() const override;
    QString probeTargetLocked() const override;
    void onTunnelLost() override;

    void postPreferencesWork(std::function<void()> work) override;
    void statusChangedBySave() override;
    void setTunnelLocked(VpnStatus tunnel);
    void tunnelUp(const QString &address, const QString &probeTarget);
    void tunnelDown(const QString &reason, const QString &failure);
    // Runs `job` on the session's thread.
    void onSession(std::function<void(NmSession &)> job);

    const NetworkManagerSettings _settings;
    VpnStatus _tunnel = VpnStatus::Disconnected;
    QString _address;
    QString _probeTarget;

    SerialQueue _deliveries;
    std::unique_ptr<QThread> _thread;
    NmSession *_session = nullptr; // lives on _thread
};

} // namespace host::platform
