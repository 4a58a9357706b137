/*
 * Builds the simulator's settings from JSON text. fromEnvironment() finds the file, reads it under
 * a size cap and passes the bytes to fromJson(), which parses them, rejects unknown keys and fills
 * the fields through typed helpers. Most helpers receive the default as their fallback, so an
 * absent key changes nothing. Mistakes in the content end in fail(), whose exception
 * fromEnvironment() reports before returning the defaults; a scenario is therefore applied whole
 * or not at all.
 */
#include "host/platform/simulator/sim_vpn_scenario.h"

#include "engine/json_nesting.h"
#include "engine/platform/regular_file.h"

#include <QHostAddress>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

namespace host::platform {
namespace {

using ScenarioJson = nlohmann::json;

const char *const kScenarioVariable = "KELVANE_SIMVPN_SCENARIO";
// A scenario is a few hundred bytes of settings.
constexpr qint64 kMaxScenarioBytes = 64 * 1024;

// Throws std::runtime_error because that is the type fromEnvironment() catches. The JSON library's
// own exceptions do not derive from it, so the helpers convert them by calling this.
[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error("simulated VPN scenario: " + what);
}

// Rejecting unknown keys makes a misspelt setting an error instead of a default that silently
// stays in force. The object check also lets callers look up keys afterwards without testing the
// type again.
void checkKeys(const ScenarioJson &object, std::initializer_list<const char *> known,
               const char *where)
{
    if (!object.is_object())
        fail(std::string(where) + " must be an object");
    for (const auto &item : object.items()) {
        bool found = false;
        for (const char *key : known)
            found = found || item.key() == key;
        if (!found)
            fail("unknown key \"" + item.key() + "\" in " + where);
    }
}

// A whole number that fits T; a fraction, or anything out of T's range, is a mistake (and
// converting it would be undefined).
template<typename T>
T integer(const ScenarioJson &value, const std::string &what)
{
    if (!value.is_number_integer())
        fail(what + " must be a whole number");
    // Non-negative numbers are stored as unsigned and compared that way, so a value above the
    // signed 64-bit range cannot wrap into a valid one. For T = int, 3000000000 exceeds 2147483647
    // and fails, while -1 takes the signed branch and passes.
    const bool fits = value.is_number_unsigned()
        ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<T>::max())
        : value.get<std::int64_t>() >= std::int64_t(std::numeric_limits<T>::min()) &&
            value.get<std::int64_t>() <= std::int64_t(std::numeric_limits<T>::max());
    if (!fits)
        fail(what + " is out of range");
    return value.get<T>();
}

template<typename T>
T value(const ScenarioJson &object, const char *key, T fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    // bool counts as an integral type but must not go through integer(), which would refuse true
    // and false. Other integers must, since a plain get() would quietly cut 1.5 down to 1. A key
    // present with null is an error in either branch, not a request for the fallback.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return integer<T>(*it, std::string("\"") + key + "\"");
    } else {
        try {
            return it->get<T>();
        } catch (const ScenarioJson::exception &) {
            fail(std::string("wrong type for \"") + key + "\"");
        }
    }
}

// The target's present value serves as the fallback: with connect at 1500, an absent "connectMs"
// leaves 1500 and a value of 10 replaces it. Zero is allowed.
void readMillis(const ScenarioJson &object, const char *key, SimVpnScenario::Millis &target)
{
    const qint64 ms = value<qint64>(object, key, target.count());
    if (ms < 0)
        fail(std::string("\"") + key + "\" must not be negative");
    target = SimVpnScenario::Millis(ms);
}

// Keeps "not set" apart from zero: without "dropAfterMs" a tunnel is never dropped by the
// scenario, while 0 drops it as soon as the timer fires after connecting.
std::optional<SimVpnScenario::Millis> optionalMillis(const ScenarioJson &object, const char *key)
{
    if (!object.contains(key))
        return std::nullopt;
    SimVpnScenario::Millis ms {0};
    readMillis(object, key, ms);
    return ms;
}

