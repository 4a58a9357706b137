#include "host/platform/simulator/simulated_vpn_manager.h"

#include "engine/time.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace host::platform {
namespace {

// The reasons the system keeps after a failed or dropped tunnel.
const QString kReasonServerNotResponding = QStringLiteral("server not responding");
const QString kReasonResolution = QStringLiteral("server address resolution failed");
const QString kReasonNetworkChange = QStringLiteral("network change not recoverable");

bool isUp(VpnStatus tunnel)
{
    return tunnel == VpnStatus::Connected || tunnel == VpnStatus::Reasserting;
}

} // namespace

SimulatedVpnManager::SimulatedVpnManager(Keychain &keychain, SimVpnScenario scenario,
                                         QString configDir)
    : _keychain(keychain), _scenario(std::move(scenario)), _store(std::move(configDir))
{
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    const SimVpnState stored = _store.read();
    _tunnel = stored.tunnelUp ? VpnStatus::Connected : VpnStatus::Disconnected;
    _lastDisconnectReason = _scenario.lastDisconnectReason.isEmpty()
        ? stored.lastDisconnectReason
        : _scenario.lastDisconnectReason;
    // Read from the stored state on every listing: the system's tunnel, not this run's view of
    // it. Holds only a copy of the store, so a listing racing the destructor is harmless.
    _interfaceSource = engine::platform::addInterfaceSource(
        [store = _store, fallbackAddress = _scenario.tunnelAddress]() {
            QList<engine::platform::NetworkInterfaceInfo> interfaces;
            const SimVpnState state = store.read();
            if (state.tunnelUp) {
                interfaces.append(
                    {kTunnelInterface,
                     {state.tunnelAddress.isEmpty() ? fallbackAddress : state.tunnelAddress}});
            }
            return interfaces;
        });
}

SimulatedVpnManager::~SimulatedVpnManager()
{
    engine::platform::removeInterfaceSource(_interfaceSource);
    // Drop queued and delayed completions while the manager is still whole: destroying one may
    // destroy its caller, which unregisters its status observer here.
    _queue.shutdown();
    std::map<quint64, std::function<void()>> dropped;
    {
        std::lock_guard lock(_pendingMutex);
        dropped.swap(_pending);
    }
}

// --- preferences ---------------------------------------------------------------------------

void SimulatedVpnManager::loadFromPreferences(Completion completion)
{
    const int call = ++_loadCalls;
    deliver([this, call, completion = std::move(completion)]() {
        const std::optional<VpnError> error = performLoad(call);
        if (completion)
            completion(error);
    });
}

void SimulatedVpnManager::saveToPreferences(Completion completion)
{
    const int call = ++_saveCalls;
    SimVpnProfile profile;
    {
        std::lock_guard lock(_mutex);
        profile = _working;
    }
    deliver([this, call, profile, completion = std::move(completion)]() {
        const std::optional<VpnError> error = performSave(call, profile);
        if (completion)
            completion(error);
    });
}

std::optional<VpnError> SimulatedVpnManager::performLoad(int call)
{
    if (_scenario.loadError && _scenario.loadError->hits(call))
        return VpnError(_scenario.loadError->code);
    const SimVpnState stored = _store.read();
    std::lock_guard lock(_mutex);
    _loaded = true;
    _needsReload = false;
    _known = stored.profile;
    _knownGeneration = stored.generation;
    _working = stored.profile.value_or(SimVpnProfile {});
    if (_known && _scenario.profileDisabled)
        _known->enabled = _working.enabled = false;
    // Another run may have started or ended the tunnel; take its word unless this process is
    // in the middle of a sequence of its own.
    if (!_stopping && (_tunnel == VpnStatus::Connected || _tunnel == VpnStatus::Disconnected))
        _tunnel = stored.tunnelUp ? VpnStatus::Connected : VpnStatus::Disconnected;
    // What changed while nobody was looking is not announced.
    if (!_firstSavePending)
        _profileUsable = _known && profileUsable(*_known);
    return std::nullopt;
}

