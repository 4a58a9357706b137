#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

namespace devbackend {

inline constexpr quint16 DefaultPort = 8787;
inline constexpr int GeneratedKeyBytes = 32; // 64 hexadecimal characters, as the app expects

struct BackendOptions
{
    QHostAddress listenAddress {QHostAddress::LocalHost};
    quint16 port = DefaultPort;
    QByteArray apiKey;
    bool apiKeyGenerated = false; // the operator must be told the key once
    QString tlsCertificate;
    QString tlsKey;
    // A real gateway to provision (--gateway-vici); empty for canned credentials.
    QString gatewayVici;
    QString gatewayAddress;
    int credentialLifetimeSeconds = 3600;
    bool wrongPasswords = false;
};

struct ParsedOptions
{
    std::optional<BackendOptions> options;
    QString error; // set when the command line is wrong
    QString helpText; // set when --help was asked for
};

// Reads the command line (arguments[0] is the program). The key comes from --api-key, else
// from `environmentKey` (KELVANE_API_KEY), else it is generated.
ParsedOptions parseOptions(const QStringList &arguments, const QByteArray &environmentKey);

} // namespace devbackend
