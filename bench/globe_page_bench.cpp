// What the rotating globe page costs the program users run: the kelvane program (offscreen, the
// simulated system VPN) with the globe page open in its window over the navigation shell,
// turning by itself, measured from outside for one second at a time (the whole process's CPU
// time on all threads and every thread's wake-ups), against sixty hot frames of the globe
// painter drawn here at the page's size, measured in turn with it (thread CPU time, map, tables
// and image warm in the caches). The goal: a second of the page costs at most three quarters of
// sixty hot frames, which asks both for fewer frames (only those that move a pixel) and for
// frames that stay cheap when their data has gone cold between them.

#include "bench/figures.h"
#include "bench/process_usage.h"
#include "bench/real_app.h"
#include "core/servers/globe_painter.h"
#include "core/servers/world_texture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace kelvane;

namespace {

constexpr std::chrono::milliseconds kMeasured {1000};
// Lets the page read its map and settle before the first second is measured.
constexpr std::chrono::milliseconds kWarmUp {1000};
constexpr int kOpenLimitMs = 20000;
constexpr int kHotFrames = 60;
constexpr double kRatioGoal = 0.75;
constexpr double kOtherThreadsGoalPercent = 0.2;
// The globe area of the 440×840 window between the header and the bottom card, on the page's
// colour, at the auto-rotation's step of a display frame.
constexpr QSize kGlobeArea(440, 600);
constexpr QRgb kPageBackground = 0xFF0A1628;
constexpr double kRotationPerFrame = 0.18 / 60;
// A wake-up at every display frame, shown beside the page's own pace: the page wakes when its
// turn has moved some point by a device pixel (about 32 times a second at this size).
constexpr double kDisplayFramesPerSecond = 1000.0 / 16;
constexpr char kName[] = "globe_page_second";

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The app with its globe page open.
struct OpenGlobePage
{
    QTemporaryDir home;
    bench::ChildProgram app;
    bool ready = false;

    OpenGlobePage()
    {
        const QProcessEnvironment env = bench::appEnvironment(home.path());
        if (!app.startApp(env, QDir(home.path()).filePath(QStringLiteral("inspector.sock"))))
            return;
        auto &inspector = app.inspector();
        // A control may show only once the page before it has slid in.
        const auto click = [&](const QString &name) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenLimitMs);
            while (!inspector.clickName(name)) {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                bench::runEventLoopFor(std::chrono::milliseconds(100));
            }
            return true;
        };
        if (!inspector.waitForText(QStringLiteral("Connect"), kOpenLimitMs, true) ||
            !click(QStringLiteral("tabServers")) || !click(QStringLiteral("viewGlobeButton")) ||
            !inspector.waitForText(QStringLiteral("VPN Locations"), kOpenLimitMs))
            return;
        bench::runEventLoopFor(kWarmUp);
        ready = app.running();
    }
};

// Sixty turning frames drawn as the page draws them, after as many to warm the caches; their
// CPU time in seconds.
double sixtyHotFrames()
{
    static const GlobeTexture texture = loadWorldTexture();
    static QImage frame(kGlobeArea, QImage::Format_ARGB32_Premultiplied);
    static double rotation = -0.4;
    const auto draw = [&] {
        rotation += kRotationPerFrame;
        GlobePainter painter(rotation, -0.25, availableServers(), availableServers().at(0),
                             std::nullopt, texture);
        painter.setBackground(QColor::fromRgb(kPageBackground));
        QPainter p(&frame);
        painter.paint(p, kGlobeArea);
    };
    for (int i = 0; i < kHotFrames; ++i)
        draw();
    const double start = threadCpuSeconds();
    for (int i = 0; i < kHotFrames; ++i)
        draw();
    benchmark::DoNotOptimize(frame.constBits());
    return threadCpuSeconds() - start;
}

std::unique_ptr<OpenGlobePage> page;

void globePageSecond(benchmark::State &state)
{
    if (!page)
        page = std::make_unique<OpenGlobePage>();
    if (!page->ready) {
        state.SkipWithError("the app did not start or did not open its globe page");
        return;
    }
    for (auto _ : state) {
        const bench::UsageSpan span = page->app.measure(kMeasured);
        const double hot = sixtyHotFrames();
        state.SetIterationTime(span.seconds);
        state.counters[bench::kCpuPercent] = 100 * span.cpuSeconds / span.seconds;
        state.counters[bench::kOtherThreadsPercent] =
            100 * span.otherThreadsCpuSeconds / span.seconds;
        state.counters[bench::kThreadWakeups] = span.threadWakeups / span.seconds;
        state.counters["sixty_hot_frames_percent"] = 100 * hot; // of a core for one second
    }
}

} // namespace

BENCHMARK(globePageSecond)
    ->Name(kName)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::spreadStatistics);

namespace {

void report(const bench::MedianReporter &reporter)
{
    page.reset();
    const auto counter = [&](const char *name) {
        return reporter.counter(kName, name);
    };
    const double cpu = counter(bench::kCpuPercent);
    const double hot = counter("sixty_hot_frames_percent");
    const double otherThreads = counter(bench::kOtherThreadsPercent);
    bench::printFigures(
        "Rotating globe page in the kelvane program, one second (offscreen, whole process)",
        {{"CPU", "% of a core", cpu, "sixty hot frames of the globe painter", hot,
          "<= 0.75x sixty hot frames", cpu <= kRatioGoal * hot},
         // Measured against the page's own CPU, so the ratio is the share of it spent off the
         // GUI thread.
         {"CPU on threads other than the GUI thread", "% of a core", otherThreads,
          "the page's CPU on all threads", cpu, "no pooled-thread work",
          otherThreads <= kOtherThreadsGoalPercent},
         {"Thread wake-ups", "/s", counter(bench::kThreadWakeups), "a wake-up every display frame",
          kDisplayFramesPerSecond, "", true}});
    // On a shared machine the neighbours' use of the caches moves the figure from second to
    // second; the spread tells how far the median can be trusted.
    if (const auto spread = reporter.counterSpread(kName, bench::kCpuPercent); spread.count > 1) {
        std::printf(
            "CPU of the page from second to second: %.3f to %.3f %% of a core (%zu seconds)\n",
            spread.lowest, spread.highest, spread.count);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, report);
}