std::optional<VpnError> SimulatedVpnManager::performSave(int call, const SimVpnProfile &profile)
{
    if (!profile.protocol || profile.protocol->serverAddress.isEmpty())
        return VpnError(VpnErrorCode::ConfigurationInvalid);
    std::lock_guard lock(_mutex);
    if (!_loaded)
        return VpnError(VpnErrorCode::ConfigurationStale);
    SimVpnState stored = _store.read();
    if (stored.generation != _knownGeneration)
        return VpnError(VpnErrorCode::ConfigurationStale);
    if (_scenario.saveError && _scenario.saveError->hits(call))
        return VpnError(_scenario.saveError->code);

    const bool firstProfile = !stored.profile.has_value();
    stored.profile = profile;
    if (_scenario.profileDisabled)
        stored.profile->enabled = false;
    ++stored.generation;
    if (!_store.write(stored))
        return VpnError(VpnErrorCode::ConfigurationReadWriteFailed);
    _known = stored.profile;
    _knownGeneration = stored.generation;
    if (firstProfile && _scenario.needsReloadAfterFirstSave)
        _needsReload = true;

    const bool usable = profileUsable(*_known);
    if (usable && !_profileUsable && !_firstSavePending) {
        // A new profile shows up as disconnected a moment after the save, announced even when
        // a load came in between.
        _firstSavePending = true;
        after(_scenario.timings.firstSaveStatus, std::nullopt, [this]() {
            _firstSavePending = false;
            _profileUsable = _known && profileUsable(*_known);
            notifyLocked();
            if (_scenario.spuriousDisconnectedAfterFirstSave)
                notifyLocked();
        });
    } else if (!usable && _profileUsable) {
        _profileUsable = false;
        notifyLocked();
    }
    return std::nullopt;
}

bool SimulatedVpnManager::profileUsable(const SimVpnProfile &profile) const
{
    return profile.enabled && profile.protocol.has_value();
}

VpnStatus SimulatedVpnManager::statusLocked() const
{
    return _loaded && _profileUsable ? _tunnel : VpnStatus::Invalid;
}

void SimulatedVpnManager::start()
{
    ++_startCalls;
    SimVpnProfile profile;
    {
        std::lock_guard lock(_mutex);
        if (_scenario.startError)
            throw VpnError(*_scenario.startError);
        // The well-known first-connect failure: the system wants the profile loaded again
        // after it was first saved.
        if (!_loaded || !_known || _needsReload)
            throw VpnError(VpnErrorCode::ConfigurationInvalid);
        if (!profileUsable(*_known))
            throw VpnError(VpnErrorCode::ConfigurationDisabled);
        if (_tunnel == VpnStatus::Disconnecting && _scenario.dropStartWhileDisconnecting)
            return; // silently dropped, as the system does
        if (_tunnel != VpnStatus::Disconnected && _tunnel != VpnStatus::Disconnecting)
            return; // already on its way up or up
        profile = *_known;
    }
    // The keychain has its own lock; ask it before taking ours again.
    const Outcome outcome = decideOutcome(profile);
    std::lock_guard lock(_mutex);
    bringUpLocked(outcome);
}

void SimulatedVpnManager::stop()
{
    std::lock_guard lock(_mutex);
    if (!_loaded || _tunnel == VpnStatus::Disconnected || _tunnel == VpnStatus::Disconnecting)
        return;
    const quint64 sequence = ++_sequence;
    // The system carries out a stop it has accepted even if the program that asked ends at
    // once: a later run finds the tunnel down.
    persistTunnelLocked(false);
    _stopping = true;
    after(_scenario.timings.stop, sequence, [this, sequence]() {
        setTunnelLocked(VpnStatus::Disconnecting);
        after(_scenario.timings.disconnecting, sequence,
              [this]() { setTunnelLocked(VpnStatus::Disconnected); });
    });
}

SimulatedVpnManager::Outcome SimulatedVpnManager::decideOutcome(const SimVpnProfile &profile)
{
    if (_scenario.addressResolutionFailure)
        return Outcome::ResolutionFails;
    if (_scenario.serverUnreachable)
        return Outcome::Unreachable;
    if (_scenario.authFailure)
        return Outcome::AuthenticationFails;
    // The VPN agent reads the password through the profile's reference; a missing or dead
    // reference fails like a wrong password.
    const std::optional<QByteArray> secret =
        _keychain.resolvePersistentReference(profile.protocol->passwordReference);
    if (!secret)
        return Outcome::AuthenticationFails;
    if (_scenario.validCredentials.isEmpty())
        return Outcome::Connects;
    for (const auto &valid : _scenario.validCredentials) {
        if (valid.username == profile.protocol->username && valid.password.toUtf8() == *secret)
            return Outcome::Connects;
    }
    return Outcome::AuthenticationFails;
}

