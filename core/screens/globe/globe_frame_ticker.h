#pragma once

#include "engine/time.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace kelvane {

// Calls back about once per display frame with the app time since it was started. Frames keep
// the display's real pace; the time they report is app time, so a sped-up test sees the globe
// turn faster without drawing more frames.
class GlobeFrameTicker : public QObject
{
public:
    static constexpr int kFrameIntervalMs = 16; // about 60 frames a second

    using OnTick = std::function<void(std::chrono::microseconds elapsed)>;

    explicit GlobeFrameTicker(OnTick onTick, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return _timer.isActive(); }

private:
    OnTick _onTick;
    QTimer _timer;
    engine::time::Stopwatch _clock;
};

} // namespace kelvane
