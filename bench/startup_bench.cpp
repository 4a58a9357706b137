// Start-up: from exec to the first frame of the home screen, for the kelvane program (offscreen,
// the simulated system VPN, a returning user who is not connected, a backend origin where
// nothing answers) and for a minimal Qt Widgets program built by this project. Both report the
// moment their first frame was flushed through the same opt-in hook; each iteration starts one
// of each, so both see the same machine load. Warm: the files are in the page cache, as on a
// second start. Cold: the page cache is dropped before every start (root only), as after
// logging in.

#include "bench/figures.h"
#include "bench/real_app.h"
#include "engine/first_frame.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kLaunchesPerRun = 3;
constexpr int kLaunchLimitMs = 30000;
constexpr double kWarmRatioGoal = 2.0;
constexpr double kColdRatioGoal = 1.3;
constexpr char kWarmName[] = "startup_first_frame";
constexpr char kColdName[] = "startup_cold_first_frame";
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
    QProcessEnvironment env = kelvane::bench::appEnvironment(home().path());
    const QString runtime = runtimeDir();
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QLatin1String(engine::kExitAfterFirstFrameVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

// Empties the page cache, so the next start reads its libraries, fonts and files from disk.
bool dropPageCache()
{
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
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

// Each iteration starts the app and then the minimal program, each cold when `cold`.
void measureStarts(benchmark::State &state, bool cold)
{
    if (cold && ::geteuid() != 0) {
        state.SkipWithError("cold start skipped: dropping the page cache needs root");
        return;
    }
    std::vector<double> app;
    std::vector<double> minimal;
    const auto start = [&](const char *program) {
        if (cold && !dropPageCache())
            return std::optional<double>();
        return launchToFirstFrame(QString::fromUtf8(program));
    };
    for (auto _ : state) {
        const std::optional<double> appMs = start(KELVANE_APP_PATH);
        const std::optional<double> minimalMs = start(KELVANE_MINIMAL_PATH);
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

void startupFirstFrame(benchmark::State &state)
{
    measureStarts(state, false);
}

void startupColdFirstFrame(benchmark::State &state)
{
    measureStarts(state, true);
}

} // namespace

BENCHMARK(startupFirstFrame)
    ->Name(kWarmName)
    ->UseManualTime()
    ->Iterations(kLaunchesPerRun)
    ->Unit(benchmark::kMillisecond);
// Fewer: every cold start rereads everything from disk.
BENCHMARK(startupColdFirstFrame)
    ->Name(kColdName)
    ->UseManualTime()
    ->Iterations(1)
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
        const auto figure = [&](const char *name, const char *title, double goal) {
            const double appMs = reporter.counter(name, kAppCounter);
            const double minimalMs = reporter.counter(name, kMinimalCounter);
            return kelvane::bench::Figure {
                title,
                "ms",
                appMs,
                "minimal Qt Widgets program, 440x840 window with one label",
                minimalMs,
                "<= " + QByteArray::number(goal, 'f', 1).toStdString() + "x the baseline",
                appMs <= goal * minimalMs};
        };
        std::vector<kelvane::bench::Figure> figures {
            figure(kWarmName, "warm: exec -> first frame of the home screen", kWarmRatioGoal)};
        if (!std::isnan(reporter.counter(kColdName, kAppCounter)))
            figures.push_back(figure(kColdName, "cold (page cache dropped): exec -> first frame",
                                     kColdRatioGoal));
        else
            std::printf("Cold start not measured: it needs root to drop the page cache.\n");
        kelvane::bench::printFigures("Start-up (median exec -> first frame of the home screen)",
                                     figures);
    };
    return kelvane::bench::runBenchmarks(argc, argv, report, prepare);
}
