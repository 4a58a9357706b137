/*
 * Turns a server choice into a running tunnel and back again, logging each stage with secrets
 * masked. connect() initialises the adapter once, takes down what an earlier configuration left,
 * fetches and checks a new one, then hands host and credential to the tunnel adapter. The static
 * configuration is the shared state: connect() fills it, currentClientIp() reads it, disconnect()
 * empties it along with the session file. A process-wide list of secrets, renewed by each connect
 * attempt that reaches its request, feeds the masking in the log helpers. Health check, session
 * record and phone link stand beside that path.
 */
#include "core/vpn/kelvane_vpn_service.h"

#include "core/app/app_config.h"
#include "core/app/identities.h"
#include "core/app/local_files.h"
#include "core/app/outside_text.h"
#include "core/services/iso_date_time.h"
#include "core/services/json_fields.h"
#include "core/vpn/tunnel_adapter.h"
#include "core/vpn/tunnel_config.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace kelvane {
namespace {

using engine::log::kFailure;
using engine::log::kProgress;
using engine::log::kSkipped;
using engine::log::kStage;
using engine::log::kSuccess;

const QString kKelvaneVpnServiceTag = QStringLiteral("VPN");
const QString kInterfaceName = QStringLiteral("Kelvane Vpn");
const QString kVpnName = QStringLiteral("Kelvane VPN");
// Used by connect() alone, between stopping what an earlier configuration left and asking the
// backend for a new one.
constexpr engine::time::Millis kPauseAfterStaleDisconnect {300};
// Counted after everything but digits has been stripped: "12-34 56" leaves 123456, six digits, and
// is refused.
constexpr int kMinPhoneDigits = 10;

void vlog(const QString &marker, const QString &message)
{
    engine::log::line(marker, kKelvaneVpnServiceTag, message);
}

void separator()
{
    vlog(kProgress, QString(42, QLatin1Char('=')));
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString nowText()
{
    return isoLocalDateTime(engine::time::now());
}

// The secrets a failure report of the current call must not show: the device token and the
// API key it sent, and the password texts its answer carried.
QStringList &callSecrets()
{
    // One list for the whole process, so the free log helpers can reach it without a parameter.
    // connect() replaces it before its request and extends it as the answer is read; it stays
    // filled after the call ends.
    static QStringList secrets;
    return secrets;
}

// Adds the API key separately, because the list of the current call is empty until a connect
// attempt has reached its request, while the health check may already be logging headers.
QStringList knownSecrets()
{
    return callSecrets() + QStringList {BackendSettings::apiKey()};
}

// Response headers by name and value, the value of any header that names or carries a secret
// (a cookie, a token, "ikev2_password=..." in a debug header) hidden whole.
QString headerText(const HttpHeaders &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        const QString nameText = QString::fromLatin1(name);
        const QString valueText = QString::fromUtf8(value);
        // A header is judged by its name and its value, as either can give a secret away. One hit
        // replaces the whole value, since cutting out just a part would depend on knowing its
        // exact format.
        parts << nameText + QStringLiteral(": ") +
                (mentionsSecret(nameText) || mentionsSecret(valueText) ? kRedacted : valueText);
    }
    // Second pass over the joined text, for known secrets that sit in a header whose wording gave
    // no hint of them.
    return outsideText(parts.join(QStringLiteral(", ")), knownSecrets());
}

void logStackTrace()
{
    // C++ exceptions carry no stack; the log keeps the line so the failure blocks read alike.
    vlog(kFailure, QStringLiteral("Stack trace: not available"));
}

// Shared by initialize(), connect() and disconnect(). The message goes through outsideText with
// the known secrets because an exception text can quote what the backend or the platform answered.
void logFailureDetails(const std::exception &e)
{
    vlog(kFailure, QStringLiteral("Error type: ") + engine::errorTypeName(e));
    vlog(kFailure,
         QStringLiteral("Error message: ") + outsideText(engine::describeError(e), knownSecrets()));
    logStackTrace();
}

// Holds the subscription that logs stage changes. It is a function-local static so that it
// outlives the connect() call that created it; dropping the pointer in a local would leave nothing
// to keep or to test for activity.
engine::BroadcastStream<VpnStage>::SubscriptionPtr &stageLogger()
{
    static engine::BroadcastStream<VpnStage>::SubscriptionPtr subscription;
    return subscription;
}

} // namespace

