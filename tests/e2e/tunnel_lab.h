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

// Runs the cases of a suite once per facility, one lab each (the two types name the runs in the
// output); the number of failures. KELVANE_LAB_FACILITY ("vici" or "networkmanager") runs them on
// that one only, so that CTest can run the two side by side.
template<typename OverVici, typename OnNetworkManager>
int execOnBothFacilities(int argc, char **argv)
{
    const QByteArray only = qgetenv("KELVANE_LAB_FACILITY");
    if (!only.isEmpty() && only != "vici" && only != "networkmanager") {
        qCritical("KELVANE_LAB_FACILITY must be vici or networkmanager, not %s", only.constData());
        return 1;
    }
    int failures = 0;
    if (only.isEmpty() || only == "vici") {
        OverVici vici;
        failures += QTest::qExec(&vici, argc, argv);
    }
    if (only.isEmpty() || only == "networkmanager") {
        OnNetworkManager networkManager;
        failures += QTest::qExec(&networkManager, argc, argv);
    }
    return failures;
}

} // namespace testsupport
