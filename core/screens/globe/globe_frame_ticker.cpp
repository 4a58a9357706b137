#include "core/screens/globe/globe_frame_ticker.h"

namespace kelvane {

GlobeFrameTicker::GlobeFrameTicker(OnTick onTick, QObject *parent)
    : QObject(parent), _onTick(std::move(onTick))
{
    _timer.setInterval(kFrameIntervalMs);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, [this]() {
        if (_onTick)
            _onTick(std::chrono::duration_cast<std::chrono::microseconds>(_clock.elapsed()));
    });
}

void GlobeFrameTicker::start()
{
    _clock.restart();
    _timer.start();
}

void GlobeFrameTicker::stop()
{
    _timer.stop();
}

} // namespace kelvane
