#include "host/platform/system_facilities.h"

#include "host/platform/simulated_keychain.h"
#include "host/platform/simulated_vpn_manager.h"

namespace host::platform {

Keychain &sharedKeychain()
{
    static auto *keychain = new SimulatedKeychain;
    return *keychain;
}

VpnManager &sharedVpnManager()
{
    static auto *manager = new SimulatedVpnManager(sharedKeychain());
    return *manager;
}

} // namespace host::platform