// Both bounds are inclusive, and they are checked before the number is cast to the enum.
VpnErrorCode errorCode(const ScenarioJson &value, int lowest, int highest)
{
    const int code = integer<int>(value, "an error code");
    if (code < lowest || code > highest)
        fail("error code " + std::to_string(code) + " is out of range");
    return VpnErrorCode(code);
}

constexpr int kLowestPreferencesError = 1;
constexpr int kHighestPreferencesError = 6;

// true, or {"code": n, "calls": [..]}.
std::optional<SimVpnScenario::CallFailure> callFailure(const ScenarioJson &object, const char *key)
{
    const auto it = object.find(key);
    // Absent and false both mean no failure. A plain true returns the untouched struct, which is
    // the default code on every call.
    if (it == object.end() || (it->is_boolean() && !it->get<bool>()))
        return std::nullopt;
    SimVpnScenario::CallFailure failure;
    if (it->is_boolean())
        return failure;
    checkKeys(*it, {"code", "calls"}, key);
    if (it->contains("code"))
        failure.code = errorCode(it->at("code"), kLowestPreferencesError, kHighestPreferencesError);
    // {"calls": [2]} makes only the second call fail: hits(1) is false and hits(2) is true. With
    // "calls" absent or [] the set stays empty, which hits() takes as every call. Duplicates
    // collapse in the set.
    for (const ScenarioJson &call : it->value("calls", ScenarioJson::array())) {
        const int number = integer<int>(call, std::string("a call number of ") + key);
        if (number < 1)
            fail(std::string("\"calls\" of ") + key + " must hold positive call numbers");
        failure.calls.insert(number);
    }
    return failure;
}

// A new timing needs an entry in the key list and a readMillis line. Without the first it is
// refused as unknown; without the second it is accepted and ignored.
void readTimings(const ScenarioJson &object, SimVpnScenario::Timings &t)
{
    checkKeys(object,
              {"completionMs", "firstSaveStatusMs", "startMs", "connectMs", "authFailureMs",
               "resolutionFailureMs", "unreachableMs", "stopMs", "disconnectingMs",
               "reassertingMs"},
              "timings");
    readMillis(object, "completionMs", t.completion);
    readMillis(object, "firstSaveStatusMs", t.firstSaveStatus);
    readMillis(object, "startMs", t.start);
    readMillis(object, "connectMs", t.connect);
    readMillis(object, "authFailureMs", t.authFailure);
    readMillis(object, "resolutionFailureMs", t.resolutionFailure);
    readMillis(object, "unreachableMs", t.unreachable);
    readMillis(object, "stopMs", t.stop);
    readMillis(object, "disconnectingMs", t.disconnecting);
    readMillis(object, "reassertingMs", t.reasserting);
}

QList<SimVpnScenario::Credentials> readCredentials(const ScenarioJson &list)
{
    if (!list.is_array())
        fail("\"validCredentials\" must be a list");
    QList<SimVpnScenario::Credentials> credentials;
    for (const ScenarioJson &entry : list) {
        checkKeys(entry, {"username", "password"}, "validCredentials");
        // A missing username or password becomes an empty string, not an error. An empty list as a
        // whole means that any password is accepted.
        credentials.append({QString::fromStdString(value<std::string>(entry, "username", {})),
                            QString::fromStdString(value<std::string>(entry, "password", {}))});
    }
    return credentials;
}

} // namespace

