/*
 * Turns VPN error codes into exceptions carrying the code, a readable text and ready-made bytes
 * for what().
 */
#include "host/platform/vpn_manager.h"

namespace host::platform {
namespace {

QString describe(VpnErrorCode code)
{
    switch (code) {
    case VpnErrorCode::ConfigurationInvalid:
        return QStringLiteral("The VPN configuration is invalid.");
    case VpnErrorCode::ConfigurationDisabled:
        return QStringLiteral("The VPN configuration is disabled.");
    case VpnErrorCode::ConnectionFailed:
        return QStringLiteral("The VPN connection failed.");
    case VpnErrorCode::ConfigurationStale:
        return QStringLiteral("The VPN configuration is stale.");
    case VpnErrorCode::ConfigurationReadWriteFailed:
        return QStringLiteral("permission denied");
    case VpnErrorCode::ConfigurationUnknown:
        break;
    }
    // Also reached by an integer cast to the enum that matches no case.
    return QStringLiteral("An unknown VPN error occurred.");
}

} // namespace

// Members initialise in declaration order, so _description must stay declared before _what, which
// reads it. ConnectionFailed gives "VPN error 3: The VPN connection failed."
VpnError::VpnError(VpnErrorCode code)
    : _code(code),
      _description(describe(code)),
      _what(QStringLiteral("VPN error %1: %2").arg(int(code)).arg(_description).toUtf8())
{
}

// _what reads the member, because the parameter has already been moved from.
VpnError::VpnError(VpnErrorCode code, QString description)
    : _code(code),
      _description(std::move(description)),
      _what(QStringLiteral("VPN error %1: %2").arg(int(code)).arg(_description).toUtf8())
{
}

} // namespace host::platform