bool KelvaneVpnService::_isInitialized = false;
// Set as soon as an answer has been decoded, before its fields are checked and before the tunnel
// is started. A value here therefore means that a configuration was received, not that a tunnel is
// up.
std::optional<json> KelvaneVpnService::_currentConfig;
// Counts calls of connect(), failed ones included; only resetForTesting() sets it back.
int KelvaneVpnService::_connectionAttempts = 0;
std::optional<QDateTime> KelvaneVpnService::_lastAttemptTime;

// Resolved here because the header only forward-declares TunnelAdapter.
TunnelAdapter &KelvaneVpnService::_wireguard()
{
    return TunnelAdapter::instance();
}

// Puts back every piece of static state, including the secret list and the stage subscription kept
// outside the class, so that one test cannot see what another left behind.
void KelvaneVpnService::resetForTesting()
{
    _isInitialized = false;
    _currentConfig.reset();
    _connectionAttempts = 0;
    _lastAttemptTime.reset();
    _cachedUserId.clear();
    _cachedDeviceToken.clear();
    callSecrets().clear();
    stageLogger().reset();
}

// Can be called repeatedly: after one success, later calls return early. No co_await lies between
// testing the flag and setting it, so the check and the set are not split by a suspension.
QCoro::Task<> KelvaneVpnService::initialize()
{
    vlog(kProgress, QStringLiteral("INITIALIZE() CALLED"));
    vlog(kProgress, QStringLiteral("Time: ") + nowText());
    vlog(kProgress, QStringLiteral("Already initialized: ") + yesNo(_isInitialized));
    // Printed in base 16 with no padding, so that log lines can be compared to see that they speak
    // of the same adapter object.
    vlog(kProgress, QStringLiteral("Adapter identity: 0x%1").arg(quintptr(&_wireguard()), 0, 16));
    if (_isInitialized) {
        vlog(kSkipped, QStringLiteral("SKIPPING - Already initialized, returning early"));
        co_return;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        vlog(kProgress, QStringLiteral("Calling WireGuard initialize..."));
        vlog(kProgress, QStringLiteral("Interface name: ") + kInterfaceName);
        vlog(kProgress, QStringLiteral("VPN name: ") + kVpnName);
        _wireguard().initialize(kInterfaceName, kVpnName);
        // Set only after the adapter call returned. If that call throws, the flag stays false and
        // the next connect() tries again.
        _isInitialized = true;
        vlog(kSuccess, QStringLiteral("Initialization SUCCESS in %1ms").arg(clock.elapsed()));
    } catch (const std::exception &e) {
        vlog(kFailure, QStringLiteral("Initialization FAILED"));
        logFailureDetails(e);
        // Rethrown so that connect() stops at its first step; the failure then appears in the log
        // twice, once here and once for the attempt.
        throw;
    }
}

