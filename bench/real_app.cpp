/*
 * Starts a program that lies beside the benchmark's executable, waits until it can be used,
 * measures it by process id and stops it at the end. appEnvironment() prepares the directories and
 * variables first, and its result is passed to one of the two start methods. Starting the app also
 * connects the inspector through which a benchmark drives it.
 */
#include "bench/real_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace kelvane::bench {

namespace {

// Applied twice in startApp(), once to the launch and once to the inspector, so a failing start
// can take about 40 s.
constexpr int kStartLimitMs = 20000;
constexpr int kInspectorPollMs = 100;

QString programBeside(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

} // namespace

QProcessEnvironment appEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir dir(home);
    for (const char *sub : {"documents", "config"})
        dir.mkpath(QLatin1String(sub));
    // A platform chosen by the caller's environment is kept; the variables below are overwritten
    // regardless.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("KELVANE_VPN_LOG"), dir.filePath(QStringLiteral("vpn.log")));
    // The simulator, whatever the default facility of the machine would be.
    env.insert(QStringLiteral("KELVANE_VPN_FACILITY"), QStringLiteral("simulator"));
    env.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("KELVANE_API_KEY"), QString(64, QLatin1Char('0')));
    // These would otherwise be inherited from the shell that runs the benchmark and change the
    // measured run.
    for (const char *name : {"KELVANE_QUIT_AFTER_MS", "KELVANE_SIMVPN_SCENARIO",
                             "KELVANE_CORE_PATH", "KELVANE_EXIT_AFTER_FIRST_FRAME"})
        env.remove(QLatin1String(name));
    return env;
}

ChildProgram::~ChildProgram()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Asks first, so the program can shut down by itself, and kills it only after five seconds.
    // The last wait collects the ended process before QProcess is destroyed.
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished();
    }
}

bool ChildProgram::startApp(const QProcessEnvironment &environment, const QString &inspectorSocket)
{
    // A socket file left by an earlier run must not be taken for this program's.
    QFile::remove(inspectorSocket);
    _process.setProcessEnvironment(environment);
    _process.setStandardOutputFile(QProcess::nullDevice());
    _process.setStandardErrorFile(QProcess::nullDevice());
    _process.start(programBeside("kelvane"), {QStringLiteral("--inspector"), inspectorSocket});
    // Until the program has started the process is not yet running: wait for that first.
    if (!_process.waitForStarted(kStartLimitMs))
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    // Checking running() ends the wait early if the program exits. On failure a program still
    // running is left for the destructor to stop.
    while (std::chrono::steady_clock::now() < deadline && running()) {
        if (_inspector.connectTo(inspectorSocket, kInspectorPollMs))
            return true;
        // Running the event loop between attempts also lets QProcess notice an exit.
        runEventLoopFor(std::chrono::milliseconds(kInspectorPollMs));
    }
    return false;
}

bool ChildProgram::startMinimal(const QProcessEnvironment &environment)
{
    _process.setProcessEnvironment(environment);
    _process.start(programBeside("kelvane_startup_baseline"), {});
    // True means the process was launched, not that its window is already shown; callers allow
    // time for that.
    return _process.waitForStarted(kStartLimitMs);
}

// Needs a running program: without one the pid is 0, no threads are found and the counts are zero.
UsageSpan ChildProgram::measure(std::chrono::milliseconds duration) const
{
    return UsageSpan::ofProcess(pid(), duration);
}

} // namespace kelvane::bench
