// Start-up: from exec to the first frame of the home screen, for the kelvane program (offscreen,
// the simulated system VPN, a returning user who is not connected, a backend origin where
// nothing answers) and for a minimal Qt Widgets program built by this project. Both report the
// moment their first frame was flushed through the same opt-in hook; each iteration starts one
// of each, so both see the same machine load.

#include "bench/figures.h"
#include "engine/first_frame.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>

namespace {

constexpr int kLaunchesPerRun = 3;
constexpr int kLaunchLimitMs = 30000;
constexpr double kRatioGoal = 1.3;
constexpr char kBenchmarkName[] = "startup_first_frame";
constexpr char kAppCounter[] = "kelvane_ms";
constexpr char kMinimalCounter[] = "minimal_ms";

// The app's private files for the whole run: its documents, configuration (the simulated
// system's state) and VPN log.
QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

// The per-user runtime directory (the one-instance lock and socket) lives in memory on a desktop
// session (/run/user/<uid> is a tmpfs); so does this one where the machine has /dev/shm.
QString runtimeDir()
{
    static QTemporaryDir inMemory(QStringLiteral("/dev/shm/kelvane-bench-XXXXXX"));
    if (inMemory.isValid())
        return inMemory.path();
    const QDir dir(home().path());
    dir.mkpath(QStringLiteral("runtime"));
    return dir.filePath(QStringLiteral("runtime"));
}

QProcessEnvironment launchEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir dir(home().path());
    for (const char *sub : {"documents", "config"})
        dir.mkpath(QLatin1String(sub));
    const QString runtime = runtimeDir();
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QLatin1String(engine::kExitAfterFirstFrameVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("KELVANE_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("KELVANE_VPN_LOG"), dir.filePath(QStringLiteral("vpn.log")));
    // The discard port of this machine: a backend that never answers. Nothing before the first
    // frame may wait for it.
    env.insert(QStringLiteral("KELVANE_BACKEND_ORIGIN"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("KELVANE_API_KEY"), QString(64, QLatin1Char('0')));
    for (const char *name : {"KELVANE_QUIT_AFTER_MS", "KELVANE_SIMVPN_SCENARIO",
                             "KELVANE_VPN_FACILITY", "KELVANE_CORE_PATH"})
        env.remove(QLatin1String(name));
    return env;
}

// Milliseconds from starting `program` to its first frame, or nothing when it did not report one.
std::optional<double> launchToFirstFrame(const QString &program)
{
    static const QProcessEnvironment env = launchEnvironment();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const auto started = std::chrono::steady_clock::now();
    process.start(program, {});
    if (!process.waitForFinished(kLaunchLimitMs)) {
        process.kill();
        process.waitForFinished();
    }
    const QByteArray prefix(engine::kFirstFrameLinePrefix);
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const qint64 frameNs =
            line.startsWith(prefix) ? line.mid(prefix.size()).trimmed().toLongLong(&ok) : 0;
        if (!ok)
            continue;
        const auto frame = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(frameNs));
        return std::chrono::duration<double, std::milli>(frame - started).count();
    }
    qWarning("%s reported no first frame:\n%s", qPrintable(program),
             process.readAllStandardError().constData());
    return std::nullopt;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void startupFirstFrame(benchmark::State &state)
{
    std::vector<double> app;
    std::vector<double> minimal;
    for (auto _ : state) {
        const std::optional<double> appMs = launchToFirstFrame(QStringLiteral(KELVANE_APP_PATH));
        const std::optional<double> minimalMs =
            launchToFirstFrame(QStringLiteral(KELVANE_MINIMAL_PATH));
        if (!appMs || !minimalMs) {
            state.SkipWithError("a program ended without reporting its first frame");
            return;
        }
        app.push_back(*appMs);
        minimal.push_back(*minimalMs);
        state.SetIterationTime(*appMs / 1e3);
    }
    state.counters[kAppCounter] = median(app);
    state.counters[kMinimalCounter] = median(minimal);
}

} // namespace

BENCHMARK(startupFirstFrame)
    ->Name(kBenchmarkName)
    ->UseManualTime()
    ->Iterations(kLaunchesPerRun)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const auto prepare = [] {
        if (!home().isValid()) {
            qCritical("No temporary directory for the app's files");
            return false;
        }
        // Warm up the disk cache and make the app's identity files: every measured start is a
        // returning user's.
        if (!launchToFirstFrame(QStringLiteral(KELVANE_APP_PATH)) ||
            !launchToFirstFrame(QStringLiteral(KELVANE_MINIMAL_PATH))) {
            qCritical("A program did not report its first frame");
            return false;
        }
        return true;
    };
    const auto report = [](const kelvane::bench::MedianReporter &reporter) {
        const double appMs = reporter.counter(kBenchmarkName, kAppCounter);
        const double minimalMs = reporter.counter(kBenchmarkName, kMinimalCounter);
        kelvane::bench::printFigures(
            "Start-up (median exec -> first frame of the home screen)",
            {{"exec -> first frame of the home screen", "ms", appMs,
              "minimal Qt Widgets program, 440x840 window with one label", minimalMs,
              "<= 1.3x the baseline", appMs <= kRatioGoal * minimalMs}});
    };
    return kelvane::bench::runBenchmarks(argc, argv, report, prepare);
}