// Runs the whole way from server id to start request, and any failing step ends in the single
// catch below, which logs and rethrows. The id is taken by value because the coroutine suspends
// several times and a reference could outlive the caller's string.
QCoro::Task<bool> KelvaneVpnService::connect(QString serverId)
{
    separator();
    vlog(kProgress, QStringLiteral("CONNECT() CALLED"));
    vlog(kProgress, QStringLiteral("Time: ") + nowText());
    vlog(kProgress,
         QStringLiteral("Server ID: \"%1\" (length: %2)").arg(serverId).arg(serverId.size()));
    vlog(kProgress, QStringLiteral("Has current config: ") + yesNo(_currentConfig.has_value()));
    vlog(kProgress, QStringLiteral("Is initialized: ") + yesNo(_isInitialized));
    _lastAttemptTime = engine::time::now();
    // Kept in a local because the shared counter can move on while this attempt is suspended: if
    // attempt 3 is waiting and another call raises the counter to 4, the closing lines here still
    // say 3.
    const int attempt = ++_connectionAttempts;
    vlog(kProgress, QStringLiteral("Connection attempt #%1").arg(attempt));

    // Called by hand on both ways out, before the rethrow and before the return. A new early exit
    // from connect() has to call it too, or the log block stays open.
    const auto logEnd = [attempt]() {
        vlog(kProgress, QStringLiteral("CONNECT() END (attempt #%1)").arg(attempt));
        separator();
    };

    try {
        vlog(kProgress, QStringLiteral("STEP 1: Initialization"));
        co_await initialize();
        vlog(kSuccess, QStringLiteral("STEP 1: Initialization complete"));

        if (_currentConfig) {
            // An earlier tunnel may still run: take it down before asking for a new one.
            try {
                // disconnect() swallows its own failures, so the pause follows even when the stop
                // did not work, and the attempt goes on. It also removes the session file, so a
                // record saved for the earlier tunnel is gone from here on.
                co_await disconnect();
                co_await engine::time::delay(kPauseAfterStaleDisconnect);
            } catch (const std::exception &) {
            }
        }

        vlog(kProgress, QStringLiteral("STEP 2: Fetch Configuration"));
        const QString userId = co_await getUserId();
        const QString deviceToken = co_await getDeviceToken();
        // Assigned, not appended, so secrets of the previous attempt do not pile up. It has to
        // stand before the request, because a failure while sending is reported through this list.
        callSecrets() = {deviceToken, BackendSettings::apiKey()};
        json body;
        body["serverId"] = serverId.toStdString();
        // The exchange is IKEv2, and the answer is read by its ikev2 fields further down, although
        // the log texts and the adapter accessor speak of WireGuard.
        body["protocol"] = "ikev2";
        body["userId"] = userId.toStdString();
        body["deviceToken"] = deviceToken.toStdString();
        // A copy for the log, so masking the token there leaves the token in the request itself
        // untouched.
        json loggedBody = body;
        loggedBody["deviceToken"] = kRedacted.toStdString();
        // Only names are collected; the values, among them the API key, stay out of the log, which
        // gets the key's length instead.
        QStringList headerNames;
        for (const auto &[name, value] : BackendClient::headersFor(Endpoint::Connect))
            headerNames << QString::fromLatin1(name);
        vlog(kProgress, QStringLiteral("Target URL: ") + BackendClient::urlFor(Endpoint::Connect));
        vlog(kProgress,
             QStringLiteral("Request body: ") + QString::fromStdString(loggedBody.dump()));
        vlog(kProgress,
             QStringLiteral("Request headers: ") + headerNames.join(QStringLiteral(", ")));
        vlog(kProgress,
             QStringLiteral("X-API-Key length: %1").arg(BackendSettings::apiKey().size()));

        // Named, not a temporary: g++ 12 mishandles non-trivial temporaries around co_await.
        const BackendRequest request {Endpoint::Connect, body, {}, kKelvaneVpnServiceTag};
        const HttpResponse response = co_await BackendClient::send(request);
        // The body is read for its meaning before any of it is shown: the password is hidden
        // however its key is spelled, and its text wherever else it appears, here and below.
        QStringList answerSecrets;
        // redactBody does two jobs: it returns the text fit for the log and puts the passwords it
        // found into answerSecrets.
        const QString redactedBody = redactBody(response.body, callSecrets(), &answerSecrets);
        // Has to come before the headers are logged, since headerText() masks by this list and a
        // header may repeat a password from the body.
        callSecrets() += answerSecrets;
        vlog(kProgress, QStringLiteral("Response time: %1ms").arg(response.elapsedMs));
        vlog(kProgress, QStringLiteral("Response status: %1").arg(response.status));
        vlog(kProgress, QStringLiteral("Response headers: ") + headerText(response.headers));
        vlog(kProgress, QStringLiteral("Response body length: %1").arg(response.body.size()));
        vlog(kProgress, QStringLiteral("Response body: ") + redactedBody);

        if (!response.ok()) {
            vlog(kFailure, QStringLiteral("STEP 2: FAILED - Non-200 status"));
            vlog(kFailure, QStringLiteral("Expected 200, got %1").arg(response.status));
            // Carries the redacted body, not the raw one, because this message travels on to the
            // caller. A 503 gives "Failed to fetch config: 503 - " followed by that text.
            throw engine::KelvaneException(QStringLiteral("Failed to fetch config: %1 - %2")
                                               .arg(response.status)
                                               .arg(redactedBody));
        }
        vlog(kSuccess, QStringLiteral("STEP 2: Config fetch successful"));

        vlog(kProgress, QStringLiteral("STEP 3: Parse Configuration"));
        vlog(kProgress, QStringLiteral("Decoding JSON..."));
        try {
            // If decoding throws, the assignment does not happen and the configuration stays as it
            // was before the request.
            _currentConfig = tunnel_config::decode(response.body);
        } catch (const engine::Error &e) {
            vlog(kFailure, QStringLiteral("JSON DECODE FAILED"));
            vlog(kFailure, QStringLiteral("Error: ") + e.toString());
            vlog(kFailure, QStringLiteral("Invalid body: ") + redactedBody);
            // A bare throw keeps the exception's own type, which the outer catch tests to choose
            // its log lines.
            throw;
        }
        QStringList keys;
        if (_currentConfig) {
            for (const auto &item : _currentConfig->items())
                keys << QString::fromStdString(item.key());
        }
        vlog(kSuccess, QStringLiteral("JSON decoded successfully"));
        // The keys come from the backend's answer, so they are masked like any other outside text.
        vlog(kProgress,
             QStringLiteral("Config keys: ") +
                 outsideText(keys.join(QStringLiteral(", ")), callSecrets()));
        vlog(kProgress, QStringLiteral("Config entries: %1").arg(keys.size()));

        vlog(kProgress, QStringLiteral("STEP 4: Validate Configuration Fields"));
        // An absent configuration becomes an empty object, so it goes through the same field check
        // instead of needing its own branch.
        const json config = _currentConfig.value_or(json::object());
        // Comes before the at() calls below: on an absent key those throw the JSON library's own
        // exception, which would replace this message naming the field.
        if (const auto missing = tunnel_config::missingField(config)) {
            vlog(kFailure, QStringLiteral("MISSING REQUIRED FIELD: ") + *missing);
            throw engine::KelvaneException(QStringLiteral("Missing required field in config: ") +
                                           *missing);
        }
        // The endpoint must be a JSON string, whereas user name and password go through jsonToText
        // without such a test. An endpoint of 42 raises "type 'number' is not a subtype of type
        // 'String'".
        const json &endpointValue = config.at("server_endpoint");
        if (!endpointValue.is_string())
            throw engine::TypeError(QStringLiteral("type '%1' is not a subtype of type 'String'")
                                        .arg(QString::fromUtf8(endpointValue.type_name())));
        const QString username = jsonToText(config.at("ikev2_username"));
        const QString password = jsonToText(config.at("ikev2_password"));
        // Adds the password in the text form used from here on, before the endpoint, host and
        // failure lines below are masked with the list.
        callSecrets() << password;
        const QString endpoint = jsonToText(endpointValue);
        // The adapter takes both parts as one string: user "u1" and password "pw" give "u1|pw",
        // logged below only as length 5.
        const QString credential = username + QLatin1Char('|') + password;
        // Only a host name or address (and a port) goes on to the system's VPN profile.
        const auto host = tunnel_config::endpointHost(endpoint);
        // The refused endpoint goes to the log in masked form, while the exception describes just
        // the expected form.
        if (!host) {
            vlog(kFailure,
                 QStringLiteral("INVALID SERVER ENDPOINT: ") +
                     outsideText(endpoint, callSecrets()));
            throw engine::KelvaneException(
                QStringLiteral("Invalid server_endpoint in config: expected a host name or "
                               "address with an optional port"));
        }

        vlog(kSuccess, QStringLiteral("STEP 4: Validation passed"));
        vlog(kProgress, QString(40, QLatin1Char('-')));
        vlog(kProgress,
             QStringLiteral("Credential: ") + outsideText(username, callSecrets()) +
                 QLatin1Char('|') + kRedacted);
        vlog(kProgress, QString(40, QLatin1Char('-')));
        vlog(kProgress, QStringLiteral("Credential length: %1").arg(credential.size()));
        vlog(kProgress,
             QStringLiteral(
                 "STEP 6: Pre-connection Validation (endpoint: %1, credential length: %2)")
                 .arg(outsideText(endpoint, callSecrets()))
                 .arg(credential.size()));

        vlog(kProgress, QStringLiteral("STEP 7: Start VPN Tunnel"));
        vlog(kProgress, QStringLiteral("Clean host: ") + outsideText(*host, callSecrets()));
        vlog(kProgress, QStringLiteral("Raw endpoint: ") + outsideText(endpoint, callSecrets()));
        QElapsedTimer startClock;
        startClock.start();
        // Returning from here means the start was requested. Whether the tunnel comes up is told
        // by the stage stream, so a true result of connect() must not be read as connected.
        co_await _wireguard().startVpn(*host, credential);
        vlog(kSuccess, QStringLiteral("VPN started in %1ms").arg(startClock.elapsed()));

        vlog(kProgress, QStringLiteral("STEP 8: Setup Connection State Listener"));
        ensureStageLogger();
        vlog(kSuccess, QStringLiteral("STEP 8: Listener active"));
        vlog(kSuccess, QStringLiteral("CONNECT() RETURNING SUCCESS"));
    } catch (const std::exception &e) {
        vlog(kFailure, QStringLiteral("CONNECT() FAILED"));
        logFailureDetails(e);
        // Separates type and argument errors from the other failures. The distinction affects only
        // the log; all of them are rethrown alike.
        const bool isError = dynamic_cast<const engine::TypeError *>(&e) ||
            dynamic_cast<const engine::ArgumentError *>(&e);
        if (!isError)
            vlog(kFailure, QStringLiteral("Is Exception: true"));
        if (dynamic_cast<const engine::ArgumentError *>(&e))
            vlog(kFailure, QStringLiteral("ArgumentError - invalid argument somewhere"));
        if (auto *platform = dynamic_cast<const engine::PlatformException *>(&e)) {
            vlog(kFailure, QStringLiteral("PlatformException - native platform error"));
            vlog(kFailure, QStringLiteral("Code: ") + outsideText(platform->code(), callSecrets()));
            vlog(kFailure,
                 QStringLiteral("Message: ") + outsideText(platform->message(), callSecrets()));
            vlog(kFailure,
                 QStringLiteral("Details: ") +
                     outsideText(platform->details().toDebugString(), callSecrets()));
        }
        vlog(kFailure, QStringLiteral("Connection attempt %1 failed").arg(attempt));
        logEnd();
        // The caller gets the original exception, platform code included. A configuration decoded
        // before the failure stays set, so the next connect() begins with a disconnect().
        throw;
    }
    logEnd();
    co_return true;
}

