#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A private D-Bus session with an unlocked GNOME Keyring serving the Secret Service, as a
// desktop session has one: the QtKeychain code runs against the real service, without touching
// the user's own keyring. Everything ends with the object.
class SecretServiceSession
{
public:
    SecretServiceSession();
    ~SecretServiceSession();

    // Whether the service came up; why not, otherwise (the packages may be missing).
    bool isRunning() const { return _error.isEmpty(); }
    const QString &error() const { return _error; }
    // The session bus address, for this process (exported by start) and for child programs.
    const QString &busAddress() const { return _address; }

private:
    QTemporaryDir _home;
    QProcess _bus;
    QProcess _keyring;
    QString _address;
    QString _error;
};

} // namespace testsupport
