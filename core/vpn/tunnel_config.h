#pragma once

#include "core/services/json_fields.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reading what the VPN service gets from outside: the tunnel configuration answered by
// POST /api/connect, and the session file kept between runs.
namespace kelvane::tunnel_config {

inline const QString kPasswordField = QStringLiteral("ikev2_password");

// The fields a configuration must carry, in the order they are checked.
inline const QStringList kRequiredFields {QStringLiteral("ikev2_username"), kPasswordField,
                                          QStringLiteral("server_endpoint")};

// The configuration in a 200 answer: an object, or nothing for JSON null. Raises
// engine::FormatException when the body is not JSON (or nests too deep, or an object has a key
// twice), engine::TypeError when it holds another kind of value.
std::optional<json> decode(const QByteArray &body);

// The first required field that is absent, null or empty as text (the password: anything but a
// non-empty string); nothing when all are present.
std::optional<QString> missingField(const json &config);

// The host part of a server endpoint that is a host name or an IPv4 address, optionally
// followed by ":" and a port (1 to 65535); nothing for anything else (a path, blanks, a second
// colon, control characters ...), which must never reach the system VPN profile.
std::optional<QString> endpointHost(const QString &endpoint);

// The session file's object; nothing when it is not JSON (or nests too deep) or not an object.
std::optional<json> decodeSession(const QByteArray &content);

} // namespace kelvane::tunnel_config
