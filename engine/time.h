#pragma once

#include "engine/callback_awaiter.h"
#include "engine/errors.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Every fixed wait, time-out and periodic timer goes through here. Tests may run the whole
// facility faster (`setSpeed(100)` turns a 30 s limit into 0.3 s of real time); production code
// never changes durations.
namespace engine::time {

using Millis = std::chrono::milliseconds;

void setSpeed(double factor);
double speed();
// Real milliseconds for a duration of the app's time.
int realMs(Millis logical);

// The wall clock the app reads for stamps and identities; tests may fix it.
QDateTime now();
qint64 currentMsSinceEpoch();
qint64 currentUsSinceEpoch();
void setClockForTesting(std::function<QDateTime()> clock);

// Waits for `duration` of app time without blocking the event loop.
QCoro::Task<> delay(Millis duration);

// Measures app time (real time × speed).
class Stopwatch
{
public:
    Stopwatch() { _timer.start(); }
    void restart() { _timer.restart(); }
    Millis elapsed() const;

private:
    QElapsedTimer _timer;
};

// A periodic timer in app time; the first tick comes one period after start.
class PeriodicTimer : public QObject
{
public:
    explicit PeriodicTimer(QObject *parent = nullptr);
    void start(Millis period, std::function<void()> onTick);
    void stop();
    bool isActive() const { return _timer.isActive(); }

private:
    QTimer _timer;
    std::function<void()> _onTick;
};

namespace detail {
void startSingleShot(Millis logical, std::function<void()> callback);
}

// A wait that an event may end early: `wait(limit)` ends after `limit` of app time or at the
// next `wake()`, whichever comes first. A wake with no wait under way is not kept; check the
// condition before waiting. The waiter resumes from the event loop, never inside `wake()`.
class WakeableDelay
{
public:
    QCoro::Task<> wait(Millis limit);
    void wake();

private:
    // The resumption of the wait under way; emptied by whichever of wake and time-out comes first.
    std::shared_ptr<std::function<void()>> _resume;
};

// Awaits `task` for at most `limit` of app time; past it raises TimeoutException with `what`.
// The task itself keeps running to its end; its late result is dropped.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, Millis limit, QString what)
{
    struct State
    {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        std::exception_ptr error;
        bool finished = false;
        bool timedOut = false;
        std::function<void()> wake;
        void resume()
        {
            if (auto w = std::move(wake)) {
                wake = nullptr;
                w();
            }
        }
    };
    auto state = std::make_shared<State>();
    [](QCoro::Task<T> inner, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                s->result = true;
            } else {
                s->result = co_await inner;
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->finished = true;
        s->resume();
    }(std::move(task), state);

    if (!state->finished) {
        // A named awaiter: g++ 12 mishandles temporaries inside a co_await expression.
        CallbackAwaiter<bool> finishedOrTimedOut([state, limit](CallbackAwaiter<bool>::Done done) {
            state->wake = [done]() {
                done(true);
            };
            detail::startSingleShot(limit, [state]() {
                if (!state->finished) {
                    state->timedOut = true;
                    state->resume();
                }
            });
        });
        co_await finishedOrTimedOut;
    }
    if (!state->finished)
        throw TimeoutException(what);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->result);
}

} // namespace engine::time
