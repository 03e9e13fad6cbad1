#pragma once

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
}  // namespace engine

namespace semilla {

// The narrated instruction of a scene the child plays (an activity, the name writing, the
// story recording): its replay control is hidden while the clip plays and shown again the
// clip's length plus 0.1 seconds after it started.
//
// Starts the routine (again) on `owner`: the routine in `routine` is stopped first, and
// `routine` then holds the new one. Without a source nothing plays, and the replay control
// comes back after the 0.1 seconds alone; objects destroyed meanwhile are left alone.
void StartInstructionPlayback(engine::Behaviour& owner, engine::RoutineHandle& routine, engine::AudioSource* source,
                              engine::GameObject* replayButton);

// The same playback as a routine, for a scene that narrates clips one after the other.
engine::Routine PlayInstructionRoutine(engine::Ref<engine::AudioSource> source,
                                       engine::Ref<engine::GameObject> replayButton);

}  // namespace semilla
