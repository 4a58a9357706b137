/*
 * Gathers the fixed D-Bus names and the plugin file path that the NetworkManager code uses to
 * address calls, match signals and build the VPN profile. They are part of outside interfaces, so
 * a changed character makes a call or match fail at run time, not at compile time.
 */
#pragma once

#include <QString>

// NetworkManager's bus names, paths, interfaces and the files of its strongSwan plugin.
namespace host::platform::nm {

inline const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString kInterface = kService;
inline const QString kAgentManagerPath =
    QStringLiteral("/org/freedesktop/NetworkManager/AgentManager");
inline const QString kAgentManagerInterface =
    QStringLiteral("org.freedesktop.NetworkManager.AgentManager");
// The host exports its own agent object here; NetworkManager calls registered agents at this fixed
// path.
inline const QString kSecretAgentPath =
    QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent");
inline const QString kSecretAgentInterface =
    QStringLiteral("org.freedesktop.NetworkManager.SecretAgent");
inline const QString kActiveInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString kVpnConnectionInterface =
    QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
inline const QString kIp4ConfigInterface =
    QStringLiteral("org.freedesktop.NetworkManager.IP4Config");
inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kPermissionDenied =
    QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied");

// Goes into the profile as its service type, by which NetworkManager picks the VPN plugin.
inline const QString kStrongSwanServiceType =
    QStringLiteral("org.freedesktop.NetworkManager.strongswan");
// Present when the plugin is installed: it names the service and the program NetworkManager runs.
inline const QString kStrongSwanPluginFile =
    QStringLiteral("/usr/lib/NetworkManager/VPN/nm-strongswan-service.name");

} // namespace host::platform::nm
