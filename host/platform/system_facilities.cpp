#include "host/platform/system_facilities.h"

#include "host/platform/facility_settings.h"
#include "host/platform/keychain/secret_service_keychain.h"
#include "host/platform/simulator/simulated_keychain.h"
#include "host/platform/simulator/simulated_vpn_manager.h"
#include "host/platform/strongswan/strongswan_vpn_manager.h"

#include <cstdio>

namespace host::platform {
namespace {

const FacilitySettings &settings()
{
    static const FacilitySettings read = []() {
        FacilitySettings s = FacilitySettings::fromConfiguration();
        if (!s.problem.isEmpty())
            std::fprintf(stderr, "kelvane: %s\n", qPrintable(s.problem));
        return s;
    }();
    return read;
}

} // namespace

Keychain &sharedKeychain()
{
    // The Secret Service goes with the real facility; the simulator keeps items in memory.
    static Keychain *keychain = settings().facility == FacilitySettings::Facility::StrongSwan
        ? static_cast<Keychain *>(new SecretServiceKeychain)
        : new SimulatedKeychain;
    return *keychain;
}

VpnManager &sharedVpnManager()
{
    static VpnManager *manager = []() -> VpnManager * {
        if (settings().facility == FacilitySettings::Facility::StrongSwan) {
            StrongSwanSettings strongSwan;
            strongSwan.socketPath = settings().viciSocket.toStdString();
            strongSwan.caCertificates = settings().caCertificates;
            return new StrongSwanVpnManager(sharedKeychain(), strongSwan);
        }
        return new SimulatedVpnManager(sharedKeychain());
    }();
    return *manager;
}

} // namespace host::platform
