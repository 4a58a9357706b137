/*
 * Converts the simulated VPN state to and from JSON and keeps it in one file. write() builds the
 * tree with stateToJson and replaces the file, while read() loads the bytes under a size cap and
 * hands them to parse(), which ends in stateFromJson. Both directions must use the same key names,
 * because a key absent on reading silently takes its default. A string, flag or number of the
 * wrong type throws inside the helpers, and parse() turns that into the empty state, so a single
 * bad value discards the whole file.
 */
#include "host/platform/sim_vpn_store.h"

#include "engine/json_nesting.h"
#include "engine/platform/regular_file.h"

#include <QDir>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace host::platform {
namespace {

using Json = nlohmann::ordered_json;

const QString kFileName = QStringLiteral("system-vpn.json");
const QString kAppDirName = QStringLiteral("kelvane");
// The simulator writes well under a kilobyte; anything much bigger is not its file.
constexpr qint64 kMaxFileBytes = 64 * 1024;

std::string text(const QString &s)
{
    return s.toStdString();
}

// An absent key gives an empty string; a value that is present but not a string throws, which
// parse() catches.
QString text(const Json &object, const char *key)
{
    return QString::fromStdString(object.value(key, std::string()));
}

// A whole number between `lowest` and `highest`, or `fallback` when absent; anything else means
// the file is damaged (converting a fraction or a huge value would be undefined).
template<typename T>
T integer(const Json &object, const char *key, T fallback, T lowest, T highest)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    // The parser stores non-negative whole numbers as unsigned and negative ones as signed, so
    // each kind is compared in its own type. `lowest` is raised to 0 in the unsigned case because
    // a negative bound would wrap to a huge one. A generation of -1 takes the signed branch and
    // fails against 0; 1.5 is no integer and fails too.
    const bool fits = it->is_number_unsigned()
        ? it->template get<std::uint64_t>() >= std::uint64_t(std::max<T>(lowest, 0)) &&
            it->template get<std::uint64_t>() <= std::uint64_t(highest)
        : it->is_number_integer() && it->template get<std::int64_t>() >= std::int64_t(lowest) &&
            it->template get<std::int64_t>() <= std::int64_t(highest);
    if (!fits)
        throw std::invalid_argument(std::string("\"") + key + "\" is not a valid number");
    return it->template get<T>();
}

Json protocolToJson(const IKEv2Protocol &p)
{
    // The reference is raw bytes, which a JSON string cannot hold unless they are valid UTF-8,
    // hence base64. The authentication method is stored as its enum number, so renumbering the
    // enum would change what existing files mean.
    return Json {{"type", "IKEv2"},
                 {"serverAddress", text(p.serverAddress)},
                 {"remoteIdentifier", text(p.remoteIdentifier)},
                 {"username", text(p.username)},
                 {"passwordReference", p.passwordReference.toBase64().toStdString()},
                 {"authenticationMethod", int(p.authenticationMethod)},
                 {"useExtendedAuthentication", p.useExtendedAuthentication},
                 {"disconnectOnSleep", p.disconnectOnSleep}};
}

IKEv2Protocol protocolFromJson(const Json &j)
{
    IKEv2Protocol p;
    p.serverAddress = text(j, "serverAddress");
    p.remoteIdentifier = text(j, "remoteIdentifier");
    p.username = text(j, "username");
    p.passwordReference =
        QByteArray::fromBase64(QByteArray::fromStdString(j.value("passwordReference", "")));
    // The range check comes before the cast, so no number outside None to SharedSecret becomes an
    // enum value.
    p.authenticationMethod = IKEv2Protocol::AuthenticationMethod(
        integer(j, "authenticationMethod", 0, int(IKEv2Protocol::AuthenticationMethod::None),
                int(IKEv2Protocol::AuthenticationMethod::SharedSecret)));
    p.useExtendedAuthentication = j.value("useExtendedAuthentication", false);
    p.disconnectOnSleep = j.value("disconnectOnSleep", false);
    return p;
}

Json stateToJson(const SimVpnState &s)
{
    Json root {{"generation", s.generation}};
    // Without a profile the key is left out, so reading gives back no profile rather than one with
    // empty fields. The manager relies on that difference to recognise a first save.
    if (s.profile) {
        Json profile {{"localizedDescription", text(s.profile->localizedDescription)},
                      {"isEnabled", s.profile->enabled},
                      {"isOnDemandEnabled", s.profile->onDemandEnabled}};
        if (s.profile->protocol)
            profile["protocol"] = protocolToJson(*s.profile->protocol);
        root["profile"] = profile;
    }
    root["tunnel"] = Json {{"up", s.tunnelUp}};
    if (s.tunnelUp && !s.tunnelAddress.isEmpty())
        root["tunnel"]["address"] = text(s.tunnelAddress);
    root["lastDisconnectReason"] = text(s.lastDisconnectReason);
    return root;
}

SimVpnState stateFromJson(const Json &root)
{
    SimVpnState s;
    // The type is spelled out because the plain zeros and the quint64 limit would otherwise deduce
    // different types.
    s.generation = integer<quint64>(root, "generation", 0, 0, std::numeric_limits<quint64>::max());
    // A "profile" that is not an object counts as absent, whereas a bad value inside it throws and
    // empties the whole state.
    if (const auto it = root.find("profile"); it != root.end() && it->is_object()) {
        SimVpnProfile profile;
        profile.localizedDescription = text(*it, "localizedDescription");
        profile.enabled = it->value("isEnabled", false);
        profile.onDemandEnabled = it->value("isOnDemandEnabled", false);
        if (const auto p = it->find("protocol"); p != it->end() && p->is_object())
            profile.protocol = protocolFromJson(*p);
        s.profile = profile;
    }
    if (const auto it = root.find("tunnel"); it != root.end() && it->is_object()) {
        s.tunnelUp = it->value("up", false);
        // An address is taken only with the tunnel up, matching what stateToJson writes.
        if (s.tunnelUp)
            s.tunnelAddress = text(*it, "address");
    }
    s.lastDisconnectReason = text(root, "lastDisconnectReason");
    return s;
}

} // namespace

SimVpnStore::SimVpnStore(QString configDir) : _dir(std::move(configDir)) { }

QString SimVpnStore::defaultConfigDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + kAppDirName;
}

QString SimVpnStore::filePath() const
{
    return _dir + QLatin1Char('/') + kFileName;
}

SimVpnState SimVpnStore::read() const
{
    const engine::platform::FileContent content =
        engine::platform::readRegularFile(filePath(), kMaxFileBytes);
    return content.read() ? parse(content.bytes) : SimVpnState {};
}

SimVpnState SimVpnStore::parse(const QByteArray &bytes)
{
    if (!engine::json_nesting::within(bytes))
        return {};
    try {
        const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        // Valid JSON that is not an object, such as a list, falls through to the empty state.
        if (root.is_object())
            return stateFromJson(root);
    } catch (const std::exception &) {
        // A damaged file reads as no configuration, as the system would treat it.
    }
    return {};
}

bool SimVpnStore::write(const SimVpnState &state) const
{
    // mkpath also succeeds when the directory already exists, so this can run before each write.
    if (!QDir().mkpath(_dir))
        return false;
    return engine::platform::replaceFile(filePath(),
                                         QByteArray::fromStdString(stateToJson(state).dump()))
        .isEmpty();
}

} // namespace host::platform
