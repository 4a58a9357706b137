#include "host/mac_vpn_service.h"

#include "engine/channels/method_channel.h"
#include "engine/channels/vpn_channels.h"
#include "host/platform/system_facilities.h"
#include "host/vpn_log.h"
#include "host/vpn_state_code.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace host {
namespace {

using engine::EncodableValue;
using platform::VpnError;

// A text argument of the connect map; nothing when absent or not a text.
std::optional<QString> textArgument(const EncodableValue &arguments, const QString &key)
{
    const EncodableValue *value = arguments.find(key);
    if (value && value->isString())
        return value->toString();
    return std::nullopt;
}

// The most characters of a system's description that a user message carries.
constexpr qsizetype kDetailLimit = 200;
// The most characters of a facility's own message (it names what to install or fix).
constexpr qsizetype kMessageLimit = 600;

// A system's or daemon's description inside a user message: one line, bounded.
QString detail(const QString &text)
{
    QString line;
    line.reserve(std::min(text.size(), kDetailLimit + 1));
    for (const QChar c : text.left(kDetailLimit + 1))
        line.append(c.isPrint() ? c : QChar(u' '));
    line = line.simplified();
    if (line.size() > kDetailLimit)
        line = line.left(kDetailLimit - 1) + QChar(u'…');
    return line;
}

QString keychainMessage(platform::OSStatus status)
{
    switch (status) {
    case platform::errSecNotAvailable:
        return QStringLiteral("No keyring is available to keep the VPN password. Start the "
                              "desktop's keyring (GNOME Keyring or KWallet) and connect again.");
    case platform::errSecAuthFailed:
        return QStringLiteral("The keyring is locked or refused access. Unlock it and connect "
                              "again.");
    default:
        return QStringLiteral("The VPN password could not be stored in the keyring (status %1).")
            .arg(status);
    }
}

QString tunnelMessage(const QString &reason)
{
    if (reason == platform::kReasonAuthentication)
        return QStringLiteral("The VPN server refused the user name or password.");
    if (reason.trimmed().isEmpty())
        return QStringLiteral("The VPN connection failed.");
    return QStringLiteral("The VPN connection failed (%1).").arg(detail(reason));
}

} // namespace

void MacVpnService::onMain(std::function<void(MacVpnService *)> job)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const std::weak_ptr<MacVpnService> weak = weak_from_this();
    QMetaObject::invokeMethod(
        app,
        [weak, job = std::move(job)]() {
            if (const auto self = weak.lock())
                job(self.get());
        },
        Qt::QueuedConnection);
}

MacVpnService &MacVpnService::shared()
{
    // Kept in a holder that is never freed: the channel handlers only hold the service weakly,
    // and every call must be answered for the life of the process.
    static const auto *const holder = new std::shared_ptr<MacVpnService>(
        create(platform::sharedVpnManager(), platform::sharedKeychain()));
    return **holder;
}

std::shared_ptr<MacVpnService> MacVpnService::create(platform::VpnManager &manager,
                                                     platform::Keychain &keychain)
{
    std::shared_ptr<MacVpnService> service(new MacVpnService(manager, keychain));
    std::weak_ptr<MacVpnService> weak = service;
    service->_observer = manager.addStatusObserver([weak]() {
        if (const auto self = weak.lock())
            self->vpnStatusDidChange();
    });
    service->_failureObserver =
        manager.addFailureObserver([weak](const QString &reason, const QString &message) {
            if (const auto self = weak.lock())
                self->postFacilityFailure(reason, message);
        });
    return service;
}

MacVpnService::MacVpnService(platform::VpnManager &manager, platform::Keychain &keychain)
    : kcs(keychain, kKeychainServiceName), _manager(manager)
{
}

MacVpnService::~MacVpnService()
{
    _manager.removeStatusObserver(_observer);
    _manager.removeFailureObserver(_failureObserver);
}

