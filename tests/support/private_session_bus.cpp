/*
 * Starts a dbus-daemon child, reads the bus address from its standard output and exports it to
 * this process. On failure the constructor sets _error and leaves the environment as it was; the
 * destructor ends the child through stopProcess.
 */
#include "tests/support/private_session_bus.h"

#include "tests/support/test_environment.h"

#include <QStandardPaths>

namespace testsupport {
namespace {

constexpr int kStartMs = 10000;

} // namespace

void stopProcess(QProcess &process, int politeMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(politeMs))
        process.kill();
    // Waits again so that a killed process is reaped before its QProcess goes; after a polite end
    // this returns at once.
    process.waitForFinished();
}

PrivateSessionBus::PrivateSessionBus()
{
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (busDaemon.isEmpty()) {
        _error = QStringLiteral("dbus-daemon is needed (scripts/install-deps installs it)");
        return;
    }
    _bus.start(busDaemon,
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    _bus.waitForStarted(kStartMs);
    // The address may arrive in pieces, so output is gathered up to its newline; a daemon that
    // exits ends the wait early.
    waitUntil(
        [&]() {
            _address += QString::fromUtf8(_bus.readAllStandardOutput());
            return _address.contains(QLatin1Char('\n')) || _bus.state() == QProcess::NotRunning;
        },
        kStartMs);
    _address = _address.trimmed();
    if (_address.isEmpty()) {
        _error = QStringLiteral("the session bus did not start");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus()
{
    stopProcess(_bus);
}

} // namespace testsupport
