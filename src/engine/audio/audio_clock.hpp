#pragma once

namespace engine {

// The clock sound and video play on: the engine's unscaled time, since a sound card
// plays in real time whatever the game's time scale. 0 without an engine.
double PlaybackNow();

// The clock is a sum of frame steps; comparisons against a length allow for its
// rounding, so that stepping a clip's length in frames reaches its end.
inline constexpr double k_ClockSlack = 1e-6;

}  // namespace engine
