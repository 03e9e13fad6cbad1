#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "model/sections.hpp"

namespace engine {
class AudioSource;
class SpriteRenderer;
}  // namespace engine

namespace semilla {

class QuestionOption;

// One multiple-choice item of a question world, a copy of a template that the spawner
// creates beyond the right edge of the screen. It moves left on its own and narrates its
// instruction 2 seconds after it starts. A question that waits stops in the centre,
// optionally has its options present themselves one by one, opens them, takes exactly one
// touch and leaves at fast speed; a question that does not wait crawls across the middle
// of the screen with its options open, every accepted touch adding to (or replacing) the
// answer. Each accepted touch is scored against the correct options and saved and stored
// at once through the flow controller.
class Question : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<Question>& type);

    // The width of the question's drawing, in world units; 0 without one.
    float VisualsWidth() const;

    // Narrates the instruction again (and, for a question that presents itself, presents
    // the options again with the options closed meanwhile), then raises PresentationHasEnded.
    void ReplayInstruction();

    // Raised when the presentation is over and the options are open.
    engine::Event<> PresentationHasEnded;
    // false: the background and the avatar must stop; true: they must move.
    engine::Event<bool> BackgroundAndAvatarAnimShouldMove;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    Sections Section() const { return _mySection; }
    int QuestionNumber() const { return _questionNumber; }
    const std::vector<engine::Ref<QuestionOption>>& Options() const { return _myOptions; }
    engine::AudioSource* InstructionSource() const;

    // Adds a problem for each fault of the question's scene data: no drawing to measure, no
    // instruction clip, an option that is not set, has no collider, repeats another's
    // number or presents itself without a clip, no correct answer or one that is not an
    // option's number.
    void ContentProblems(std::vector<std::string>& problems) const;

private:
    void OptionWasClicked(QuestionOption& clickedOption);
    void SaveAnswers(const std::vector<std::int32_t>& answersList) const;
    void StayOnScreen();
    float CurrentSpeed(float x) const;
    void SetOptionsInteractable(bool interactable) const;
    void PlayInstruction() const;
    float InstructionLength() const;

    engine::Routine PlayInstructionAfterArrivalDelay();
    engine::Routine OptionsPresentationRoutine();
    engine::Routine PresentOptionsInTurn();
    engine::Routine PresentInstructionsAndOptionsRoutine();
    engine::Routine PresentInstructionRoutine();

    Sections _mySection = Sections::None;
    std::int32_t _questionNumber = 0;
    std::vector<engine::Ref<QuestionOption>> _myOptions;
    std::vector<std::int32_t> _correctAnswers;
    bool _shouldWaitForAnswer = false;
    bool _hasMultipleAnswers = false;
    engine::Ref<engine::SpriteRenderer> _visualBounds;
    engine::Ref<engine::AudioSource> _audioSource;
    bool _questionShouldPresentItself = false;
    static constexpr float _presentationBufferTime = 0.1f;
    bool _hasPresentationHappend = false;
    std::vector<std::int32_t> _listOfAnswers;
    bool _userHasAnswered = false;
    float _moveSpeed = 0.0f;
    float _normalMoveSpeed = 0.0f;
    float _screenWidth = 0.0f;

    std::vector<int> _optionTokens;  // of OptionWasClicked on each option, in list order
    engine::RoutineHandle _replay;
};

}  // namespace semilla
