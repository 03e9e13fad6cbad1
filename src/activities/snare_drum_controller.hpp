#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
}  // namespace engine

namespace semilla {

// Runs the syllable drum (section BW_Syllable_Segmentation): it says one word at a time and
// counts the child's taps on the drum, each sounding the drum and swinging the left and the
// right stick in turn. The continue control saves the count of the word, scored against its
// syllables, writes the record at once and says the next word; after the last word it hands
// back to the flow. A resumed evaluation goes on with its first unanswered word. A word may
// have a narrated instruction before it (what to do, for the practice and the first test):
// the word follows when the instruction is over, and taps count during both.
class SnareDrumController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<SnareDrumController>& type);

    void Start() override;

    // One tap on the drum; taps count at any time, also while the word is being said.
    void PlayDrum();
    void MakeNoise();
    void PlayCurrentWord();
    void SaveAmountOfTouchesAndGoToNextQuestion();

    int CurrentWord() const { return _currentWord; }
    int TouchCount() const { return _touchCount; }

    // The content check: one word per item of the section, the syllables of each word, and
    // the sticks, the source and the drum sound.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    void CheckIfThisIsAReconnectionAndAdjustToIt();
    void SetNewWord();
    // Plays the word on turn, after its instruction when it has one.
    void IntroduceCurrentWord();
    engine::Routine InstructAndPlayWordRoutine(std::shared_ptr<engine::AudioClip> instruction);
    std::shared_ptr<engine::AudioClip> InstructionBeforeCurrentWord() const;
    void SaveAnswer();
    bool WordsAreOver() const { return _currentWord >= static_cast<int>(_wordsClips.size()); }

    engine::Ref<engine::Animator> _leftStickAnim;
    engine::Ref<engine::Animator> _rightStickAnim;
    engine::Ref<engine::AudioSource> _audioSource;
    std::shared_ptr<engine::AudioClip> _drumNoise;
    std::vector<std::shared_ptr<engine::AudioClip>> _wordsClips;
    std::vector<std::int32_t> _correctAnswers;
    // None, or one per word: the instruction said before it (empty for a word without).
    std::vector<std::shared_ptr<engine::AudioClip>> _instructionsClips;
    engine::Ref<engine::GameObject> _replayButton;
    engine::RoutineHandle _instructionRoutine;
    int _currentWord = 0;
    int _touchCount = 0;
    // True when the right stick moved last; so the first tap of the activity swings the left.
    bool _rightStickTurn = true;

    SectionHandBack _handBack{"The syllable drum"};
};

}  // namespace semilla
