#pragma once

#include "engine/time.h"

#include <chrono>

// Durations of interface animations. They run in app time so a sped-up test sees them end at
// once; visual loops (spinners) are not waits and keep their own pace.
namespace engine::ui::motion {

using namespace std::chrono_literals;

inline constexpr time::Millis kQuick = 150ms; // toggles, fades of small things
inline constexpr time::Millis kCrossFade = 200ms;
inline constexpr time::Millis kSheet = 250ms; // bottom sheets sliding up

// Real milliseconds for an animation of `logical` app time (never below 1, Qt's minimum).
inline int realMs(time::Millis logical)
{
    const int ms = time::realMs(logical);
    return ms < 1 ? 1 : ms;
}

} // namespace engine::ui::motion