void SimulatedVpnManager::bringUpLocked(Outcome outcome)
{
    const quint64 sequence = ++_sequence;
    const auto &t = _scenario.timings;
    after(t.start, sequence, [this, sequence, outcome, &t]() {
        setTunnelLocked(VpnStatus::Connecting);
        switch (outcome) {
        case Outcome::Connects:
            after(t.connect, sequence, [this, sequence]() {
                setTunnelLocked(VpnStatus::Connected);
                scheduleWhileUpLocked(sequence);
            });
            break;
        case Outcome::AuthenticationFails:
            after(t.authFailure, sequence, [this]() { goDownLocked(kReasonAuthentication); });
            break;
        case Outcome::ResolutionFails:
            after(t.resolutionFailure, sequence, [this]() { goDownLocked(kReasonResolution); });
            break;
        case Outcome::Unreachable:
            after(t.unreachable, sequence, [this]() { goDownLocked(kReasonServerNotResponding); });
            break;
        }
    });
}

void SimulatedVpnManager::scheduleWhileUpLocked(quint64 sequence)
{
    if (_scenario.dropAfter) {
        after(*_scenario.dropAfter, sequence,
              [this]() { goDownLocked(kReasonServerNotResponding); });
    }
    if (_scenario.reassertAfter) {
        after(*_scenario.reassertAfter, sequence, [this, sequence]() {
            setTunnelLocked(VpnStatus::Reasserting);
            after(_scenario.timings.reasserting, sequence, [this]() {
                if (_scenario.reassertRecovers)
                    setTunnelLocked(VpnStatus::Connected);
                else
                    goDownLocked(kReasonNetworkChange);
            });
        });
    }
}

void SimulatedVpnManager::goDownLocked(const QString &reason)
{
    // A new sequence: whatever the old one still had planned no longer applies.
    const quint64 sequence = ++_sequence;
    _lastDisconnectReason = reason;
    setTunnelLocked(VpnStatus::Disconnecting);
    after(_scenario.timings.disconnecting, sequence,
          [this]() { setTunnelLocked(VpnStatus::Disconnected); });
}

void SimulatedVpnManager::setTunnelLocked(VpnStatus tunnel)
{
    const VpnStatus before = statusLocked();
    const bool wasUp = isUp(_tunnel);
    _tunnel = tunnel;
    if (!isUp(tunnel))
        _stopping = false;
    if (wasUp != isUp(tunnel) || tunnel == VpnStatus::Disconnected)
        persistTunnelLocked(isUp(tunnel));
    if (statusLocked() != before)
        notifyLocked();
}

void SimulatedVpnManager::persistTunnelLocked(bool up)
{
    SimVpnState stored = _store.read();
    stored.tunnelUp = up;
    stored.tunnelAddress = stored.tunnelUp ? _scenario.tunnelAddress : QString();
    stored.lastDisconnectReason = _lastDisconnectReason;
    _store.write(stored);
}

// --- delivery ------------------------------------------------------------------------------

void SimulatedVpnManager::notifyLocked()
{
    _queue.post([this]() { callObservers(); });
}

void SimulatedVpnManager::after(std::chrono::milliseconds delay, std::optional<quint64> sequence,
                                std::function<void()> step)
{
    auto run = [this, sequence, step = std::move(step)]() {
        std::lock_guard lock(_mutex);
        if (!sequence || *sequence == _sequence)
            step();
    };
    // Timers belong to the main thread; the call may come from a worker.
    QMetaObject::invokeMethod(
        this,
        [this, delay, run = std::move(run)]() {
            QTimer::singleShot(engine::time::realMs(delay), Qt::PreciseTimer, this, run);
        },
        Qt::QueuedConnection);
}

void SimulatedVpnManager::deliver(std::function<void()> job)
{
    quint64 id;
    {
        std::lock_guard lock(_pendingMutex);
        id = ++_nextPending;
        _pending.emplace(id, std::move(job));
    }
    auto hand = [this, id]() {
        std::function<void()> due;
        {
            std::lock_guard lock(_pendingMutex);
            const auto it = _pending.find(id);
            if (it == _pending.end())
                return;
            due = std::move(it->second);
            _pending.erase(it);
        }
        _queue.post(std::move(due));
    };
    QMetaObject::invokeMethod(
        this,
        [this, hand]() {
            QTimer::singleShot(engine::time::realMs(_scenario.timings.completion), Qt::PreciseTimer,
                               this, hand);
        },
        Qt::QueuedConnection);
}

} // namespace host::platform
