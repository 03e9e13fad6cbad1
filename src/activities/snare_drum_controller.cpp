/*
 * Counts taps on a drum for one word after another and saves each count with its score.
 * _currentWord is the shared position: it starts at the number of items already answered, chooses
 * the clip, the instruction and the expected count, and moves on only after the answer has been
 * dealt with. Speech goes through one audio source, whose clip is first the instruction, if there
 * is one, and then the word, so SetNewWord has to run before the word can play. When no word is
 * left, control passes to _handBack.
 */
#include "activities/snare_drum_controller.hpp"

#include <utility>

#include "activities/resumption.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/animator.hpp"
#include "flow/game_manager.hpp"
#include "scenes/instruction_playback.hpp"

namespace semilla {

namespace {

constexpr const char* k_LeftStickState = "Left_Stick_Move";
constexpr const char* k_RightStickState = "Right_Stick_Move";

}  // namespace

void SnareDrumController::Describe(engine::TypeBuilder<SnareDrumController>& type) {
    type.Field("_leftStickAnim", &SnareDrumController::_leftStickAnim)
        .Field("_rightStickAnim", &SnareDrumController::_rightStickAnim)
        .Field("_audioSource", &SnareDrumController::_audioSource)
        .Field("_drumNoise", &SnareDrumController::_drumNoise)
        .Field("_wordsClips", &SnareDrumController::_wordsClips)
        .Field("_correctAnswers", &SnareDrumController::_correctAnswers)
        .Field("_replayButton", &SnareDrumController::_replayButton)
        .Field("_instructionsClips", &SnareDrumController::_instructionsClips)
        .Operation("PlayCurrentWord", &SnareDrumController::PlayCurrentWord)
        .Operation("SaveAmountOfTouchesAndGoToNextQuestion",
                   &SnareDrumController::SaveAmountOfTouchesAndGoToNextQuestion)
        .CheckContent(&SnareDrumController::CheckContent);
}

void SnareDrumController::CheckContent(std::vector<std::string>& problems) const {
    const int items = ItemCount(Sections::BW_Syllable_Segmentation);
    if (static_cast<int>(_wordsClips.size()) != items)
        problems.push_back("_wordsClips holds " + std::to_string(_wordsClips.size()) +
                           ", but BW_Syllable_Segmentation has " + std::to_string(items) + " items");
    for (std::size_t i = 0; i < _wordsClips.size(); ++i)
        if (!_wordsClips[i]) problems.push_back("_wordsClips[" + std::to_string(i) + "] is not set");
    if (_correctAnswers.size() != _wordsClips.size())
        problems.push_back("_correctAnswers holds " + std::to_string(_correctAnswers.size()) + ", but there are " +
                           std::to_string(_wordsClips.size()) + " words");
    for (std::size_t i = 0; i < _correctAnswers.size(); ++i)
        if (_correctAnswers[i] < 1)
            problems.push_back("_correctAnswers[" + std::to_string(i) + "] is " + std::to_string(_correctAnswers[i]) +
                               "; a word has at least one syllable");
    // An empty list means that no word has an instruction. In a full list single entries may be
    // unset, so they are not tested here as the words are.
    if (!_instructionsClips.empty() && _instructionsClips.size() != _wordsClips.size())
        problems.push_back("_instructionsClips holds " + std::to_string(_instructionsClips.size()) +
                           ", but there are " + std::to_string(_wordsClips.size()) + " words");
    const std::pair<const char*, bool> references[] = {{"_leftStickAnim", static_cast<bool>(_leftStickAnim)},
                                                         {"_rightStickAnim", static_cast<bool>(_rightStickAnim)},
                                                         {"_audioSource", static_cast<bool>(_audioSource)},
                                                         {"_drumNoise", static_cast<bool>(_drumNoise)},
                                                         {"_replayButton", static_cast<bool>(_replayButton)}};
    for (const auto& [field, set] : references)
        if (!set) problems.push_back(std::string(field) + " is not set");
}

void SnareDrumController::Start() { CheckIfThisIsAReconnectionAndAdjustToIt(); }

void SnareDrumController::CheckIfThisIsAReconnectionAndAdjustToIt() {
    // A count of 2 makes index 2, the third word, the next one. When the count covers all words,
    // nothing is played and the hand-back is asked for at once.
    _currentWord = AnsweredItemsBeforeFirstGap(Sections::BW_Syllable_Segmentation);
    if (WordsAreOver()) {
        _handBack.HandBack();
        return;
    }
    SetNewWord();
    IntroduceCurrentWord();
}

// Only loads the clip of the word; playing it is left to IntroduceCurrentWord and the methods it
// uses.
void SnareDrumController::SetNewWord() {
    if (WordsAreOver()) return;
    if (_audioSource)
        _audioSource->SetClip(_wordsClips[static_cast<std::size_t>(_currentWord)]);
    else
        engine::Log::Error("SnareDrumController has no AudioSource; word " + std::to_string(_currentWord + 1) +
                           " is silent");
}

void SnareDrumController::PlayCurrentWord() {
    StartInstructionPlayback(*this, _instructionRoutine, _audioSource.Get(), _replayButton.Get());
}

void SnareDrumController::IntroduceCurrentWord() {
    std::shared_ptr<engine::AudioClip> instruction = InstructionBeforeCurrentWord();
    if (!instruction || !_audioSource) {
        PlayCurrentWord();
        return;
    }
    // An earlier routine left running would later put a word into the same source and play it over
    // this one.
    if (_instructionRoutine) StopRoutine(_instructionRoutine);
    _instructionRoutine = StartRoutine(InstructAndPlayWordRoutine(std::move(instruction)));
}

// The source says the instruction and then gets the word back; the replay control stays
// hidden until the word is over.
engine::Routine SnareDrumController::InstructAndPlayWordRoutine(std::shared_ptr<engine::AudioClip> instruction) {
    // The source is used without a test; IntroduceCurrentWord starts this routine only when there
    // is one.
    _audioSource->SetClip(std::move(instruction));
    co_await PlayInstructionRoutine(_audioSource, _replayButton);
    // The instruction replaced the word's clip in the source, so the word has to be set again
    // before the second playback.
    SetNewWord();
    co_await PlayInstructionRoutine(_audioSource, _replayButton);
}

std::shared_ptr<engine::AudioClip> SnareDrumController::InstructionBeforeCurrentWord() const {
    const auto word = static_cast<std::size_t>(_currentWord);
    // A null result covers both a list too short for this word and an entry left unset.
    return word < _instructionsClips.size() ? _instructionsClips[word] : nullptr;
}

void SnareDrumController::PlayDrum() {
    // Flipped before use: from its initial true, the taps go left, right, left. It is not reset
    // with the count, so the turn carries over to the next word.
    _rightStickTurn = !_rightStickTurn;
    MakeNoise();
    engine::Animator* stick = _rightStickTurn ? _rightStickAnim.Get() : _leftStickAnim.Get();
    if (stick) stick->Play(_rightStickTurn ? k_RightStickState : k_LeftStickState);
    // The tap counts even when a stick or the source is missing.
    ++_touchCount;
}

void SnareDrumController::MakeNoise() {
    if (_audioSource) _audioSource->PlayOneShot(_drumNoise);
}

void SnareDrumController::SaveAmountOfTouchesAndGoToNextQuestion() {
    // Every word is saved; only a hand-back that could not happen is left to do.
    if (WordsAreOver()) {
        _handBack.HandBack();
        return;
    }
    // Saving has to come first, because it reads both the index and the count that the next lines
    // change.
    SaveAnswer();
    ++_currentWord;
    _touchCount = 0;
    if (!WordsAreOver()) {
        SetNewWord();
        IntroduceCurrentWord();
        return;
    }
    _handBack.HandBack();
}

void SnareDrumController::SaveAnswer() {
    const auto word = static_cast<std::size_t>(_currentWord);
    // Only an exact match scores: 3 taps for an expected 3 give "1", while 2 or 4 give "0".
    std::string answer = "0";
    if (word < _correctAnswers.size())
        answer = _touchCount == _correctAnswers[word] ? "1" : "0";
    else
        engine::Log::Error("Word " + std::to_string(_currentWord + 1) +
                           " has no syllable count in _correctAnswers; it is scored incorrect");
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning("Word " + std::to_string(_currentWord + 1) +
                             " was answered but there is no GameManager to save it");
        return;
    }
    // Items are numbered from 1, so word index 0 is saved as item 1. The raw count goes along with
    // the score.
    manager->SaveAnswer(Sections::BW_Syllable_Segmentation, _currentWord + 1, answer, std::to_string(_touchCount));
    manager->UpdateEvaluationAssessment();
}

}  // namespace semilla
