/*
 * Plays the syllable drum scene frame by frame and checks the tap count, the clip on the source,
 * the sticks and the stored answers. A tap on the drum raises the controller's count;
 * SaveAmountOfTouchesAndGoToNextQuestion turns that count into a stored pair, and Stored reads the
 * pair back. A test has to start an evaluation, open the scene and step a frame before it taps,
 * because the component accessors dereference what they find in the open scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "activities/activity_fixture.hpp"
#include "activities/snare_drum_controller.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/render/animator.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"

namespace {

using activities_test::Texts;
using engine::Vec2;
using semilla::EvaluationType;
using semilla::Sections;

// The drum is centred at (0, -1); the five words have 2, 3, 4, 2 and 1 syllables.
class SyllableDrumTest : public activities_test::ActivityTest {
protected:
    static constexpr Vec2 k_Drum{0.0f, -1.0f};

    void Play() {
        StartEvaluationAt(EvaluationType::Complete, Sections::BW_Syllable_Segmentation);
        Open("SyllableSegmentation");
        StepFrames(1);
    }
    semilla::SnareDrumController& Controller() { return *ComponentAt<semilla::SnareDrumController>("Controller"); }
    engine::AudioSource& Source() { return *ComponentAt<engine::AudioSource>("Controller"); }
    engine::Animator& Stick(const char* name) { return *ComponentAt<engine::Animator>(name); }
    void TapDrum(int times = 1) {
        for (int i = 0; i < times; ++i) TapWorld(k_Drum);
    }
    // Which stick swings at the next tap: both rest first.
    std::string StickOfNextTap() {
        // A stick still in its move state from an earlier tap would be counted again, so both are
        // put back to rest and only this tap can move one.
        Stick("LeftStick").Play("Idle");
        Stick("RightStick").Play("Idle");
        TapDrum();
        const bool left = Stick("LeftStick").CurrentState() == "Left_Stick_Move";
        const bool right = Stick("RightStick").CurrentState() == "Right_Stick_Move";
        return left && !right ? "left" : right && !left ? "right" : "both or none";
    }
    // Words count from 1 and the list from 0, so word 1 is at(0). The pair holds the mark, "1" or
    // "0", and then the number of taps as text.
    std::pair<std::string, std::string> Stored(int item) {
        return Texts(StoredAnswers(Sections::BW_Syllable_Segmentation).at(static_cast<std::size_t>(item - 1)));
    }
};

TEST_F(SyllableDrumTest, EachWordsTapsAreStoredAtOnceAndScoredAgainstItsSyllables) {
    struct Case {
        int taps;
        const char* answer;
    };
    // Against 2, 3, 4, 2 and 1 syllables, words 1, 3 and 5 get the right number of taps; word 2
    // gets none and word 4 gets 5 for 2, so both are marked "0".
    const Case words[] = {{2, "1"}, {0, "0"}, {4, "1"}, {5, "0"}, {1, "1"}};
    Play();
    for (int item = 1; item <= 5; ++item) {
        SCOPED_TRACE("word " + std::to_string(item));
        const Case& c = words[item - 1];
        // No frame is stepped between the save of one word and these checks of the next, so the
        // save itself has to change the clip, start it and set the count back to 0.
        EXPECT_EQ(Source().Clip(), Clip(activities_test::k_Words[item - 1]));
        EXPECT_TRUE(Source().IsPlaying());
        EXPECT_EQ(Controller().TouchCount(), 0);
        TapDrum(c.taps);
        Controller().SaveAmountOfTouchesAndGoToNextQuestion();
        EXPECT_EQ(Stored(item), std::make_pair(std::string(c.answer), std::to_string(c.taps)));
    }
    EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::Verbal_Space);
    StepFrames(1);
    EXPECT_EQ(LastLoad(), "VideoScene");
}

// The scene data names the instruction said before each word: here the practice and the
// first test have one, the third word none.
TEST_F(SyllableDrumTest, AWordsInstructionIsHeardBeforeTheWordAndItsTapsCountForIt) {
    using activities_test::TestClip;
    const TestClip* instructions[] = {&activities_test::k_FirstInstruction, &activities_test::k_SecondInstruction,
                                      nullptr};
    StartEvaluationAt(EvaluationType::Complete, Sections::BW_Syllable_Segmentation);
    Open("SyllableSegmentation");
    // Play() would step a frame before the field could be set. Here the instructions go in between
    // Open and the first frame, in time for the first word.
    SetField(Controller(), "_instructionsClips",
             R"(["audio/instruction_1.ogg", "audio/instruction_2.ogg", null, null, null])");
    StepFrames(1);
    for (int item = 1; item <= 3; ++item) {
        SCOPED_TRACE("word " + std::to_string(item));
        const std::shared_ptr<engine::AudioClip> word = Clip(activities_test::k_Words[item - 1]);
        if (const TestClip* instruction = instructions[item - 1]) {
            EXPECT_EQ(Source().Clip(), Clip(*instruction));
            EXPECT_TRUE(Source().IsPlaying());
            EXPECT_FALSE(Shown("Canvas/ReplayButton"));
            TapDrum();
            // Stopping 0.1 s short of the end checks that the instruction isn't cut off; the word
            // then has 0.5 s to take over.
            StepSeconds(instruction->seconds - 0.1);
            EXPECT_EQ(Source().Clip(), Clip(*instruction)) << "the word waits for the end of its instruction";
            ASSERT_TRUE(StepUntil([&] { return Source().Clip() == word; }, 0.5));
            EXPECT_FALSE(Shown("Canvas/ReplayButton")) << "hidden until the word is over";
            TapDrum();
        } else {
            TapDrum(2);
        }
        EXPECT_EQ(Source().Clip(), word);
        EXPECT_TRUE(Source().IsPlaying());
        ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/ReplayButton"); }, 2));
        Press("Canvas/ReplayButton");
        EXPECT_EQ(Source().Clip(), word) << "the replay says the word alone";
        Controller().SaveAmountOfTouchesAndGoToNextQuestion();
        // One tap fell in the instruction and one in the word, or both in the third word. Only the
        // count is compared, because two taps are right for the first word but wrong for the next
        // two, with 3 and 4 syllables.
        EXPECT_EQ(Stored(item).second, "2");
    }
}

TEST_F(SyllableDrumTest, TapsDuringTheWordAndAfterAReplayAddToOneCount) {
    Play();
    ASSERT_TRUE(Source().IsPlaying());
    TapDrum();
    EXPECT_TRUE(Source().IsPlaying()) << "the drum sounds over the word";
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/ReplayButton"); }, 2));
    TapDrum();
    Press("Canvas/ReplayButton");
    EXPECT_TRUE(Source().IsPlaying());
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    TapDrum();
    EXPECT_EQ(Controller().TouchCount(), 3);
    Controller().SaveAmountOfTouchesAndGoToNextQuestion();
    EXPECT_EQ(Stored(1), std::make_pair(std::string("0"), std::string("3")));
}

TEST_F(SyllableDrumTest, EveryTapSoundsTheDrumOverWhatPlays) {
    Play();
    // Counted once the word is playing, so the tap has to add exactly one voice to what sounds
    // already. The finger isn't lifted: the press alone makes the sound.
    const std::size_t voices = engine::AudioMixer::Get().VoiceCount();
    TouchDown(engine::Camera::Main()->WorldToScreen(k_Drum));
    StepFrames(1);
    EXPECT_EQ(engine::AudioMixer::Get().VoiceCount(), voices + 1);
    EXPECT_EQ(Source().Clip(), Clip(activities_test::k_Words[0])) << "the word stays the source's clip";
}

TEST_F(SyllableDrumTest, TwoFingersPressingTheDrumTogetherAreTwoTaps) {
    Play();
    const engine::Camera& camera = *engine::Camera::Main();
    // Both fingers go down before the frame is stepped, so one frame sees two presses. The last
    // argument tells the fingers apart and pairs each lift with its press.
    TouchDown(camera.WorldToScreen(k_Drum + Vec2{-1, 0}), 0);
    TouchDown(camera.WorldToScreen(k_Drum + Vec2{1, 0}), 1);
    StepFrames(1);
    TouchUp(camera.WorldToScreen(k_Drum + Vec2{-1, 0}), 0);
    TouchUp(camera.WorldToScreen(k_Drum + Vec2{1, 0}), 1);
    StepFrames(1);
    EXPECT_EQ(Controller().TouchCount(), 2);
    TapWorld({5, 3});
    EXPECT_EQ(Controller().TouchCount(), 2) << "a tap beside the drum is no tap";
}

TEST_F(SyllableDrumTest, TheSticksAlternateFromTheLeftAndCarryOnIntoTheNextWord) {
    Play();
    EXPECT_EQ(StickOfNextTap(), "left");
    EXPECT_EQ(StickOfNextTap(), "right");
    EXPECT_EQ(StickOfNextTap(), "left");
    Controller().SaveAmountOfTouchesAndGoToNextQuestion();
    EXPECT_EQ(StickOfNextTap(), "right") << "an odd count leaves the right stick next";
    // The save sets the count back to 0 but not the turn of the sticks.
    EXPECT_EQ(Controller().TouchCount(), 1);
}

TEST_F(SyllableDrumTest, AResumedEvaluationStartsWithItsFirstUnansweredWordAndNoTaps) {
    Play();
    TapDrum(2);
    Controller().SaveAmountOfTouchesAndGoToNextQuestion();
    TapDrum(2);  // taps on the second word that were never saved
    ResumeFromTheDatabase();
    ASSERT_EQ(ActiveScene().Name(), "SyllableSegmentation");
    StepFrames(1);
    // CurrentWord counts from 0, so 1 is the second word, the one Stored calls 2.
    EXPECT_EQ(Controller().CurrentWord(), 1);
    EXPECT_EQ(Controller().TouchCount(), 0);
    EXPECT_EQ(Source().Clip(), Clip(activities_test::k_Words[1]));
    EXPECT_TRUE(Source().IsPlaying());
    // Had the two unsaved taps been kept, the stored count would be 5, not 3.
    TapDrum(3);
    Controller().SaveAmountOfTouchesAndGoToNextQuestion();
    EXPECT_EQ(Stored(1), std::make_pair(std::string("1"), std::string("2")));
    EXPECT_EQ(Stored(2), std::make_pair(std::string("1"), std::string("3")));
}

TEST_F(SyllableDrumTest, AResumedEvaluationWithEveryWordAnsweredHandsBackWithoutAWord) {
    OnlyOpen({"Boot", "SyllableSegmentation"});
    StartEvaluationAt(EvaluationType::Verbal, Sections::BW_Syllable_Segmentation);
    for (int item = 1; item <= 5; ++item) Manager().SaveAnswer(Sections::BW_Syllable_Segmentation, item, "1", "2");
    Manager().UpdateEvaluationAssessment();
    ResumeFromTheDatabase();
    ASSERT_EQ(ActiveScene().Name(), "SyllableSegmentation");
    StepFrames(1);
    EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::Verbal_Space);
    EXPECT_FALSE(Source().IsPlaying());
    // Two seconds is as long as the other tests wait for the replay button, so a word started by
    // mistake would have shown it by now.
    StepSeconds(2);
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    const int index = Manager().CurrentSectionIndex();
    Controller().SaveAmountOfTouchesAndGoToNextQuestion();
    EXPECT_EQ(Manager().CurrentSectionIndex(), index) << "nothing left to save, and handed back once";
    EXPECT_EQ(Stored(5), std::make_pair(std::string("1"), std::string("2")));
}

}  // namespace
