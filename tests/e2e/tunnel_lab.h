#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace testsupport {

// scripts/tunnel-lab in its serving mode: the lab is built on start, takes one command a line
// ("gateway-kill", …) and is removed when its input ends. Its client side is charon over VICI,
// or a NetworkManager desktop. Needs root.
class TunnelLab
{
public:
    // The longest the lab may take to build or to carry out a command.
    static constexpr int kLabMs = 30000;

    explicit TunnelLab(bool networkManager = false) : _networkManager(networkManager) { }
    TunnelLab(const TunnelLab &) = delete;
    TunnelLab &operator=(const TunnelLab &) = delete;
    ~TunnelLab();

    // Serves the lab ("serve" and `arguments`); on failure the script's own words are in
    // `problem`.
    bool start(const QStringList &arguments, QString *problem);
    bool networkManager() const { return _networkManager; }
    // A value of the lab's "ready" line (client-ns=…, gateway=…).
    QString value(const char *key) const { return _values.value(QLatin1String(key)); }
    // Carries out one command; whether the lab answered "ok".
    bool command(const QByteArray &line);
    // What runs a program as root inside the client namespace.
    QStringList clientLauncher() const;
    // What runs a program as root on the NetworkManager desktop (its mounts and system bus).
    QStringList desktopLauncher() const;

private:
    const bool _networkManager;
    QProcess _process;
    QString _output;
    QHash<QString, QString> _values;
};

// The cases of `suite` in part `part` (1, 2, ...) of a suite split before each case named in
// `partsBeginAt`: a part runs the cases from where it begins to where the next one begins, in
// their order, so every case belongs to exactly one part.
QStringList casesOfPart(const QMetaObject &suite, const QStringList &partsBeginAt, int part);

// Runs the cases of a suite once per facility, one lab each (the two types name the runs in the
// output); the number of failures. KELVANE_LAB_FACILITY ("vici" or "networkmanager") runs them on
// that one only, so that CTest can run the two side by side. KELVANE_LAB_PART (1, 2, ...) runs
// only that part of the cases (see casesOfPart), in a lab of its own, so that the parts of a long
// suite can run side by side too; each part must start from a fresh lab and app.
template<typename OverVici, typename OnNetworkManager>
int execOnBothFacilities(int argc, char **argv, const QStringList &partsBeginAt = {})
{
    const QByteArray only = qgetenv("KELVANE_LAB_FACILITY");
    if (!only.isEmpty() && only != "vici" && only != "networkmanager") {
        qCritical("KELVANE_LAB_FACILITY must be vici or networkmanager, not %s", only.constData());
        return 1;
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const QByteArray partText = qgetenv("KELVANE_LAB_PART"); !partText.isEmpty()) {
        bool number = false;
        const int part = partText.toInt(&number);
        const QStringList cases = casesOfPart(OverVici::staticMetaObject, partsBeginAt, part);
        if (!number || cases.isEmpty()) {
            qCritical("KELVANE_LAB_PART %s names no part of this suite", partText.constData());
            return 1;
        }
        arguments << cases;
    }
    int failures = 0;
    if (only.isEmpty() || only == "vici") {
        OverVici vici;
        failures += QTest::qExec(&vici, arguments);
    }
    if (only.isEmpty() || only == "networkmanager") {
        OnNetworkManager networkManager;
        failures += QTest::qExec(&networkManager, arguments);
    }
    return failures;
}

} // namespace testsupport
