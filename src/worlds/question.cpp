/*
 * Runs one question from its arrival to its saved answer. Update moves it left and, if it waits,
 * holds it at the centre, where StayOnScreen starts the presentation once and the options are
 * opened. A touched option raises IWasClicked, which leads to OptionWasClicked: this updates the
 * answer list, has it scored and saved, and sets the scenery moving. The flag set there also
 * releases a waiting question from the centre. The option subscriptions last from OnEnable to
 * OnDisable, and routines handle everything that takes time.
 */
#include "worlds/question.hpp"

#include <algorithm>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "flow/game_manager.hpp"
#include "worlds/question_option.hpp"
#include "worlds/question_option_with_presentation.hpp"
#include "worlds/world.hpp"

namespace semilla {

namespace {

// A waiting question covers half a screen in 13 / 2 / 2 = 3.25 seconds, so one that starts beyond
// the right edge is already narrating when it reaches the centre.
constexpr float k_InstructionDelaySeconds = 2.0f;
// At normal speed a question crosses one screen width in this many seconds.
constexpr float k_ScreenCrossingSeconds = 13.0f;
constexpr float k_FastSpeedFactor = 2.0f;
// A question that does not wait hurries while this share of its drawing is off the screen.
constexpr float k_HurryWidthShare = 0.15f;
// The longest wait for the instruction to end before the options present themselves.
constexpr float k_InstructionTimeOutSeconds = 5.0f;

// The two scores handed to the GameManager; there is none for a partly correct answer.
constexpr const char* k_Correct = "1";
constexpr const char* k_Incorrect = "0";

// Puts the separator before every number but the first: {1, 3} gives "1|3", one number gives no
// separator and an empty list gives an empty text.
std::string JoinedOptionNumbers(const std::vector<std::int32_t>& numbers) {
    std::string text;
    for (std::int32_t number : numbers) {
        if (!text.empty()) text += '|';
        text += std::to_string(number);
    }
    return text;
}

}  // namespace

void Question::Describe(engine::TypeBuilder<Question>& type) {
    type.Field("_mySection", &Question::_mySection)
        .Field("_questionNumber", &Question::_questionNumber)
        .Field("_myOptions", &Question::_myOptions)
        .Field("_correctAnswers", &Question::_correctAnswers)
        .Field("_shouldWaitForAnswer", &Question::_shouldWaitForAnswer)
        .Field("_hasMultipleAnswers", &Question::_hasMultipleAnswers)
        .Field("_visualBounds", &Question::_visualBounds)
        .Field("_audioSource", &Question::_audioSource)
        .Field("_questionShouldPresentItself", &Question::_questionShouldPresentItself);
}

engine::AudioSource* Question::InstructionSource() const { return _audioSource.Get(); }

// Appends to the list without clearing it. It looks up components itself rather than using what
// the options find in Start, so it does not depend on the question having started.
void Question::ContentProblems(std::vector<std::string>& problems) const {
    if (!_visualBounds) problems.push_back("it has no drawing (_visualBounds) to take its width from");
    if (!_audioSource)
        problems.push_back("it has no instruction source (_audioSource)");
    else if (!_audioSource->Clip())
        problems.push_back("its instruction source has no clip");
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < _myOptions.size(); ++i) {
        const QuestionOption* option = _myOptions[i].Get();
        // An unset option is reported by its index, as it has no number to give, and skipped
        // because the checks below dereference it.
        if (!option) {
            problems.push_back("_myOptions[" + std::to_string(i) + "] is not set");
            continue;
        }
        const std::string named = "option " + std::to_string(option->OptionNumber());
        if (std::find(numbers.begin(), numbers.end(), option->OptionNumber()) != numbers.end())
            problems.push_back(named + " is numbered like an earlier option");
        numbers.push_back(option->OptionNumber());
        if (!option->GetGameObject().GetComponent<engine::Collider2D>())
            problems.push_back(named + " has no collider to be touched");
        const auto* presenting = dynamic_cast<const QuestionOptionWithPresentation*>(option);
        if (presenting && !presenting->Clip())
            problems.push_back(named + " presents itself but has no clip (_audioClip)");
    }
    if (_correctAnswers.empty()) problems.push_back("it has no correct answer");
    for (std::int32_t correct : _correctAnswers)
        if (std::find(numbers.begin(), numbers.end(), correct) == numbers.end())
            problems.push_back("its correct answer " + std::to_string(correct) + " is not one of its option numbers");
}