void MacVpnService::registerWith(engine::PluginRegistrar *registrar)
{
    engine::BinaryMessenger *messenger = registrar->messenger();
    const std::weak_ptr<MacVpnService> weak = weak_from_this();

    engine::MethodChannel(messenger, engine::vpn_channels::kControlChannel)
        .setMethodCallHandler(
            [weak](const engine::MethodCall &call, const engine::MethodResult &result) {
                if (const auto self = weak.lock())
                    self->handleMethodCall(call, result);
            });

    // The state channel's stream handler, reached through a weak hold like the control channel.
    engine::MethodChannel(messenger, engine::vpn_channels::kStateChannel)
        .setMethodCallHandler(
            [weak, messenger](const engine::MethodCall &call, const engine::MethodResult &result) {
                const auto self = weak.lock();
                if (!self)
                    return result.notImplemented();
                std::optional<engine::StreamError> error;
                if (call.method == QLatin1String("listen"))
                    error = self->onListen(
                        call.arguments,
                        engine::EventSink(messenger, engine::vpn_channels::kStateChannel));
                else if (call.method == QLatin1String("cancel"))
                    error = self->onCancel(call.arguments);
                else
                    return result.notImplemented();
                if (error)
                    result.error(error->code, error->message, error->details);
                else
                    result.success();
            });
}

std::optional<engine::StreamError> MacVpnService::onListen(const EncodableValue &,
                                                           engine::EventSink sink)
{
    eventSink = sink;
    // The subscriber learns the present state at once, before any change.
    const platform::VpnStatus status = _manager.connection().status();
    eventSink->success(vpnStateCode(status));
    // A tunnel an earlier run left up was reported before anyone listened: it is watched from
    // here on like one this run brought up.
    const bool up = status == platform::VpnStatus::Connected;
    followTunnel(up, up ? _manager.connection().tunnelAddress() : QString(),
                 up ? _manager.connection().probeTarget() : QString());
    return std::nullopt;
}

std::optional<engine::StreamError> MacVpnService::onCancel(const EncodableValue &)
{
    eventSink.reset();
    return std::nullopt;
}

void MacVpnService::handleMethodCall(const engine::MethodCall &call,
                                     const engine::MethodResult &result)
{
    logVpn(QStringLiteral("MethodChannel call: ") + call.method);
    const QString &method = call.method;
    if (method == QLatin1String("prepare") || method == QLatin1String("prepared"))
        return result.success(true);
    if (method == QLatin1String("getCurrentState"))
        return result.success(vpnStateCode(_manager.connection().status()));
    if (method == QLatin1String("getTunnelAddress")) {
        // The tunnel's own address where the facility reports one; null where it does not.
        const QString address = _manager.connection().tunnelAddress();
        return address.isEmpty() ? result.success() : result.success(address);
    }
    if (method == QLatin1String("disconnect")) {
        // The status changes that follow arrive as notifications; a failure of the attempt the
        // user ends here is no news to them.
        _attemptActive = false;
        disconnectTunnel();
        return result.success();
    }
    if (method == QLatin1String("connect")) {
        const EncodableValue &args = call.arguments;
        if (!args.isMap())
            return result.error(QStringLiteral("ARGS_ERR"), QStringLiteral("Arguments missing"));
        const QString server =
            textArgument(args, QStringLiteral("Server"))
                .value_or(
                    textArgument(args, QStringLiteral("Address")).value_or(kDefaultServerAddress));
        connectIkev2(server, textArgument(args, QStringLiteral("Username")).value_or(QString()),
                     textArgument(args, QStringLiteral("Password")).value_or(QString()),
                     textArgument(args, QStringLiteral("Name")).value_or(QString()), result);
        return;
    }
    result.notImplemented();
}

void MacVpnService::disconnectTunnel()
{
    // The system ignores a stop on preferences this process never loaded, which is the case
    // for a tunnel left running by an earlier run of the app: load them first.
    if (_manager.connection().status() != platform::VpnStatus::Invalid) {
        _manager.connection().stopVPNTunnel();
        return;
    }
    const std::weak_ptr<MacVpnService> weak = weak_from_this();
    _manager.loadFromPreferences([weak](std::optional<VpnError> error) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (error) {
            logVpn(QStringLiteral("loadFromPreferences error: ") + error->localizedDescription());
            return;
        }
        self->_manager.connection().stopVPNTunnel();
    });
}

void MacVpnService::connectIkev2(const QString &server, const QString &username,
                                 const QString &password, const QString & /*description*/,
                                 const engine::MethodResult &result)
{
    logVpn(QStringLiteral("connectIkev2 start: server=") + server + QStringLiteral(" user=") +
           username);
    const quint64 attempt = ++_attempt;
    _attemptActive = true;
    _attemptStarted = false;
    _attemptConnecting = false;
    const std::weak_ptr<MacVpnService> weak = weak_from_this();
    _manager.loadFromPreferences([weak, attempt, server, username,
                                  password](std::optional<VpnError> error) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (error) {
            logVpn(QStringLiteral("loadFromPreferences error: ") + error->localizedDescription());
            self->postFailure(attempt, engine::vpn_channels::kProfileFailed,
                              QStringLiteral("The VPN settings could not be read (%1).")
                                  .arg(detail(error->localizedDescription())));
            return;
        }
        self->onFirstLoad(attempt, server, username, password);
    });
    // The outcome reaches core on the state channel only.
    result.success();
}

