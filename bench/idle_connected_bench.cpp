// Connected and idle: one second of the app on its home screen with the (simulated) tunnel up and
// nothing touched, in this process and offscreen, against a minimal Qt Widgets window idling for
// one second in the same run. Counted from the process's own figures: CPU time (getrusage) and
// every thread's context switches (/proc/self/task/*/status), so a wake-up of any thread, Qt's
// pooled ones included, counts.

#include "bench/figures.h"
#include "engine/engine_view.h"
#include "host/desktop_integration.h"
#include "host/main_window.h"
#include "host/platform/sim_vpn_store.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr std::chrono::milliseconds kIdle {1000};
// Time for a freshly shown window to settle (its first frames, the tunnel's first report).
constexpr std::chrono::milliseconds kSettle {1500};
constexpr std::chrono::milliseconds kConnectLimit {20000};
constexpr double kWakeupGoal = 3;
constexpr char kAppName[] = "idle_connected_home";
constexpr char kBaselineName[] = "idle_minimal_window";
constexpr char kCpuCounter[] = "cpu_percent";
constexpr char kSwitchesCounter[] = "context_switches_per_s";
constexpr char kWakeupsCounter[] = "thread_wakeups_per_s";
constexpr char kMainCounter[] = "main_thread_wakeups_per_s";

struct Snapshot
{
    double cpuSeconds = 0;
    long contextSwitches = 0; // getrusage: the whole process
    long threadSwitches = 0; // the sum over every thread alive now
    long mainThreadSwitches = 0;
    std::chrono::steady_clock::time_point at;
};

long switchesOf(const QString &statusFile)
{
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long sum = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            sum += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return sum;
}

Snapshot snapshot()
{
    Snapshot s;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    s.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    s.contextSwitches = usage.ru_nvcsw + usage.ru_nivcsw;
    const QString self = QString::number(::getpid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const long switches = switchesOf(tasks.filePath(tid + QStringLiteral("/status")));
        s.threadSwitches += switches;
        if (tid == self)
            s.mainThreadSwitches = switches;
    }
    s.at = std::chrono::steady_clock::now();
    return s;
}

void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// One second of the event loop, reported as the benchmark's counters.
void measureIdleSecond(benchmark::State &state)
{
    double cpu = 0, switches = 0, wakeups = 0, mainWakeups = 0, seconds = 0;
    for (auto _ : state) {
        const Snapshot before = snapshot();
        runEventLoopFor(kIdle);
        const Snapshot after = snapshot();
        const double elapsed = std::chrono::duration<double>(after.at - before.at).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        cpu += after.cpuSeconds - before.cpuSeconds;
        switches += double(after.contextSwitches - before.contextSwitches);
        // A thread that ended in between took its count with it; one that started counts whole.
        wakeups += double(std::max(0L, after.threadSwitches - before.threadSwitches));
        mainWakeups += double(after.mainThreadSwitches - before.mainThreadSwitches);
    }
    state.counters[kCpuCounter] = 100 * cpu / seconds;
    state.counters[kSwitchesCounter] = switches / seconds;
    state.counters[kWakeupsCounter] = wakeups / seconds;
    state.counters[kMainCounter] = mainWakeups / seconds;
}

void idleMinimalWindow(benchmark::State &state)
{
    QWidget window;
    window.resize(host::MainWindow::kInitialSize);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Kelvane")), 0, Qt::AlignCenter);
    window.show();
    runEventLoopFor(kSettle);
    measureIdleSecond(state);
}

// The app as the kelvane program runs it, on a machine where the tunnel is already up: the
// simulated system reports it connected and the home screen shows it with its running time.
struct ConnectedApp
{
    QTemporaryDir home;
    std::unique_ptr<host::MainWindow> window;
    std::unique_ptr<host::DesktopIntegration> desktop;
    bool connected = false;

    ConnectedApp()
    {
        const QDir dir(home.path());
        for (const char *sub : {"documents", "config"})
            dir.mkpath(QLatin1String(sub));
        qputenv("KELVANE_DOCUMENTS_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("KELVANE_VPN_LOG", dir.filePath(QStringLiteral("vpn.log")).toUtf8());
        // Idle means no backend traffic: an origin where nothing answers shows any attempt.
        qputenv("KELVANE_BACKEND_ORIGIN", "http://127.0.0.1:9");
        qputenv("KELVANE_API_KEY", QByteArray(64, '0'));
        qputenv("KELVANE_CORE_PATH", KELVANE_CORE_LIBRARY);
        host::platform::SimVpnState tunnel;
        tunnel.tunnelUp = true;
        tunnel.tunnelAddress = QStringLiteral("10.10.0.2");
        host::platform::SimVpnStore(dir.filePath(QStringLiteral("config/kelvane"))).write(tunnel);

        window = std::make_unique<host::MainWindow>();
        if (!window->startCore())
            return;
        window->show();
        desktop = std::make_unique<host::DesktopIntegration>(*window, window->desktopChannel());
        const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
        while (!shows(QStringLiteral("Disconnect")) && std::chrono::steady_clock::now() < deadline)
            runEventLoopFor(std::chrono::milliseconds(50));
        connected = shows(QStringLiteral("Disconnect"));
        runEventLoopFor(kSettle);
    }

    bool shows(const QString &text) const
    {
        for (const QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && w->property("text").toString() == text)
                return true;
        }
        return false;
    }
};

// Made by the first run of the benchmark, so the baseline idles without it; ends before the
// application object does.
std::unique_ptr<ConnectedApp> connectedApp;

void idleConnectedHome(benchmark::State &state)
{
    if (!connectedApp)
        connectedApp = std::make_unique<ConnectedApp>();
    if (!connectedApp->connected) {
        state.SkipWithError("the home screen did not show the running tunnel");
        return;
    }
    measureIdleSecond(state);
}

} // namespace

BENCHMARK(idleMinimalWindow)->Name(kBaselineName)->UseManualTime()->Iterations(1);
BENCHMARK(idleConnectedHome)->Name(kAppName)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    kelvane::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    connectedApp.reset();
    const auto figure = [&](const char *counter) {
        return std::pair {reporter.counter(kAppName, counter),
                          reporter.counter(kBaselineName, counter)};
    };
    const auto [wakeups, baseWakeups] = figure(kWakeupsCounter);
    const auto [switches, baseSwitches] = figure(kSwitchesCounter);
    const auto [cpu, baseCpu] = figure(kCpuCounter);
    const auto [mainWakeups, baseMainWakeups] = figure(kMainCounter);
    const std::string baseline = "minimal Qt Widgets window idling";
    kelvane::bench::printFigures(
        "Connected and idle (median of one-second spans, home screen, tunnel up)",
        {{"Thread wake-ups (all threads)", "/s", wakeups, baseline, baseWakeups,
          "<= 3 /s (the one-second duration tick)", wakeups <= kWakeupGoal},
         {"Main-thread wake-ups", "/s", mainWakeups, baseline, baseMainWakeups, "<= 3 /s",
          mainWakeups <= kWakeupGoal},
         {"Context switches (getrusage)", "/s", switches, baseline, baseSwitches, "<= 3 /s",
          switches <= kWakeupGoal},
         {"CPU", "% of a core", cpu, baseline, baseCpu, "reported only", true}});
    return 0;
}
