/*
 * Builds one list of interfaces from the machine, or from a replacement lister when one is set,
 * and appends what the registered sources return. Sources live in a shared, mutex-guarded registry
 * that hands out ids for their later removal.
 */
#include "engine/platform/network_interfaces.h"

#include <QNetworkInterface>
#include <map>
#include <mutex>

namespace engine::platform {
namespace {

std::function<QList<NetworkInterfaceInfo>()> g_lister;

struct Sources
{
    std::mutex mutex;
    std::map<InterfaceSourceId, InterfaceSource> byId;
    InterfaceSourceId next = 1;
};

Sources &sources()
{
    static auto *all = new Sources; // never freed: sources may be removed during exit
    return *all;
}

QList<NetworkInterfaceInfo> machineInterfaces()
{
    QList<NetworkInterfaceInfo> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info {iface.name(), {}};
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            info.addresses << ip.toString();
        }
        // Added even when the filter above left it no addresses.
        result << info;
    }
    return result;
}

} // namespace

QList<NetworkInterfaceInfo> networkInterfaces()
{
    QList<NetworkInterfaceInfo> result = g_lister ? g_lister() : machineInterfaces();
    std::vector<InterfaceSource> added;
    {
        // Only the copying happens under the lock. The mutex is not recursive, so a source that
        // adds or removes sources while being called would otherwise deadlock. A source removed
        // after the copy is still called in this pass.
        std::lock_guard lock(sources().mutex);
        for (const auto &entry : sources().byId)
            added.push_back(entry.second);
    }
    for (const InterfaceSource &source : added)
        result << source();
    return result;
}

InterfaceSourceId addInterfaceSource(InterfaceSource source)
{
    std::lock_guard lock(sources().mutex);
    // Ids count up from 1 and the map is ordered by id, so sources are listed in the order they
    // were added.
    const InterfaceSourceId id = sources().next++;
    sources().byId.emplace(id, std::move(source));
    return id;
}

void removeInterfaceSource(InterfaceSourceId id)
{
    std::lock_guard lock(sources().mutex);
    sources().byId.erase(id);
}

void setNetworkInterfaceListerForTesting(std::function<QList<NetworkInterfaceInfo>()> lister)
{
    g_lister = std::move(lister);
}

} // namespace engine::platform
