#pragma once

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "engine/scene_data/template.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class AudioSource;
}  // namespace engine

namespace semilla {

class PatternsDraggablesContainer;

// Runs the patterns activity (section BW_Patterns): one pattern template at a time is copied
// into the scene, with its narrated instruction (the clip of the audio source on the
// template's root), its slot and its candidates. The continue control (NextQuestion) scores
// the candidate in the slot against the template's correct one, saves it and writes the
// record at once, then sets up the next template; after the last it hands back to the flow.
// A resumed evaluation goes on with its first unanswered pattern.
class PatternsSetUpController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<PatternsSetUpController>& type);

    void Start() override;

    void NextQuestion();
    void ReplayIntruction();

    // The copy of the template on screen; null before the first and after a resumption that
    // found every pattern answered.
    engine::GameObject* CurrentPattern() const { return _currentePattern.Get(); }
    PatternsDraggablesContainer* CurrentContainer() const { return _currentContainer.Get(); }

    // The content check: one template per item of the section, each with its instruction,
    // its slot and the candidate that `_correctAnswers` names for it.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    void CheckIfThisIsAReconnectionAndAdjustToIt();
    void SetNextPatternTest();
    void PlayInstruction();
    void SaveAnswer();
    void CheckTemplate(std::size_t index, std::vector<std::string>& problems) const;

    std::vector<engine::Template> _patternTemplates;
    engine::Ref<PatternsDraggablesContainer> _currentContainer;
    std::vector<std::string> _correctAnswers;
    engine::Ref<engine::GameObject> _replayButton;
    engine::Ref<engine::GameObject> _currentePattern;
    int _currentIndex = 0;
    engine::RoutineHandle _instructionRoutine;
    engine::Ref<engine::AudioSource> _currentAudioSource;

    SectionHandBack _handBack{"The patterns activity"};
};

}  // namespace semilla
