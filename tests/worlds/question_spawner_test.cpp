/*
 * Opens the worlds scene for one section of an evaluation and steps the app frame by frame,
 * checking which questions appear, when they appear and what is left behind. The fixture writes
 * the scene, brings the flow to the section and opens the worlds; the tests then step until a
 * condition holds, touch options and read the results. Those results are the stored answers, the
 * list of scene loads and the current section, which the game manager and GlobalData share with
 * the spawner. The recurring rule is that a section hands back to the flow once, whether it was
 * answered, resumed or skipped.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/render/animator.hpp"
#include "engine/ui/ui_driver.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"
#include "support/worlds_fixture.hpp"
#include "worlds/background_creator.hpp"
#include "worlds/parallax_controller.hpp"
#include "worlds/question.hpp"
#include "worlds/question_spawner.hpp"

namespace {

using engine::LogLevel;
using semilla::EvaluationType;
using semilla::GlobalData;
using semilla::Sections;
using worlds_test::QuestionSpec;

// Gives the tests a running section plus small probes for the scene around the live question. Play
// has to come first, since the probes look up objects such as the replay button and the background
// by their path in the opened scene.
class QuestionSpawnerTest : public worlds_test::WorldsTest {
protected:
    // Writes the scene with every world's whole section, then starts an evaluation of the
    // type, walks to the section and opens the worlds.
    void Play(EvaluationType type, Sections section, const std::vector<QuestionSpec>& changes = {},
              bool introClips = true) {
        // Builds the questions of six world sections, although a test plays one of them, so that
        // the flow can be started at whichever section the test names.
        std::vector<QuestionSpec> questions;
        for (Sections world : {Sections::Verbal_Market, Sections::Verbal_UnderSea, Sections::Verbal_Space,
                               Sections::Math_Market, Sections::Math_UnderSea, Sections::Math_Space})
            for (const QuestionSpec& question : worlds_test::WholeSection(world)) questions.push_back(question);
        // A change replaces the question with the same section and number as a whole, so fields
        // left unset in it take the defaults of QuestionSpec. A change that matches no question
        // has no effect and is not reported.
        for (const QuestionSpec& change : changes)
            for (QuestionSpec& question : questions)
                if (question.section == change.section && question.number == change.number) question = change;
        WriteWorldsScene({questions, introClips});
        StartEvaluationAt(type, section);
        // Opening does not yet run the frame in which the spawner starts. Tests rely on that gap:
        // one saves answers in it, others start their clock there.
        OpenWorlds();
    }
    // Seconds of app time from now until the first question exists.
    double SecondsUntilFirstQuestion() {
        // The clock starts at the call, so a frame stepped between Play and this method would
        // shorten the measured wait. If no question comes within 10 seconds the result is -1,
        // which lies outside the tolerance of the positive waits compared with it.
        const double start = GetEngine().Elapsed();
        if (!StepUntil([this] { return Live() != nullptr; }, 10)) return -1;
        return GetEngine().Elapsed() - start;
    }
    // Gives 0 while no question is live; the sections under test number their questions from 1, so
    // 0 cannot be mistaken for an item.
    int LiveNumber() { return Live() ? Live()->QuestionNumber() : 0; }
    // Answers the live question with option 1 once it waits, and steps until it is gone.
    void AnswerAndLetGo() {
        // A failed ASSERT here returns from this helper alone; the calling test records the
        // failure and carries on with its next line.
        ASSERT_TRUE(StepUntilOpen());
        TouchOption(1);
        // The pointer is kept for comparison. The wait ends when the next question has taken its
        // place or, after the last item, when Live() is null.
        semilla::Question* answered = Live();
        ASSERT_TRUE(StepUntil([&] { return Live() != answered; }, 15));
    }
    bool ReplayShown() { return ActiveScene().Find("Canvas/ReplayButton")->ActiveSelf(); }
    bool BackgroundMoving() {
        return ActiveScene()
            .Find("Background")
            ->GetComponent<semilla::BackgroundCreator>()
            ->CurrentParallax()
            ->IsMoving();
    }
    std::string AvatarState(const char* avatar) {
        return ActiveScene().Find(std::string(avatar) + "/Body")->GetComponent<engine::Animator>()->CurrentState();
    }
    int QuestionCopies() {
        int copies = 0;
        // Looks through the scene's root objects rather than asking Live(), so a second question
        // that the spawner had lost track of would still be counted. One already marked for
        // destruction is left out, as it may remain among the roots for a while.
        for (const auto& root : ActiveScene().Roots())
            if (root->GetComponent<semilla::Question>() && !root->IsDestroyRequested()) ++copies;
        return copies;
    }
};

// Runs the eight items of Verbal_Market to the end. The answer is read right after the touch,
// before the question has left, which shows that storing does not wait for the section to finish.
TEST_F(QuestionSpawnerTest, AWholeSectionRunsQuestionByQuestionStoresEveryAnswerAndHandsBackOnce) {
    Play(EvaluationType::Verbal, Sections::Verbal_Market);
    std::vector<int> shown;
    for (int item = 1; item <= 8; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        ASSERT_TRUE(StepUntilOpen());
        shown.push_back(LiveNumber());
        EXPECT_EQ(QuestionCopies(), 1) << "never more than one question on screen";
        TouchOption(1);
        // Items count from 1 and the stored list from 0, so item 8 is found at index 7.
        EXPECT_EQ(StoredAnswers(Sections::Verbal_Market).at(static_cast<std::size_t>(item - 1)).answer, "1")
            << "stored as it is given";
        semilla::Question* answered = Live();
        ASSERT_TRUE(StepUntil([&] { return Live() != answered; }, 15));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Live(), nullptr);
    EXPECT_EQ(Loads().back(), "VideoScene") << "Verbal_UnderSea, next, has its video";
    EXPECT_EQ(GlobalData::CurrentSection, Sections::Verbal_UnderSea);
    EXPECT_EQ(StoredIndexAndStatus(), (std::pair<int, int>{3, -1}));
    for (const semilla::Answer& answer : StoredAnswers(Sections::Verbal_Market)) {
        EXPECT_EQ(answer.answer, "1");
        EXPECT_EQ(answer.answer_detail, "1");
    }
    // The load count is taken after the hand-back and compared 30 seconds later. A second
    // hand-back in that time would add a load, and a further question would show in
    // QuestionCopies.
    const std::size_t loads = Loads().size();
    StepSeconds(30);
    EXPECT_EQ(Loads().size(), loads) << "the refused load leaves the scene, which makes no more questions";
    EXPECT_EQ(QuestionCopies(), 0);
}

// Compares the measured wait with the sum of the clips that should play before the first question.
// Both the section and the evaluation type matter: Math_Market has the skip warning in a Math
// evaluation, but not in a Complete one.
TEST_F(QuestionSpawnerTest, TheIntroductionOfTheWorldAndWhereNeededTheSkipWarningComeFirst) {
    struct Case {
        EvaluationType type;
        Sections section;
        double waits;  // before the first question
    };
    const double buffer = 0.2;
    // The introduction and the warning are each followed by 0.2 seconds, so a case with both clips
    // contains the buffer twice.
    const double warning = worlds_test::k_SkipWarning + buffer;
    const Case cases[] = {
        {EvaluationType::Verbal, Sections::Verbal_Market, worlds_test::k_MarketIntro + buffer + warning},
        {EvaluationType::Complete, Sections::Verbal_Market, worlds_test::k_MarketIntro + buffer + warning},
        {EvaluationType::Math, Sections::Math_Market, worlds_test::k_MarketIntro + buffer + warning},
        {EvaluationType::Complete, Sections::Math_Market, worlds_test::k_MarketIntro + buffer},
        {EvaluationType::Verbal, Sections::Verbal_UnderSea, worlds_test::k_UnderSeaIntro + buffer},
        {EvaluationType::Math, Sections::Math_UnderSea, worlds_test::k_UnderSeaIntro + buffer},
        {EvaluationType::Verbal, Sections::Verbal_Space, worlds_test::k_SpaceIntro + buffer},
        {EvaluationType::Math, Sections::Math_Space, worlds_test::k_SpaceIntro + buffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.section) + " in a " + engine::EnumName(c.type) + " evaluation");
        Play(c.type, c.section);
        // The tolerance is two and a half frames of 1/60 second, about 0.042 seconds. It leaves
        // room for the start frame and for rounding to whole frames, yet is far below the 0.2
        // second buffer, so a missing buffer is noticed.
        EXPECT_NEAR(SecondsUntilFirstQuestion(), c.waits, 2.5 / 60);
        EXPECT_EQ(LiveNumber(), 1);
    }
}

TEST_F(QuestionSpawnerTest, WithoutAnIntroductionClipTheFirstQuestionComesAtTheNextFrame) {
    Play(EvaluationType::Verbal, Sections::Verbal_UnderSea, {}, false);
    StepFrames(1);  // the spawner starts
    EXPECT_EQ(Live(), nullptr) << "not in the frame the spawner starts";
    StepFrames(1);
    EXPECT_NE(Live(), nullptr);

    // The same setup without introduction clips, but in the section that carries the warning. The
    // expected wait is one start frame, the warning and its 0.2 seconds, which shows that the two
    // clips are handled separately.
    Play(EvaluationType::Verbal, Sections::Verbal_Market, {}, false);
    EXPECT_NEAR(SecondsUntilFirstQuestion(), 1.0 / 60 + worlds_test::k_SkipWarning + 0.2, 2.5 / 60)
        << "the skip warning still plays";
}

TEST_F(QuestionSpawnerTest, AResumedSectionShowsOnlyItsUnansweredItemsInOrderAndHandsBackWhenAllAreGiven) {
    std::vector<QuestionSpec> questions = worlds_test::WholeSection(Sections::Verbal_UnderSea);
    WriteWorldsScene({questions});
    StartEvaluationAt(EvaluationType::Verbal, Sections::Verbal_UnderSea);
    // Saves five of the seven items as "0" and leaves 3 and 7 open. Option 1 scores "1" in this
    // section, so an item that was wrongly shown again and answered would no longer read "0" at
    // the end.
    for (int item : {1, 2, 4, 5, 6}) Manager().SaveAnswer(Sections::Verbal_UnderSea, item, "0", "2");
    // Has to come before ClearEvaluation: the checks at the end expect these five answers to have
    // survived the loss of the evaluation held in memory.
    Manager().UpdateEvaluationAssessment();

    // The app stops here; later the evaluator continues the evaluation by its child code.
    GlobalData::ClearEvaluation();
    auto [found, row] = Manager().CheckCodeForUnfinishedTest("K7");
    ASSERT_TRUE(found);
    Manager().RestartUnfinishedEvaluation(row);
    StepFrames(1);
    ASSERT_EQ(ActiveScene().Name(), "Worlds") << "the section resumes without its video";

    EXPECT_NEAR(SecondsUntilFirstQuestion(), worlds_test::k_UnderSeaIntro + 0.2, 2.5 / 60)
        << "the introduction plays on resumption too";
    std::vector<int> shown;
    // Two passes are enough, because only items 3 and 7 are open. The second one ends with no item
    // left, and the next load is then the section that follows.
    for (int pass = 0; pass < 2; ++pass) {
        shown.push_back(LiveNumber());
        AnswerAndLetGo();
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 7}));
    EXPECT_EQ(Loads().back(), "SyllableSegmentation");
    const std::vector<semilla::Answer> stored = StoredAnswers(Sections::Verbal_UnderSea);
    for (int item : {1, 2, 4, 5, 6}) EXPECT_EQ(stored[static_cast<std::size_t>(item - 1)].answer, "0");
    for (int item : {3, 7}) EXPECT_EQ(stored[static_cast<std::size_t>(item - 1)].answer, "1");
}

TEST_F(QuestionSpawnerTest, ASectionWhoseAnswersAreAllGivenHandsBackAtOnceWithoutIntroduction) {
    Play(EvaluationType::Math, Sections::Math_Space);
    // The answers are saved after the scene is opened and before its first frame, so the spawner
    // finds nothing open when it starts. It then hands back in that same frame.
    for (int item = 1; item <= 12; ++item) Manager().SaveAnswer(Sections::Math_Space, item, "1", "1");
    StepFrames(1);  // the spawner starts
    EXPECT_EQ(Loads().back(), "VideoScene") << "EndTest, next, is a video";
    EXPECT_EQ(GlobalData::CurrentSection, Sections::EndTest);
    StepSeconds(10);
    EXPECT_EQ(Live(), nullptr) << "no introduction, no question";
}

TEST_F(QuestionSpawnerTest, AnItemLeftUnansweredIsShownAgainAfterTheLastOne) {
    // Item 2 of Math_Space passes without waiting; the child lets it go by.
    QuestionSpec passing;
    passing.section = Sections::Math_Space;
    passing.number = 2;
    // A question that does not wait crosses the screen and leaves by itself, which is how an item
    // can end without an answer.
    passing.waits = false;
    passing.several = true;
    Play(EvaluationType::Math, Sections::Math_Space, {passing});
    std::vector<int> shown;
    for (int item = 1; item <= 12; ++item) {
        ASSERT_TRUE(StepUntil([this] { return Live() != nullptr; }, 20));
        shown.push_back(LiveNumber());
        // Item 2 is left untouched until the next question replaces it; the other eleven are
        // answered. The list of shown items therefore still runs from 1 to 12, and item 2 returns
        // only after 12.
        if (LiveNumber() == 2) {
            ASSERT_TRUE(StepUntilNextQuestion());
            continue;
        }
        AnswerAndLetGo();
    }
    ASSERT_TRUE(StepUntil([this] { return Live() != nullptr; }, 20));
    EXPECT_EQ(LiveNumber(), 2) << "the second pass";
    EXPECT_EQ(Loads().back(), "Worlds") << "not handed back yet";
    // This question does not stop, so the touch is timed by position. The view reaches from -8 to
    // 8, and with its centre left of x = 4 the question is well inside it.
    ASSERT_TRUE(StepUntil([this] { return Live()->GetGameObject().Position().x < 4; }, 20));
    TouchOption(1);
    ASSERT_TRUE(StepUntil([this] { return Live() == nullptr; }, 20));
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Loads().back(), "VideoScene");
    EXPECT_EQ(StoredAnswers(Sections::Math_Space).at(1).answer, "1");
}

TEST_F(QuestionSpawnerTest, SkippingHandsBackOnceAndLeavesTheRestUnanswered) {
    Play(EvaluationType::Verbal, Sections::Verbal_Space);
    AnswerAndLetGo();
    ASSERT_TRUE(StepUntilOpen());
    semilla::Question* second = Live();
    // Taken before the skip, so that the later checks can tell one step of the flow from two.
    const int index = Manager().CurrentSectionIndex();

    // The evaluator holds the skip control for more than its 3 seconds.
    Hold({1600 - 80, 1000 - 80}, 3.2);
    EXPECT_EQ(Manager().CurrentSectionIndex(), index + 1);
    EXPECT_EQ(Loads().back(), "OralCommunication");
    EXPECT_EQ(Live(), second) << "the live question is left to the scene change";
    const std::vector<semilla::Answer> stored = StoredAnswers(Sections::Verbal_Space);
    EXPECT_EQ(stored[0].answer, "1");
    for (std::size_t i = 1; i < stored.size(); ++i) EXPECT_EQ(stored[i].answer, "N/A") << "item " << i + 1;

    // Asks for a second skip directly, after the held control has already caused the first. It
    // must be refused with a log entry, and the section index must stay where the first skip put
    // it.
    Spawner().SkipSection();
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "already handed back"));
    // Answering the question that is still on screen would normally bring the next one. After the
    // hand-back it must neither create a question nor move the flow again, even after 20 seconds.
    TouchOption(1);
    StepSeconds(20);
    EXPECT_EQ(Manager().CurrentSectionIndex(), index + 1) << "the flow moved once";
    EXPECT_EQ(QuestionCopies(), 1) << "no question follows a hand-back";
}

TEST_F(QuestionSpawnerTest, SkippingDuringTheIntroductionCreatesNoQuestion) {
    Play(EvaluationType::Math, Sections::Math_UnderSea);
    // The spawner starts in the first of these frames, so the skip meets a running introduction
    // rather than a spawner that has yet to begin.
    StepFrames(2);
    Spawner().SkipSection();
    EXPECT_EQ(Loads().back(), "Arithmetic");
    StepSeconds(5);
    EXPECT_EQ(Live(), nullptr);
}

TEST_F(QuestionSpawnerTest, TheReplayButtonIsOfferedOnceTheQuestionWaitsOpenAndReplaysItsInstruction) {
    Play(EvaluationType::Verbal, Sections::Verbal_Market);
    EXPECT_FALSE(ReplayShown());
    // Called while the introduction is still playing, so there is no live question to replay; the
    // call must simply do nothing.
    Spawner().ReplayInstructions();
    EXPECT_FALSE(ReplayShown()) << "with no live question nothing happens";
    ASSERT_TRUE(StepUntil([this] { return Live() != nullptr; }, 5));
    EXPECT_FALSE(ReplayShown());
    ASSERT_TRUE(StepUntilOpen());
    EXPECT_TRUE(ReplayShown());
    StepSeconds(3);  // the first narration is long over

    // Presses the button through the UI, which also checks that it is connected to the replay. The
    // button hides at once and comes back within the length of the instruction plus 0.2 seconds.
    ASSERT_TRUE(engine::UiDriver::Press("Canvas/ReplayButton"));
    EXPECT_FALSE(ReplayShown());
    EXPECT_TRUE(Live()->InstructionSource()->IsPlaying());
    ASSERT_TRUE(StepUntil([this] { return ReplayShown(); }, worlds_test::k_Instruction + 0.2));
    TouchOption(2);
    EXPECT_FALSE(ReplayShown()) << "hidden once the answer sets the world moving";
}

TEST_F(QuestionSpawnerTest, TheWorldStopsWhileAQuestionWaitsAndMovesOnOnceItIsAnswered) {
    Play(EvaluationType::Math, Sections::Math_Market);
    // Background and avatar are checked together in each phase, since both have to follow the same
    // change: moving before the question waits, still while it waits, moving again after the
    // touch.
    StepFrames(2);
    EXPECT_TRUE(BackgroundMoving());
    EXPECT_EQ(AvatarState("MarketAvatar"), "Move");
    ASSERT_TRUE(StepUntilOpen());
    EXPECT_FALSE(BackgroundMoving());
    EXPECT_EQ(AvatarState("MarketAvatar"), "Idle");
    TouchOption(3);
    EXPECT_TRUE(BackgroundMoving());
    EXPECT_EQ(AvatarState("MarketAvatar"), "Move");
}

TEST_F(QuestionSpawnerTest, AQuestionIsCreatedOneUnitBeyondTheRightEdgeAndDestroyedOneUnitBeyondTheLeft) {
    QuestionSpec narrow;
    narrow.section = Sections::Math_UnderSea;
    narrow.number = 1;
    // A width of 4 gives 2 + 8 + 1 = 11 for both limits. The unchanged second question is 10 wide
    // and so starts at 5 + 8 + 1 = 14, which shows that the distance is worked out per question.
    narrow.width = 4;
    Play(EvaluationType::Math, Sections::Math_UnderSea, {narrow});
    ASSERT_TRUE(StepUntil([this] { return Live() != nullptr; }, 5));
    EXPECT_FLOAT_EQ(Live()->GetGameObject().Position().x, 11) << "4/2 + 16/2 + 1";
    ASSERT_TRUE(StepUntilOpen());
    TouchOption(1);
    engine::GameObject& first = Live()->GetGameObject();
    // Where it was after each frame it lived through.
    std::vector<float> seen;
    ASSERT_TRUE(StepUntil(
        [&] {
            // The address is compared before the position is read, so `first` is not used once its
            // question has been replaced.
            if (!Live() || &Live()->GetGameObject() != &first) return true;
            seen.push_back(first.Position().x);
            return false;
        },
        10));
    // The check below looks at the last two positions. The question is destroyed after the first
    // frame that ends left of -11, so the last one lies beyond the limit and the one before it
    // does not.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen.back(), -11) << "its centre had passed -11";
    EXPECT_GE(seen[seen.size() - 2], -11) << "and was still there while it had not";
    EXPECT_EQ(LiveNumber(), 2) << "the next question comes at once";
    EXPECT_FLOAT_EQ(Live()->GetGameObject().Position().x, 14);
}

}  // namespace