float Question::VisualsWidth() const { return _visualBounds ? _visualBounds->Bounds().width : 0.0f; }

// Closes the options of a waiting question before it comes into view; StayOnScreen or the
// presentation opens them. The speed follows from the visible width, so the crossing time is the
// same on wide and narrow screens.
void Question::Awake() {
    if (_shouldWaitForAnswer) SetOptionsInteractable(false);
    // SaveAnswers compares whole lists, so both must be in ascending order; OptionWasClicked sorts
    // the other one.
    std::sort(_correctAnswers.begin(), _correctAnswers.end());
    _screenWidth = VisibleWorldWidth("Question " + std::to_string(_questionNumber));
    _normalMoveSpeed = _screenWidth / k_ScreenCrossingSeconds;
}

// Stores one token per list entry, with 0 for an unset option, so that token i belongs to option i
// when OnDisable unsubscribes.
void Question::OnEnable() {
    _optionTokens.clear();
    for (const auto& option : _myOptions)
        _optionTokens.push_back(
            option ? option->IWasClicked.Subscribe([this](QuestionOption& clicked) { OptionWasClicked(clicked); }) : 0);
}

void Question::OnDisable() {
    for (std::size_t i = 0; i < _myOptions.size() && i < _optionTokens.size(); ++i)
        if (_myOptions[i]) _myOptions[i]->IWasClicked.Unsubscribe(_optionTokens[i]);
    _optionTokens.clear();
}

void Question::Start() { StartRoutine(PlayInstructionAfterArrivalDelay()); }

engine::Routine Question::PlayInstructionAfterArrivalDelay() {
    co_await engine::WaitForSeconds{k_InstructionDelaySeconds};
    PlayInstruction();
}

void Question::Update() {
    engine::GameObject& object = GetGameObject();
    const float x = object.Position().x;
    // Once answered, the question falls through to the movement below and leaves to the left. The
    // test is `<=` because a step rarely ends exactly on 0.
    if (_shouldWaitForAnswer && x <= 0.0f && !_userHasAnswered) {
        StayOnScreen();
        return;
    }
    _moveSpeed = CurrentSpeed(x);
    object.Translate({-_moveSpeed * engine::Time::DeltaTime(), 0.0f});
}

// A waiting question is fast both coming and going. Another one is fast only near the edges,
// judged by its own x: with a screen 26 wide and a drawing 10 wide the margin is 1.5, so it moves
// at 4 units per second beyond 11.5 on either side and at 2 between.
float Question::CurrentSpeed(float x) const {
    const float fast = k_FastSpeedFactor * _normalMoveSpeed;
    if (_shouldWaitForAnswer) return fast;
    const float margin = k_HurryWidthShare * VisualsWidth();
    const bool hurrying = x > _screenWidth / 2 - margin || x < -_screenWidth / 2 + margin;
    return hurrying ? fast : _normalMoveSpeed;
}

void Question::StayOnScreen() {
    engine::GameObject& object = GetGameObject();
    // Centred exactly, whatever the last step overshot.
    if (object.Position() != engine::Vec2{}) object.SetPosition({0.0f, 0.0f});
    // Update calls this every frame while the question waits; without the flag each frame would
    // start another presentation.
    if (_hasPresentationHappend) return;
    _hasPresentationHappend = true;
    if (_questionShouldPresentItself) {
        StartRoutine(OptionsPresentationRoutine());
        BackgroundAndAvatarAnimShouldMove.Raise(false);
        return;
    }
    BackgroundAndAvatarAnimShouldMove.Raise(false);
    SetOptionsInteractable(true);
    PresentationHasEnded.Raise();
}

