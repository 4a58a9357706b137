/*
 * Looks for the option before any Qt application object exists, then lifts the block synchronously
 * and maps the outcome to exit code 0 or 1.
 */
#include "host/leak_guard/unblock_command.h"

#include "host/leak_guard/dbus_leak_guard_client.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace host {

std::optional<int> answerUnblock(int &argc, char **argv)
{
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--unblock") == 0;
    if (!asked)
        return std::nullopt;
    // Created only when asked, since a process can hold just one application object.
    QCoreApplication app(argc, argv);
    DBusLeakGuardClient client;
    QString error;
    if (!client.unblockNow(&error, DBusLeakGuardClient::kInteractiveTimeoutMs)) {
        std::fprintf(stderr, "kelvane: could not lift the block: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("kelvane: traffic outside the VPN tunnel is no longer blocked\n");
    return 0;
}

} // namespace host