SimVpnScenario SimVpnScenario::fromJson(const QByteArray &json)
{
    if (!engine::json_nesting::within(json))
        fail("nested deeper than " + std::to_string(engine::json_nesting::kMaxDepth) + " levels");
    ScenarioJson root;
    // Only the parsing is guarded here, so errors raised later by the helpers keep their own
    // message.
    try {
        root = ScenarioJson::parse(json.constData(), json.constData() + json.size());
    } catch (const ScenarioJson::exception &e) { // a syntax error, or a number beyond any double
        fail(std::string("not valid JSON: ") + e.what());
    }
    // Runs before any field is read and also refuses a root that is not an object, such as [].
    // Each setting read below must be listed here.
    checkKeys(root,
              {"timings", "loadError", "saveError", "saveDenied", "saveStale", "profileDisabled",
               "startError", "addressResolutionFailure", "serverUnreachable", "authFailure",
               "validCredentials", "dropAfterMs", "reassertAfterMs", "reassertRecovers",
               "needsReloadAfterFirstSave", "spuriousDisconnectedAfterFirstSave",
               "dropStartWhileDisconnecting", "lastDisconnectReason", "tunnelAddress"},
              "the scenario");

    SimVpnScenario s;
    if (root.contains("timings"))
        readTimings(root.at("timings"), s.timings);
    s.loadError = callFailure(root, "loadError");
    s.saveError = callFailure(root, "saveError");
    // The shorthands overwrite what "saveError" gave, and the later one wins: with both saveDenied
    // and saveStale true, saves fail as stale. The empty call set makes them apply to every save.
    if (value<bool>(root, "saveDenied", false))
        s.saveError = CallFailure {VpnErrorCode::ConfigurationReadWriteFailed, {}};
    if (value<bool>(root, "saveStale", false))
        s.saveError = CallFailure {VpnErrorCode::ConfigurationStale, {}};
    s.profileDisabled = value<bool>(root, "profileDisabled", s.profileDisabled);
    if (root.contains("startError")) {
        // The start call throws only these two.
        s.startError = errorCode(root.at("startError"), int(VpnErrorCode::ConfigurationInvalid),
                                 int(VpnErrorCode::ConfigurationDisabled));
    }
    s.addressResolutionFailure = value<bool>(root, "addressResolutionFailure", false);
    s.serverUnreachable = value<bool>(root, "serverUnreachable", false);
    s.authFailure = value<bool>(root, "authFailure", false);
    if (root.contains("validCredentials"))
        s.validCredentials = readCredentials(root.at("validCredentials"));
    s.dropAfter = optionalMillis(root, "dropAfterMs");
    s.reassertAfter = optionalMillis(root, "reassertAfterMs");
    s.reassertRecovers = value<bool>(root, "reassertRecovers", s.reassertRecovers);
    s.needsReloadAfterFirstSave =
        value<bool>(root, "needsReloadAfterFirstSave", s.needsReloadAfterFirstSave);
    s.spuriousDisconnectedAfterFirstSave = value<bool>(root, "spuriousDisconnectedAfterFirstSave",
                                                       s.spuriousDisconnectedAfterFirstSave);
    s.dropStartWhileDisconnecting =
        value<bool>(root, "dropStartWhileDisconnecting", s.dropStartWhileDisconnecting);
    s.lastDisconnectReason =
        QString::fromStdString(value<std::string>(root, "lastDisconnectReason", {}));
    // The key is tested first so that an absent one keeps the default address. An empty string is
    // refused, since it parses to a null address.
    if (root.contains("tunnelAddress")) {
        const QString address =
            QString::fromStdString(value<std::string>(root, "tunnelAddress", {}));
        if (QHostAddress(address).isNull())
            fail("\"tunnelAddress\" must be an IP address");
        // Stores the normalised spelling, so "0:0:0:0:0:0:0:1" becomes "::1".
        s.tunnelAddress = QHostAddress(address).toString();
    }
    return s;
}

SimVpnScenario SimVpnScenario::fromEnvironment()
{
    // Unset and empty are treated alike and give the defaults without a message.
    const QString path = qEnvironmentVariable(kScenarioVariable);
    if (path.isEmpty())
        return {};
    const engine::platform::FileContent content =
        engine::platform::readRegularFile(path, kMaxScenarioBytes);
    // An empty error text here stands for a file that does not exist, so the message supplies its
    // own wording.
    if (!content.read()) {
        const QString why =
            content.error.isEmpty() ? QStringLiteral("no such file") : content.error;
        std::fprintf(stderr, "kelvane: cannot read the simulated VPN scenario %s: %s\n",
                     qPrintable(path), qPrintable(why));
        return {};
    }
    try {
        return fromJson(content.bytes);
    } catch (const std::runtime_error &e) {
        std::fprintf(stderr, "kelvane: %s (%s); using the defaults\n", e.what(), qPrintable(path));
        return {};
    }
}

} // namespace host::platform
