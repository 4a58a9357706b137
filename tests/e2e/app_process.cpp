/*
 * Runs the backend and the app as child processes for a test and connects the two through
 * environment variables. The backend goes first, because the origin it prints is handed to the app
 * at launch. The app can then be stopped or killed and started again with the same key, origin and
 * temporary directory, so a later run finds the files of the earlier one. What the app prints is
 * gathered in one buffer across those runs.
 */
#include "tests/e2e/app_process.h"

#include "tests/support/private_session_bus.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>

namespace e2e {

namespace {

constexpr int kStopMs = 5000;
constexpr int kInspectorPollMs = 200;

// An origin on which nothing listens: a port that was free a moment ago.
QString deadOrigin()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which the server no longer reports a port.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QString randomKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills whole 32-bit words: 32 bytes / 4 = 8 words, which toHex() turns into 64 digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

void stop(QProcess &process)
{
    testsupport::stopProcess(process, kStopMs);
}

QString startBackend(QProcess &backend, const QString &apiKey, const QStringList &arguments,
                     const QStringList &launcher)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVANE_API_KEY"), apiKey);
    backend.setProcessEnvironment(environment);
    QStringList command = launcher;
    command << program("kelvane-devbackend") << QStringLiteral("--listen")
            << QStringLiteral("127.0.0.1") << QStringLiteral("--port") << QStringLiteral("0")
            << arguments;
    // The first word is the program and the rest are its arguments: with no launcher that is the
    // backend itself, with "ip netns exec NAME" it is "ip", and the backend's path becomes an
    // argument.
    backend.start(command.takeFirst(), command);
    static const QRegularExpression listening(QStringLiteral(" listening on (\\S+)"));
    QString printed;
    QString origin;
    testsupport::waitUntil(
        [&] {
            // Output is accumulated because one line may arrive over several reads.
            printed += QString::fromUtf8(backend.readAllStandardOutput());
            const auto match = listening.match(printed);
            if (match.hasMatch())
                origin = match.captured(1);
            // An early exit ends the wait at once, leaving the origin empty.
            return !origin.isEmpty() || backend.state() == QProcess::NotRunning;
        },
        kStartMs);
    return origin;
}

AppProcess::AppProcess() : AppProcess(Options {}) { }

AppProcess::AppProcess(const Options &options) : apiKey(randomKey()), _options(options)
{
    if (_options.startBackend) {
        origin = startBackend(backend, apiKey, _options.backendArguments);
        // The app is not started here, and backendReady() stays false.
        if (origin.isEmpty())
            return;
    } else {
        origin = deadOrigin();
    }
    startApp();
}

AppProcess::~AppProcess()
{
    // The app ends before the backend it talks to, and both end before the members, including the
    // temporary directory, are destroyed.
    stopApp();
    stop(backend);
}

bool AppProcess::startApp()
{
    stopApp();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVANE_API_KEY"), apiKey);
    environment.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), origin);
    environment.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), documentsDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir());
    environment.insert(QStringLiteral("KELVANE_VPN_LOG"), vpnLogPath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Values inherited from the shell running the test must not reach the app.
    environment.remove(QStringLiteral("KELVANE_QUIT_AFTER_MS"));
    environment.remove(QStringLiteral("KELVANE_SIMVPN_SCENARIO"));
    // The simulated system VPN, by name; a test on a real facility says so in its options.
    environment.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("simulator"));
    // Inserted last, so a test's options override any value set above.
    environment.insert(_options.environment);
    app.setProcessEnvironment(environment);
    QFile::remove(socketPath()); // left behind by a killed run
    app.start(program("kelvane"), {QStringLiteral("--inspector"), socketPath()});
    testsupport::waitUntil(
        [&] {
            return inspector.connectTo(socketPath(), kInspectorPollMs) ||
                app.state() == QProcess::NotRunning;
        },
        kStartMs);
    return inspector.isConnected();
}

void AppProcess::stopApp()
{
    if (app.state() == QProcess::NotRunning)
        return;
    stop(app);
    _appOutput += app.readAllStandardError() + app.readAllStandardOutput();
}

void AppProcess::killApp()
{
    if (app.state() == QProcess::NotRunning)
        return;
    app.kill();
    // Once this returns the process is gone, and startApp() can launch it again.
    app.waitForFinished();
    _appOutput += app.readAllStandardError() + app.readAllStandardOutput();
}

QString AppProcess::documentPath(const QString &fileName) const
{
    return dir.filePath(QStringLiteral("documents/") + fileName);
}

QByteArray AppProcess::appOutput()
{
    // Reading drains the process, so new output is appended and repeated calls still return the
    // whole text.
    if (app.state() != QProcess::NotRunning)
        _appOutput += app.readAllStandardError() + app.readAllStandardOutput();
    return _appOutput;
}

} // namespace e2e
