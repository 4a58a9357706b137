// Connected and idle: one second of the kelvane program (started as users start it, offscreen,
// the simulated system VPN) on its home screen with the tunnel up and nothing touched, after the
// first frames and any snack bar have gone, against the minimal Qt Widgets program idling with
// its window shown. Both run side by side for the whole run and are measured in turn, second
// after second, from outside through /proc: every thread's wake-ups (voluntary and involuntary
// switches) and CPU time.

#include "bench/figures.h"
#include "bench/process_usage.h"
#include "bench/real_app.h"
#include "host/platform/sim_vpn_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace kelvane;

namespace {

constexpr std::chrono::milliseconds kIdle {1000};
// After the home screen shows the tunnel: its first frames, the tunnel's first report and the
// longest snack bar's display time.
constexpr std::chrono::milliseconds kSettle {5000};
constexpr int kConnectLimitMs = 20000;
constexpr double kWakeupGoal = 3;
constexpr char kName[] = "idle_connected_second";

// The app on a machine where the tunnel is already up, and the minimal program beside it.
struct Programs
{
    QTemporaryDir home;
    bench::ChildProgram app;
    bench::ChildProgram minimal;
    bool ready = false;

    Programs()
    {
        const QProcessEnvironment env = bench::appEnvironment(home.path());
        host::platform::SimVpnState tunnel;
        tunnel.tunnelUp = true;
        tunnel.tunnelAddress = QStringLiteral("10.10.0.2");
        host::platform::SimVpnStore(QDir(home.path()).filePath(QStringLiteral("config/kelvane")))
            .write(tunnel);
        if (!app.startApp(env, QDir(home.path()).filePath(QStringLiteral("inspector.sock"))) ||
            !app.inspector().waitForText(QStringLiteral("Disconnect"), kConnectLimitMs) ||
            !minimal.startMinimal(env))
            return;
        bench::runEventLoopFor(kSettle);
        ready = app.running() && minimal.running();
    }
};

std::unique_ptr<Programs> programs;

void idleConnected(benchmark::State &state)
{
    if (!programs)
        programs = std::make_unique<Programs>();
    if (!programs->ready) {
        state.SkipWithError("the app did not start or did not show the running tunnel");
        return;
    }
    for (auto _ : state) {
        const bench::UsageSpan app = programs->app.measure(kIdle);
        const bench::UsageSpan minimal = programs->minimal.measure(kIdle);
        state.SetIterationTime(app.seconds);
        state.counters["app_wakeups_per_s"] = app.threadWakeups / app.seconds;
        state.counters["app_main_wakeups_per_s"] = app.mainThreadWakeups / app.seconds;
        state.counters["app_cpu_percent"] = 100 * app.cpuSeconds / app.seconds;
        state.counters["minimal_wakeups_per_s"] = minimal.threadWakeups / minimal.seconds;
        state.counters["minimal_main_wakeups_per_s"] = minimal.mainThreadWakeups / minimal.seconds;
        state.counters["minimal_cpu_percent"] = 100 * minimal.cpuSeconds / minimal.seconds;
    }
}

} // namespace

BENCHMARK(idleConnected)->Name(kName)->UseManualTime()->Iterations(1);

static void report(const bench::MedianReporter &reporter)
{
    programs.reset();
    const auto figure = [&](const char *app, const char *minimal) {
        return std::pair {reporter.counter(kName, app), reporter.counter(kName, minimal)};
    };
    const auto [wakeups, baseWakeups] = figure("app_wakeups_per_s", "minimal_wakeups_per_s");
    const auto [mainWakeups, baseMainWakeups] =
        figure("app_main_wakeups_per_s", "minimal_main_wakeups_per_s");
    const auto [cpu, baseCpu] = figure("app_cpu_percent", "minimal_cpu_percent");
    const std::string baseline = "minimal Qt Widgets program idling";
    bench::printFigures(
        "Connected and idle (median of one-second spans, the kelvane program, home screen, tunnel "
        "up)",
        {{"Thread wake-ups (all threads)", "/s", wakeups, baseline, baseWakeups,
          "<= 3 /s (the one-second duration tick)", wakeups <= kWakeupGoal},
         {"Main-thread wake-ups", "/s", mainWakeups, baseline, baseMainWakeups, "<= 3 /s",
          mainWakeups <= kWakeupGoal},
         {"CPU", "% of a core", cpu, baseline, baseCpu, "", true}});
}

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, report);
}