// Keeps one logging listener however often connect() runs: an active subscription is left alone,
// an ended or missing one is replaced. Without the test, each reconnect would log every stage once
// more.
void KelvaneVpnService::ensureStageLogger()
{
    auto &subscription = stageLogger();
    if (subscription && subscription->isActive())
        return;
    subscription = connectionState().listen([](const VpnStage &stage) {
        vlog(kStage, QStringLiteral("STATE CHANGE @ ") + nowText());
        vlog(kStage, QStringLiteral("New state: ") + stageText(stage));
        switch (stage) {
        case VpnStage::connected:
            vlog(kStage, QStringLiteral("INTERPRETATION: VPN is CONNECTED"));
            break;
        case VpnStage::disconnected:
            vlog(kStage, QStringLiteral("INTERPRETATION: VPN is DISCONNECTED"));
            break;
        case VpnStage::connecting:
            vlog(kStage, QStringLiteral("INTERPRETATION: VPN is CONNECTING..."));
            break;
        // Stages without a wording of their own end here; the line above has already logged their
        // name.
        default:
            vlog(kStage, QStringLiteral("INTERPRETATION: Unknown/Other state"));
            break;
        }
    });
}

// Stops the tunnel first and forgets it afterwards. When the stop throws, configuration and
// session file both stay, so the next connect() tries the stop again. The failure is only logged,
// and the caller cannot tell it from a success.
QCoro::Task<> KelvaneVpnService::disconnect()
{
    separator();
    vlog(kProgress, QStringLiteral("DISCONNECT() CALLED"));
    vlog(kProgress, QStringLiteral("Time: ") + nowText());
    vlog(kProgress, QStringLiteral("Has current config: ") + yesNo(_currentConfig.has_value()));
    vlog(kProgress, QStringLiteral("Is initialized: ") + yesNo(_isInitialized));
    try {
        QElapsedTimer clock;
        clock.start();
        co_await _wireguard().stopVpn();
        vlog(kSuccess, QStringLiteral("stopVpn() completed in %1ms").arg(clock.elapsed()));
        // Read before the reset, which would leave nothing to count; with no configuration the log
        // says 0.
        const int entries = _currentConfig ? int(_currentConfig->size()) : 0;
        _currentConfig.reset();
        co_await clearActiveSessionState();
        vlog(kProgress, QStringLiteral("Cleared current config"));
        vlog(kProgress, QStringLiteral("Previous config had %1 entries").arg(entries));
        vlog(kSuccess, QStringLiteral("DISCONNECT SUCCESSFUL"));
    } catch (const std::exception &e) {
        vlog(kFailure, QStringLiteral("DISCONNECT FAILED"));
        logFailureDetails(e);
        if (auto *platform = dynamic_cast<const engine::PlatformException *>(&e))
            vlog(kFailure, QStringLiteral("Platform error code: ") + platform->code());
    }
    vlog(kProgress, QStringLiteral("DISCONNECT() END"));
    separator();
}

