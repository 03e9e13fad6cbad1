#pragma once

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
}  // namespace engine

namespace semilla {

// The narrated instruction of a media section, as a routine: hides the replay control,
// plays the source, waits the length of the source's clip plus 0.1 seconds, then shows the
// control again. Without a source nothing plays and the control comes back after the 0.1
// seconds alone; objects destroyed meanwhile are left alone.
engine::Routine PlayInstructionRoutine(engine::Ref<engine::AudioSource> source,
                                       engine::Ref<engine::GameObject> replayButton);

}  // namespace semilla
