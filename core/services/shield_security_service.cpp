/*
 * Holds the Shield's toggles, trusted Wi-Fi names, counters and monitored credentials in one
 * process-wide set of observable fields, and moves them to and from a JSON state file. Loading
 * runs from initialize through _loadState and applyStoredContent to applyStoredState, which
 * assigns the fields. Saving goes the other way: saveState takes a snapshot with stateAsJson and
 * replaces the file. Two tables tie each stored key to its accessor and default, so loading,
 * saving and resetting walk the same entries. Call initialize before the first save, or the
 * defaults overwrite what was stored.
 */
#include "core/services/shield_security_service.h"

#include "core/app/local_files.h"
#include "core/app/text_limits.h"
#include "engine/debug_log.h"
#include "engine/errors.h"

#include <array>

namespace kelvane {
namespace {

using engine::ObservableValue;

const QStringList kDefaultTrustedWifi {QStringLiteral("Casa_5G"),
                                       QStringLiteral("Escritorio_Kelvane")};
constexpr qint64 kDefaultTrackers = 1248;
constexpr qint64 kDefaultMalware = 19;
constexpr qint64 kDefaultAds = 412;
const QString kShieldSecurityServiceLoadErrorLine = QStringLiteral("Error loading Shield state: ");
const QString kShieldSecurityServiceSaveErrorLine = QStringLiteral("Error saving Shield state: ");

// The initial values here must match those in kBoolFields and kCounterFields: first use takes them
// from here, while loading and resetForTesting take them from the tables.
struct ShieldFields
{
    ObservableValue<bool> antiMalwarePhishing {true};
    ObservableValue<bool> adTrackerBlocker {true};
    ObservableValue<bool> familySafeFilter {false};
    ObservableValue<bool> autoShieldPublicWifi {true};
    ObservableValue<bool> pauseOnTrustedWifi {false};
    ObservableValue<bool> iosLiveActivityEnabled {true};
    ObservableValue<bool> quickSettingsTileEnabled {true};
    ObservableValue<bool> siriShortcutsEnabled {true};
    ObservableValue<QStringList> trustedWifiList {kDefaultTrustedWifi};
    ObservableValue<qint64> blockedTrackersCount {kDefaultTrackers};
    ObservableValue<qint64> blockedMalwareCount {kDefaultMalware};
    ObservableValue<qint64> blockedAdsCount {kDefaultAds};
    ObservableValue<QList<BreachRecord>> monitoredCredentials;
    // Kept in memory only and never written to the state file.
    bool initialised = false;
};

// Created on first use and never freed: the screens may hold on to the fields until exit.
ShieldFields &fields()
{
    static auto *instance = new ShieldFields;
    return *instance;
}

// Holds a pointer to the accessor rather than a reference to the field, so building the table does
// not create the fields; entry.field() fetches the live one.
struct BoolField
{
    // The name in the stored JSON. Renaming it cuts the link to values already saved under the old
    // name.
    const char *key;
    ObservableValue<bool> &(*field)();
    bool initial;
};

// The eight toggles in stored order: one table for loading, saving and resetting.
const std::array<BoolField, 8> kBoolFields {{
    {"antiMalwarePhishing", &KelvaneShieldService::antiMalwarePhishing, true},
    {"adTrackerBlocker", &KelvaneShieldService::adTrackerBlocker, true},
    {"familySafeFilter", &KelvaneShieldService::familySafeFilter, false},
    {"autoShieldPublicWifi", &KelvaneShieldService::autoShieldPublicWifi, true},
    {"pauseOnTrustedWifi", &KelvaneShieldService::pauseOnTrustedWifi, false},
    {"iosLiveActivityEnabled", &KelvaneShieldService::iosLiveActivityEnabled, true},
    {"quickSettingsTileEnabled", &KelvaneShieldService::quickSettingsTileEnabled, true},
    {"siriShortcutsEnabled", &KelvaneShieldService::siriShortcutsEnabled, true},
}};

struct CounterField
{
    const char *key;
    ObservableValue<qint64> &(*field)();
    qint64 initial;
};

const std::array<CounterField, 3> kCounterFields {{
    {"blockedTrackersCount", &KelvaneShieldService::blockedTrackersCount, kDefaultTrackers},
    {"blockedMalwareCount", &KelvaneShieldService::blockedMalwareCount, kDefaultMalware},
    {"blockedAdsCount", &KelvaneShieldService::blockedAdsCount, kDefaultAds},
}};

// Runs without suspending, so the snapshot cannot mix values from before and after another
// UI-thread change. It writes 8 toggles, the names, 3 counters and the credentials: 13 keys.
json stateAsJson()
{
    json root = json::object();
    for (const BoolField &entry : kBoolFields)
        root[entry.key] = entry.field().value();
    json names = json::array();
    for (const QString &name : KelvaneShieldService::trustedWifiList().value())
        names.push_back(name.toStdString());
    root["trustedWifiList"] = std::move(names);
    for (const CounterField &entry : kCounterFields)
        root[entry.key] = entry.field().value();
    json records = json::array();
    for (const BreachRecord &record : KelvaneShieldService::monitoredCredentials().value())
        records.push_back(record.toJson());
    root["monitoredCredentials"] = std::move(records);
    return root;
}

// Takes the list by value, so the cuts are made on its own copy; the order and number of names
// stay as they were.
QStringList cutWifiNames(QStringList names)
{
    for (QString &name : names)
        name = text_limits::cutToUtf8Bytes(name, KelvaneShieldService::kMaxWifiNameBytes);
    return names;
}

// Assigns field by field, so a wrong value stops the load with the earlier fields already set.
void applyStoredState(const json &root)
{
    // Checked before the first assignment, so a root of the wrong shape leaves all fields
    // untouched.
    json_fields::requireObject(root, QStringLiteral("the stored Shield state"));
    for (const BoolField &entry : kBoolFields)
        entry.field() = json_fields::readBool(root, entry.key, entry.initial);

    // Anything but an array keeps the current names; it is not an error.
    if (const json *names = json_fields::find(root, "trustedWifiList"); names && names->is_array())
        KelvaneShieldService::trustedWifiList() = cutWifiNames(json_fields::textsOf(*names));

    for (const CounterField &entry : kCounterFields)
        entry.field() = json_fields::readInteger(root, entry.key, entry.initial);

    if (const json *stored = json_fields::find(root, "monitoredCredentials");
        stored && stored->is_array()) {
        // Collected locally and assigned only when complete. If the third of five records throws,
        // none of the five is listed, though the toggles, names and counters above are already
        // set.
        QList<BreachRecord> records;
        for (const json &element : *stored) {
            json_fields::requireObject(element, QStringLiteral("a monitored credential"));
            records << BreachRecord::fromJson(element);
        }
        KelvaneShieldService::monitoredCredentials() = std::move(records);
    }
}

} // namespace

// Like the other accessors, returns the live field itself. Assigning through the reference changes
// memory only; saveState must follow for the change to reach the file.
ObservableValue<bool> &KelvaneShieldService::antiMalwarePhishing()
{
    return fields().antiMalwarePhishing;
}
ObservableValue<bool> &KelvaneShieldService::adTrackerBlocker()
{
    return fields().adTrackerBlocker;
}
ObservableValue<bool> &KelvaneShieldService::familySafeFilter()
{
    return fields().familySafeFilter;
}
ObservableValue<bool> &KelvaneShieldService::autoShieldPublicWifi()
{
    return fields().autoShieldPublicWifi;
}
ObservableValue<bool> &KelvaneShieldService::pauseOnTrustedWifi()
{
    return fields().pauseOnTrustedWifi;
}
ObservableValue<bool> &KelvaneShieldService::iosLiveActivityEnabled()
{
    return fields().iosLiveActivityEnabled;
}
ObservableValue<bool> &KelvaneShieldService::quickSettingsTileEnabled()
{
    return fields().quickSettingsTileEnabled;
}
ObservableValue<bool> &KelvaneShieldService::siriShortcutsEnabled()
{
    return fields().siriShortcutsEnabled;
}
ObservableValue<QStringList> &KelvaneShieldService::trustedWifiList()
{
    return fields().trustedWifiList;
}
ObservableValue<qint64> &KelvaneShieldService::blockedTrackersCount()
{
    return fields().blockedTrackersCount;
}
ObservableValue<qint64> &KelvaneShieldService::blockedMalwareCount()
{
    return fields().blockedMalwareCount;
}
ObservableValue<qint64> &KelvaneShieldService::blockedAdsCount()
{
    return fields().blockedAdsCount;
}
ObservableValue<QList<BreachRecord>> &KelvaneShieldService::monitoredCredentials()
{
    return fields().monitoredCredentials;
}

QCoro::Task<> KelvaneShieldService::initialize()
{
    // The flag is set before the load starts, so an overlapping call does not load again.
    if (fields().initialised)
        co_return;
    // Stays set even when the load fails, so a failed load is not retried in this process.
    fields().initialised = true;
    co_await _loadState();
}

QCoro::Task<> KelvaneShieldService::_loadState()
{
    try {
        const auto content = local_files::read(kStateFile, local_files::kMaxListBytes);
        // No content is not an error: the fields keep their defaults, and nothing is logged or
        // marked damaged.
        if (!content)
            co_return;
        // The next save would replace what could not be loaded: it is kept first.
        if (!applyStoredContent(*content))
            local_files::markDamaged(kStateFile);
    } catch (const std::exception &e) {
        // Reached by failures of the file calls; errors in the content are caught and logged in
        // applyStoredContent.
        engine::log::print(kShieldSecurityServiceLoadErrorLine + engine::describeError(e));
    }
}

bool KelvaneShieldService::applyStoredContent(const QByteArray &content)
{
    try {
        // Parsing finishes before any field is touched, so malformed JSON changes nothing, whereas
        // a wrong value inside valid JSON can leave a partial load.
        applyStoredState(parseJson(content));
        return true;
    } catch (const std::exception &e) {
        engine::log::print(kShieldSecurityServiceLoadErrorLine + engine::describeError(e));
    }
    return false;
}

QCoro::Task<> KelvaneShieldService::saveState()
{
    // The state is taken and written in one step on the UI thread, and each write atomically
    // replaces the whole file, so overlapping requests can never interleave: the file always
    // ends up holding the state of the last save requested.
    try {
        local_files::write(kStateFile, encodeJson(stateAsJson()));
    } catch (const std::exception &e) {
        engine::log::print(kShieldSecurityServiceSaveErrorLine + engine::describeError(e));
    }
    // Nothing above suspends and QCoro tasks start at once, so the write has been tried by the
    // time the call returns. Callers such as the live-protection tick can therefore drop the task.
    co_return;
}

QCoro::Task<> KelvaneShieldService::addTrustedWifi(QString name)
{
    // Trimmed again because the cut can end on a space: 31 ASCII letters, a space and more letters
    // are cut to 32 bytes, and the second trim leaves the 31 letters.
    const QString trimmed =
        text_limits::cutToUtf8Bytes(name.trimmed(), kMaxWifiNameBytes).trimmed();
    // Compared after cutting, so two long names with the same first 32 bytes count as one. Case
    // matters: "casa_5g" is added beside "Casa_5G".
    if (trimmed.isEmpty() || trustedWifiList().value().contains(trimmed))
        co_return;
    QStringList names = trustedWifiList().value();
    names << trimmed;
    trustedWifiList() = std::move(names);
    co_await saveState();
}

QCoro::Task<> KelvaneShieldService::removeTrustedWifi(QString name)
{
    QStringList names = trustedWifiList().value();
    // Removes each exact match of the name as given, without trimming or cutting it. The list is
    // assigned and saved even when nothing matched.
    names.removeAll(name);
    trustedWifiList() = std::move(names);
    co_await saveState();
}

void KelvaneShieldService::resetForTesting()
{
    // Stopped first, so no later tick can change the counters being reset or save them. The state
    // file itself is left alone.
    stopLiveProtectionCounter();
    setRandomSourceForTesting({});
    for (const BoolField &entry : kBoolFields)
        entry.field() = entry.initial;
    trustedWifiList() = kDefaultTrustedWifi;
    for (const CounterField &entry : kCounterFields)
        entry.field() = entry.initial;
    monitoredCredentials() = QList<BreachRecord> {};
    // Lets the next initialize call read the state file again.
    fields().initialised = false;
}

} // namespace kelvane
