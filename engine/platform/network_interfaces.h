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

// The machine's interfaces in system order, without loopback and link-local addresses.
QList<NetworkInterfaceInfo> networkInterfaces();

// Tests replace the lister; an empty function restores the system's.
void setNetworkInterfaceListerForTesting(std::function<QList<NetworkInterfaceInfo>()> lister);

} // namespace engine::platform
