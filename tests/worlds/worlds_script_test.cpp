/*
 * Plays JSON scripts against a Worlds scene that holds the Verbal_Market questions, and checks
 * what the object steps do to it. Run parses a script and plays it on the fixture's engine; runs
 * within one test share the scene, so a later script continues from where the earlier one left it.
 * Results are read from the stored answers, from a behaviour that records touches, or from the
 * log. The last test stops at Script::Parse, as its scripts must be refused before anything is
 * played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script.hpp"
#include "app/script_runner.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/input.hpp"
#include "support/worlds_fixture.hpp"
#include "worlds/question.hpp"
#include "worlds/question_option.hpp"

namespace {

using engine::LogLevel;
using engine::Vec2;
using semilla::Sections;

// Where the first finger of the screen began and ended.
class TouchRecorder : public engine::Behaviour {
public:
    void Update() override {
        // Keeps the latest beginning and end, so a second drag overwrites the first and one
        // recorder can serve several runs.
        for (const engine::Touch& touch : engine::Input::Touches()) {
            if (touch.phase == engine::TouchPhase::Began) began = touch.position;
            if (touch.phase == engine::TouchPhase::Ended) ended = touch.position;
        }
    }
    Vec2 began{-1, -1};
    Vec2 ended{-1, -1};
};

// Scripted runs of the market world: the first question is item 1, `Q_Verbal_Market_1`.
class WorldsScriptTest : public worlds_test::WorldsTest {
protected:
    void SetUp() override {
        WriteWorldsScene({worlds_test::WholeSection(Sections::Verbal_Market)});
        StartEvaluationAt(semilla::EvaluationType::Verbal, Sections::Verbal_Market);
        OpenWorlds();
    }
    // A script that doesn't parse records a failure of its own besides returning false. A test
    // that expects false therefore can't pass because of a mistake in its script.
    bool Run(const std::string& script) {
        std::string error;
        auto steps = semilla::Script::Parse(script, error);
        EXPECT_TRUE(steps) << error;
        return steps && semilla::ScriptRunner(*steps).Run(GetEngine(), semilla::FramePacing{});
    }
    // Gives the position at the moment of the call; the path must exist, since the result of Find
    // is used unchecked.
    Vec2 ScreenCentreOf(const std::string& path) {
        return engine::Camera::Main()->WorldToScreen(ActiveScene().Find(path)->Position());
    }
};

TEST_F(WorldsScriptTest, AScriptWaitsForTheQuestionAndTapsAnOptionAsAChildWould) {
    // The replay button is hidden at first, and a wait on a hidden object doesn't succeed, so the
    // second step holds the tap back until the button shows.
    ASSERT_TRUE(Run(R"([
        {"type": "waitForObject", "path": "Q_Verbal_Market_1/Option2"},
        {"type": "waitForObject", "path": "Canvas/ReplayButton", "timeout": 15},
        {"type": "tapObject", "path": "Q_Verbal_Market_1/Option2"}
    ])"));
    const semilla::Answer stored = StoredAnswers(Sections::Verbal_Market).at(0);
    EXPECT_EQ(stored.answer, "0");
    EXPECT_EQ(stored.answer_detail, "2");
}

TEST_F(WorldsScriptTest, ADragGoesFromAnObjectToAnotherOrToAPoint) {
    ASSERT_TRUE(Run(R"([{"type": "waitForObject", "path": "Canvas/ReplayButton", "timeout": 15}])"));
    // Added after the waiting script has run, so it sees only the touches of the drags below.
    auto& recorder = CreateObject("Recorder").AddComponent<TouchRecorder>();
    // Both points are measured before the drag, because its touch answers the question, which then
    // moves away.
    const Vec2 first = ScreenCentreOf("Q_Verbal_Market_1/Option1");
    const Vec2 third = ScreenCentreOf("Q_Verbal_Market_1/Option3");

    ASSERT_TRUE(Run(R"([{"type": "dragObject", "path": "Q_Verbal_Market_1/Option1",
                         "toObject": "Q_Verbal_Market_1/Option3", "seconds": 0.5}])"));
    EXPECT_EQ(recorder.began, first);
    EXPECT_EQ(recorder.ended, third);
    EXPECT_TRUE(OptionOf(*Live(), 1)->IsSelected()) << "the touch began on option 1";

    // Answered, the question leaves: the drag starts where the option is now.
    const Vec2 leaving = ScreenCentreOf("Q_Verbal_Market_1/Option3");
    ASSERT_TRUE(Run(R"([{"type": "dragObject", "path": "Q_Verbal_Market_1/Option3",
                         "to": [-6, 3], "world": true, "seconds": 0.2}])"));
    EXPECT_EQ(recorder.began, leaving);
    // With "world" set, the script's point is in world units, while touches are recorded in screen
    // units, hence the conversion.
    EXPECT_EQ(recorder.ended, engine::Camera::Main()->WorldToScreen({-6, 3}));
}

TEST_F(WorldsScriptTest, AStepThatCannotFindItsObjectFailsAndSaysWhy) {
    struct Case {
        const char* script;
        const char* why;
    };
    const Case cases[] = {
        {R"([{"type": "tapObject", "path": "Nowhere/Option1"}])", "there is no object at \"Nowhere/Option1\""},
        {R"([{"type": "tapObject", "path": "Canvas/ReplayButton"}])", "\"Canvas/ReplayButton\" is hidden"},
        {R"([{"type": "tapObject", "path": "Canvas/SkipButton"}])", "\"Canvas/SkipButton\" has no collider to tap"},
        {R"([{"type": "dragObject", "path": "Canvas/SkipButton", "toObject": "Nowhere", "seconds": 1}])",
         "there is no object at \"Nowhere\""},
        {R"([{"type": "waitForObject", "path": "Nowhere", "timeout": 0.2}])",
         "after 0.2 s: there is no object at \"Nowhere\""},
        {R"([{"type": "waitForObject", "path": "Canvas/Cover", "timeout": 0.2}])",
         "after 0.2 s: \"Canvas/Cover\" is hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Cases share fragments of text, such as "there is no object at", so a message left from
        // an earlier case could otherwise satisfy this one.
        Logged().Clear();
        EXPECT_FALSE(Run(c.script));
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, c.why));
    }
}

TEST_F(WorldsScriptTest, TheNewStepsRefuseWhatTheyDoNotTake) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Steps are numbered from 1 in the messages, so the single step of each script is step 1.
    const Case cases[] = {
        {R"([{"type": "dragObject", "path": "A", "to": [1, 2], "toObject": "B", "seconds": 1}])",
         "step 1 takes only one of \"to|toObject\""},
        {R"([{"type": "dragObject", "path": "A", "seconds": 1}])", "step 1 needs \"to|toObject\""},
        {R"([{"type": "tapObject", "at": [1, 2]}])", "step 1 has the unknown member \"at\""},
        {R"([{"type": "waitForObject", "path": "A", "timeout": -1}])", "step 1 member \"timeout\" must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        EXPECT_FALSE(semilla::Script::Parse(c.script, error));
        // Looks for a fragment, not the whole text: the timeout case fixes the wording only up to
        // "must be".
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
