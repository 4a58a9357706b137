#include "tests/support/secret_service_session.h"

#include "tests/support/test_environment.h"

#include <QStandardPaths>

namespace testsupport {
namespace {

constexpr int kStartMs = 10000;

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished();
}

} // namespace

SecretServiceSession::SecretServiceSession()
{
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busDaemon.isEmpty() || keyring.isEmpty()) {
        _error = QStringLiteral("dbus-daemon and gnome-keyring-daemon are needed "
                                "(scripts/install-deps installs them)");
        return;
    }
    _bus.start(busDaemon,
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    _bus.waitForStarted(kStartMs);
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

    // The keyring keeps its files under the (temporary) home, never the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
    environment.insert(QStringLiteral("HOME"), _home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), _home.filePath(QStringLiteral("cache")));
    // Without a runtime folder the keyring announces its control socket, which tells it
    // serves.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    _keyring.setProcessEnvironment(environment);
    _keyring.start(keyring,
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    _keyring.waitForStarted(kStartMs);
    _keyring.write("test-keyring");
    _keyring.closeWriteChannel();
    // It reports its control socket once it serves.
    QString printed;
    waitUntil(
        [&]() {
            printed += QString::fromUtf8(_keyring.readAllStandardOutput());
            return printed.contains(QLatin1String("GNOME_KEYRING_CONTROL")) ||
                _keyring.state() == QProcess::NotRunning;
        },
        kStartMs);
    if (!printed.contains(QLatin1String("GNOME_KEYRING_CONTROL")))
        _error = QStringLiteral("gnome-keyring did not start: ") +
            QString::fromUtf8(_keyring.readAllStandardError()).left(200);
}

SecretServiceSession::~SecretServiceSession()
{
    stop(_keyring);
    stop(_bus);
}

} // namespace testsupport
