#pragma once

#include "host/platform/vpn_manager.h"

#include <array>

namespace host {

// The integer state the host reports to core: 0 disconnected, 1 connecting, 2 connected,
// 3 disconnecting, 4 error (the last only from a failed connect sequence).
inline constexpr int kVpnStateDisconnected = 0;
inline constexpr int kVpnStateConnecting = 1;
inline constexpr int kVpnStateConnected = 2;
inline constexpr int kVpnStateDisconnecting = 3;
inline constexpr int kVpnStateError = 4;

// System status -> state code. Raw statuses 2..5 index the table (connecting, connected,
// reasserting, disconnecting); everything else, invalid and disconnected included, is 0.
inline int vpnStateCode(int rawStatus)
{
    constexpr std::array<int, 4> kByRawMinusTwo {1, 2, 1, 3};
    const int index = rawStatus - 2;
    return index >= 0 && index < int(kByRawMinusTwo.size()) ? kByRawMinusTwo[size_t(index)] : 0;
}

inline int vpnStateCode(platform::VpnStatus status)
{
    return vpnStateCode(int(status));
}

} // namespace host
