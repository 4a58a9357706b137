#pragma once

// The whole app as a user meets it: the kelvane program (host, core, simulated system VPN)
// against kelvane-devbackend, each in its own process, operated through the inspector.

#include "engine/inspector/inspector_client.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

constexpr int kStartMs = 20000;
constexpr int kTunnelMs = 30000;

// A program built beside the test.
QString program(const char *name);
// A fresh API key: 64 lowercase hex digits.
QString randomKey();
// Stops a process politely, then for good.
void stop(QProcess &process);
// Starts kelvane-devbackend on 127.0.0.1 with a free port and `arguments` added (through
// `launcher` when one is given, such as "ip netns exec NAME"); gives its origin once it listens,
// or nothing when it did not start.
QString startBackend(QProcess &backend, const QString &apiKey, const QStringList &arguments,
                     const QStringList &launcher = {});

// One run of the development backend and the app, sharing one temporary home (documents,
// configuration, VPN log) so the app can be stopped and started again over the same files.
class AppProcess
{
public:
    struct Options
    {
        bool startBackend = true; // false: the app's backend origin answers nothing
        QStringList backendArguments; // added to --listen/--port
        QProcessEnvironment environment; // added to the app's environment
    };

    AppProcess();
    explicit AppProcess(const Options &options);
    ~AppProcess();

    // Starts (again) the app; true once its inspector answers.
    bool startApp();
    // Ends the app (terminate, then kill), keeping its files and the backend.
    void stopApp();
    // Ends the app at once, as a crash or a power cut would.
    void killApp();

    bool backendReady() const { return !origin.isEmpty(); }
    QString socketPath() const { return dir.filePath(QStringLiteral("inspector.sock")); }
    // Where the app keeps its files: documents, configuration home (the simulated system's
    // state lives there too) and the VPN log.
    QString documentsDir() const { return dir.filePath(QStringLiteral("documents")); }
    QString documentPath(const QString &fileName) const;
    QString configDir() const { return dir.filePath(QStringLiteral("config")); }
    QString systemVpnFile() const
    {
        return configDir() + QStringLiteral("/kelvane/system-vpn.json");
    }
    QString vpnLogPath() const { return dir.filePath(QStringLiteral("vpn.log")); }
    // Everything the app printed so far (after stopApp: all of it).
    QByteArray appOutput();

    const QString apiKey;
    QTemporaryDir dir;
    QProcess backend;
    QString origin;
    QProcess app;
    engine::inspector::InspectorClient inspector;

private:
    Options _options;
    QByteArray _appOutput;
};

} // namespace e2e
