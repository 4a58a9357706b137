#pragma once

#include "core/services/breach_record.h"
#include "engine/observable_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kelvane {

// The draws of the live-protection counter. Tests give the counter a scripted source.
class LiveProtectionRandom
{
public:
    virtual ~LiveProtectionRandom() = default;
    // Uniform in 0 .. bound - 1.
    virtual int nextInt(int bound) = 0;
    virtual bool nextBool() = 0;
};

// The Shield: protections and preferences, trusted Wi-Fi names, threat counters and monitored
// credentials, kept in kelvane_shield_state.json and loaded once per process. Static members
// only; every field is created with its default on first use.
class KelvaneShieldService
{
public:
    KelvaneShieldService() = delete;

    static inline const QString kStateFile = QStringLiteral("kelvane_shield_state.json");
    // A Wi-Fi network name (SSID) has at most 32 bytes; longer names, added or stored, are cut.
    static constexpr qsizetype kMaxWifiNameBytes = 32;

    // Fields, in the order in which they are stored.
    static engine::ObservableValue<bool> &antiMalwarePhishing();
    static engine::ObservableValue<bool> &adTrackerBlocker();
    static engine::ObservableValue<bool> &familySafeFilter();
    static engine::ObservableValue<bool> &autoShieldPublicWifi();
    static engine::ObservableValue<bool> &pauseOnTrustedWifi();
    static engine::ObservableValue<bool> &iosLiveActivityEnabled();
    static engine::ObservableValue<bool> &quickSettingsTileEnabled();
    static engine::ObservableValue<bool> &siriShortcutsEnabled(); // stored, no control
    static engine::ObservableValue<QStringList> &trustedWifiList();
    static engine::ObservableValue<qint64> &blockedTrackersCount();
    static engine::ObservableValue<qint64> &blockedMalwareCount();
    static engine::ObservableValue<qint64> &blockedAdsCount();
    static engine::ObservableValue<QList<BreachRecord>> &monitoredCredentials();

    // Loads the state file on the first call; later calls return at once.
    static QCoro::Task<> initialize();
    // Never fails: a damaged file stops the load at the failing key and is logged.
    static QCoro::Task<> _loadState();
    // The load's work on the state file's content: decoded and assigned field by field; an error
    // stops it there and is printed as a load error. Never raises. False when an error stopped it.
    static bool applyStoredContent(const QByteArray &content);
    // Writes all thirteen fields as they are now. Never fails (errors are logged).
    static QCoro::Task<> saveState();

    static QCoro::Task<> addTrustedWifi(QString name);
    static QCoro::Task<> removeTrustedWifi(QString name);

    // Advances the threat counters every 7 s while the tunnel is connected.
    static void startLiveProtectionCounter();
    static void stopLiveProtectionCounter();
    static bool isLiveProtectionRunning();

    // Breach monitor: never fails; the record is listed and saved before it is returned.
    static QCoro::Task<BreachRecord> checkAndMonitorCredential(QString identifier);
    static QCoro::Task<> removeMonitoredCredential(QString identifier);

    // Test only: the statics live for the whole test process, so each test starts from here —
    // every field back to its default, not initialised, the counter stopped, the system's
    // random source restored.
    static void resetForTesting();
    // Test only: the source used by later starts of the counter; empty restores the default
    // (a generator seeded from the system's non-deterministic source).
    static void setRandomSourceForTesting(std::function<std::unique_ptr<LiveProtectionRandom>()>);
};

} // namespace kelvane
