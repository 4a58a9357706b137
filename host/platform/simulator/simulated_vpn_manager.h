#pragma once

#include "engine/platform/network_interfaces.h"
#include "host/platform/keychain.h"
#include "host/platform/serial_queue.h"
#include "host/platform/sim_vpn_store.h"
#include "host/platform/simulator/sim_vpn_scenario.h"
#include "host/platform/vpn_manager_base.h"

#include <QObject>
#include <atomic>
#include <map>
#include <mutex>

namespace host::platform {

// The system VPN facility played by the program itself, so the host runs the same sequences and
// failures that the real facility produces (see SimVpnScenario for what can be injected).
//
// Like the real facility, a tunnel that is up shows as an interface (kTunnelInterface, carrying
// the scenario's tunnel address) in the engine's interface listing, for as long as the stored
// state says the tunnel is up, whichever run of the program started it.
//
// Threads: the object lives on the main thread and its timed status steps run there (the
// engine's time facility needs an event loop), while load and save completions and status
// notifications are delivered on one worker thread, in order. Every public call may come from
// any thread. Destroy it on the main thread.
class SimulatedVpnManager : public QObject, public VpnManagerBase
{
public:
    static inline const QString kTunnelInterface = QStringLiteral("ipsec0");

    explicit SimulatedVpnManager(Keychain &keychain,
                                 SimVpnScenario scenario = SimVpnScenario::fromEnvironment(),
                                 QString configDir = SimVpnStore::defaultConfigDir());
    ~SimulatedVpnManager() override;

    void loadFromPreferences(Completion completion) override;
    void saveToPreferences(Completion completion) override;

    // For tests and diagnostics.
    QString configFilePath() const { return _store.filePath(); }
    int loadCalls() const { return _loadCalls; }
    int saveCalls() const { return _saveCalls; }
    int startCalls() const { return _startCalls; }

private:
    enum class Outcome { Connects, AuthenticationFails, ResolutionFails, Unreachable };

    std::optional<VpnError> performLoad(int call);
    std::optional<VpnError> performSave(int call, const SimVpnProfile &profile);
    void start() override;
    void stop() override;
    Outcome decideOutcome(const SimVpnProfile &profile);

    // Under _mutex.
    VpnStatus statusLocked() const override;
    bool profileUsable(const SimVpnProfile &profile) const;
    void setTunnelLocked(VpnStatus tunnel);
    void goDownLocked(const QString &reason);
    void bringUpLocked(Outcome outcome);
    void scheduleWhileUpLocked(quint64 sequence);
    void persistTunnelLocked(bool up);
    void notifyLocked();

    // Runs `step` on the main thread, under _mutex, after `delay` of app time, unless a tunnel
    // sequence other than `sequence` started in between (no sequence: runs in any case).
    void after(std::chrono::milliseconds delay, std::optional<quint64> sequence,
               std::function<void()> step);
    void deliver(std::function<void()> job);

    Keychain &_keychain;
    const SimVpnScenario _scenario;
    const SimVpnStore _store;
    // What this process knows the system holds, as of its last load or save.
    std::optional<SimVpnProfile> _known;
    quint64 _knownGeneration = 0;
    bool _loaded = false;
    bool _profileUsable = false;
    bool _firstSavePending = false;
    bool _needsReload = false;
    VpnStatus _tunnel = VpnStatus::Disconnected;
    // A stop was accepted and stored, but the tunnel has not started going down yet.
    bool _stopping = false;
    quint64 _sequence = 0;

    // Completions waiting for their delay. Kept here rather than inside Qt's timers so they
    // can be dropped while this object is still whole: they may hold the last reference to
    // their caller, whose destructor talks to this manager.
    std::mutex _pendingMutex;
    std::map<quint64, std::function<void()>> _pending;
    quint64 _nextPending = 0;

    std::atomic_int _loadCalls {0};
    std::atomic_int _saveCalls {0};
    std::atomic_int _startCalls {0};

    engine::platform::InterfaceSourceId _interfaceSource = 0;

    // Last, so it stops before anything its jobs use goes away.
    SerialQueue _queue;
};

} // namespace host::platform
