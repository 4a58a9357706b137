#include "host/platform/strongswan/strongswan_vpn_manager.h"

#include "host/platform/networkmanager/nm_states.h"
#include "host/vpn_log.h"

#include <sys/socket.h>

namespace host::platform {
namespace {

using vici::Milliseconds;

constexpr Milliseconds kOpenTimeout {2000};
// How often the watcher looks up from a quiet connection to see whether it should end.
constexpr Milliseconds kWatchSlice {200};

bool isUp(VpnStatus tunnel)
{
    return tunnel == VpnStatus::Connected || tunnel == VpnStatus::Reasserting;
}

// The IKE SA section of the app's connection in an updown or rekey event, if it is about it.
const vici::Section *ownSa(const vici::Packet &event)
{
    return event.message.section(charon::kConnectionName);
}

void log(const QString &message)
{
    logVpn(QStringLiteral("strongSwan: ") + message);
}

} // namespace

StrongSwanVpnManager::StrongSwanVpnManager(Keychain &keychain, StrongSwanSettings settings)
    : StoredProfileVpnManager(settings.configDir),
      _keychain(keychain),
      _settings(std::move(settings))
{
    // The first answer about the tunnel must already be the daemon's: a run that starts while an
    // earlier one's tunnel is up reads connected from its first status on. Bounded, and quick
    // on a local socket; the watcher keeps following from there.
    if (knownProfileUsableLocked()) {
        try {
            vici::Connection query = vici::Connection::open(_settings.socketPath, kOpenTimeout);
            const charon::SaState state = charon::listSa(query);
            if (state.established) {
                _tunnel = VpnStatus::Connected;
                _virtualIp = state.virtualIp;
            }
        } catch (const vici::Error &) {
            // No daemon yet: disconnected until the watcher finds one.
        }
    }
    _watcher = std::thread([this]() { watch(); });
}

StrongSwanVpnManager::ActiveConnection::ActiveConnection(StrongSwanVpnManager &manager,
                                                         const vici::Connection &connection)
    : _manager(manager)
{
    std::lock_guard lock(_manager._wakeMutex);
    _manager._activeDescriptor = connection.descriptor();
}

StrongSwanVpnManager::ActiveConnection::~ActiveConnection()
{
    std::lock_guard lock(_manager._wakeMutex);
    _manager._activeDescriptor = -1;
}

StrongSwanVpnManager::~StrongSwanVpnManager()
{
    {
        std::lock_guard lock(_wakeMutex);
        _stopping = true;
        // A long initiate would hold up the end: cut its socket, which ends the wait at once.
        if (_activeDescriptor >= 0)
            ::shutdown(_activeDescriptor, SHUT_RDWR);
    }
    _wake.notify_all();
    _watcher.join();
    _connects.shutdown();
    _stops.shutdown();
    _notifications.shutdown();
}

VpnStatus StrongSwanVpnManager::statusLocked() const
{
    // A saved, enabled profile makes the tunnel's state visible, even before this process
    // loaded it: the daemon is the one authority on a tunnel an earlier run left up.
    return knownProfileUsableLocked() ? _tunnel : VpnStatus::Invalid;
}

QString StrongSwanVpnManager::tunnelAddressLocked() const
{
    return isUp(_tunnel) ? _virtualIp : QString();
}

QString StrongSwanVpnManager::probeTargetLocked() const
{
    // Gateways keep their inner address first in the pool's network.
    return isUp(_tunnel) ? nm::defaultProbeTarget(_virtualIp) : QString();
}

void StrongSwanVpnManager::onTunnelLost()
{
    std::lock_guard lock(_mutex);
    if (!isUp(_tunnel))
        return;
    log(QStringLiteral("nothing came through the tunnel: ending it"));
    dropLocked();
}

void StrongSwanVpnManager::start()
{
    std::lock_guard lock(_mutex);
    if (!mayStartLocked(_tunnel))
        return;
    const quint64 sequence = ++_sequence;
    setTunnelLocked(VpnStatus::Connecting);
    _connects.post(
        [this, sequence, protocol = *_known->protocol]() { runConnect(sequence, protocol); });
}

void StrongSwanVpnManager::runConnect(quint64 sequence, IKEv2Protocol protocol)
{
    const auto current = [this, sequence]() {
        std::lock_guard lock(_mutex);
        return _sequence == sequence;
    };
    // Down: disconnecting while the daemon is tidied, then disconnected.
    const auto fail = [this, sequence](const QString &reason, bool tidyDaemon) {
        {
            std::lock_guard lock(_mutex);
            if (_sequence != sequence)
                return;
            // Told before the statuses it causes: a daemon that fails at once goes down faster
            // than its connecting status can be read.
            _notifications.post([this, reason]() { callFailureObservers(reason, {}); });
            beginDownLocked(reason);
        }
        if (tidyDaemon)
            terminateAndCleanUp();
        std::lock_guard lock(_mutex);
        if (_sequence == sequence)
            setTunnelLocked(VpnStatus::Disconnected);
    };

    // The agent reads the password through the profile's reference, as the system's does; a
    // missing or dead reference fails like a wrong password.
    const std::optional<QByteArray> secret =
        _keychain.resolvePersistentReference(protocol.passwordReference);
    if (!secret) {
        log(QStringLiteral("no password behind the profile's keychain reference"));
        return fail(charon::kReasonAuthentication, false);
    }

    vici::Connection connection;
    try {
        connection = vici::Connection::open(_settings.socketPath, kOpenTimeout);
        const ActiveConnection active(*this, connection);
        if (!_settings.caCertificates.isEmpty()) {
            const auto bundle = charon::readCertificateBundle(_settings.caCertificates);
            if (bundle)
                charon::loadCaCertificates(connection, *bundle);
            else
                log(QStringLiteral("cannot read the CA certificates ") + _settings.caCertificates);
        }
        charon::loadEapSecret(connection, protocol.username, *secret);
        charon::loadConnection(
            connection, {protocol.serverAddress, protocol.remoteIdentifier, protocol.username});
        if (!current())
            return cleanUp(&connection); // stopped while preparing
        const charon::InitiateResult result =
            charon::initiate(connection, _settings.initiateTimeout);
        if (result.established) {
            QString virtualIp;
            try {
                vici::Connection query = vici::Connection::open(_settings.socketPath, kOpenTimeout);
                virtualIp = charon::listSa(query).virtualIp;
            } catch (const vici::Error &) {
                // Up without a known address for now: the watcher asks again.
            }
            if (virtualIp.isEmpty())
                log(QStringLiteral("up, but the daemon did not tell the tunnel's address yet"));
            std::lock_guard lock(_mutex);
            if (_sequence == sequence) {
                _virtualIp = virtualIp;
                setTunnelLocked(VpnStatus::Connected);
            }
            return;
        }
        if (!current())
            return; // a stop ended this attempt and cleans up itself
        log(QStringLiteral("initiate failed: ") + result.reason);
        // A daemon that gave up on its own may still hold a half-open SA.
        connection.close();
        fail(result.reason, true);
    } catch (const vici::Error &e) {
        log(QStringLiteral("connect failed: ") + QString::fromStdString(e.what()));
        connection.close();
        const bool reachable = e.kind() != vici::Error::Kind::SocketMissing &&
            e.kind() != vici::Error::Kind::Refused &&
            e.kind() != vici::Error::Kind::PermissionDenied;
        fail(charon::reasonFor(e), reachable);
    }
}

void StrongSwanVpnManager::stop()
{
    std::lock_guard lock(_mutex);
    if (_tunnel == VpnStatus::Disconnected || _tunnel == VpnStatus::Disconnecting)
        return;
    const quint64 sequence = ++_sequence;
    setTunnelLocked(VpnStatus::Disconnecting);
    _stops.post([this, sequence]() { runStop(sequence); });
}

void StrongSwanVpnManager::runStop(quint64 sequence)
{
    terminateAndCleanUp();
    std::lock_guard lock(_mutex);
    if (_sequence == sequence)
        setTunnelLocked(VpnStatus::Disconnected);
}

void StrongSwanVpnManager::terminateAndCleanUp()
{
    try {
        vici::Connection connection = vici::Connection::open(_settings.socketPath, kOpenTimeout);
        charon::terminate(connection);
        cleanUp(&connection);
    } catch (const vici::Error &e) {
        // A daemon that is gone holds no tunnel and no secret any more.
        log(QStringLiteral("ending the tunnel: ") + QString::fromStdString(e.what()));
    }
}

void StrongSwanVpnManager::cleanUp(vici::Connection *connection)
{
    try {
        vici::Connection own;
        if (!connection || !connection->isOpen()) {
            own = vici::Connection::open(_settings.socketPath, kOpenTimeout);
            connection = &own;
        }
        charon::unloadEapSecret(*connection);
        charon::unloadConnection(*connection);
    } catch (const vici::Error &e) {
        log(QStringLiteral("cleaning up: ") + QString::fromStdString(e.what()));
    }
}

// --- following the daemon ------------------------------------------------------------------

void StrongSwanVpnManager::watch()
{
    while (!_stopping) {
        watchOnce();
        _watching = false;
        std::unique_lock lock(_wakeMutex);
        _wake.wait_for(lock, _settings.reconnectInterval, [this]() { return bool(_stopping); });
    }
}

void StrongSwanVpnManager::watchOnce()
{
    vici::Connection events;
    try {
        events = vici::Connection::open(_settings.socketPath, kOpenTimeout);
        for (const char *name : {"ike-updown", "child-updown", "ike-rekey", "child-rekey"})
            events.registerEvent(name, kOpenTimeout);
        // Registered first, so nothing that happens after this look-up is missed.
        vici::Connection query = vici::Connection::open(_settings.socketPath, kOpenTimeout);
        const quint64 changesBefore = tunnelChanges();
        daemonState(charon::listSa(query), changesBefore);
    } catch (const vici::Error &) {
        return; // not running (yet): look again later
    }
    _watching = true;
    try {
        while (!_stopping) {
            if (const std::optional<vici::Packet> event = events.readEvent(kWatchSlice))
                onEvent(*event);
            learnAddressIfMissing();
        }
    } catch (const vici::Error &e) {
        log(QStringLiteral("lost the daemon: ") + QString::fromStdString(e.what()));
        daemonLost();
    }
}

void StrongSwanVpnManager::daemonState(const charon::SaState &state, quint64 changesBefore)
{
    std::lock_guard lock(_mutex);
    // A connect that finished while the daemon was asked found the tunnel up after the daemon
    // answered "none": acting on the answer would end a tunnel just made. What happens from
    // here on comes as events, registered before the look-up.
    if (_tunnelChanges != changesBefore)
        return;
    if (_tunnel == VpnStatus::Connecting || _tunnel == VpnStatus::Disconnecting)
        return; // a sequence of this process decides
    if (state.established && _tunnel == VpnStatus::Disconnected) {
        _virtualIp = state.virtualIp;
        setTunnelLocked(VpnStatus::Connected);
    } else if (!state.established && isUp(_tunnel))
        dropLocked();
}

quint64 StrongSwanVpnManager::tunnelChanges() const
{
    std::lock_guard lock(_mutex);
    return _tunnelChanges;
}

void StrongSwanVpnManager::learnAddressIfMissing()
{
    quint64 changesBefore = 0;
    {
        std::lock_guard lock(_mutex);
        if (!isUp(_tunnel) || !_virtualIp.isEmpty())
            return;
        changesBefore = _tunnelChanges;
    }
    charon::SaState state;
    try {
        vici::Connection query = vici::Connection::open(_settings.socketPath, kOpenTimeout);
        state = charon::listSa(query);
    } catch (const vici::Error &) {
        return; // the next slice asks again
    }
    std::lock_guard lock(_mutex);
    if (_tunnelChanges != changesBefore || !state.established || state.virtualIp.isEmpty())
        return;
    _virtualIp = state.virtualIp;
    log(QStringLiteral("learnt the tunnel's address"));
    // Observers read the address and the probe target again, the status being unchanged.
    notifyLocked();
}

void StrongSwanVpnManager::onEvent(const vici::Packet &event)
{
    const vici::Section *sa = ownSa(event);
    if (!sa)
        return;
    const bool up = vici::isYes(event.message.value("up"));
    std::lock_guard lock(_mutex);
    if ((event.name == "ike-updown" || event.name == "child-updown") && !up && isUp(_tunnel)) {
        // Down without this process asking: the gateway ended the session, or dead-peer
        // detection gave up on it.
        dropLocked();
    } else if (event.name == "child-updown" && up && _tunnel == VpnStatus::Disconnected) {
        // Brought up by someone else (swanctl, another run): the system's tunnel is up.
        setTunnelLocked(VpnStatus::Connected);
    }
}

void StrongSwanVpnManager::daemonLost()
{
    std::lock_guard lock(_mutex);
    if (_tunnel == VpnStatus::Disconnected || _tunnel == VpnStatus::Disconnecting)
        return;
    ++_sequence;
    beginDownLocked(charon::kReasonServiceStopped);
    // Nothing to tidy: a daemon that went away took the tunnel and the secret with it.
    setTunnelLocked(VpnStatus::Disconnected);
}

void StrongSwanVpnManager::beginDownLocked(const QString &reason)
{
    keepDisconnectReasonLocked(reason);
    setTunnelLocked(VpnStatus::Disconnecting);
}

void StrongSwanVpnManager::dropLocked()
{
    const quint64 sequence = ++_sequence;
    beginDownLocked(charon::kReasonConnectionLost);
    // The secret and connection of a dropped tunnel are not needed any more.
    _stops.post([this, sequence]() {
        terminateAndCleanUp();
        std::lock_guard lock(_mutex);
        if (_sequence == sequence)
            setTunnelLocked(VpnStatus::Disconnected);
    });
}

void StrongSwanVpnManager::setTunnelLocked(VpnStatus tunnel)
{
    const VpnStatus before = statusLocked();
    if (_tunnel != tunnel)
        ++_tunnelChanges;
    _tunnel = tunnel;
    if (statusLocked() != before)
        notifyLocked();
}

// --- delivery ------------------------------------------------------------------------------

void StrongSwanVpnManager::postPreferencesWork(std::function<void()> work)
{
    _connects.post(std::move(work));
}

void StrongSwanVpnManager::statusChangedBySave()
{
    std::lock_guard lock(_mutex);
    notifyLocked();
}

void StrongSwanVpnManager::notifyLocked()
{
    _notifications.post([this]() { callObservers(); });
}

} // namespace host::platform
