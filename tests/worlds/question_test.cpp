/*
 * Follows a single question from its creation to its exit and checks its speed, its narration, the
 * opening and closing of its options, and the scoring of touches. Most tests describe the question
 * in a QuestionSpec, make it the first of Verbal_Market and step frames until a moment of
 * interest. Times are checked from both sides: a step that ends just before the expected moment,
 * then a few frames that carry it just past. The last test sets up the global evaluation by hand,
 * to see what a touch does when there is no game manager to save it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "model/global_data.hpp"
#include "support/worlds_fixture.hpp"
#include "worlds/question.hpp"
#include "worlds/question_option.hpp"
#include "worlds/question_spawner.hpp"

namespace {

using engine::Color;
using engine::LogLevel;
using engine::Vec2;
using semilla::Sections;
using worlds_test::k_ScreenWidth;
using worlds_test::OptionKind;
using worlds_test::QuestionSpec;

// With a screen 16 units wide this is 16/13, about 1.23 units a second, so a question covers one
// screen width in 13 seconds. The fast speed is 32/13, about 2.46.
constexpr float k_Normal = k_ScreenWidth / 13;
constexpr float k_Fast = 2 * k_Normal;
constexpr double k_Frame = 1.0 / 60.0;

// The short helpers go through Q(), which dereferences Live(), so they may be used only while a
// question exists.
class QuestionTest : public worlds_test::WorldsTest {
protected:
    // Plays Verbal_Market, whose first question is `first`, until that question is created.
    void PlayFirst(const QuestionSpec& first) {
        OpenVerbalMarketWithFirst(first);
        // A failed ASSERT inside the opening helper returns from that helper alone, so it is
        // checked here before stepping. HasFatalFailure covers the whole test: a fatal failure in
        // an earlier case of a loop stops this one as well.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StepUntil([this] { return Live() != nullptr; }, 10));
    }
    semilla::Question& Q() { return *Live(); }
    float X() { return Q().GetGameObject().Position().x; }
    semilla::QuestionOption& Option(int number) { return *OptionOf(Q(), number); }
    // A question without options counts as open, because the loop finds nothing closed.
    bool AllOpen() {
        for (const auto& option : Q().Options())
            if (!option->IsInteractable()) return false;
        return true;
    }
    // An option counts as lit when its colour is anything but white, so the tests do not depend on
    // the highlight colour.
    bool Lit(int number) {
        return Option(number).GetGameObject().GetComponent<engine::SpriteRenderer>()->GetColor() != Color::White();
    }
    bool ReplayShown() { return ActiveScene().Find("Canvas/ReplayButton")->ActiveSelf(); }
    bool Instructing() { return Q().InstructionSource()->IsPlaying(); }
    semilla::Answer StoredFirst() { return StoredAnswers(Sections::Verbal_Market).at(0); }
};

TEST_F(QuestionTest, AWaitingQuestionEntersFastNarratesAfterTwoSecondsAndStopsExactlyInTheCentre) {
    PlayFirst({});
    EXPECT_FLOAT_EQ(X(), 14) << "width 10 on a screen 16 wide: 1 unit beyond the right edge";
    EXPECT_FALSE(AllOpen()) << "its options are closed until it has arrived";
    StepFrames(1);  // it starts and moves from the frame after its creation
    const float start = X();
    StepSeconds(1);
    EXPECT_NEAR((start - X()) / 1.0f, k_Fast, 1e-3) << "32/13 units a second";
    EXPECT_FALSE(Instructing());
    // Together with the steps above this makes 1 + 60 + 59 = 120 frames, exactly 2 seconds, and
    // the question is still silent. The two frames that follow carry it past the mark.
    StepSeconds(1 - k_Frame);
    EXPECT_FALSE(Instructing());
    StepFrames(2);
    EXPECT_TRUE(Instructing()) << "the instruction starts 2 seconds after the question does";

    // 14 × 13 / 32 = 5.69 seconds from its start to the centre.
    StepSeconds(5.6 - 2 - 2 * k_Frame);
    // Now 5.6 seconds have passed since the start, and x is about 14 - 5.6 × 32/13 = 0.22, just
    // short of the centre. The next 0.2 seconds reach past the arrival at 5.69.
    EXPECT_GT(X(), 0);
    EXPECT_FALSE(AllOpen());
    StepSeconds(0.2);
    EXPECT_EQ(Q().GetGameObject().Position(), Vec2{}) << "centred exactly, whatever it overshot";
    EXPECT_TRUE(AllOpen());
    StepSeconds(20);
    EXPECT_EQ(Q().GetGameObject().Position(), Vec2{}) << "it waits for its answer";

    TouchOption(2);
    const float answeredAt = X();
    StepSeconds(1);
    // The margin of 0.05 is slightly more than the 0.041 units of one fast frame, so a frame more
    // or less around the touch does not fail the check.
    EXPECT_NEAR(answeredAt - X(), k_Fast, 0.05) << "it leaves at fast speed";
}

TEST_F(QuestionTest, AQuestionThatDoesNotWaitCrawlsAcrossTheMiddleAndHurriesInAndOut) {
    QuestionSpec passing;
    passing.waits = false;
    passing.several = true;
    PlayFirst(passing);
    StepFrames(1);
    // Width 10 on a screen 16 wide: normal speed for x from -6.5 to 6.5, fast elsewhere.
    int normalFrames = 0;
    int fastFrames = 0;
    // The loop stops at -13, one unit before this question would be destroyed at -14, so that it
    // still exists for the checks after the loop.
    while (Live() && X() > -13) {
        const float before = X();
        StepFrames(1);
        if (!Live()) break;
        const float speed = (before - X()) / static_cast<float>(k_Frame);
        // The zone is judged by the position before the step, because the speed of a frame follows
        // from where the question stood when the frame began. Judging by the new position would
        // misplace the frames that cross 6.5 or -6.5.
        const bool inTheMiddle = before >= -6.5f && before <= 6.5f;
        ASSERT_NEAR(speed, inTheMiddle ? k_Normal : k_Fast, 1e-2) << "from x = " << before;
        ++(inTheMiddle ? normalFrames : fastFrames);
    }
    // The speed is asserted inside the loop, so these counts are needed to show that both zones
    // were really visited.
    EXPECT_GT(normalFrames, 0);
    EXPECT_GT(fastFrames, 0);
    EXPECT_TRUE(AllOpen()) << "its options stayed open all the way";
    EXPECT_FALSE(ReplayShown()) << "a question that does not wait never ends a presentation";
}

// Runs a table of touch sequences and reads the stored answer after each touch. A question with
// several answers scores "1" only while the chosen set equals the correct set: with 3 and 1
// correct, touching 3 gives "0", adding 1 gives "1", and adding 2 gives "0" again. The detail
// lists the choices in ascending order, whatever the order of touching. With a single answer, a
// later touch replaces the earlier one.
TEST_F(QuestionTest, EveryAcceptedTouchIsScoredAndStoredAtOnce) {
    struct Case {
        const char* what;
        bool waits;
        bool several;
        std::vector<int> correct;
        std::vector<int> touches;
        std::vector<std::pair<const char*, const char*>> stored;  // after each touch: answer, detail
    };
    const Case cases[] = {
        {"single answer, the correct option", true, false, {2}, {2}, {{"1", "2"}}},
        {"single answer, another option", true, false, {2}, {3}, {{"0", "3"}}},
        {"several answers gathered while passing", false, true, {3, 1}, {3, 1}, {{"0", "3"}, {"1", "1|3"}}},
        {"several answers, one too many", false, true, {3, 1}, {3, 1, 2}, {{"0", "3"}, {"1", "1|3"}, {"0", "1|2|3"}}},
        {"a single answer replaced while passing", false, false, {3}, {1, 3}, {{"0", "1"}, {"1", "3"}}},
        // A waiting question takes exactly one touch: the second finds its options closed.
        {"several answers in a question that waits", true, true, {1, 3}, {1, 3}, {{"0", "1"}, {"0", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuestionSpec question;
        question.waits = c.waits;
        question.several = c.several;
        question.correct = c.correct;
        PlayFirst(question);
        // A waiting question can be touched once its options open on arrival. A passing one is
        // open from the start, so the test waits until its centre is left of x = 6 and thus in
        // view.
        if (c.waits)
            ASSERT_TRUE(StepUntilOpen());
        else
            ASSERT_TRUE(StepUntil([this] { return X() < 6; }, 10));
        for (std::size_t i = 0; i < c.touches.size(); ++i) {
            TouchOption(c.touches[i]);
            const semilla::Answer stored = StoredFirst();
            EXPECT_EQ(stored.answer, c.stored[i].first) << "after touch " << i + 1;
            EXPECT_EQ(stored.answer_detail, c.stored[i].second) << "after touch " << i + 1;
        }
        EXPECT_EQ(StoredAnswers(Sections::Verbal_Market).at(1).answer, "N/A") << "the other items are untouched";
        EXPECT_EQ(AllOpen(), !c.waits) << "a question that waits closes its options once answered";
    }
}

TEST_F(QuestionTest, OnArrivalTheOptionsPresentThemselvesOneAfterAnotherBeforeTheyOpen) {
    QuestionSpec question;
    question.kind = OptionKind::Presenting;
    question.presents = true;
    PlayFirst(question);
    ASSERT_TRUE(StepUntil([this] { return Q().GetGameObject().Position() == Vec2{}; }, 10));
    // The instruction ended before the question arrived; each word is 0.4 s, then 0.1 s of pause.
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE("option " + std::to_string(number));
        // Stops at the first frame in which the option is lit, which restarts the timing for each
        // option and keeps rounding errors from adding up over the three.
        ASSERT_TRUE(StepUntil([&] { return Lit(number); }, 1));
        EXPECT_FALSE(AllOpen());
        EXPECT_FALSE(ReplayShown());
        for (int other = 1; other <= 3; ++other)
            if (other != number) {
                EXPECT_FALSE(Lit(other));
            }
        // Two frames short of the word's length the option must still be lit. The three frames
        // after that end one frame past it, when the light must be off.
        StepSeconds(worlds_test::k_Word - 2 * k_Frame);
        EXPECT_TRUE(Lit(number)) << "lit while it speaks";
        StepSeconds(3 * k_Frame);
        EXPECT_FALSE(Lit(number));
    }
    // The last option is followed by its pause of 0.1 seconds as well, so the options open within
    // 0.2 seconds rather than at the moment the light goes out.
    ASSERT_TRUE(StepUntil([this] { return AllOpen(); }, 0.2));
    EXPECT_TRUE(ReplayShown()) << "the presentation is over";
}

TEST_F(QuestionTest, ALongInstructionDelaysThePresentationByAtMostFiveSecondsAfterArrival) {
    struct Case {
        const char* what;
        int options;
    };
    for (const Case& c : {Case{"three presenting options", 3}, Case{"no options at all", 0}}) {
        SCOPED_TRACE(c.what);
        QuestionSpec question;
        question.kind = OptionKind::Presenting;
        question.presents = true;
        question.options = c.options;
        question.instruction = worlds_test::k_LongInstructionClip;
        PlayFirst(question);
        // The question arrives about 5.7 seconds after its start, while the instruction runs from
        // 2 to 14. The limit of 5 seconds after arrival falls near 10.7, so it is reached while
        // the voice is still speaking.
        ASSERT_TRUE(StepUntil([this] { return Q().GetGameObject().Position() == Vec2{}; }, 10));
        ASSERT_TRUE(Instructing()) << "12 seconds of instruction from 2 seconds on";
        StepSeconds(5 - 2 * k_Frame);
        EXPECT_FALSE(ReplayShown());
        // With no options there is no option 1 to look at; for that case the replay button alone
        // shows whether the presentation is over.
        if (c.options > 0) {
            EXPECT_FALSE(Lit(1));
        }
        StepSeconds(3 * k_Frame);
        EXPECT_TRUE(Instructing()) << "still speaking";
        if (c.options > 0) {
            EXPECT_TRUE(Lit(1)) << "the first option presents itself all the same";
        } else {
            EXPECT_TRUE(ReplayShown()) << "without options the presentation ends at once";
        }
    }
}

TEST_F(QuestionTest, ReplayNarratesAgainAndPresentsTheOptionsAgainWithTheOptionsClosedMeanwhile) {
    QuestionSpec presenting;
    presenting.kind = OptionKind::Presenting;
    presenting.presents = true;
    PlayFirst(presenting);
    ASSERT_TRUE(StepUntilOpen());
    // Called on the question itself, so this part covers the narration and the options; the second
    // half goes through the spawner, which also looks after the button.
    Q().ReplayInstruction();
    EXPECT_TRUE(Instructing());
    EXPECT_FALSE(AllOpen());
    // Ends halfway through the 0.1 second pause after the instruction, when no option may be lit
    // yet.
    StepSeconds(worlds_test::k_Instruction + 0.05);
    EXPECT_FALSE(Lit(1)) << "the instruction and 0.1 s first";
    ASSERT_TRUE(StepUntil([this] { return Lit(1); }, 0.2));
    ASSERT_TRUE(StepUntil([this] { return Lit(3); }, 2));
    EXPECT_FALSE(AllOpen());
    ASSERT_TRUE(StepUntil([this] { return AllOpen(); }, 1));
    EXPECT_FALSE(Lit(3));

    QuestionSpec plain;
    PlayFirst(plain);
    ASSERT_TRUE(StepUntilOpen());
    Spawner().ReplayInstructions();
    EXPECT_FALSE(ReplayShown());
    EXPECT_TRUE(Instructing());
    EXPECT_TRUE(AllOpen()) << "a question that does not present itself leaves its options as they are";
    // The same pause seen from both sides: 0.05 seconds after the instruction the button is still
    // hidden, and at 0.15 it is back.
    StepSeconds(worlds_test::k_Instruction + 0.05);
    EXPECT_FALSE(ReplayShown());
    StepSeconds(0.1);
    EXPECT_TRUE(ReplayShown()) << "offered again once the instruction and 0.1 s are over";
}

// The scene without the first scene's managers: no GameManager, no sound manager.
class QuestionWithoutFlowTest : public worlds_test::WorldsTest {};

TEST_F(QuestionWithoutFlowTest, WithoutAGameManagerTheChoiceIsScoredButNotSaved) {
    std::vector<QuestionSpec> questions = worlds_test::WholeSection(Sections::Verbal_Market);
    // Making option 2 correct lets the touch score 1 with detail 2, the pair that the warning must
    // contain.
    questions[0].correct = {2};
    WriteWorldsScene({questions});
    // The evaluation and the section are normally set by the flow. They are set by hand here,
    // before the worlds are opened, so that the question has a section to belong to and the test
    // has an answer to inspect.
    semilla::GlobalData::CurrentEvaluation =
        std::make_shared<semilla::Evaluation>("K7", semilla::Evaluation::LocalNow(), "2019-5-1", "Luz", "Escuela", "F",
                                              "K", 7, semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
    semilla::GlobalData::CurrentSection = Sections::Verbal_Market;
    OpenWorlds();
    ASSERT_TRUE(StepUntilOpen());
    TouchOption(2);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "Question 1 of Verbal_Market was answered (1, 2)"));
    // The score appears in the log, but the evaluation keeps its "N/A". Option 1 is closed as well
    // although option 2 was touched, so the question left its waiting state without a save.
    EXPECT_EQ(semilla::GlobalData::CurrentEvaluation->Assessment.verbal_market.Answers[0].answer, "N/A");
    EXPECT_FALSE(OptionOf(*Live(), 1)->IsInteractable()) << "the question goes on as answered";
}

}  // namespace
