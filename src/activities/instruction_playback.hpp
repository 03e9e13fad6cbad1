#pragma once

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
}  // namespace engine

namespace semilla {

// The narrated instruction of an activity: its replay control is hidden while the clip
// plays and shown again the clip's length plus 0.1 seconds after it started.
//
// Starts the routine (again) on `owner`: the routine in `routine` is stopped first, and
// `routine` then holds the new one. Without a source nothing plays, and the replay control
// comes back after the 0.1 seconds alone.
void StartInstructionPlayback(engine::Behaviour& owner, engine::RoutineHandle& routine, engine::AudioSource* source,
                              engine::GameObject* replayButton);

}  // namespace semilla