// Starts from false and turns true only on an accepted answer, so an exception needs no return of
// its own: it is logged and control falls through to the common end.
QCoro::Task<bool> KelvaneVpnService::checkServerHealth()
{
    separator();
    vlog(kProgress, QStringLiteral("CHECK_SERVER_HEALTH() CALLED"));
    vlog(kProgress, QStringLiteral("Time: ") + nowText());
    const QString target = BackendClient::urlFor(Endpoint::Health);
    // Parsed just to log its parts; the request below names the endpoint and does not use this
    // object.
    const QUrl url(target);
    vlog(kProgress, QStringLiteral("Target URL: ") + target);
    vlog(kProgress,
         QStringLiteral("API Key configured: ") + yesNo(!BackendSettings::apiKey().isEmpty()));
    vlog(kProgress,
         QStringLiteral("Scheme: %1, host: %2, port: %3, path: %4")
             .arg(url.scheme(), url.host())
             .arg(url.port())
             .arg(url.path()));
    bool healthy = false;
    try {
        vlog(kProgress, QStringLiteral("Sending GET request with 5 second timeout..."));
        // Sent without a body, unlike the connect and phone requests.
        const BackendRequest request {Endpoint::Health, std::nullopt, {}, kKelvaneVpnServiceTag};
        const HttpResponse response = co_await BackendClient::send(request);
        vlog(kProgress, QStringLiteral("Response time: %1ms").arg(response.elapsedMs));
        vlog(kProgress, QStringLiteral("Response status: %1").arg(response.status));
        vlog(kProgress, QStringLiteral("Response headers: ") + headerText(response.headers));
        vlog(kProgress, QStringLiteral("Response body length: %1").arg(response.body.size()));
        vlog(kProgress,
             QStringLiteral("Response body: ") +
                 redactBody(response.body, {BackendSettings::apiKey()}));
        healthy = response.ok();
        if (healthy)
            vlog(kSuccess, QStringLiteral("Server is HEALTHY"));
        else
            vlog(kSkipped, QStringLiteral("Server returned non-200 status"));
    } catch (const std::exception &e) {
        vlog(kFailure, QStringLiteral("Health check FAILED"));
        vlog(kFailure, QStringLiteral("Error type: ") + engine::errorTypeName(e));
        if (dynamic_cast<const engine::TimeoutException *>(&e)) {
            vlog(kFailure, QStringLiteral("TIMEOUT EXCEEDED (5 seconds)"));
        } else if (auto *socket = dynamic_cast<const engine::SocketException *>(&e)) {
            vlog(kFailure, QStringLiteral("SOCKET EXCEPTION - Network issue"));
            vlog(kFailure,
                 QStringLiteral("Message: %1, OS error: %2, address: %3, port: %4")
                     .arg(socket->message(), socket->osError(), socket->address())
                     .arg(socket->port()));
        } else if (dynamic_cast<const engine::FormatException *>(&e)) {
            vlog(kFailure, QStringLiteral("FORMAT EXCEPTION - Invalid URL?"));
        }
        vlog(kFailure, QStringLiteral("Error: ") + engine::describeError(e));
        logStackTrace();
    }
    vlog(kProgress, QStringLiteral("CHECK_SERVER_HEALTH() END"));
    separator();
    co_return healthy;
}

