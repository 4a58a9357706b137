#pragma once

#include "engine/time.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace kelvane {

// Calls back with the app time since it was started, at most once per display frame and only as
// often as the callback asks: each call returns how much app time may pass before the next one
// is of use (a slow turn moves no point by a pixel in most display frames, so waking for them
// would draw nothing). Frames keep the display's real pace; the time they report is app time,
// so a sped-up test sees the globe turn faster without drawing more frames.
class GlobeFrameTicker : public QObject
{
public:
    static constexpr int kFrameIntervalMs = 16; // about 60 frames a second
    // The longest wait one call may ask for, so that a far-off wish never overflows the timer.
    static constexpr std::chrono::seconds kLongestWait {10};

    using OnTick = std::function<std::chrono::microseconds(std::chrono::microseconds elapsed)>;

    explicit GlobeFrameTicker(OnTick onTick, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return _running; }
    // Calls made since the ticker was made.
    int ticks() const { return _ticks; }

    // The real milliseconds to wait for `appTime` of app time: never less than a display frame,
    // never shorter than asked (rounded up).
    static int realIntervalMs(std::chrono::microseconds appTime);

private:
    void tick();

    OnTick _onTick;
    QTimer _timer;
    engine::time::Stopwatch _clock;
    bool _running = false;
    int _ticks = 0;
};

} // namespace kelvane
