#pragma once

#include "host/platform/keychain.h"
#include "host/platform/vpn_manager.h"

namespace host::platform {

// The program's one VPN manager and keychain, as the facility setting and this machine pick
// them (a real facility with the Secret Service, the simulator only by name), created on
// first use (from any thread) and never released.
VpnManager &sharedVpnManager();
Keychain &sharedKeychain();

} // namespace host::platform
