/*
 * Decides once per process which VPN facility to drive, then builds the keychain and manager to
 * match. Control runs through a chain of function-local statics: the manager asks for the choice
 * and the keychain, the keychain asks for the choice, and the choice asks for the settings. Each
 * result is computed on first use and then kept, so later configuration changes have no effect on
 * a running process.
 */
#include "host/platform/system_facilities.h"

#include "host/platform/facility_settings.h"
#include "host/platform/keychain/secret_service_keychain.h"
#include "host/platform/networkmanager/network_manager_vpn_manager.h"
#include "host/platform/simulator/simulated_keychain.h"
#include "host/platform/simulator/simulated_vpn_manager.h"
#include "host/platform/strongswan/strongswan_vpn_manager.h"
#include "host/platform/unavailable_vpn_manager.h"
#include "host/vpn_log.h"

#include <cstdio>

namespace host::platform {
namespace {

using Facility = FacilitySettings::Facility;

const FacilitySettings &settings()
{
    // A local static is initialised once even when threads race to it, so a configuration problem
    // is printed a single time.
    static const FacilitySettings read = []() {
        FacilitySettings s = FacilitySettings::fromConfiguration();
        if (!s.problem.isEmpty())
            std::fprintf(stderr, "kelvane: %s\n", qPrintable(s.problem));
        return s;
    }();
    return read;
}

QString facilityName(Facility facility)
{
    switch (facility) {
    case Facility::Simulator:
        return QStringLiteral("simulator");
    case Facility::StrongSwan:
        return QStringLiteral("strongswan");
    case Facility::NetworkManager:
        return QStringLiteral("networkmanager");
    case Facility::Auto:
    case Facility::None:
        break;
    }
    return QStringLiteral("none");
}

const FacilityChoice &choice()
{
    // This initialiser may call settings(), but nothing under it may call choice(): re-entering a
    // static's initialiser is undefined behaviour.
    static const FacilityChoice chosen = []() {
        const FacilityChoice c =
            chooseFacility(settings(), FacilityProbes::system(settings().viciSocket));
        logVpn(QStringLiteral("VPN facility: ") + facilityName(c.facility) + QStringLiteral(" (") +
               c.reason + QStringLiteral(")"));
        return c;
    }();
    return chosen;
}

} // namespace

// The cast gives both branches of the conditional one pointer type, which two different derived
// pointers would otherwise lack.
Keychain &sharedKeychain()
{
    // The Secret Service goes with a real facility; the simulator keeps items in memory, and so
    // does a run without any facility (nothing would ever read them).
    static Keychain *keychain =
        choice().facility == Facility::StrongSwan || choice().facility == Facility::NetworkManager
        ? static_cast<Keychain *>(new SecretServiceKeychain)
        : new SimulatedKeychain;
    return *keychain;
}

VpnManager &sharedVpnManager()
{
    static VpnManager *manager = []() -> VpnManager * {
        switch (choice().facility) {
        case Facility::StrongSwan: {
            StrongSwanSettings strongSwan;
            // The other settings keep their defaults, such as 45 seconds for an initiate and one
            // second between looks for a vanished daemon.
            strongSwan.socketPath = settings().viciSocket.toStdString();
            strongSwan.caCertificates = settings().caCertificates;
            return new StrongSwanVpnManager(sharedKeychain(), strongSwan);
        }
        case Facility::NetworkManager: {
            NetworkManagerSettings networkManager;
            networkManager.caCertificates = settings().caCertificates;
            return new NetworkManagerVpnManager(sharedKeychain(), networkManager);
        }
        case Facility::Simulator:
            return new SimulatedVpnManager(sharedKeychain());
        case Facility::Auto:
        case Facility::None:
            break;
        }
        // Auto and None end here instead of with a null pointer, so the dereference below has an
        // object; the reason becomes the text of the error its start throws.
        return new UnavailableVpnManager(choice().reason);
    }();
    return *manager;
}

} // namespace host::platform