void MacVpnService::onFirstLoad(quint64 attempt, const QString &server, const QString &username,
                                const QString &password)
{
    platform::OSStatus keychainStatus = platform::errSecSuccess;
    const std::optional<QByteArray> passRef =
        kcs.saveAndLoadPersistentRef(kPasswordAccount, password, &keychainStatus);
    logVpn(QStringLiteral("passRef nil? ") +
           (passRef ? QStringLiteral("false") : QStringLiteral("true")));
    if (!passRef) {
        // Without a reference the system could only fail the tunnel later, as if the password
        // were wrong: say what is missing now and leave the profile as it was.
        postFailure(attempt, engine::vpn_channels::kKeychainFailed,
                    keychainMessage(keychainStatus));
        return;
    }

    platform::IKEv2Protocol protocol;
    protocol.username = username;
    protocol.remoteIdentifier = server;
    protocol.serverAddress = server;
    protocol.passwordReference = passRef.value_or(QByteArray());
    protocol.authenticationMethod = platform::IKEv2Protocol::AuthenticationMethod::None;
    protocol.useExtendedAuthentication = true;
    protocol.disconnectOnSleep = false;

    _manager.setProtocolConfiguration(protocol);
    _manager.setLocalizedDescription(kProfileDescription);
    _manager.setOnDemandEnabled(false);
    _manager.setEnabled(true);

    _manager.saveToPreferences([self = shared_from_this(), attempt](std::optional<VpnError> error) {
        self->onSaved(attempt, error);
    });
}

void MacVpnService::onSaved(quint64 attempt, std::optional<VpnError> error)
{
    if (error) {
        logVpn(QStringLiteral("saveToPreferences error: ") + error->localizedDescription());
        postFailure(attempt, engine::vpn_channels::kProfileFailed,
                    QStringLiteral("The VPN profile could not be saved (%1).")
                        .arg(detail(error->localizedDescription())));
        return;
    }
    logVpn(QStringLiteral("saveToPreferences SUCCESS!"));
    // The tunnel starts only from freshly loaded preferences, never right after a save.
    _manager.loadFromPreferences(
        [self = shared_from_this(), attempt](std::optional<VpnError> error) {
            self->onReloaded(attempt, error);
        });
}

void MacVpnService::onReloaded(quint64 attempt, std::optional<VpnError> error)
{
    if (error) {
        logVpn(QStringLiteral("reloadFromPreferences error: ") + error->localizedDescription());
        postFailure(attempt, engine::vpn_channels::kProfileFailed,
                    QStringLiteral("The VPN settings could not be read (%1).")
                        .arg(detail(error->localizedDescription())));
        return;
    }
    try {
        _manager.connection().startVPNTunnel();
        logVpn(QStringLiteral("startVPNTunnel called successfully!"));
        const quint64 read = ++_statusReads;
        postStarted(attempt, read, vpnStateCode(int(_manager.connection().status())));
    } catch (const VpnError &e) {
        logVpn(QStringLiteral("startVPNTunnel error: ") + e.localizedDescription());
        // A facility's own refusal (none installed, a configuration error) is a whole message
        // that says what to do; other refusals are the system's terse description.
        postFailure(attempt, engine::vpn_channels::kTunnelFailed,
                    e.code() == platform::VpnErrorCode::ConnectionFailed
                        ? e.localizedDescription().left(kMessageLimit)
                        : QStringLiteral("The VPN tunnel could not be started (%1).")
                              .arg(detail(e.localizedDescription())));
    }
}

