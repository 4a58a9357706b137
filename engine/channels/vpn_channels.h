#pragma once

#include <QString>

// The fixed texts on which core and the host meet. Both sides name the same channels; neither
// includes the other's headers.
namespace engine::vpn_channels {

inline const QString kControlChannel = QStringLiteral("com.kelvane.vpn/control");
inline const QString kStateChannel = QStringLiteral("com.kelvane.vpn/state");
inline const QString kVpnPluginKey = QStringLiteral("KelvaneVpnPlugin");

// Why a connect attempt failed: the host sends an error event on the state channel with one of
// these codes, a message the user can read as it stands, and the error state (4) as details.
inline const QString kAuthenticationRefused = QStringLiteral("AUTH_FAILED");
inline const QString kKeychainFailed = QStringLiteral("KEYCHAIN_ERR");
inline const QString kProfileFailed = QStringLiteral("PROFILE_ERR");
inline const QString kTunnelFailed = QStringLiteral("TUNNEL_ERR");

inline const QString kUrlOpenerChannel = QStringLiteral("com.kelvane.url_opener");
inline const QString kUrlOpenerPluginKey = QStringLiteral("UrlOpenerPlugin");

// The desktop around the window (tray, notifications): core reports the connection on the
// status channel and receives the tray's requests on the action channel.
inline const QString kDesktopStatusChannel = QStringLiteral("com.kelvane.desktop/status");
inline const QString kDesktopActionChannel = QStringLiteral("com.kelvane.desktop/actions");
inline const QString kDesktopPluginKey = QStringLiteral("DesktopPlugin");

} // namespace engine::vpn_channels
