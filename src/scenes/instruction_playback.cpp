/*
 * Pairs a narrated clip with its replay button: a routine hides the button, plays the clip, sleeps
 * through its length and shows the button again. The start function keeps one such routine per
 * handle.
 */
#include "scenes/instruction_playback.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"

namespace semilla {

namespace {

constexpr float k_AfterClipSeconds = 0.1f;

void Show(const engine::Ref<engine::GameObject>& replayButton, bool shown) {
    if (replayButton) replayButton->SetActive(shown);
}

}  // namespace

engine::Routine PlayInstructionRoutine(engine::Ref<engine::AudioSource> source,
                                       engine::Ref<engine::GameObject> replayButton) {
    Show(replayButton, false);
    float length = 0.0f;
    if (source) {
        source->Play();
        if (source->Clip()) length = source->Clip()->Length();
    }
    // A 4 second clip brings the button back after 4.1 seconds; a source without a clip leaves the
    // length at 0.
    co_await engine::WaitForSeconds{length + k_AfterClipSeconds};
    Show(replayButton, true);
}

void StartInstructionPlayback(engine::Behaviour& owner, engine::RoutineHandle& routine, engine::AudioSource* source,
                              engine::GameObject* replayButton) {
    // Without this stop, a 4 second clip restarted at second 3 would have its button shown at 4.1
    // by the old routine, in the middle of the new playback.
    if (routine) owner.StopRoutine(routine);
    routine = owner.StartRoutine(PlayInstructionRoutine(engine::Ref<engine::AudioSource>(source),
                                                        engine::Ref<engine::GameObject>(replayButton)));
}

}  // namespace semilla
