/*
 * Keeps app time by scaling real time with one global speed factor, and serves a wall clock that
 * can be replaced. Timers divide their duration by the speed when they start and the stopwatch
 * multiplies by it when read, so a speed change leaves running timers alone but rescales a
 * stopwatch's whole reading.
 */
#include "engine/time.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <cmath>
#include <utility>

namespace engine::time {
namespace {
double g_speed = 1.0;
std::function<QDateTime()> g_clock;
} // namespace

void setSpeed(double factor)
{
    // Zero, negative and NaN factors all become 1.0, which keeps the division in realMs defined.
    g_speed = factor > 0 ? factor : 1.0;
}

double speed()
{
    return g_speed;
}

int realMs(Millis logical)
{
    // Rounded up so that a short wait does not shrink to nothing: at speed 100, 30 s gives 300 ms
    // and 1 ms gives 1, not 0. Negative durations become 0.
    const double ms = std::ceil(double(logical.count()) / g_speed);
    return ms < 0 ? 0 : int(ms);
}

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

qint64 currentMsSinceEpoch()
{
    return now().toMSecsSinceEpoch();
}

qint64 currentUsSinceEpoch()
{
    // QDateTime holds milliseconds, so a replaced clock yields microseconds ending in 000; the
    // system clock is read directly below for finer steps.
    if (g_clock)
        return g_clock().toMSecsSinceEpoch() * 1000;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(since).count();
}

void setClockForTesting(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

QCoro::Task<> delay(Millis duration)
{
    // A precise timer: Qt's default coarse one may fire up to 5 % early, so a 30 s limit could
    // end at 28.5 s.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(realMs(duration));
    co_await qCoro(timer).waitForTimeout();
}

Millis Stopwatch::elapsed() const
{
    return Millis(qint64(std::floor(double(_timer.elapsed()) * g_speed)));
}

PeriodicTimer::PeriodicTimer(QObject *parent) : QObject(parent)
{
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, [this]() {
        if (_onTick)
            _onTick();
    });
}

void PeriodicTimer::start(Millis period, std::function<void()> onTick)
{
    _onTick = std::move(onTick);
    _timer.start(realMs(period));
}

void PeriodicTimer::stop()
{
    _timer.stop();
}

namespace detail {
void startSingleShot(Millis logical, std::function<void()> callback)
{
    QTimer::singleShot(realMs(logical), Qt::PreciseTimer, QCoreApplication::instance(),
                       std::move(callback));
}
} // namespace detail

namespace {
// Runs the resumption unless the other of wake and time-out already has.
void resumeOnce(const std::shared_ptr<std::function<void()>> &resume)
{
    if (auto r = std::exchange(*resume, nullptr))
        r();
}
} // namespace

// Each wait makes its own shared resumption. An early wake does not cancel the timer, which still
// fires later, finds that function empty and so cannot end a newer wait.
QCoro::Task<> WakeableDelay::wait(Millis limit)
{
    auto resume = std::make_shared<std::function<void()>>();
    _resume = resume;
    CallbackAwaiter<bool> ended([resume, limit](CallbackAwaiter<bool>::Done done) {
        *resume = [done]() {
            done(true);
        };
        detail::startSingleShot(limit, [resume]() { resumeOnce(resume); });
    });
    co_await ended;
}

void WakeableDelay::wake()
{
    // Nothing to wake: no wait was started, the last one timed out, or it is already being woken,
    // since the first wake moves _resume out.
    if (!_resume || !*_resume)
        return;
    // Queued: whoever wakes finishes its own work before the waiter goes on.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [resume = std::move(_resume)]() { resumeOnce(resume); },
        Qt::QueuedConnection);
}

} // namespace engine::time
