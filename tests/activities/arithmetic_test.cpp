/*
 * Plays the arithmetic scene by touch and checks what its controller records. A touch changes only
 * the answer in the running evaluation; GoToNextSection then stores it and moves the flow on. Live
 * reads the evaluation in memory and Stored the saved one, so comparing them shows when the
 * writing happens. Other tests cover the sound, the replay control and a scene opened with no flow
 * behind it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_fixture.hpp"
#include "activities/arithmetic_controller.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"

namespace {

using activities_test::Texts;
using engine::LogLevel;
using engine::Vec2;
using semilla::EvaluationType;
using semilla::Sections;

// The answers "Tres", "Cinco" (the correct one) and "Cuatro" stand at x = -3, 0 and 3, y = -2.
class ArithmeticTest : public activities_test::ActivityTest {
protected:
    void Play() {
        StartEvaluationAt(EvaluationType::Math, Sections::BW_Arithmetic);
        Open("Arithmetic");
        // Open leaves the behaviours awake but not started; this frame starts them and with them
        // the instruction.
        StepFrames(1);
    }
    semilla::ArithmeticController& Controller() { return *ComponentAt<semilla::ArithmeticController>("Controller"); }
    engine::AudioSource& Narrator() { return *ComponentAt<engine::AudioSource>("Controller"); }
    void Touch(const std::string& answer) { TapWorld(Find(answer)->Position()); }
    std::pair<std::string, std::string> Live() { return Texts(LiveAnswers(Sections::BW_Arithmetic).at(0)); }
    std::pair<std::string, std::string> Stored() { return Texts(StoredAnswers(Sections::BW_Arithmetic).at(0)); }
};

TEST_F(ArithmeticTest, TheLastTouchBeforeContinueIsTheAnswerTheFlowStores) {
    struct Case {
        std::vector<std::string> touches;
        const char* answer;
    };
    // The last touch decides: "Tres" then "Cinco" gives "1", while "Cinco" then "Cuatro" gives
    // "0". With no touch the item keeps its "N/A". Answer and detail hold the same text in this
    // activity.
    const Case cases[] = {
        {{"Tres", "Cinco"}, "1"},
        {{"Cinco", "Cuatro"}, "0"},
        {{"Cinco"}, "1"},
        {{}, "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.touches.size()) + " touches ending with " +
                     (c.touches.empty() ? "none" : c.touches.back()));
        // The cases share one fixture, so the previous evaluation has to be dropped or its answer
        // would still be there.
        semilla::GlobalData::ClearEvaluation();
        Play();
        for (const std::string& answer : c.touches) Touch(answer);
        EXPECT_EQ(Live(), std::make_pair(std::string(c.answer), std::string(c.answer)));
        EXPECT_EQ(Stored().first, "N/A") << "a touch is not written by itself";
        Controller().GoToNextSection();
        EXPECT_EQ(Stored(), std::make_pair(std::string(c.answer), std::string(c.answer)));
        EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::Math_Space);
    }
}

TEST_F(ArithmeticTest, EachTouchOnAnAnswerPlaysTheInteractionSound) {
    Play();
    // The count is taken after the start because the narration may already hold a voice; only the
    // difference matters.
    const std::size_t voices = engine::AudioMixer::Get().VoiceCount();
    TouchDown(engine::Camera::Main()->WorldToScreen({-3, -2}));
    StepFrames(1);
    EXPECT_EQ(engine::AudioMixer::Get().VoiceCount(), voices + 1);
    TapWorld({-6, 3});
    // The "0" comes from the touch on "Tres" above; the tap at (-6, 3) hits no answer.
    EXPECT_EQ(Live().first, "0") << "a touch beside every answer changes nothing";
}

TEST_F(ArithmeticTest, AFingerThatSlidesOntoAnAnswerSavesNothing) {
    Play();
    // The finger goes down above "Cinco" and only then reaches it. "Cinco" is correct, so a
    // wrongly accepted slide would show as "1".
    DragWorld({0, 1.5f}, {0, -2}, 0.3);
    TouchDown(engine::Camera::Main()->WorldToScreen({-3, 0.5f}));
    StepFrames(1);
    TouchMove(engine::Camera::Main()->WorldToScreen({-3, -2}));
    // Resting on "Tres" for half a second, and lifting there, must not count as a touch either.
    StepSeconds(0.5);
    TouchUp(engine::Camera::Main()->WorldToScreen({-3, -2}));
    StepFrames(1);
    EXPECT_EQ(Live(), std::make_pair(std::string("N/A"), std::string("N/A")));
}

TEST_F(ArithmeticTest, TheInstructionPlaysAtTheStartAndAgainOnReplay) {
    Play();
    EXPECT_EQ(Narrator().Clip(), Clip(activities_test::k_FirstInstruction));
    EXPECT_TRUE(Narrator().IsPlaying());
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    // The control returns a short wait after the clip ends: at 1.12 s the 1 s clip is over and so
    // is the wait.
    StepSeconds(activities_test::k_FirstInstruction.seconds + 0.12);
    EXPECT_FALSE(Narrator().IsPlaying());
    EXPECT_TRUE(Shown("Canvas/ReplayButton"));
    Press("Canvas/ReplayButton");
    EXPECT_TRUE(Narrator().IsPlaying());
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    StepSeconds(0.5);
    Controller().RePlayInstruction();  // again before the earlier playback is over
    // This is 1.5 s after the first replay, whose own wait would have ended by 1.12 s and shown
    // the control. It is only 1 s into the second, so the control must still be hidden.
    StepSeconds(activities_test::k_FirstInstruction.seconds);
    EXPECT_FALSE(Shown("Canvas/ReplayButton")) << "the earlier wait was stopped";
    StepSeconds(0.12);
    EXPECT_TRUE(Shown("Canvas/ReplayButton"));
}

TEST_F(ArithmeticTest, ContinueHandsBackOnce) {
    Play();
    Touch("Cinco");
    Controller().GoToNextSection();
    // Read after the first hand-back, so that any further step of the flow would change it.
    const int index = Manager().CurrentSectionIndex();
    Controller().GoToNextSection();
    EXPECT_EQ(Manager().CurrentSectionIndex(), index);
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "The arithmetic activity has already handed back to the flow"));
}

TEST_F(ArithmeticTest, WithoutTheFlowATouchSavesNothingAndContinueStays) {
    // No evaluation is started here, so the scene runs without a GameManager.
    Open("Arithmetic");
    StepFrames(1);
    Touch("Cinco");
    Controller().GoToNextSection();
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "The sum was answered but there is no GameManager to save it"));
    // The history holds only the test's own request, so the controller asked for no other scene.
    EXPECT_EQ(Loads(), std::vector<std::string>{"Arithmetic"});
}

}  // namespace
