#pragma once

#include <cstdint>

namespace engine {

// The frame clock, set by the engine at the start of each frame.
class Time {
public:
    static float DeltaTime();          // scaled duration of this frame, seconds
    static float UnscaledDeltaTime();  // duration of this frame, seconds
    static double Elapsed();           // scaled time since start, seconds
    static double RealtimeElapsed();   // unscaled time since start, seconds
    static float TimeScale();
    static void SetTimeScale(float scale);
    static std::uint64_t FrameCount();
};

}  // namespace engine
