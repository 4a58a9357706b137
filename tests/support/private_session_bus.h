#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// A D-Bus session bus of the test's own, exported to this process as its session bus
// (DBUS_SESSION_BUS_ADDRESS) before anything asks for one, so services under test never reach
// the user's desktop. The bus ends with the object.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    bool isRunning() const { return _error.isEmpty(); }
    const QString &error() const { return _error; }
    const QString &address() const { return _address; }

private:
    QProcess _bus;
    QString _address;
    QString _error;
};

// Ends `process` politely, then for good once `politeMs` have passed.
inline constexpr int kPoliteStopMs = 3000;
void stopProcess(QProcess &process, int politeMs = kPoliteStopMs);

} // namespace testsupport
