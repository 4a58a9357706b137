#include "core/vpn/tunnel_config.h"

#include "engine/errors.h"

#include <QRegularExpression>

namespace kelvane::tunnel_config {
namespace {

constexpr qsizetype kMaxHostNameLength = 253;
constexpr int kMaxPort = 65535;
constexpr int kIpv4Parts = 4;
constexpr int kMaxOctet = 255;

bool isIpv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != kIpv4Parts)
        return false;
    for (const QString &part : parts) {
        static const QRegularExpression octet(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
        if (!octet.match(part).hasMatch() || part.toInt() > kMaxOctet)
            return false;
    }
    return true;
}

bool isHostName(const QString &host)
{
    if (host.isEmpty() || host.size() > kMaxHostNameLength)
        return false;
    // Letters, digits and inner hyphens, 1 to 63 characters a label; the last label is not all
    // digits, so a malformed address is not taken for a name.
    static const QRegularExpression name(
        QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)*"
                       "(?=[A-Za-z0-9-]*[A-Za-z-])[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return name.match(host).hasMatch();
}

bool isPort(const QString &port)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,4}$"));
    return digits.match(port).hasMatch() && port.toInt() <= kMaxPort;
}

} // namespace

std::optional<json> decode(const QByteArray &body)
{
    // A key twice (however spelled) would let two parts of the app read two different
    // passwords: the redaction one and the tunnel another.
    json decoded = parseJsonUniqueKeys(body);
    if (decoded.is_null())
        return std::nullopt;
    if (!decoded.is_object())
        throw engine::TypeError(
            QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>?'")
                .arg(QString::fromUtf8(decoded.type_name())));
    return decoded;
}

std::optional<QString> missingField(const json &config)
{
    for (const QString &field : kRequiredFields) {
        const auto it = config.find(field.toStdString());
        if (it == config.end() || it->is_null() || jsonToText(*it).isEmpty())
            return field;
        // A password that is not text has no agreed meaning: the JSON text of an array or a
        // number is not a password the backend issued.
        if (field == kPasswordField && !it->is_string())
            return field;
    }
    return std::nullopt;
}

std::optional<QString> endpointHost(const QString &endpoint)
{
    const qsizetype colon = endpoint.indexOf(QLatin1Char(':'));
    const QString host = colon >= 0 ? endpoint.left(colon) : endpoint;
    if (colon >= 0 && !isPort(endpoint.mid(colon + 1)))
        return std::nullopt;
    if (!isIpv4(host) && !isHostName(host))
        return std::nullopt;
    return host;
}

std::optional<json> decodeSession(const QByteArray &content)
{
    try {
        json value = parseJson(content);
        if (value.is_object())
            return value;
    } catch (const engine::Error &) {
    }
    return std::nullopt;
}

} // namespace kelvane::tunnel_config
