#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// scripts/tunnel-lab in its serving mode: the lab is built on start, takes one command a line
// ("gateway-kill", …) and is removed when its input ends. Needs root.
class TunnelLab
{
public:
    // The longest the lab may take to build or to carry out a command.
    static constexpr int kLabMs = 30000;

    TunnelLab() = default;
    TunnelLab(const TunnelLab &) = delete;
    TunnelLab &operator=(const TunnelLab &) = delete;
    ~TunnelLab();

    // Serves the lab with `arguments` ("serve" and what goes with it); on failure the script's
    // own words are in `problem`.
    bool start(const QStringList &arguments, QString *problem);
    // A value of the lab's "ready" line (client-ns=…, gateway=…).
    QString value(const char *key) const { return _values.value(QLatin1String(key)); }
    // Carries out one command; whether the lab answered "ok".
    bool command(const QByteArray &line);
    // What runs a program as root inside the client namespace.
    QStringList clientLauncher() const;

private:
    QProcess _process;
    QString _output;
    QHash<QString, QString> _values;
};

} // namespace testsupport
