#include "engine/platform/network_interfaces.h"

#include <QNetworkInterface>

namespace engine::platform {
namespace {
std::function<QList<NetworkInterfaceInfo>()> g_lister;
}

QList<NetworkInterfaceInfo> networkInterfaces()
{
    if (g_lister)
        return g_lister();
    QList<NetworkInterfaceInfo> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info {iface.name(), {}};
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            info.addresses << ip.toString();
        }
        result << info;
    }
    return result;
}

void setNetworkInterfaceListerForTesting(std::function<QList<NetworkInterfaceInfo>()> lister)
{
    g_lister = std::move(lister);
}

} // namespace engine::platform
