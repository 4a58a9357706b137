/*
 * Keeps the VPN profile in a SimVpnStore and runs loads and saves as posted work, which then calls
 * the completion with the result. A save goes through only after a load, and only while the stored
 * generation is the one this object last saw, so a change written elsewhere is not overwritten.
 */
#include "host/platform/stored_profile_vpn_manager.h"

namespace host::platform {

StoredProfileVpnManager::StoredProfileVpnManager(const QString &configDir) : _store(configDir)
{
    // _known is filled but _loaded stays false: a stored profile can already show in the status,
    // while saving and starting still need a load.
    const SimVpnState stored = _store.read();
    _known = stored.profile;
    _knownGeneration = stored.generation;
    _lastDisconnectReason = stored.lastDisconnectReason;
}

void StoredProfileVpnManager::loadFromPreferences(Completion completion)
{
    postPreferencesWork([this, completion = std::move(completion)]() {
        const std::optional<VpnError> error = performLoad();
        if (completion)
            completion(error);
    });
}

void StoredProfileVpnManager::saveToPreferences(Completion completion)
{
    SimVpnProfile profile;
    {
        std::lock_guard lock(_mutex);
        profile = _working;
    }
    postPreferencesWork([this, profile, completion = std::move(completion)]() {
        const std::optional<VpnError> error = performSave(profile);
        if (completion)
            completion(error);
    });
}

std::optional<VpnError> StoredProfileVpnManager::performLoad()
{
    const SimVpnState stored = _store.read();
    std::lock_guard lock(_mutex);
    _loaded = true;
    _known = stored.profile;
    _knownGeneration = stored.generation;
    // Edits not yet saved are replaced here; with nothing stored, _working becomes a default
    // profile and the load still succeeds.
    _working = stored.profile.value_or(SimVpnProfile {});
    return std::nullopt;
}

std::optional<VpnError> StoredProfileVpnManager::performSave(const SimVpnProfile &profile)
{
    if (!profile.protocol || profile.protocol->serverAddress.isEmpty())
        return VpnError(VpnErrorCode::ConfigurationInvalid);
    bool changed = false;
    {
        std::lock_guard lock(_mutex);
        if (!_loaded)
            return VpnError(VpnErrorCode::ConfigurationStale);
        SimVpnState stored = _store.read();
        // With 4 loaded and 5 now stored, the save is refused until a load picks up 5; it then
        // writes 6.
        if (stored.generation != _knownGeneration)
            return VpnError(VpnErrorCode::ConfigurationStale);
        const VpnStatus before = statusLocked();
        stored.profile = profile;
        ++stored.generation;
        if (!_store.write(stored))
            return VpnError(VpnErrorCode::ConfigurationReadWriteFailed);
        _known = stored.profile;
        _knownGeneration = stored.generation;
        changed = statusLocked() != before;
    }
    // Outside the lock, because an override may take _mutex itself.
    if (changed)
        statusChangedBySave();
    return std::nullopt;
}

void StoredProfileVpnManager::keepDisconnectReasonLocked(const QString &reason)
{
    _lastDisconnectReason = reason;
    SimVpnState stored = _store.read();
    // The generation is left alone, so recording a reason does not make a loaded profile stale.
    stored.lastDisconnectReason = reason;
    _store.write(stored);
}

bool StoredProfileVpnManager::knownProfileUsableLocked() const
{
    return _known && _known->enabled && _known->protocol.has_value();
}

bool StoredProfileVpnManager::mayStartLocked(VpnStatus tunnel) const
{
    if (!_loaded || !_known)
        throw VpnError(VpnErrorCode::ConfigurationInvalid);
    if (!knownProfileUsableLocked())
        throw VpnError(VpnErrorCode::ConfigurationDisabled);
    return tunnel == VpnStatus::Disconnected;
}

} // namespace host::platform
