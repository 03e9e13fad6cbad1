/*
 * The engine's unscaled clock, or zero while no engine exists.
 */
#include "engine/audio_clock.hpp"

#include "engine/engine.hpp"

namespace engine {

double PlaybackNow() { return Engine::Exists() ? Engine::Instance().RealtimeElapsed() : 0.0; }

}  // namespace engine
