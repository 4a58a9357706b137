#pragma once

#include "host/platform/sim_vpn_store.h"
#include "host/platform/vpn_manager_base.h"

#include <functional>

namespace host::platform {

// A real facility's preferences: the profile is kept in the configuration directory in the
// simulated system's form (the password only as its keychain reference), with the generation
// that tells a stale save, and the reason of the last failure or drop, which a later run reads
// again. The facility supplies the worker its preferences completions run on.
class StoredProfileVpnManager : public VpnManagerBase
{
public:
    void loadFromPreferences(Completion completion) override;
    void saveToPreferences(Completion completion) override;

protected:
    explicit StoredProfileVpnManager(const QString &configDir);

    // Runs `work` on the worker that also delivers the facility's status notifications, so a
    // status a save changes is announced in order with the others.
    virtual void postPreferencesWork(std::function<void()> work) = 0;
    // On that worker, outside _mutex: the save just made changed the status.
    virtual void statusChangedBySave() = 0;

    // Under _mutex: the reason of a failure or drop, kept for this run and the next.
    void keepDisconnectReasonLocked(const QString &reason);
    // Under _mutex: a saved profile that is enabled and has its protocol, the one the facility
    // acts on (it makes the tunnel's state visible).
    bool knownProfileUsableLocked() const;
    // Under _mutex, first in start(): throws for a profile not loaded, or not usable; then
    // whether a tunnel now in state `tunnel` may begin (one on its way up, up, or still going
    // down is not, and the start is dropped, as the system does).
    bool mayStartLocked(VpnStatus tunnel) const;

    const SimVpnStore _store;
    // The profile as last loaded or saved, and its generation. Under _mutex.
    std::optional<SimVpnProfile> _known;
    quint64 _knownGeneration = 0;
    bool _loaded = false;

private:
    std::optional<VpnError> performLoad();
    std::optional<VpnError> performSave(const SimVpnProfile &profile);
};

} // namespace host::platform
