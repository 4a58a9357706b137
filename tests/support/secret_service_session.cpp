/*
 * Runs a gnome-keyring-daemon child whose home, data and cache folders lie in a temporary
 * directory, gives it a password and waits for it to announce itself. The constructor reports
 * trouble through _error, which isRunning() reads, and the destructor stops the child.
 */
#include "tests/support/secret_service_session.h"

#include "tests/support/test_environment.h"

#include <QStandardPaths>

namespace testsupport {
namespace {

constexpr int kKeyringStartMs = 10000;

} // namespace

SecretServiceSession::SecretServiceSession()
{
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (!_bus.isRunning() || keyring.isEmpty()) {
        _error = _bus.isRunning() ? QStringLiteral("gnome-keyring-daemon is needed "
                                                   "(scripts/install-deps installs it)")
                                  : _bus.error();
        return;
    }

    // The keyring keeps its files under the (temporary) home, never the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _bus.address());
    environment.insert(QStringLiteral("HOME"), _home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), _home.filePath(QStringLiteral("cache")));
    // Without a runtime folder the keyring announces its control socket, which tells it
    // serves.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Only a process started afterwards sees this environment, so it has to come before start().
    _keyring.setProcessEnvironment(environment);
    _keyring.start(keyring,
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    _keyring.waitForStarted(kKeyringStartMs);
    _keyring.write("test-keyring");
    // With --unlock the daemon reads the password up to the end of its input, so it would keep
    // waiting if the channel stayed open.
    _keyring.closeWriteChannel();
    // It reports its control socket once it serves.
    QString printed;
    // Output is accumulated because the marker can be split between two reads. An exit or the
    // timeout ends the wait too, so the marker is looked for once more below.
    waitUntil(
        [&]() {
            printed += QString::fromUtf8(_keyring.readAllStandardOutput());
            return printed.contains(QLatin1String("GNOME_KEYRING_CONTROL")) ||
                _keyring.state() == QProcess::NotRunning;
        },
        kKeyringStartMs);
    if (!printed.contains(QLatin1String("GNOME_KEYRING_CONTROL")))
        _error = QStringLiteral("gnome-keyring did not start: ") +
            QString::fromUtf8(_keyring.readAllStandardError()).left(200);
}

SecretServiceSession::~SecretServiceSession()
{
    stopProcess(_keyring);
}

} // namespace testsupport
