/*
 * Maps a catalog server id to the host name of its VPN gateway through a fixed table that is built
 * on the first call and then reused.
 */
#include "backend/data/server_gateways.h"

#include <QHash>

namespace devbackend {

std::optional<QString> gatewayHost(const QString &serverId)
{
    // One gateway per catalog location, named after the nearest airport code.
    static const QHash<QString, QString> hosts {
        {QStringLiteral("1"), QStringLiteral("gru1.vpn.kelvane.test")},
        {QStringLiteral("2"), QStringLiteral("mia1.vpn.kelvane.test")},
        {QStringLiteral("3"), QStringLiteral("lhr1.vpn.kelvane.test")},
        {QStringLiteral("4"), QStringLiteral("fra1.vpn.kelvane.test")},
        {QStringLiteral("5"), QStringLiteral("nrt1.vpn.kelvane.test")},
        {QStringLiteral("6"), QStringLiteral("sin1.vpn.kelvane.test")},
        {QStringLiteral("7"), QStringLiteral("yyz1.vpn.kelvane.test")},
        {QStringLiteral("8"), QStringLiteral("syd1.vpn.kelvane.test")},
        {QStringLiteral("9"), QStringLiteral("ams1.vpn.kelvane.test")},
        {QStringLiteral("10"), QStringLiteral("zrh1.vpn.kelvane.test")},
        {QStringLiteral("11"), QStringLiteral("jnb1.vpn.kelvane.test")},
    };
    // Ids are compared as text, so "1" is found but "01" and " 1" are not. A new catalog location
    // needs its own row here, or its id is answered as unknown.
    const auto it = hosts.constFind(serverId);
    if (it == hosts.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace devbackend
