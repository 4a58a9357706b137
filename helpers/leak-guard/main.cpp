// kelvane-leak-guard: the system bus service that blocks traffic outside the VPN tunnel while
// the app reconnects. Started by the bus on demand, it ends after a minute without calls; the
// block itself is kernel state and stays until an authorised caller lifts it.
#include "helpers/leak-guard/leak_guard_service.h"
#include "helpers/leak-guard/nft_firewall.h"
#include "helpers/leak-guard/polkit_authority.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "kelvane-leak-guard: no system bus\n");
        return 1;
    }
    leakguard::NftFirewall firewall;
    leakguard::PolkitAuthority authority(bus);
    leakguard::LeakGuardService service(bus, firewall, authority);
    QObject::connect(&service, &leakguard::LeakGuardService::idle, &app, &QCoreApplication::quit);
    if (!bus.registerObject(leakguard::kObjectPath, &service,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(leakguard::kServiceName)) {
        std::fprintf(stderr, "kelvane-leak-guard: cannot own %s on the system bus\n",
                     qPrintable(leakguard::kServiceName));
        return 1;
    }
    return app.exec();
}
