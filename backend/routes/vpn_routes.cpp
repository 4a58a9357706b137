/*
 * Hands out IKEv2 connection data and reports the backend's health. A connect request is validated
 * first, then takes one of two paths: with a gateway configured, the credential is issued by that
 * gateway; without one, user name, password and tunnel address are made up at random. Both paths
 * reply with the same fields, so a client need not know which one answered. A field added to one
 * reply has to be added to the other.
 */
#include "backend/data/server_gateways.h"
#include "backend/gateway_provisioner.h"
#include "backend/json_body.h"
#include "backend/random_tokens.h"
#include "backend/routes/routes.h"

#include <QDateTime>

namespace devbackend {

namespace {
constexpr int UsernameRandomBytes = 6;
constexpr int PasswordLength = 24;
// Applies only to the made-up credentials; those of a real gateway bring their own expiry.
constexpr qint64 CredentialLifetimeSeconds = 60 * 60;
constexpr char Protocol[] = "ikev2";
// Tunnel addresses come from 10.10.0.0/16; .0, .1 (the gateway) and .255 are never handed out.
constexpr int FirstHostOctet = 2;
constexpr int LastHostOctet = 254;
constexpr char TunnelDns[] = "10.10.0.1";

QString clientIp()
{
    return QStringLiteral("10.10.%1.%2")
        .arg(random::between(0, 255))
        .arg(random::between(FirstHostOctet, LastHostOctet));
}

std::string utcStamp(const QDateTime &time)
{
    // Converting to UTC first makes the ISO text end in "Z": 14:30:00 at UTC+2 is written as
    // 12:30:00Z.
    return time.toUTC().toString(Qt::ISODate).toStdString();
}

// Every location is served by the one real gateway: the credential is loaded into it first.
Reply connectThroughGateway(GatewayProvisioner &gateway, const QString &serverId)
{
    QString error;
    // Nothing is sent until the gateway has issued the credential; if it fails, the client gets a
    // 503 and no made-up replacement.
    const auto credential = gateway.issue(&error);
    if (!credential)
        return errorReply(503, QStringLiteral("Gateway unavailable"));
    // The endpoint and remote_id both use the gateway's own address, while server_id still echoes
    // the location that was asked for.
    const std::string address = gateway.options().address.toStdString();
    return jsonReply(200,
                     nlohmann::ordered_json {
                         {"ikev2_username", credential->username.toStdString()},
                         {"ikev2_password", credential->password.toStdString()},
                         {"server_endpoint", address + ':' + std::to_string(IkePort)},
                         {"client_ip", credential->clientIp.toStdString()},
                         {"server_id", serverId.toStdString()},
                         {"protocol", Protocol},
                         {"remote_id", address},
                         {"dns_servers", nlohmann::ordered_json::array({TunnelDns})},
                         {"expires_at", credential->expiresAt.toStdString()},
                     });
}

Reply connect(const Request &request, const BackendConfig &config)
{
    const auto body = parseObject(request.body);
    if (!body)
        return errorReply(400, QStringLiteral("Body must be a JSON object"));
    const auto serverId = stringMember(*body, "serverId");
    if (!serverId || serverId->isEmpty())
        return errorReply(400, QStringLiteral("Missing serverId"));
    // The protocol may be left out. An empty optional compares unequal to the text, so a value
    // that stringMember cannot read is refused just like a different protocol.
    if (!isMissing(*body, "protocol") && stringMember(*body, "protocol") != QLatin1String(Protocol))
        return errorReply(400, QStringLiteral("Unsupported protocol"));
    // Looked up before the paths split, so an unknown id is a 404 in both. With a real gateway the
    // host serves only as this check.
    const auto host = gatewayHost(*serverId);
    if (!host)
        return errorReply(404, QStringLiteral("Unknown server"));
    if (config.gateway)
        return connectThroughGateway(*config.gateway, *serverId);

    // Short-lived credentials, new on every call.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The expiry is 3600 seconds after now: issued at 12:30:00Z, it reads 13:30:00Z. array() is
    // spelled out so that the single DNS address still goes out as a list.
    return jsonReply(200,
                     nlohmann::ordered_json {
                         {"ikev2_username", "kv-" + random::hex(UsernameRandomBytes).toStdString()},
                         {"ikev2_password", random::alphanumeric(PasswordLength).toStdString()},
                         {"server_endpoint", host->toStdString() + ':' + std::to_string(IkePort)},
                         {"client_ip", clientIp().toStdString()},
                         {"server_id", serverId->toStdString()},
                         {"protocol", Protocol},
                         {"remote_id", host->toStdString()},
                         {"dns_servers", nlohmann::ordered_json::array({TunnelDns})},
                         {"expires_at", utcStamp(now.addSecs(CredentialLifetimeSeconds))},
                     });
}

Reply health(const Request &)
{
    return jsonReply(200,
                     nlohmann::ordered_json {
                         {"status", "ok"},
                         {"service", "kelvane-devbackend"},
                         {"time", utcStamp(QDateTime::currentDateTimeUtc())},
                     });
}
} // namespace

void addVpnRoutes(Router &router, const BackendConfig &config)
{
    // The handler runs after this function has returned, so it captures its own copy of config; a
    // captured reference could outlive its target. The two routes use different guards.
    router.add(
        "POST", QStringLiteral("/api/connect"),
        [config](const Request &request) { return connect(request, config); }, apiKeyGuard(config));
    router.add("GET", QStringLiteral("/api/health"), health, bearerKeyGuard(config));
}

} // namespace devbackend
