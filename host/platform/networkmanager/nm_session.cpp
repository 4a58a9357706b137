/*
 * Runs one VPN tunnel at a time through NetworkManager, as a state machine over _phase. start()
 * opens the bus, exports the secret agent and adopts a tunnel that is already up, so it has to
 * come before the other calls. connectTunnel() adds and activates a profile; the reply supplies
 * the object paths by which later signals and password requests are matched. State signals go
 * through applyVpnState(), and finish() is the way back to Idle from every ending. The state has
 * no lock, so everything must run on the session's thread.
 */
#include "host/platform/networkmanager/nm_session.h"

#include "host/platform/networkmanager/nm_names.h"
#include "host/vpn_log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QUuid>

namespace host::platform {
namespace {

using nm::Outcome;
using nm::Phase;

// Every call to the bus or to NetworkManager has a bound; none of these needs long.
constexpr int kNmSessionCallTimeoutMs = 5000;
// The identity under which the app's agent registers with NetworkManager.
const QString kAgentIdentifier = QStringLiteral("com.kelvane.vpn");
// The app's private profile, found again by this name after a restart.
const QString kConnectionId = QStringLiteral("Kelvane VPN");
// Bound on what a setting value from outside may carry into the profile.
constexpr int kMaxSettingLength = 1024;
// NetworkManager's active connection state "activated".
constexpr unsigned kActiveActivated = 2;
// Only the final state counts; the "deactivating" state before it does not end a stop.
constexpr unsigned kActiveDeactivated = 4;
// The password is agent-owned: NetworkManager asks the agent and never stores it.
const QString kAgentOwnedPassword = QStringLiteral("1");
// The system's own trust store, which the plugin reads when no certificate is named (a bundle
// file would give it only its first certificate).
const QString kSystemBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

void log(const QString &message)
{
    logVpn(QStringLiteral("NetworkManager: ") + message);
}

// Longer values are cut without an error: of 1500 characters the first 1024 remain.
QString bounded(const QString &value)
{
    return value.left(kMaxSettingLength);
}

// Reads an array of string-to-variant maps, which Qt leaves marshalled inside the variant. A
// property that could not be read, or that has another type, gives an empty list.
QList<QVariantMap> listOfMaps(const QVariant &value)
{
    QList<QVariantMap> maps;
    if (!value.canConvert<QDBusArgument>())
        return maps;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Checked first because beginArray() is only valid when an array comes next.
    if (argument.currentType() != QDBusArgument::ArrayType)
        return maps;
    argument.beginArray();
    while (!argument.atEnd()) {
        QVariantMap map;
        argument >> map;
        maps << map;
    }
    argument.endArray();
    return maps;
}

// Accepts the list still marshalled or already converted by Qt; an invalid variant gives an empty
// list.
QList<QDBusObjectPath> listOfPaths(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

// Builds the nested settings map NetworkManager expects: setting name, then key, then value. The
// plugin's own options sit in one inner map whose values are all strings, which is why even the
// flags are written as text.
NmSettingsMap profileSettings(const NmTunnelRequest &request, const QString &login)
{
    const IKEv2Protocol &p = request.protocol;
    NmStringMap data {
        {QStringLiteral("address"), bounded(p.serverAddress)},
        {QStringLiteral("method"), QStringLiteral("eap")},
        {QStringLiteral("user"), bounded(p.username)},
        {QStringLiteral("virtual"), QStringLiteral("yes")},
        {QStringLiteral("encap"), QStringLiteral("no")},
        {QStringLiteral("ipcomp"), QStringLiteral("no")},
        {QStringLiteral("remote-identity"), bounded(p.remoteIdentifier)},
        {QStringLiteral("password-flags"), kAgentOwnedPassword},
    };
    if (!request.caCertificates.isEmpty() && request.caCertificates != kSystemBundle)
        data.insert(QStringLiteral("certificate"), bounded(request.caCertificates));
    NmSettingsMap settings;
    // Each attempt gets a new UUID, so the fixed id is what start() recognises the profile by. The
    // permissions entry limits the connection to the given login.
    settings.insert(
        QStringLiteral("connection"),
        {{QStringLiteral("id"), kConnectionId},
         {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
         {QStringLiteral("type"), QStringLiteral("vpn")},
         {QStringLiteral("autoconnect"), false},
         {QStringLiteral("permissions"), QStringList {QStringLiteral("user:") + login}}});
    // The data must travel as a string-to-string map, so it is wrapped as an NmStringMap and not
    // as a QVariantMap.
    settings.insert(QStringLiteral("vpn"),
                    {{QStringLiteral("service-type"), nm::kStrongSwanServiceType},
                     {QStringLiteral("data"), QVariant::fromValue(data)}});
    settings.insert(QStringLiteral("ipv4"), {{QStringLiteral("method"), QStringLiteral("auto")}});
    settings.insert(QStringLiteral("ipv6"), {{QStringLiteral("method"), QStringLiteral("ignore")}});
    return settings;
}

} // namespace

// --- agent ---------------------------------------------------------------------------------

NmSecretAgent::NmSecretAgent(NmSession &session) : _session(session) { }

// The caller's bus name comes from the D-Bus message being handled, so this works only when called
// over the bus. After sendErrorReply() Qt does not send the returned map as a second answer.
NmSettingsMap NmSecretAgent::GetSecrets(const NmSettingsMap &, const QDBusObjectPath &path,
                                        const QString &settingName, const QStringList &, uint)
{
    QString error;
    NmSettingsMap secrets =
        _session.secretsFor(message().service(), path.path(), settingName, &error);
    if (!error.isEmpty())
        sendErrorReply(error, QStringLiteral("no secrets for this request"));
    return secrets;
}

// GetSecrets() answers before it returns, so no request is ever left pending to cancel.
void NmSecretAgent::CancelGetSecrets(const QDBusObjectPath &, const QString &) { }

// The password lives in the keychain only: nothing NetworkManager offers is stored here.
void NmSecretAgent::SaveSecrets(const NmSettingsMap &, const QDBusObjectPath &) { }

// The keychain item belongs to the host's profile and outlives the volatile connection, so a
// delete request leaves it alone.
void NmSecretAgent::DeleteSecrets(const NmSettingsMap &, const QDBusObjectPath &) { }

// --- session -------------------------------------------------------------------------------

NmSession::NmSession(Keychain &keychain, QString busAddress, QString login, QString pluginFile,
                     NmSessionEvents events)
    : _keychain(keychain),
      _busAddress(std::move(busAddress)),
      _login(std::move(login)),
      _pluginFile(std::move(pluginFile)),
      _events(std::move(events))
{
    // The agent's calls are delivered in its thread: it moves with the session to the session's
    // own thread, where the state it reads lives.
    _agent.setParent(this);
    // Qt can put these types into a D-Bus message only after they are registered, so this comes
    // before any call that carries settings.
    qDBusRegisterMetaType<NmSettingsMap>();
    qDBusRegisterMetaType<NmStringMap>();
}

NmSession::~NmSession()
{
    _password.fill('\0');
    // The agent is a member of this session, so the bus must stop reaching it before it is
    // destroyed.
    if (_bus.isConnected())
        _bus.unregisterObject(nm::kSecretAgentPath);
}

void NmSession::start(const QByteArray &passwordReference)
{
    // Kept for a tunnel found already up: if NetworkManager asks for the password again,
    // secretsFor() can still look it up.
    _passwordReference = passwordReference;
    _bus = _busAddress.isEmpty()
        ? QDBusConnection::systemBus()
        : QDBusConnection::connectToBus(_busAddress, QStringLiteral("kelvane-nm"));
    // Reports no event here; a later connectTunnel() fails with the message for a missing service.
    if (!_bus.isConnected()) {
        log(QStringLiteral("no system bus: ") + _bus.lastError().message());
        return;
    }
    if (!_bus.registerObject(nm::kSecretAgentPath, &_agent, QDBusConnection::ExportAllSlots))
        log(QStringLiteral("cannot export the secret agent"));
    // The empty path subscribes to every connection's signals, since the path of the app's own is
    // not known yet; the slots filter by _activePath. Subscribing before the search below means a
    // change during the search is not lost.
    _bus.connect(nm::kService, QString(), nm::kVpnConnectionInterface,
                 QStringLiteral("VpnStateChanged"), this, SLOT(onVpnStateChanged(QDBusMessage)));
    _bus.connect(nm::kService, QString(), nm::kActiveInterface, QStringLiteral("StateChanged"),
                 this, SLOT(onActiveStateChanged(QDBusMessage)));
    auto *watcher =
        new QDBusServiceWatcher(nm::kService, _bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &NmSession::onServiceOwnerChanged);
    registerAgent();

    // A tunnel an earlier run left up is the app's tunnel: reported up, no new connect.
    const QList<QDBusObjectPath> active =
        listOfPaths(property(nm::kPath, nm::kInterface, QStringLiteral("ActiveConnections")));
    // The connection must carry the app's id, be a VPN and be fully activated. One that is still
    // activating is passed over, and the first match ends the search.
    for (const QDBusObjectPath &path : active) {
        if (property(path.path(), nm::kActiveInterface, QStringLiteral("Id")).toString() !=
                kConnectionId ||
            !property(path.path(), nm::kActiveInterface, QStringLiteral("Vpn")).toBool())
            continue;
        if (property(path.path(), nm::kActiveInterface, QStringLiteral("State")).toUInt() !=
            kActiveActivated)
            continue;
        _activePath = path.path();
        // secretsFor() checks requests against this path, so an adopted tunnel needs it as much as
        // a new one.
        _settingsPath = property(path.path(), nm::kActiveInterface, QStringLiteral("Connection"))
                            .value<QDBusObjectPath>()
                            .path();
        _phase = Phase::Up;
        log(QStringLiteral("found the app's tunnel up: ") + _activePath);
        reportUp();
        return;
    }
}

// Only a success records NetworkManager's current bus owner. connectTunnel() compares that record
// with the owner at that time to see whether the agent has to register again.
void NmSession::registerAgent()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(nm::kService, nm::kAgentManagerPath,
                                       nm::kAgentManagerInterface, QStringLiteral("Register"));
    call << kAgentIdentifier;
    const QDBusMessage reply = _bus.call(call, QDBus::Block, kNmSessionCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        log(QStringLiteral("registering the secret agent: ") + reply.errorMessage());
    else
        _agentRegisteredWith = networkManagerOwner();
}

// Gives the unique bus name, such as ":1.42", which changes when NetworkManager restarts; empty
// when it is not running.
QString NmSession::networkManagerOwner()
{
    const QDBusReply<QString> owner = _bus.interface()->serviceOwner(nm::kService);
    return owner.isValid() ? owner.value() : QString();
}

// Blocks for up to the call time-out. Any error gives an invalid QVariant, which callers turn into
// an empty path, 0 or false, so a failed read looks like an absent value.
QVariant NmSession::property(const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(nm::kService, path, nm::kPropertiesInterface,
                                                       QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = _bus.call(call, QDBus::Block, kNmSessionCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its value in a D-Bus variant, which has to be taken off before the value can be
    // converted.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

void NmSession::connectTunnel(const NmTunnelRequest &request)
{
    // Only an idle session connects; finish() has to run for the last tunnel first.
    if (_phase != Phase::Idle) {
        log(QStringLiteral("a connect while the last tunnel is not down is ignored"));
        return;
    }
    _phase = Phase::Connecting;
    _endRequested = false;
    _passwordAsked = false;
    // With the old paths gone, late signals of the previous connection no longer match and are
    // dropped.
    _settingsPath.clear();
    _activePath.clear();
    if (!QFile::exists(_pluginFile))
        return finish(QStringLiteral("the strongSwan plugin is not installed"),
                      nm::pluginMissingMessage());
    if (!_bus.isConnected())
        return finish(QStringLiteral("no system bus"), nm::serviceGoneMessage());
    // The password is resolved before NetworkManager is involved, so a missing one ends the
    // attempt without creating a connection.
    _passwordReference = request.protocol.passwordReference;
    const std::optional<QByteArray> password =
        _keychain.resolvePersistentReference(_passwordReference);
    if (!password) {
        log(QStringLiteral("no password behind the profile's keychain reference"));
        return finish(QStringLiteral("authentication failed"), nm::passwordMissingMessage());
    }
    // Held for the length of the tunnel, so that secretsFor() can answer without a keychain
    // look-up; finish() clears it.
    _password = *password;
    // NetworkManager forgets agents that went away with an earlier instance of itself.
    if (networkManagerOwner() != _agentRegisteredWith)
        registerAgent();

    QDBusMessage call = QDBusMessage::createMethodCall(nm::kService, nm::kPath, nm::kInterface,
                                                       QStringLiteral("AddAndActivateConnection2"));
    // The two "/" paths stand for no particular device and no specific object, which leaves the
    // choice to NetworkManager. "volatile" makes it drop the profile once the connection is gone.
    call << QVariant::fromValue(profileSettings(request, _login))
         << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
         << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
         << QVariantMap {{QStringLiteral("persist"), QStringLiteral("volatile")}};
    // Asynchronous, so that a stop can be handled while the activation is still unanswered.
    auto *watcher =
        new QDBusPendingCallWatcher(_bus.asyncCall(call, kNmSessionCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        activated(w->reply());
    });
}

void NmSession::activated(const QDBusMessage &reply)
{
    // finish() may have run while the call was under way, for instance because NetworkManager left
    // the bus; the attempt is then already reported.
    if (_phase != Phase::Connecting && _phase != Phase::Stopping)
        return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        log(QStringLiteral("activation refused: ") + reply.errorName() + QStringLiteral(": ") +
            reply.errorMessage());
        // The user has already asked for the stop, so a refusal now is simply the end and not a
        // failure to report.
        if (_phase == Phase::Stopping)
            return finish({}, {});
        const nm::ActivationRefusal refusal =
            nm::activationRefusal(reply.errorName(), reply.errorMessage());
        return finish(refusal.reason, refusal.message);
    }
    // The reply lists the stored profile's path first and the active connection's second. The
    // first is for checking password requests, the second for matching signals and deactivating.
    _settingsPath = reply.arguments().at(0).value<QDBusObjectPath>().path();
    _activePath = reply.arguments().at(1).value<QDBusObjectPath>().path();
    log(QStringLiteral("activating ") + _activePath);
    // The stop came before there was a path to deactivate, so it is carried out now.
    if (_phase == Phase::Stopping)
        return deactivate();
    // Signals sent before this answer was read went by unrecognised: catch up from the state.
    const QVariant state =
        property(_activePath, nm::kVpnConnectionInterface, QStringLiteral("VpnState"));
    // If the state cannot be read, the attempt goes on and waits for the signals.
    if (state.isValid())
        applyVpnState(state.toUInt(), nm::ReasonNone);
}

// Moves to Stopping in either case. Before the activation is answered there is no path yet, and
// activated() sees the phase and does the rest.
void NmSession::disconnectTunnel()
{
    if (_phase == Phase::Idle || _phase == Phase::Stopping)
        return;
    _phase = Phase::Stopping;
    // A requested stop reports no reason; clearing this keeps one from an earlier lost tunnel out
    // of the report.
    _endReason.clear();
    if (!_activePath.isEmpty())
        deactivate();
    // Else the activation's answer, when it comes, ends it.
}

// Takes the same way down as a requested stop but leaves a reason for finish() to report. It acts
// only on a tunnel that is up, so it cannot disturb an attempt or a stop under way.
void NmSession::tunnelLost()
{
    if (_phase != Phase::Up)
        return;
    log(QStringLiteral("nothing came through the tunnel: ending it"));
    _phase = Phase::Stopping;
    _endReason = QStringLiteral("connection lost");
    deactivate();
}

// A successful reply ends nothing by itself: the state signals that follow lead to finish(). Only
// an error finishes here, and only while still Stopping, since a signal may have ended the tunnel
// first.
void NmSession::deactivate()
{
    QDBusMessage call = QDBusMessage::createMethodCall(nm::kService, nm::kPath, nm::kInterface,
                                                       QStringLiteral("DeactivateConnection"));
    call << QVariant::fromValue(QDBusObjectPath(_activePath));
    auto *watcher =
        new QDBusPendingCallWatcher(_bus.asyncCall(call, kNmSessionCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // Already gone (or NetworkManager away): nothing more will be said about it.
        if (reply.type() == QDBusMessage::ErrorMessage && _phase == Phase::Stopping) {
            log(QStringLiteral("deactivating: ") + reply.errorMessage());
            finish(_endReason, {});
        }
    });
}

// The signal carries the new state and then the reason. Signals of other VPN connections arrive
// here too and are dropped by path.
void NmSession::onVpnStateChanged(const QDBusMessage &message)
{
    if (message.path() != _activePath || _activePath.isEmpty() || message.arguments().size() < 2)
        return;
    applyVpnState(message.arguments().at(0).toUInt(), message.arguments().at(1).toUInt());
}

void NmSession::onActiveStateChanged(const QDBusMessage &message)
{
    if (message.path() != _activePath || _activePath.isEmpty() || message.arguments().isEmpty())
        return;
    // Deactivated while stopping: the stop is done whether or not a VPN state follows. During
    // an attempt the VPN state that follows says why, so it decides.
    if (message.arguments().at(0).toUInt() == kActiveDeactivated && _phase == Phase::Stopping)
        finish(_endReason, {});
}

// Serves both the signals and the state read after activation. The phase goes into the
// interpretation, so the same state can mean different things while connecting, up or stopping.
void NmSession::applyVpnState(unsigned state, unsigned reason)
{
    log(QStringLiteral("VPN state %1, reason %2").arg(state).arg(reason));
    const nm::Interpretation meaning = nm::interpretVpnState(_phase, state, reason, _passwordAsked);
    switch (meaning.outcome) {
    case Outcome::Nothing:
        return;
    case Outcome::Up:
        _phase = Phase::Up;
        return reportUp();
    // The one outcome that passes a failure message, and so the one for which the manager calls
    // its failure observers.
    case Outcome::Failed:
        return finish(meaning.credentialsRefused ? kReasonAuthentication
                                                 : QStringLiteral("connect failed"),
                      meaning.message);
    // The message goes out as the disconnect reason, with no failure: the tunnel had been up, so
    // no attempt failed.
    case Outcome::Dropped:
        return finish(meaning.message, {});
    case Outcome::Ended:
        // _endReason belongs to a stop; in any other phase it could be left over from an earlier
        // one, so an empty reason is given.
        return finish(_phase == Phase::Stopping ? _endReason : QString(), {});
    }
}

// Reads the address and a probe target from the connection's IPv4 configuration. A missing or
// unreadable value does not hold back the event: the address may be empty, and the log then says
// "unknown".
void NmSession::reportUp()
{
    QString address;
    QString probe;
    const QString config = property(_activePath, nm::kActiveInterface, QStringLiteral("Ip4Config"))
                               .value<QDBusObjectPath>()
                               .path();
    // "/" is how D-Bus writes "no object", here a connection without an IPv4 configuration.
    if (!config.isEmpty() && config != QLatin1String("/")) {
        const auto addresses =
            listOfMaps(property(config, nm::kIp4ConfigInterface, QStringLiteral("AddressData")));
        if (!addresses.isEmpty())
            address = addresses.constFirst().value(QStringLiteral("address")).toString();
        const auto servers =
            listOfMaps(property(config, nm::kIp4ConfigInterface, QStringLiteral("NameserverData")));
        // The first name server serves as the probe target; without one, the target is derived
        // from the address.
        if (!servers.isEmpty())
            probe = servers.constFirst().value(QStringLiteral("address")).toString();
    }
    if (probe.isEmpty())
        probe = nm::defaultProbeTarget(address);
    log(QStringLiteral("tunnel up, address ") +
        (address.isEmpty() ? QStringLiteral("unknown") : address));
    if (_events.up)
        _events.up(address, probe);
}

// Phase and paths are reset before the event goes out, so whoever reacts to it finds a session
// ready to connect. `reason` may refer to _endReason itself, so that member must not be cleared in
// here before the event is sent.
void NmSession::finish(const QString &reason, const QString &failure)
{
    _phase = Phase::Idle;
    _activePath.clear();
    _settingsPath.clear();
    // Overwritten before it is cleared, because clear() alone releases the buffer with the bytes
    // still in it.
    _password.fill('\0');
    _password.clear();
    if (!failure.isEmpty())
        log(QStringLiteral("failed: ") + failure);
    if (_events.down)
        _events.down(reason, failure);
}

// An empty new owner means NetworkManager has gone; a name means an instance has arrived that does
// not know the agent yet. A restart usually brings first the one, then the other.
void NmSession::onServiceOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    if (!newOwner.isEmpty()) {
        registerAgent();
        return;
    }
    if (_phase == Phase::Idle)
        return;
    log(QStringLiteral("NetworkManager left the bus"));
    // Gone while connecting, it is a failed attempt with a message. Gone while up, it is a
    // disconnect with a reason. Gone while stopping, the stop has reached its end.
    if (_phase == Phase::Connecting)
        finish(QStringLiteral("the VPN service stopped"), nm::serviceGoneMessage());
    else
        finish(_phase == Phase::Up ? QStringLiteral("the VPN service stopped") : _endReason, {});
}

// Answers only when secretRequestAllowed() accepts the caller, NetworkManager's current bus owner,
// the connection path and the setting name. On refusal `error` holds a D-Bus error name and the
// map is empty.
NmSettingsMap NmSession::secretsFor(const QString &caller, const QString &connectionPath,
                                    const QString &settingName, QString *error)
{
    if (!nm::secretRequestAllowed(caller, networkManagerOwner(), connectionPath, _settingsPath,
                                  settingName)) {
        // Both strings come from the request, so their length in the log is bounded.
        log(QStringLiteral("refused a secrets request from ") + caller.left(64) +
            QStringLiteral(" for ") + connectionPath.left(128));
        *error = nm::kSecretAgentInterface + QStringLiteral(".Error.NoSecrets");
        return {};
    }
    // applyVpnState() passes this on when it interprets a state, so it is set once a request is
    // accepted, even if no password is found below.
    _passwordAsked = true;
    log(QStringLiteral("NetworkManager asked for the VPN password"));
    // After a restart the password is read again through the profile's reference.
    if (_password.isEmpty() && !_passwordReference.isEmpty())
        _password = _keychain.resolvePersistentReference(_passwordReference).value_or(QByteArray());
    // Reached when the reference is empty, names no living item or leads to empty data.
    if (_password.isEmpty()) {
        *error = nm::kSecretAgentInterface + QStringLiteral(".Error.NoSecrets");
        return {};
    }
    // The answer has the shape of the settings: "vpn", then "secrets", then "password". The inner
    // map is string-to-string like the profile's data, and the stored bytes are read as UTF-8.
    NmSettingsMap secrets;
    secrets.insert(QStringLiteral("vpn"),
                   {{QStringLiteral("secrets"),
                     QVariant::fromValue(NmStringMap {
                         {QStringLiteral("password"), QString::fromUtf8(_password)}})}});
    return secrets;
}

} // namespace host::platform
