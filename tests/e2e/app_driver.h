#pragma once

// The real programs for end-to-end suites: kelvane-devbackend on a free port, and the kelvane
// program (host, core, simulated system VPN) against it, offscreen, with every file it keeps in
// a state directory of the test's choosing, driven through its inspector.
#include "engine/inspector/inspector_client.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace e2e {

inline constexpr int kStartMs = 20000;
inline constexpr int kTunnelMs = 30000;

inline QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

inline QString randomKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// Asks the process to end and, if it does not, kills it.
inline void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

// Where one app keeps its files across runs: documents, configuration home (the simulated
// system's state lives there too) and the VPN log.
struct StateDir
{
    explicit StateDir(const QString &root) : root(root) { }
    QString documents() const { return root + QStringLiteral("/documents"); }
    QString config() const { return root + QStringLiteral("/config"); }
    QString systemVpnFile() const { return config() + QStringLiteral("/kelvane/system-vpn.json"); }
    QString vpnLog() const { return root + QStringLiteral("/vpn.log"); }
    QString root;
};

class DevBackend
{
public:
    DevBackend()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_API_KEY"), apiKey);
        process.setProcessEnvironment(environment);
        process.start(program("kelvane-devbackend"),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("--port"), QStringLiteral("0")});
        static const QRegularExpression listening(QStringLiteral(" listening on (\\S+)"));
        QString output;
        testsupport::waitUntil(
            [&] {
                output += QString::fromUtf8(process.readAllStandardOutput());
                const auto match = listening.match(output);
                if (match.hasMatch())
                    origin = match.captured(1);
                return !origin.isEmpty() || process.state() == QProcess::NotRunning;
            },
            kStartMs);
    }
    ~DevBackend() { stop(process); }

    bool started() const { return !origin.isEmpty(); }

    const QString apiKey = randomKey();
    QString origin;
    QProcess process;
};

class App
{
public:
    App(const DevBackend &backend, const StateDir &state) : state(state)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_API_KEY"), backend.apiKey);
        environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), backend.origin);
        environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), state.documents());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), state.config());
        environment.insert(QStringLiteral("KELVANE_VPN_LOG"), state.vpnLog());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("KELVANE_QUIT_AFTER_MS"));
        environment.remove(QStringLiteral("KELVANE_SIMVPN_SCENARIO"));
        process.setProcessEnvironment(environment);
        QDir().mkpath(state.root);
        QFile::remove(socketPath());
        process.start(program("kelvane"), {QStringLiteral("--inspector"), socketPath()});
        testsupport::waitUntil(
            [&] {
                return inspector.connectTo(socketPath(), 200) ||
                    process.state() == QProcess::NotRunning;
            },
            kStartMs);
    }
    ~App() { stop(process); }

    QString socketPath() const { return state.root + QStringLiteral("/inspector.sock"); }

    // Ends the program at once, as a crash or a power cut would.
    void kill()
    {
        process.kill();
        process.waitForFinished();
    }

    StateDir state;
    QProcess process;
    engine::inspector::InspectorClient inspector;
};

} // namespace e2e
