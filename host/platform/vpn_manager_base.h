#pragma once

#include "host/platform/sim_vpn_store.h"
#include "host/platform/vpn_manager.h"

#include <map>
#include <mutex>
#include <vector>

namespace host::platform {

// What every system VPN manager here shares: the profile the app edits (under one lock), the
// connection face that forwards to the manager, and the list of status observers. A manager
// supplies its status and its start and stop, and delivers notifications on its own thread
// through callObservers().
class VpnManagerBase : public VpnManager
{
public:
    std::optional<IKEv2Protocol> protocolConfiguration() const override;
    void setProtocolConfiguration(std::optional<IKEv2Protocol> protocol) override;
    QString localizedDescription() const override;
    void setLocalizedDescription(const QString &description) override;
    bool isOnDemandEnabled() const override;
    void setOnDemandEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    VpnConnection &connection() override { return _connection; }

    ObserverId addStatusObserver(StatusObserver observer) override;
    void removeStatusObserver(ObserverId id) override;
    ObserverId addFailureObserver(FailureObserver observer) override;
    void removeFailureObserver(ObserverId id) override;

protected:
    VpnManagerBase() = default;

    // Under _mutex.
    virtual VpnStatus statusLocked() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // Calls every observer registered now, on the calling thread (outside _mutex).
    void callObservers();
    // Calls every failure observer registered now, on the calling thread (outside _mutex).
    void callFailureObservers(const QString &reason, const QString &message);

    // Under _mutex. What a facility without a reported address or a watched tunnel answers.
    virtual QString tunnelAddressLocked() const { return {}; }
    virtual QString probeTargetLocked() const { return {}; }
    // Outside _mutex.
    virtual void onTunnelLost() { }

    mutable std::mutex _mutex;
    // What the app has set on the manager (filled by a load, sent by a save). Under _mutex.
    SimVpnProfile _working;
    // Under _mutex.
    QString _lastDisconnectReason;

private:
    class Connection : public VpnConnection
    {
    public:
        explicit Connection(VpnManagerBase &manager) : _manager(manager) { }
        VpnStatus status() const override;
        void startVPNTunnel() override;
        void stopVPNTunnel() override;
        QString lastDisconnectReason() const override;
        QString tunnelAddress() const override;
        QString probeTarget() const override;
        void tunnelLost() override;

    private:
        VpnManagerBase &_manager;
    };

    // Both kinds of observers share the ids and the lock; they are called on a copy taken
    // under it, so an observer may remove itself.
    template<typename Observer>
    ObserverId addTo(std::map<ObserverId, Observer> &observers, Observer observer);
    template<typename Observer>
    void removeFrom(std::map<ObserverId, Observer> &observers, ObserverId id);
    template<typename Observer>
    std::vector<Observer> copyOf(const std::map<ObserverId, Observer> &observers);

    Connection _connection {*this};
    std::mutex _observersMutex;
    std::map<ObserverId, StatusObserver> _observers;
    std::map<ObserverId, FailureObserver> _failureObservers;
    ObserverId _nextObserver = 1;
};

} // namespace host::platform
