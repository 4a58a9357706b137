// What the rotating globe page costs the whole process: the real page (VpnGlobeScreen in the
// app's 440×840 window, offscreen, turning by itself) for one second of real time, against a
// minimal Qt Widgets window (the same size, one label) idling for one second in the same run.
// Counted from the process's own CPU time (all threads) and context switches, plus the CPU time
// spent on threads other than the GUI thread (Qt's pooled threads), which a frame should not use.

#include "bench/figures.h"
#include "bench/process_usage.h"
#include "core/screens/globe/globe_area.h"
#include "core/screens/globe/globe_frame_ticker.h"
#include "core/screens/globe/vpn_globe_screen.h"
#include "core/servers/vpn_server.h"
#include "engine/ui/theme.h"
#include "tests/support/paint_counter.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kelvane;

namespace {

constexpr QSize kWindowSize(440, 840);
constexpr std::chrono::milliseconds kMeasured {1000};
// Lets the page read its map and settle before the second is measured.
constexpr std::chrono::milliseconds kWarmUp {300};

// Runs the event loop for one measured second and reports its cost as counters; with `area`,
// also the frames it painted.
void measureOneSecond(benchmark::State &state, const QWidget *area = nullptr,
                      const testsupport::PaintCounter *painted = nullptr)
{
    const int framesBefore = painted ? painted->paints(area) : 0;
    const bench::UsageSpan span = bench::UsageSpan::ofEventLoop(kMeasured);
    state.SetIterationTime(span.seconds);
    span.report(state);
    if (painted)
        state.counters["frames_per_s"] = (painted->paints(area) - framesBefore) / span.seconds;
}

QWidget *window()
{
    auto *window = new QWidget;
    window->resize(kWindowSize);
    window->setLayout(new QVBoxLayout);
    window->layout()->setContentsMargins(0, 0, 0, 0);
    return window;
}

void globePage(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<QWidget> frame(window());
        auto *page = new VpnGlobeScreen(availableServers(), availableServers().at(0), {});
        frame->layout()->addWidget(page);
        const testsupport::PaintCounter painted(page->globeArea());
        frame->show();
        bench::runEventLoopFor(kWarmUp);
        if (!page->texture() || !page->isTicking()) {
            state.SkipWithError("the globe page did not load its map or does not turn");
            return;
        }
        measureOneSecond(state, page->globeArea(), &painted);
    }
}

void minimalWindow(benchmark::State &state)
{
    for (auto _ : state) {
        const auto frame = bench::showMinimalWindow(kWindowSize);
        bench::runEventLoopFor(kWarmUp);
        measureOneSecond(state);
    }
}

constexpr char kGlobePageName[] = "globe_page_second";
constexpr char kMinimalName[] = "minimal_window_second";
constexpr double kCpuGoalPercent = 4;
constexpr double kFramesGoal = 55; // about 60 frames a second
constexpr double kTickerFramesPerSecond = 1000.0 / GlobeFrameTicker::kFrameIntervalMs;
// Pooled-thread work shows as CPU time on other threads; a few scheduler ticks of noise aside.
constexpr double kOtherThreadsGoalPercent = 0.2;

} // namespace

BENCHMARK(globePage)
    ->Name(kGlobePageName)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::spreadStatistics);
BENCHMARK(minimalWindow)
    ->Name(kMinimalName)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

void report(const bench::MedianReporter &reporter)
{
    const auto page = [&](const char *counter) {
        return reporter.counter(kGlobePageName, counter);
    };
    const auto minimal = [&](const char *counter) {
        return reporter.counter(kMinimalName, counter);
    };
    const double cpu = page(bench::kCpuPercent);
    const double frames = page("frames_per_s");
    const double otherThreads = page(bench::kOtherThreadsPercent);
    bench::printFigures(
        "Rotating globe page, one second (offscreen, whole process)",
        {{"CPU", "% of a core", cpu, "minimal window idling", minimal(bench::kCpuPercent),
          "<= 4 % of a core at about 60 frames a second",
          cpu <= kCpuGoalPercent && frames >= kFramesGoal},
         {"Frames painted", "/s", frames, "the frame ticker's pace", kTickerFramesPerSecond,
          "about 60 a second", frames >= kFramesGoal},
         // Measured against the page's own CPU, so the ratio is the share of
         // it spent off the GUI thread (an idle window has none to compare).
         {"CPU on threads other than the GUI thread", "% of a core", otherThreads,
          "the page's CPU on all threads", cpu, "no pooled-thread work",
          otherThreads <= kOtherThreadsGoalPercent},
         {"Context switches", "/s", page(bench::kContextSwitches), "minimal window idling",
          minimal(bench::kContextSwitches), "", true}});
    // On a shared machine the neighbours' use of the caches moves the figure from second to
    // second; the spread tells how far the median can be trusted.
    if (const auto spread = reporter.counterSpread(kGlobePageName, bench::kCpuPercent);
        spread.count > 1) {
        std::printf(
            "CPU of the page from second to second: %.3f to %.3f %% of a core (%zu seconds)\n",
            spread.lowest, spread.highest, spread.count);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, report, [] {
        engine::ui::applyTheme(*qApp);
        return true;
    });
}
