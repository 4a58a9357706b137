#include "core/servers/vpn_server.h"

namespace kelvane {

VpnServer::VpnServer()
{
    // Shared by every default-constructed value so that accessors never see a null block.
    static const auto empty = std::make_shared<const Data>();
    _data = empty;
}

VpnServer::VpnServer(QString id, QString country, QString city, QString flag, int ping,
                     double latitude, double longitude)
    : _data(std::make_shared<const Data>(Data {std::move(id), std::move(country), std::move(city),
                                               std::move(flag), ping, latitude, longitude}))
{
}

const QList<VpnServer> &availableServers()
{
    // Order matters: it is the list's display order, the globe's marker order before depth
    // sorting and the tie-break of the fastest-server rule.
    static const QList<VpnServer> catalog {
        {"1", "Brazil", QStringLiteral("São Paulo"), QStringLiteral("🇧🇷"), 15, -23.5475, -46.6361},
        {"2", "United States", "Miami", QStringLiteral("🇺🇸"), 68, 25.7617, -80.1918},
        {"11", "South Africa", "Johannesburg", QStringLiteral("🇿🇦"), 175, -26.2041, 28.0473},
        {"3", "United Kingdom", "London", QStringLiteral("🇬🇧"), 78, 51.5074, -0.1278},
        {"4", "Germany", "Frankfurt", QStringLiteral("🇩🇪"), 85, 50.1109, 8.6821},
        {"5", "Japan", "Tokyo", QStringLiteral("🇯🇵"), 120, 35.6762, 139.6503},
        {"6", "Singapore", "Singapore", QStringLiteral("🇸🇬"), 95, 1.3521, 103.8198},
        {"7", "Canada", "Toronto", QStringLiteral("🇨🇦"), 52, 43.6511, -79.347},
        {"8", "Australia", "Sydney", QStringLiteral("🇦🇺"), 180, -33.8688, 151.2093},
        {"9", "Netherlands", "Amsterdam", QStringLiteral("🇳🇱"), 82, 52.3676, 4.9041},
        {"10", "Switzerland", "Zurich", QStringLiteral("🇨🇭"), 90, 47.3769, 8.5417},
    };
    return catalog;
}

} // namespace kelvane
