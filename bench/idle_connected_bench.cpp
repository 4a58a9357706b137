// Connected and idle: one second of the app on its home screen with the (simulated) tunnel up and
// nothing touched, in this process and offscreen, against a minimal Qt Widgets window idling for
// one second in the same run. Counted from the process's own figures: CPU time (getrusage) and
// every thread's context switches (/proc/self/task/*/status), so a wake-up of any thread, Qt's
// pooled ones included, counts.

#include "bench/figures.h"
#include "bench/process_usage.h"
#include "engine/engine_view.h"
#include "host/desktop_integration.h"
#include "host/main_window.h"
#include "host/platform/sim_vpn_store.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace kelvane;

namespace {

constexpr std::chrono::milliseconds kIdle {1000};
// Time for a freshly shown window to settle (its first frames, the tunnel's first report).
constexpr std::chrono::milliseconds kSettle {1500};
constexpr std::chrono::milliseconds kConnectLimit {20000};
constexpr double kWakeupGoal = 3;
constexpr char kAppName[] = "idle_connected_home";
constexpr char kBaselineName[] = "idle_minimal_window";

// One-second spans of the event loop, reported as the benchmark's counters.
void measureIdleSeconds(benchmark::State &state)
{
    bench::UsageSpan total;
    for (auto _ : state) {
        const bench::UsageSpan span = bench::UsageSpan::ofEventLoop(kIdle);
        state.SetIterationTime(span.seconds);
        total += span;
    }
    total.report(state);
}

void idleMinimalWindow(benchmark::State &state)
{
    const auto window = bench::showMinimalWindow(host::MainWindow::kInitialSize);
    bench::runEventLoopFor(kSettle);
    measureIdleSeconds(state);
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
            bench::runEventLoopFor(std::chrono::milliseconds(50));
        connected = shows(QStringLiteral("Disconnect"));
        bench::runEventLoopFor(kSettle);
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
    measureIdleSeconds(state);
}

} // namespace

BENCHMARK(idleMinimalWindow)->Name(kBaselineName)->UseManualTime()->Iterations(1);
BENCHMARK(idleConnectedHome)->Name(kAppName)->UseManualTime()->Iterations(1);

static void report(const bench::MedianReporter &reporter)
{
    connectedApp.reset(); // before the application object ends
    const auto figure = [&](const char *counter) {
        return std::pair {reporter.counter(kAppName, counter),
                          reporter.counter(kBaselineName, counter)};
    };
    const auto [wakeups, baseWakeups] = figure(bench::kThreadWakeups);
    const auto [switches, baseSwitches] = figure(bench::kContextSwitches);
    const auto [cpu, baseCpu] = figure(bench::kCpuPercent);
    const auto [mainWakeups, baseMainWakeups] = figure(bench::kMainThreadWakeups);
    const std::string baseline = "minimal Qt Widgets window idling";
    bench::printFigures("Connected and idle (median of one-second spans, home screen, tunnel up)",
                        {{"Thread wake-ups (all threads)", "/s", wakeups, baseline, baseWakeups,
                          "<= 3 /s (the one-second duration tick)", wakeups <= kWakeupGoal},
                         {"Main-thread wake-ups", "/s", mainWakeups, baseline, baseMainWakeups,
                          "<= 3 /s", mainWakeups <= kWakeupGoal},
                         {"Context switches (getrusage)", "/s", switches, baseline, baseSwitches,
                          "<= 3 /s", switches <= kWakeupGoal},
                         {"CPU", "% of a core", cpu, baseline, baseCpu, "", true}});
}

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, report);
}
