/*
 * Runs the lab script as a child process and talks to it in lines over its standard streams.
 * start() waits for the greeting line and stores its key=value pairs, which the launchers later
 * turn into command prefixes, so it has to succeed first. command() then exchanges one line for
 * one reply. Both gather output in _output and empty it afterwards, so no exchange sees leftovers
 * of the one before.
 */
#include "tests/e2e/tunnel_lab.h"

#include "tests/support/test_environment.h"

#include <QMetaMethod>

namespace testsupport {

TunnelLab::~TunnelLab()
{
    // End of input tells the script to take the lab down; the kill is a last resort, since it
    // leaves no chance to clean up.
    _process.closeWriteChannel();
    if (!_process.waitForFinished(15000))
        _process.kill();
}

bool TunnelLab::start(const QStringList &arguments, QString *problem)
{
    QStringList all {QStringLiteral("serve")};
    if (_networkManager)
        all.prepend(QStringLiteral("--networkmanager"));
    _process.setProgram(QStringLiteral(KELVANE_SOURCE_DIR "/scripts/tunnel-lab"));
    _process.setArguments(all + arguments);
    _process.start();
    // An early exit also ends the wait, so a failing script is reported at once and not after
    // kLabMs.
    waitUntil(
        [&]() {
            _output += QString::fromUtf8(_process.readAllStandardOutput());
            return _output.contains(QLatin1Char('\n')) || _process.state() == QProcess::NotRunning;
        },
        kLabMs);
    const QString line = _output.section(QLatin1Char('\n'), 0, 0);
    if (!line.startsWith(QLatin1String("ready "))) {
        *problem = QString::fromUtf8(_process.readAllStandardError()).trimmed();
        return false;
    }
    // Past the six characters of "ready ", a pair splits at its first "=" only: "k=a=b" stores
    // "a=b" under "k".
    for (const QString &pair : line.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        _values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    _output.clear();
    return true;
}

// `line` must hold no newline of its own, or one reply would be awaited for two commands. A
// timeout counts as failure.
bool TunnelLab::command(const QByteArray &line)
{
    _process.write(line + '\n');
    const bool answered = waitUntil(
        [&]() {
            _output += QString::fromUtf8(_process.readAllStandardOutput());
            return _output.contains(QLatin1Char('\n'));
        },
        kLabMs);
    const bool ok = answered && _output.startsWith(QLatin1String("ok"));
    _output.clear();
    return ok;
}

QStringList TunnelLab::clientLauncher() const
{
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
            value("client-ns")};
}

QStringList TunnelLab::desktopLauncher() const
{
    return {QStringLiteral("nsenter"),
            QStringLiteral("-t"),
            value("client-enter"),
            QStringLiteral("-m"),
            QStringLiteral("-n"),
            QStringLiteral("env"),
            QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket")};
}

// With cases a, b, c, d and partsBeginAt {c}, part 1 is a, b and part 2 is c, d; parts 0 and 3
// come back empty, which execOnBothFacilities() refuses.
QStringList casesOfPart(const QMetaObject &suite, const QStringList &partsBeginAt, int part)
{
    // Qt Test's cases: private slots without arguments, other than its fixtures and data rows.
    static const QStringList fixtures {QStringLiteral("initTestCase"),
                                       QStringLiteral("cleanupTestCase"), QStringLiteral("init"),
                                       QStringLiteral("cleanup")};
    QStringList cases;
    int current = 1;
    for (int i = QObject::staticMetaObject.methodCount(); i < suite.methodCount(); ++i) {
        const QMetaMethod method = suite.method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || fixtures.contains(name) ||
            name.endsWith(QLatin1String("_data")))
            continue;
        // Counted before the comparison below, so a named case opens the new part and does not
        // close the old one.
        if (partsBeginAt.contains(name))
            ++current;
        if (current == part)
            cases << name;
    }
    return cases;
}

} // namespace testsupport
