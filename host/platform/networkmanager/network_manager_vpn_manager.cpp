/*
 * Presents a NetworkManager tunnel as the host's VPN manager by driving an NmSession that lives on
 * its own thread. start(), stop() and onTunnelLost() change the state under _mutex and queue a job
 * for the session. The session's answers come back on its thread through tunnelUp() and
 * tunnelDown(), which take the same mutex. Observers are told from the _deliveries queue, not from
 * inside the lock.
 */
#include "host/platform/networkmanager/network_manager_vpn_manager.h"

#include "host/platform/networkmanager/nm_session.h"

#include <QMetaObject>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace host::platform {
namespace {

QString runningLogin()
{
    // An account without a passwd entry is named by its numeric user id instead.
    const passwd *entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

} // namespace

NetworkManagerVpnManager::NetworkManagerVpnManager(Keychain &keychain,
                                                   NetworkManagerSettings settings)
    : StoredProfileVpnManager(settings.configDir), _settings(std::move(settings))
{

    // These callbacks run on the session's thread and use this object, so the session has to be
    // gone before the members they touch.
    NmSessionEvents events;
    events.up = [this](const QString &address, const QString &probe) {
        tunnelUp(address, probe);
    };
    events.down = [this](const QString &reason, const QString &failure) {
        tunnelDown(reason, failure);
    };
    _thread = std::make_unique<QThread>();
    _thread->setObjectName(QStringLiteral("kelvane-networkmanager"));
    // Created without a parent, because Qt does not move an object that has one to another thread.
    _session = new NmSession(keychain, _settings.busAddress,
                             _settings.login.isEmpty() ? runningLogin() : _settings.login,
                             _settings.pluginFile, std::move(events));
    _session->moveToThread(_thread.get());
    _thread->start();
    // The first answer about the tunnel must already be NetworkManager's: a run that starts
    // while an earlier one's tunnel is up reads connected from its first status on. Bounded by
    // the session's call time-outs.
    const QByteArray reference =
        _known && _known->protocol ? _known->protocol->passwordReference : QByteArray();
    // The thread must already be running, or this wait would never end. tunnelUp() may run during
    // the call and takes _mutex, so the mutex must not be held here.
    QMetaObject::invokeMethod(
        _session, [this, reference]() { _session->start(reference); },
        Qt::BlockingQueuedConnection);
}

NetworkManagerVpnManager::~NetworkManagerVpnManager()
{
    NmSession *session = _session;
    // The session is deleted on the thread its D-Bus objects live on, and before that thread's
    // loop ends. Once this returns, no further event can come from it, so the delivery queue can
    // be shut down last.
    QMetaObject::invokeMethod(
        session, [session]() { delete session; }, Qt::BlockingQueuedConnection);
    _thread->quit();
    _thread->wait();
    _deliveries.shutdown();
}

// Returns at once, and jobs run in the order they were queued. Callers may therefore hold _mutex,
// even though the session's events take it on the other thread.
void NetworkManagerVpnManager::onSession(std::function<void(NmSession &)> job)
{
    NmSession *session = _session;
    QMetaObject::invokeMethod(
        session, [session, job = std::move(job)]() { job(*session); }, Qt::QueuedConnection);
}

// --- preferences ---------------------------------------------------------------------------

void NetworkManagerVpnManager::postPreferencesWork(std::function<void()> work)
{
    // Sharing one queue with the status notifications keeps completions and notifications in the
    // order they arose.
    _deliveries.post(std::move(work));
}

void NetworkManagerVpnManager::statusChangedBySave()
{
    // Already on the delivery worker: the notification follows in order.
    callObservers();
}

// --- tunnel --------------------------------------------------------------------------------

VpnStatus NetworkManagerVpnManager::statusLocked() const
{
    // Without a usable profile the status reads Invalid, whatever state the tunnel itself is in.
    return knownProfileUsableLocked() ? _tunnel : VpnStatus::Invalid;
}

QString NetworkManagerVpnManager::tunnelAddressLocked() const
{
    return _tunnel == VpnStatus::Connected ? _address : QString();
}

QString NetworkManagerVpnManager::probeTargetLocked() const
{
    return _tunnel == VpnStatus::Connected ? _probeTarget : QString();
}

void NetworkManagerVpnManager::start()
{
    std::lock_guard lock(_mutex);
    if (!mayStartLocked(_tunnel))
        return;
    // Set before the job is queued, so the session's answer finds Connecting and tunnelUp()
    // accepts it.
    setTunnelLocked(VpnStatus::Connecting);
    // The protocol is copied into the request, so the session's thread never reads _known.
    NmTunnelRequest request {*_known->protocol, _settings.caCertificates};
    onSession([request](NmSession &session) { session.connectTunnel(request); });
}

void NetworkManagerVpnManager::stop()
{
    std::lock_guard lock(_mutex);
    // A stop during Connecting goes through; a second stop does nothing. The state stays
    // Disconnecting until the session reports the tunnel down.
    if (_tunnel == VpnStatus::Disconnected || _tunnel == VpnStatus::Disconnecting)
        return;
    setTunnelLocked(VpnStatus::Disconnecting);
    onSession([](NmSession &session) { session.disconnectTunnel(); });
}

void NetworkManagerVpnManager::onTunnelLost()
{
    {
        std::lock_guard lock(_mutex);
        if (_tunnel != VpnStatus::Connected)
            return;
        // The drop is the reason a user reads; the session ends the connection.
        _lastDisconnectReason = QStringLiteral("connection lost");
        setTunnelLocked(VpnStatus::Disconnecting);
    }
    onSession([](NmSession &session) { session.tunnelLost(); });
}

void NetworkManagerVpnManager::tunnelUp(const QString &address, const QString &probeTarget)
{
    std::lock_guard lock(_mutex);
    // Found up at start, or the outcome of this process's connect; a stop asked meanwhile wins.
    if (_tunnel != VpnStatus::Connecting && _tunnel != VpnStatus::Disconnected)
        return;
    _address = address;
    _probeTarget = probeTarget;
    setTunnelLocked(VpnStatus::Connected);
}

// An empty `failure` means an ordinary end and no failure report; an empty `reason` leaves the
// recorded one as it is.
void NetworkManagerVpnManager::tunnelDown(const QString &reason, const QString &failure)
{
    std::lock_guard lock(_mutex);
    if (!failure.isEmpty()) {
        // Told before the statuses it causes, so the attempt ends with its reason.
        _deliveries.post([this, reason, failure]() { callFailureObservers(reason, failure); });
    }
    if (!reason.isEmpty()) {
        keepDisconnectReasonLocked(reason);
    }
    _address.clear();
    _probeTarget.clear();
    // From Connected the state passes through Disconnecting to Disconnected, which gives two
    // notifications while the profile is usable; after a stop only the second step is left.
    if (_tunnel != VpnStatus::Disconnecting && _tunnel != VpnStatus::Disconnected)
        setTunnelLocked(VpnStatus::Disconnecting);
    setTunnelLocked(VpnStatus::Disconnected);
}

// Needs _mutex held. It compares the status as seen from outside, so a change hidden behind
// Invalid notifies nobody, and it posts the notification because observers must not run under the
// lock.
void NetworkManagerVpnManager::setTunnelLocked(VpnStatus tunnel)
{
    const VpnStatus before = statusLocked();
    _tunnel = tunnel;
    if (statusLocked() != before)
        _deliveries.post([this]() { callObservers(); });
}

} // namespace host::platform