void MacVpnService::vpnStatusDidChange()
{
    // The notification carries nothing: read the status again, and the reason with it (the
    // system sets it before the status leaves connecting).
    const quint64 read = ++_statusReads;
    const int raw = int(_manager.connection().status());
    const int code = vpnStateCode(raw);
    const QString reason = _manager.connection().lastDisconnectReason();
    logVpn(QStringLiteral("NEVPNStatusDidChange -> raw=%1 mapped=%2").arg(raw).arg(code));
    const bool up = raw == int(platform::VpnStatus::Connected);
    const QString address = up ? _manager.connection().tunnelAddress() : QString();
    const QString target = up ? _manager.connection().probeTarget() : QString();
    onMain([up, address, target](MacVpnService *self) { self->followTunnel(up, address, target); });
    postEvent(code, reason, read);
}

void MacVpnService::followTunnel(bool up, const QString &address, const QString &target)
{
    if (!up || target.isEmpty()) {
        _watch.reset();
        return;
    }
    if (_watch)
        return;
    logVpn(QStringLiteral("watching the tunnel: probes to ") + target);
    const std::weak_ptr<MacVpnService> weak = weak_from_this();
    _watch = std::make_unique<TunnelWatch>(_probeFactory(address, target), [weak]() {
        const auto self = weak.lock();
        if (!self)
            return;
        logVpn(QStringLiteral("nothing came through the tunnel: the gateway is gone"));
        self->_manager.connection().tunnelLost();
    });
    _watch->start();
}

void MacVpnService::postFacilityFailure(const QString &reason, const QString &message)
{
    logVpn(QStringLiteral("VPN failure: ") + message);
    onMain([reason, message](MacVpnService *self) {
        if (!self->_attemptActive)
            return;
        if (message.isEmpty())
            self->failAttempt(reason);
        else
            self->sendFailure(reason == platform::kReasonAuthentication
                                  ? engine::vpn_channels::kAuthenticationRefused
                                  : engine::vpn_channels::kTunnelFailed,
                              message.left(kMessageLimit));
    });
}

void MacVpnService::postEvent(int code, const QString &reason, quint64 read)
{
    onMain([code, reason, read](MacVpnService *self) {
        // The subscriber may have gone between the post and now.
        if (self->eventSink)
            self->eventSink->success(code);
        self->followAttempt(code, reason, read);
    });
}

void MacVpnService::postFailure(quint64 attempt, const QString &code, const QString &message)
{
    onMain([attempt, code, message](MacVpnService *self) {
        if (self->_attemptActive && self->_attempt == attempt)
            self->sendFailure(code, message);
    });
}

void MacVpnService::postStarted(quint64 attempt, quint64 read, int code)
{
    onMain([attempt, read, code](MacVpnService *self) {
        if (!self->_attemptActive || self->_attempt != attempt)
            return;
        self->_attemptStarted = true;
        self->_attemptStartRead = read;
        // Readings taken after the start may have arrived before this did.
        self->_attemptConnecting = code == kVpnStateConnecting || self->_lastConnectingRead > read;
        const bool downSince = self->_lastRead > std::max(read, self->_lastConnectingRead) &&
            (self->_lastCode == kVpnStateDisconnected || self->_lastCode == kVpnStateDisconnecting);
        if (self->_attemptConnecting && downSince)
            self->failAttempt(self->_lastReason);
    });
}

void MacVpnService::followAttempt(int code, const QString &reason, quint64 read)
{
    if (read > _lastRead) {
        _lastRead = read;
        _lastCode = code;
        _lastReason = reason;
    }
    if (code == kVpnStateConnecting)
        _lastConnectingRead = std::max(_lastConnectingRead, read);
    if (!_attemptActive)
        return;
    if (code == kVpnStateConnected) {
        _attemptActive = false;
        return;
    }
    // Readings from before the start are the profile settling (a new profile shows as
    // disconnected after its first save); after it, the tunnel is down until it begins to connect.
    if (!_attemptStarted || read <= _attemptStartRead)
        return;
    if (code == kVpnStateConnecting)
        _attemptConnecting = true;
    else if (_attemptConnecting &&
             (code == kVpnStateDisconnected || code == kVpnStateDisconnecting))
        failAttempt(reason);
}

void MacVpnService::failAttempt(const QString &reason)
{
    sendFailure(reason == platform::kReasonAuthentication
                    ? engine::vpn_channels::kAuthenticationRefused
                    : engine::vpn_channels::kTunnelFailed,
                tunnelMessage(reason));
}

void MacVpnService::sendFailure(const QString &code, const QString &message)
{
    _attemptActive = false;
    logVpn(QStringLiteral("connect failed: ") + code + QStringLiteral(" ") + message);
    if (eventSink)
        eventSink->error(code, message, kVpnStateError);
}

} // namespace host
