#pragma once

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class AudioSource;
}  // namespace engine

namespace semilla {

// Runs the arithmetic activity (section BW_Arithmetic): after its narrated instruction (the
// clip of the audio source on its own object) the child touches one of the answer objects;
// every touch saves the single item as correct or not, so the last one before the hand-back
// counts. The continue control (GoToNextSection) hands back to the flow, which writes the record.
class ArithmeticController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<ArithmeticController>& type);

    void Awake() override;
    void Start() override;

    void CorrectAnswer();
    void IncorrectAnswer();
    void GoToNextSection();
    void RePlayInstruction();

    // The content check: its instruction, and answer objects of which at least one is correct.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    void PlayInstruction();
    void Save(const char* answer);

    engine::Ref<engine::AudioSource> _audioSource;
    engine::Ref<engine::GameObject> _replayButton;
    engine::RoutineHandle _instructionRoutine;

    SectionHandBack _handBack{"The arithmetic activity"};
};

}  // namespace semilla
