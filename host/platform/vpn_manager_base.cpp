/*
 * Keeps two groups of state under separate locks: the working profile and last disconnect reason
 * under _mutex, the observer lists under _observersMutex. The setters change the profile in memory
 * only. The connection object forwards to the derived manager's hooks, holding _mutex for reads
 * but not for start, stop or a lost tunnel. Notifications travel the other way, from the derived
 * manager through the two call functions to copies of the registered callbacks.
 */
#include "host/platform/vpn_manager_base.h"

#include <vector>

namespace host::platform {

std::optional<IKEv2Protocol> VpnManagerBase::protocolConfiguration() const
{
    std::lock_guard lock(_mutex);
    // Returns a copy, so the caller can edit it without the lock; the edit counts only once it is
    // set back.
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

template<typename Observer>
VpnManager::ObserverId VpnManagerBase::addTo(std::map<ObserverId, Observer> &observers,
                                             Observer observer)
{
    std::lock_guard lock(_observersMutex);
    // Both lists draw on one counter: a status observer may get 1, a failure observer 2 and the
    // next status observer 3. An id passed to the wrong remove function therefore matches nothing,
    // and erasing it does nothing.
    const ObserverId id = _nextObserver++;
    observers.emplace(id, std::move(observer));
    return id;
}

template<typename Observer>
void VpnManagerBase::removeFrom(std::map<ObserverId, Observer> &observers, ObserverId id)
{
    std::lock_guard lock(_observersMutex);
    observers.erase(id);
}

template<typename Observer>
std::vector<Observer> VpnManagerBase::copyOf(const std::map<ObserverId, Observer> &observers)
{
    std::vector<Observer> copy;
    std::lock_guard lock(_observersMutex);
    // The map is ordered by id and ids only grow, so observers are called in the order they
    // registered.
    for (const auto &entry : observers)
        copy.push_back(entry.second);
    return copy;
}

VpnManager::ObserverId VpnManagerBase::addStatusObserver(StatusObserver observer)
{
    return addTo(_observers, std::move(observer));
}

void VpnManagerBase::removeStatusObserver(ObserverId id)
{
    removeFrom(_observers, id);
}

VpnManager::ObserverId VpnManagerBase::addFailureObserver(FailureObserver observer)
{
    return addTo(_failureObservers, std::move(observer));
}

void VpnManagerBase::removeFailureObserver(ObserverId id)
{
    removeFrom(_failureObservers, id);
}

void VpnManagerBase::callFailureObservers(const QString &reason, const QString &message)
{
    // The copy fixes who is called in this round: an observer removed meanwhile is still called,
    // and one added meanwhile waits for the next.
    for (const auto &observer : copyOf(_failureObservers))
        observer(reason, message);
}

void VpnManagerBase::callObservers()
{
    for (const auto &observer : copyOf(_observers))
        observer();
}

// --- connection ----------------------------------------------------------------------------

VpnStatus VpnManagerBase::Connection::status() const
{
    // std::mutex is not recursive, so an override of statusLocked() must not lock _mutex again.
    std::lock_guard lock(_manager._mutex);
    return _manager.statusLocked();
}

void VpnManagerBase::Connection::startVPNTunnel()
{
    // Called without _mutex, so start() can lock it itself; a VpnError it throws passes straight
    // to the caller.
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
