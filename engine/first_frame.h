#pragma once

// Opt-in start-up measurement. With KELVANE_EXIT_AFTER_FIRST_FRAME set, a program that calls
// exitAfterFirstFrame(window) before showing it prints "first-frame <ns>" on standard output
// (nanoseconds of std::chrono::steady_clock, the system's monotonic clock) once the window's first
// frame has been painted and flushed, and then quits. Without the variable it does nothing.
//
// Header-only and plain Qt Widgets, so a minimal comparison program measures itself with exactly
// the same code.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace engine {

inline constexpr char kExitAfterFirstFrameVariable[] = "KELVANE_EXIT_AFTER_FIRST_FRAME";
inline constexpr char kFirstFrameLinePrefix[] = "first-frame ";

namespace detail {

class FirstFrameProbe : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A frame paints the window and its children and flushes them in one go; a call queued
        // at the window's paint therefore runs once the whole frame is on screen.
        if (event->type() == QEvent::Paint && !_seen) {
            _seen = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &FirstFrameProbe::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool _seen = false;

    static void report()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("%s%lld\n", kFirstFrameLinePrefix,
                    static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
};

} // namespace detail

inline void exitAfterFirstFrame(QWidget *window)
{
    if (!window || qEnvironmentVariableIsEmpty(kExitAfterFirstFrameVariable))
        return;
    window->installEventFilter(new detail::FirstFrameProbe(window));
}

} // namespace engine