// Lets a running instruction finish first, so that it does not talk over the options, but the
// time-out ends the wait even if the source keeps playing. With no source, or a silent one, the
// options follow at once.
engine::Routine Question::OptionsPresentationRoutine() {
    float timer = 0.0f;
    while (_audioSource && _audioSource->IsPlaying() && timer < k_InstructionTimeOutSeconds) {
        timer += engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
    co_await PresentOptionsInTurn();
    SetOptionsInteractable(true);
    PresentationHasEnded.Raise();
}

engine::Routine Question::PresentOptionsInTurn() {
    for (const auto& option : _myOptions) {
        if (!option) continue;
        const float length = option->PresentMyself();
        // The pause separates the clips: one of 1.5 seconds holds the next option back for 1.6. A
        // plain option returns 0 and costs only the 0.1.
        co_await engine::WaitForSeconds{length + _presentationBufferTime};
    }
}

void Question::ReplayInstruction() {
    // Ends an earlier replay first, so two never run side by side. If that one had closed the
    // options, the new run closes them again and opens them at its end.
    StopRoutine(_replay);
    _replay = StartRoutine(_questionShouldPresentItself ? PresentInstructionsAndOptionsRoutine()
                                                        : PresentInstructionRoutine());
}

engine::Routine Question::PresentInstructionsAndOptionsRoutine() {
    SetOptionsInteractable(false);
    PlayInstruction();
    // Without a clip the length is 0 and only the short buffer is waited.
    co_await engine::WaitForSeconds{InstructionLength() + _presentationBufferTime};
    co_await PresentOptionsInTurn();
    SetOptionsInteractable(true);
    PresentationHasEnded.Raise();
}

engine::Routine Question::PresentInstructionRoutine() {
    PlayInstruction();
    co_await engine::WaitForSeconds{InstructionLength() + _presentationBufferTime};
    PresentationHasEnded.Raise();
}

// Runs inside the option's own Update, after the option has marked itself selected.
void Question::OptionWasClicked(QuestionOption& clickedOption) {
    _userHasAnswered = true;
    if (_hasMultipleAnswers) {
        _listOfAnswers.push_back(clickedOption.OptionNumber());
        std::sort(_listOfAnswers.begin(), _listOfAnswers.end());
    } else {
        // Unselecting the others makes them touchable again, so the user can change the answer
        // while the question is still open. The clicked one is left out, as it would lose its
        // selection.
        for (const auto& option : _myOptions)
            if (option && option.Get() != &clickedOption) option->UnselectOption();
        _listOfAnswers = {clickedOption.OptionNumber()};
    }
    // Saved on every accepted touch, so a later touch sends a fresh score and list for the same
    // question.
    SaveAnswers(_listOfAnswers);
    if (_shouldWaitForAnswer) SetOptionsInteractable(false);
    BackgroundAndAvatarAnimShouldMove.Raise(true);
}

// Only an exact match counts as correct. With correct answers {1, 3}, touching 3 saves "0" with
// "3", and then touching 1 saves "1" with "1|3".
void Question::SaveAnswers(const std::vector<std::int32_t>& answersList) const {
    const std::string detail = JoinedOptionNumbers(answersList);
    const char* answer = answersList == _correctAnswers ? k_Correct : k_Incorrect;
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning("Question " + std::to_string(_questionNumber) + " of " + engine::EnumName(_mySection) +
                             " was answered (" + answer + ", " + detail + ") but there is no GameManager to save it");
        return;
    }
    manager->SaveAnswer(_mySection, _questionNumber, answer, detail);
    manager->UpdateEvaluationAssessment();
}

void Question::SetOptionsInteractable(bool interactable) const {
    for (const auto& option : _myOptions) {
        if (!option) continue;
        if (interactable)
            option->SetOptionAsInteractable();
        else
            option->SetOptionAsNotInteractable();
    }
}

void Question::PlayInstruction() const {
    if (_audioSource)
        _audioSource->Play();
    else
        engine::Log::Warning("Question " + std::to_string(_questionNumber) + " of " + engine::EnumName(_mySection) +
                             " has no instruction source to play");
}

float Question::InstructionLength() const {
    return _audioSource && _audioSource->Clip() ? _audioSource->Clip()->Length() : 0.0f;
}

}  // namespace semilla
