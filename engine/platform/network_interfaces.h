#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace engine::platform {

struct NetworkInterfaceInfo
{
    QString name;
    QStringList addresses; // text forms, in the order the system lists them
};

// The machine's interfaces in system order, without loopback and link-local addresses, followed
// by those of the added sources.
QList<NetworkInterfaceInfo> networkInterfaces();

// Interfaces that a stand-in for a system facility brings up (the simulated VPN's tunnel), as
// the real facility's would show in the machine's listing. Any thread; a source is called on
// the thread that lists, without any lock of this facility held.
using InterfaceSource = std::function<QList<NetworkInterfaceInfo>()>;
using InterfaceSourceId = quint64;
InterfaceSourceId addInterfaceSource(InterfaceSource source);
void removeInterfaceSource(InterfaceSourceId id);

// Tests replace the machine's own interfaces (the sources still follow); an empty function
// restores the system's.
void setNetworkInterfaceListerForTesting(std::function<QList<NetworkInterfaceInfo>()> lister);

} // namespace engine::platform
