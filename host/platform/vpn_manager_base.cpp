#include "host/platform/vpn_manager_base.h"

#include <vector>

namespace host::platform {

std::optional<IKEv2Protocol> VpnManagerBase::protocolConfiguration() const
{
    std::lock_guard lock(_mutex);
    return _working.protocol;
}

void VpnManagerBase::setProtocolConfiguration(std::optional<IKEv2Protocol> protocol)
{
    std::lock_guard lock(_mutex);
    _working.protocol = std::move(protocol);
}

QString VpnManagerBase::localizedDescription() const
{
    std::lock_guard lock(_mutex);
    return _working.localizedDescription;
}

void VpnManagerBase::setLocalizedDescription(const QString &description)
{
    std::lock_guard lock(_mutex);
    _working.localizedDescription = description;
}

bool VpnManagerBase::isOnDemandEnabled() const
{
    std::lock_guard lock(_mutex);
    return _working.onDemandEnabled;
}

void VpnManagerBase::setOnDemandEnabled(bool enabled)
{
    std::lock_guard lock(_mutex);
    _working.onDemandEnabled = enabled;
}

bool VpnManagerBase::isEnabled() const
{
    std::lock_guard lock(_mutex);
    return _working.enabled;
}

void VpnManagerBase::setEnabled(bool enabled)
{
    std::lock_guard lock(_mutex);
    _working.enabled = enabled;
}

VpnManager::ObserverId VpnManagerBase::addStatusObserver(StatusObserver observer)
{
    std::lock_guard lock(_observersMutex);
    const ObserverId id = _nextObserver++;
    _observers.emplace(id, std::move(observer));
    return id;
}

void VpnManagerBase::removeStatusObserver(ObserverId id)
{
    std::lock_guard lock(_observersMutex);
    _observers.erase(id);
}

VpnManager::ObserverId VpnManagerBase::addFailureObserver(FailureObserver observer)
{
    std::lock_guard lock(_observersMutex);
    const ObserverId id = _nextObserver++;
    _failureObservers.emplace(id, std::move(observer));
    return id;
}

void VpnManagerBase::removeFailureObserver(ObserverId id)
{
    std::lock_guard lock(_observersMutex);
    _failureObservers.erase(id);
}

void VpnManagerBase::callFailureObservers(const QString &reason, const QString &message)
{
    std::vector<FailureObserver> observers;
    {
        std::lock_guard lock(_observersMutex);
        for (const auto &entry : _failureObservers)
            observers.push_back(entry.second);
    }
    for (const auto &observer : observers)
        observer(reason, message);
}

void VpnManagerBase::callObservers()
{
    std::vector<StatusObserver> observers;
    {
        std::lock_guard lock(_observersMutex);
        for (const auto &entry : _observers)
            observers.push_back(entry.second);
    }
    for (const auto &observer : observers)
        observer();
}

// --- connection ----------------------------------------------------------------------------

VpnStatus VpnManagerBase::Connection::status() const
{
    std::lock_guard lock(_manager._mutex);
    return _manager.statusLocked();
}

void VpnManagerBase::Connection::startVPNTunnel()
{
    _manager.start();
}

void VpnManagerBase::Connection::stopVPNTunnel()
{
    _manager.stop();
}

QString VpnManagerBase::Connection::lastDisconnectReason() const
{
    std::lock_guard lock(_manager._mutex);
    return _manager._lastDisconnectReason;
}

QString VpnManagerBase::Connection::tunnelAddress() const
{
    std::lock_guard lock(_manager._mutex);
    return _manager.tunnelAddressLocked();
}

QString VpnManagerBase::Connection::probeTarget() const
{
    std::lock_guard lock(_manager._mutex);
    return _manager.probeTargetLocked();
}

void VpnManagerBase::Connection::tunnelLost()
{
    _manager.onTunnelLost();
}

} // namespace host::platform