QCoro::Task<VpnStage> KelvaneVpnService::stage()
{
    co_return co_await _wireguard().stage();
}

// Hands out the adapter's own stream by reference, the same one the stage logger listens to. Each
// access writes two log lines, so fetch it once and keep the subscription.
engine::BroadcastStream<VpnStage> &KelvaneVpnService::connectionState()
{
    vlog(kProgress, QStringLiteral("connectionState getter accessed"));
    vlog(kProgress, QStringLiteral("Returning _wireguard.vpnStageSnapshot"));
    return _wireguard().connectionState();
}

QCoro::Task<std::optional<QString>> KelvaneVpnService::tunnelAddress()
{
    co_return co_await _wireguard().tunnelAddress();
}

std::optional<engine::PlatformException> KelvaneVpnService::takeHostError()
{
    return _wireguard().takeHostError();
}

bool KelvaneVpnService::hasHostError()
{
    return _wireguard().hasHostError();
}

// Gives nothing in three cases: no configuration, no such key, or a JSON null. Because the
// configuration is set early, a value can be returned before the tunnel is up.
std::optional<QString> KelvaneVpnService::currentClientIp()
{
    if (!_currentConfig)
        return std::nullopt;
    const auto it = _currentConfig->find("client_ip");
    if (it == _currentConfig->end() || it->is_null())
        return std::nullopt;
    return jsonToText(*it);
}

