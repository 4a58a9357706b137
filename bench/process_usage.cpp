/*
 * Measures what a process uses over a stretch of time by taking cumulative counts before and after
 * it and subtracting. For this process the totals come from getrusage() and the per-thread figures
 * from /proc; for another process everything comes from /proc. The calling thread's event loop
 * runs between the two snapshots, so its own events are still handled while it waits. The
 * resulting spans can be added up and turned into rates per second for a benchmark.
 */
#include "bench/process_usage.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvane::bench {
namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Counts since each thread or process began, so a single snapshot means little and only the
// difference of two is used.
struct Snapshot
{
    double cpuSeconds = 0;
    double otherThreadsCpuSeconds = 0;
    long contextSwitches = 0;
    long threadSwitches = 0; // the sum over every thread alive now
    long mainThreadSwitches = 0;
    std::chrono::steady_clock::time_point at;
};

long switchesOf(const QString &statusFile)
{
    QFile file(statusFile);
    // A thread may end between the directory listing and this read; it then adds nothing.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long sum = 0;
    // Files under /proc report a size of zero, so the whole text is read at once instead of
    // looping until atEnd().
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The two prefixes cannot match the same line, so counts of 150 and 7 add up to 157.
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            sum += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return sum;
}

// CPU seconds of one thread from the scheduler's nanosecond count.
double cpuSecondsOf(const QString &schedstatFile)
{
    QFile file(schedstatFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The first field is the time spent on a CPU: 2500000000 gives 2.5 s. An empty line gives 0.
    return file.readLine().split(' ').value(0).toDouble() / 1e9;
}

Snapshot snapshot()
{
    Snapshot s;
    rusage usage {};
    // These totals keep the share of threads that have already ended, unlike the sums over /proc
    // below.
    getrusage(RUSAGE_SELF, &usage);
    s.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    s.contextSwitches = usage.ru_nvcsw + usage.ru_nivcsw;
    // On Linux the main thread's id equals the process id, which is how its entry is recognised.
    const QString main = QString::number(::getpid());
    const QString calling = QString::number(::gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const long switches = switchesOf(tasks.filePath(tid + QStringLiteral("/status")));
        s.threadSwitches += switches;
        if (tid == main)
            s.mainThreadSwitches = switches;
        if (tid != calling)
            s.otherThreadsCpuSeconds += cpuSecondsOf(tasks.filePath(tid + "/schedstat"));
    }
    s.at = std::chrono::steady_clock::now();
    return s;
}

// Another process's threads, from /proc/<pid>/task.
Snapshot snapshotOf(qint64 pid)
{
    Snapshot s;
    const QString main = QString::number(pid);
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const long switches = switchesOf(tasks.filePath(tid + QStringLiteral("/status")));
        const double cpu = cpuSecondsOf(tasks.filePath(tid + QStringLiteral("/schedstat")));
        s.threadSwitches += switches;
        s.cpuSeconds += cpu;
        if (tid == main)
            s.mainThreadSwitches = switches;
        else
            s.otherThreadsCpuSeconds += cpu;
    }
    // getrusage() cannot be asked about an arbitrary process, so the sum over its living threads
    // stands in.
    s.contextSwitches = s.threadSwitches;
    s.at = std::chrono::steady_clock::now();
    return s;
}

// Used for another process, whose totals cover living threads only and can therefore fall. If a
// thread with 500 switches ends while the others add 40, the difference is -460 and is reported as
// 0.
UsageSpan spanBetween(const Snapshot &before, const Snapshot &after)
{
    UsageSpan span;
    span.seconds = std::chrono::duration<double>(after.at - before.at).count();
    span.cpuSeconds = std::max(0.0, after.cpuSeconds - before.cpuSeconds);
    // A thread that ended in between took its counts with it; one that started counts whole.
    span.otherThreadsCpuSeconds =
        std::max(0.0, after.otherThreadsCpuSeconds - before.otherThreadsCpuSeconds);
    span.contextSwitches = double(std::max(0L, after.contextSwitches - before.contextSwitches));
    span.threadWakeups = double(std::max(0L, after.threadSwitches - before.threadSwitches));
    span.mainThreadWakeups = double(after.mainThreadSwitches - before.mainThreadSwitches);
    return span;
}

} // namespace

UsageSpan UsageSpan::ofProcess(qint64 pid, std::chrono::milliseconds duration)
{
    const Snapshot before = snapshotOf(pid);
    runEventLoopFor(duration);
    return spanBetween(before, snapshotOf(pid));
}

void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // A coarse timer may be off by 5 %, or 50 ms in a second. The timer can only fire inside
    // exec(), so the quit is not lost even for a zero duration.
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

UsageSpan UsageSpan::ofEventLoop(std::chrono::milliseconds duration)
{
    const Snapshot before = snapshot();
    runEventLoopFor(duration);
    const Snapshot after = snapshot();
    UsageSpan span;
    span.seconds = std::chrono::duration<double>(after.at - before.at).count();
    // Needs no clamp: getrusage() keeps the time of ended threads, so the total does not fall.
    span.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
    // A thread that ended in between took its counts with it; one that started counts whole.
    span.otherThreadsCpuSeconds =
        std::max(0.0, after.otherThreadsCpuSeconds - before.otherThreadsCpuSeconds);
    span.contextSwitches = double(after.contextSwitches - before.contextSwitches);
    span.threadWakeups = double(std::max(0L, after.threadSwitches - before.threadSwitches));
    span.mainThreadWakeups = double(after.mainThreadSwitches - before.mainThreadSwitches);
    return span;
}

// Adds the raw amounts and the wall time, so report() weighs spans by length: 0.02 s of CPU in 1 s
// plus 0.10 s in 3 s gives 3 %, not the mean of the two percentages.
UsageSpan &UsageSpan::operator+=(const UsageSpan &other)
{
    seconds += other.seconds;
    cpuSeconds += other.cpuSeconds;
    otherThreadsCpuSeconds += other.otherThreadsCpuSeconds;
    contextSwitches += other.contextSwitches;
    threadWakeups += other.threadWakeups;
    mainThreadWakeups += other.mainThreadWakeups;
    return *this;
}

void UsageSpan::report(benchmark::State &state) const
{
    // An empty span has no rate, so the counters stay unset instead of dividing by zero.
    if (seconds <= 0)
        return;
    // Percent of one core: 0.5 s of CPU in 2 s gives 25, and several busy threads can pass 100.
    state.counters[kCpuPercent] = 100 * cpuSeconds / seconds;
    state.counters[kOtherThreadsPercent] = 100 * otherThreadsCpuSeconds / seconds;
    state.counters[kContextSwitches] = contextSwitches / seconds;
    state.counters[kThreadWakeups] = threadWakeups / seconds;
    state.counters[kMainThreadWakeups] = mainThreadWakeups / seconds;
}

std::unique_ptr<QWidget> showMinimalWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    auto *layout = new QVBoxLayout(window.get());
    // The layout gives the label to the window as its child, so the caller owns everything through
    // the returned pointer.
    layout->addWidget(new QLabel(QStringLiteral("Kelvane")), 0, Qt::AlignCenter);
    window->show();
    return window;
}

} // namespace kelvane::bench
