#pragma once

#include <QSize>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

// What a stretch of the event loop costs this process, from its own figures: CPU time of every
// thread (getrusage), CPU time off the calling (GUI) thread (the scheduler's per-thread counts,
// where Qt's pooled threads show), the context switches getrusage counts, and every thread's
// wake-ups (voluntary and involuntary switches summed over /proc/self/task).
namespace kelvane::bench {

inline constexpr char kCpuPercent[] = "cpu_percent";
inline constexpr char kOtherThreadsPercent[] = "other_threads_percent";
inline constexpr char kContextSwitches[] = "context_switches_per_s";
inline constexpr char kThreadWakeups[] = "thread_wakeups_per_s";
inline constexpr char kMainThreadWakeups[] = "main_thread_wakeups_per_s";

// Runs the event loop for `duration` (precise timer).
void runEventLoopFor(std::chrono::milliseconds duration);

struct UsageSpan
{
    double seconds = 0; // wall clock
    double cpuSeconds = 0;
    double otherThreadsCpuSeconds = 0;
    double contextSwitches = 0;
    double threadWakeups = 0;
    double mainThreadWakeups = 0;

    // Runs the event loop for `duration` and measures it.
    static UsageSpan ofEventLoop(std::chrono::milliseconds duration);
    // Runs the event loop for `duration` and measures another process meanwhile, from its
    // threads' scheduler counts (CPU nanoseconds and switches); "other threads" are those
    // besides its main thread, and its context switches are the wake-ups of all its threads.
    static UsageSpan ofProcess(qint64 pid, std::chrono::milliseconds duration);
    UsageSpan &operator+=(const UsageSpan &other);
    // The span's rates as the benchmark's counters (the names above).
    void report(benchmark::State &state) const;
};

// The side-by-side baseline: a plain Qt Widgets window of `size` with one label, shown.
std::unique_ptr<QWidget> showMinimalWindow(QSize size);

} // namespace kelvane::bench
