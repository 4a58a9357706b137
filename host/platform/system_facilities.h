#pragma once

#include "host/platform/keychain.h"
#include "host/platform/vpn_manager.h"

namespace host::platform {

// The program's one VPN manager and keychain, as the facility setting picks them (the
// simulated system by default, strongSwan with the Secret Service when configured), created on
// first use (from any thread) and never released.
VpnManager &sharedVpnManager();
Keychain &sharedKeychain();

} // namespace host::platform
