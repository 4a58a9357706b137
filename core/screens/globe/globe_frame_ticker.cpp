#include "core/screens/globe/globe_frame_ticker.h"

#include <algorithm>

namespace kelvane {

GlobeFrameTicker::GlobeFrameTicker(OnTick onTick, QObject *parent)
    : QObject(parent), _onTick(std::move(onTick))
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &GlobeFrameTicker::tick);
}

void GlobeFrameTicker::start()
{
    _clock.restart();
    _running = true;
    _timer.start(kFrameIntervalMs);
}

void GlobeFrameTicker::stop()
{
    _running = false;
    _timer.stop();
}

int GlobeFrameTicker::realIntervalMs(std::chrono::microseconds appTime)
{
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(std::clamp<std::chrono::microseconds>(
            appTime, std::chrono::microseconds::zero(), kLongestWait));
    return std::max(kFrameIntervalMs, engine::time::realMs(wait));
}

void GlobeFrameTicker::tick()
{
    ++_ticks;
    std::chrono::microseconds wait {0};
    if (_onTick)
        wait = _onTick(std::chrono::duration_cast<std::chrono::microseconds>(_clock.elapsed()));
    // The callback may have stopped the ticker.
    if (_running)
        _timer.start(realIntervalMs(wait));
}

} // namespace kelvane
