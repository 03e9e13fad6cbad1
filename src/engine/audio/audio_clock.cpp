/*
 * Checks that an engine exists before reading its unscaled time.
 */
#include "engine/audio/audio_clock.hpp"

#include "engine/core/engine.hpp"

namespace engine {

double PlaybackNow() { return Engine::Exists() ? Engine::Instance().RealtimeElapsed() : 0.0; }

}  // namespace engine