QCoro::Task<> KelvaneVpnService::saveActiveSessionState(QString serverId,
                                                        std::optional<QString> assignedIp)
{
    json session;
    session["serverId"] = serverId.toStdString();
    // An unknown address is written as an explicit null, so the key is present in every record.
    session["assignedIp"] = assignedIp ? json(assignedIp->toStdString()) : json(nullptr);
    session["connectedAt"] = isoLocalDateTime(engine::time::now()).toStdString();
    try {
        local_files::write(kSessionFile, QByteArray::fromStdString(session.dump()));
    } catch (const std::exception &) {
        // The session is then simply not restorable.
    }
    co_return;
}

// Gives nothing both when there is no file and when it cannot be used; only content that was read
// but not decoded is marked as damaged here.
QCoro::Task<std::optional<json>> KelvaneVpnService::loadActiveSessionState()
{
    try {
        const auto bytes = local_files::read(kSessionFile, local_files::kMaxRecordBytes);
        if (!bytes)
            co_return std::nullopt;
        if (auto session = tunnel_config::decodeSession(*bytes))
            co_return session;
        // The next session saved or cleared replaces the file: what could not be read is kept.
        local_files::markDamaged(kSessionFile);
    } catch (const std::exception &) {
        // An unreadable file is marked by the read itself.
    }
    co_return std::nullopt;
}

// A failed removal is swallowed, so disconnect() still counts as successful once the tunnel has
// stopped.
QCoro::Task<> KelvaneVpnService::clearActiveSessionState()
{
    try {
        local_files::remove(kSessionFile);
    } catch (const std::exception &) {
    }
    co_return;
}

QCoro::Task<bool> KelvaneVpnService::linkUserPhone(QString phone)
{
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    // Works on a copy because remove() edits in place. Without Unicode properties switched on, the
    // pattern keeps only the digits 0 to 9.
    const QString digits = QString(phone).remove(nonDigits);
    if (digits.size() < kMinPhoneDigits)
        co_return false;
    try {
        const QString userId = co_await getUserId();
        json body;
        body["userId"] = userId.toStdString();
        body["phone"] = digits.toStdString();
        const BackendRequest request {Endpoint::LinkWhatsapp, body, {}, kKelvaneVpnServiceTag};
        const HttpResponse response = co_await BackendClient::send(request);
        if (!response.ok())
            co_return false;
        // Written after the backend has accepted the link, so a refused number does not reach the
        // file.
        local_files::write(identities::kUserPhoneFile, digits.toUtf8());
        co_return true;
    } catch (const std::exception &e) {
        engine::log::print(QStringLiteral("Error linking phone: ") + engine::describeError(e));
    }
    co_return false;
}

} // namespace kelvane
