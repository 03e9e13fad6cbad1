/*
 * Checks how boxes are dragged from a shelf to a table of five slots, how the table makes room for
 * them, and how the resulting order is scored. Tests describe the table as a five-character layout
 * such as "_12__": Arrange puts boxes there through the container, and Layout reads them back from
 * their positions. NextTest joins the box names in slot order, compares them with the expected
 * order, stores the result and clears the table for the second test or hands back to the flow.
 * Boxes glide, so positions are read after stepping time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_fixture.hpp"
#include "activities/seriation_controller.hpp"
#include "activities/seriation_draggable_component.hpp"
#include "activities/seriation_draggables_container.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/render/animator.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"

namespace {

using activities_test::Texts;
using engine::LogLevel;
using engine::Vec2;
using semilla::EvaluationType;
using semilla::Sections;
using semilla::SeriationDraggableComponent;

// Boxes "Caja1" to "Caja6" stand on the shelf at x = -5, -3, ... 5 and y = 3; the table's five
// slots are at x = -4, -2, 0, 2, 4 and y = -2, and each box stands half a unit above its slot
// (its anchor point is its bottom edge).
class SeriationTest : public activities_test::ActivityTest {
protected:
    // An evaluation at the seriation section, with its scene started.
    void Play() {
        StartEvaluationAt(EvaluationType::Math, Sections::BW_Seriation);
        Open("Seriation");
        // Starts the scene. Tests that change fields repeat these steps themselves, to call
        // SetField after Open and before this frame.
        StepFrames(1);
    }

    semilla::SeriationController& Controller() { return *ComponentAt<semilla::SeriationController>("Controller"); }
    semilla::SeriationDraggablesContainer& Table() {
        return *ComponentAt<semilla::SeriationDraggablesContainer>("Table");
    }
    engine::AudioSource& Narrator() { return *ComponentAt<engine::AudioSource>("Controller"); }
    SeriationDraggableComponent& Box(char digit) {
        // The digit is both the end of the object's name and the box's character in a layout.
        return *ComponentAt<SeriationDraggableComponent>(std::string("Caja") + digit);
    }
    // Places are two units apart: '3' gives -5 + 2 * 2 = -1.
    static Vec2 Shelf(char digit) { return {-5.0f + 2.0f * static_cast<float>(digit - '1'), 3.0f}; }
    static Vec2 Slot(int index) { return {-4.0f + 2.0f * static_cast<float>(index), -2.0f}; }
    // The position a settled box has. PlaceInClosestSlot takes the slot point itself, half a unit
    // lower.
    static Vec2 OnSlot(int index) { return Slot(index) + Vec2{0.0f, 0.5f}; }
    Vec2 At(char digit) { return Box(digit).GetGameObject().Position(); }

    // Drops boxes on empty slots: "_12__" puts Caja1 in slot 1 and Caja2 in slot 2.
    void Arrange(const std::string& layout) {
        // Boxes are placed from left to right without any touch. A layout must name each box once
        // and its slots must be free beforehand; otherwise the container pushes boxes aside and
        // the result differs from the text.
        for (std::size_t slot = 0; slot < layout.size(); ++slot)
            if (layout[slot] != '_') Table().PlaceInClosestSlot(Box(layout[slot]), Slot(static_cast<int>(slot)));
        // Lets the glides end, so that Layout can find the boxes on their exact places.
        StepSeconds(0.3);
    }
    // Which box stands on each slot, as Arrange writes it, read from where the boxes are.
    std::string Layout() {
        // A slot stays '_' unless a box stands exactly on it, so a box still on its way counts as
        // absent. The table's own record is not asked, which lets tests compare the two.
        std::string layout(5, '_');
        for (char digit = '1'; digit <= '6'; ++digit)
            for (int slot = 0; slot < 5; ++slot)
                if (At(digit) == OnSlot(slot)) layout[static_cast<std::size_t>(slot)] = digit;
        return layout;
    }
    // Turns a layout into the detail text the activity saves: "5_3__" becomes "Caja5|Caja3". Gaps
    // leave no trace, so "1_2__" and "12___" give the same text.
    static std::string Names(const std::string& layout) {
        std::string joined;
        for (char digit : layout)
            if (digit != '_') joined += (joined.empty() ? "Caja" : "|Caja") + std::string(1, digit);
        return joined;
    }
    // Uses the same separator as Names, so the table's list can be compared with a layout.
    static std::string Joined(const std::vector<std::string>& names) {
        std::string joined;
        for (const std::string& name : names) joined += (joined.empty() ? "" : "|") + name;
        return joined;
    }
    bool HighlightShown() { return Shown("Table/Highlight"); }
    std::string State(char digit) {
        return Box(digit).GetGameObject().GetComponent<engine::Animator>()->CurrentState();
    }
};

// ---- Placing a released box: the slot it takes and the room made for it

TEST_F(SeriationTest, ADroppedBoxTakesTheNearestSlotAndPushesTheOthersTowardAFreeOne) {
    // Starting from `before`, `box` is released at `slot`, counted from 0, and the table must then
    // read `after`.
    struct Case {
        const char* what;
        const char* before;
        char box;
        int slot;
        const char* after;
    };
    // Slots 0 and 1 push right first and slots 2 to 4 push left, turning round when that side has
    // no free slot. In "_12_3" with Caja4 on slot 1, the first free slot to the right is 3: Caja2
    // moves to 3, Caja1 to 2, Caja3 stays, giving "_4123". In "12345" with Caja4 on slot 0,
    // lifting it first leaves "123_5", so three boxes shift right into the gap and Caja5 stays.
    const Case cases[] = {
        {"an empty slot: nothing else moves", "1_3__", '2', 1, "123__"},
        {"the first slot can only push right", "1____", '2', 0, "21___"},
        {"the last slot can only push left", "____1", '2', 4, "___12"},
        {"the last slot pushes left across the row", "_1234", '5', 4, "12345"},
        {"left half with a free slot to the right pushes right", "1234_", '5', 1, "15234"},
        {"left half pushes right only up to the first free slot", "_12_3", '4', 1, "_4123"},
        {"left half with the right side full pushes left", "_1234", '5', 1, "15234"},
        {"right half with a free slot to the left pushes left", "_123_", '4', 2, "1243_"},
        {"right half pushes left to the nearest free slot", "_1_23", '4', 3, "_1243"},
        {"right half with the left side full pushes right", "1234_", '5', 3, "12354"},
        {"the middle of an odd row belongs to the right half", "123__", '4', 2, "1243_"},
        {"a full row sends the new box back and moves nobody", "12345", '6', 2, "12345"},
        {"a box taken from its slot frees it before choosing", "12345", '4', 0, "41235"},
        {"a box dropped back on its own slot stays", "12___", '1', 0, "12___"},
        {"a box moved onto its occupied neighbour", "123__", '1', 1, "_123_"},
    };
    Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One scene serves all the cases, so the boxes of the last one go back to the shelf before
        // the next layout is built.
        Table().SendAllBoxesToOriginalPos();
        Arrange(c.before);
        // Stops at a starting layout that was not reached, since the result after it would mean
        // nothing.
        ASSERT_EQ(Layout(), c.before);

        // Released exactly on the slot's point, so the choice of slot is not in question here,
        // only the room made for the box.
        Table().PlaceInClosestSlot(Box(c.box), Slot(c.slot));
        StepSeconds(0.3);

        EXPECT_EQ(Layout(), c.after);
        // Positions and the table's own record are kept apart, and scoring uses the record; a push
        // that updated only one of them would fail here. Gaps are not compared, as Names leaves
        // them out.
        EXPECT_EQ(Joined(Table().GetBoxesInSlottedOrder()), Names(c.after)) << "the table's slots match the boxes";
        // A box that is in no slot must be back at its own shelf place, such as Caja6 when the row
        // is full.
        for (char digit = '1'; digit <= '6'; ++digit) {
            if (std::string(c.after).find(digit) == std::string::npos) {
                EXPECT_EQ(At(digit), Shelf(digit)) << "Caja" << digit << " is on the shelf";
            }
        }
    }
}

TEST_F(SeriationTest, AReleasePointHalfwayBetweenTwoSlotsChoosesTheLowerOne) {
    Play();
    // x = -1 lies one unit from slot 1 at -2 and one from slot 2 at 0, so slot 1 wins.
    Table().PlaceInClosestSlot(Box('1'), {-1.0f, -2.0f});
    // x = 3 is as far from slot 3 at 2 as from slot 4 at 4. The release is a unit above the row,
    // which adds the same to both distances.
    Table().PlaceInClosestSlot(Box('2'), {3.0f, -1.0f});
    StepSeconds(0.3);
    EXPECT_EQ(Layout(), "_1_2_");
}

TEST_F(SeriationTest, WithoutSlotsABoxReturnsToTheShelfWithAWarning) {
    StartEvaluationAt(EvaluationType::Math, Sections::BW_Seriation);
    Open("Seriation");
    // Set between loading and starting, so the table starts with no slots at all.
    SetField(Table(), "slotCoordinates", "[]");
    StepFrames(1);
    // The drop is over the table, so the box does reach the slot search, which then has nothing to
    // choose from.
    DragWorld(Shelf('1'), {0, -1.5f}, 0.2);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "No valid slots available or closest slot calculation failed."));
    StepSeconds(0.3);
    EXPECT_EQ(At('1'), Shelf('1'));
    EXPECT_TRUE(Table().GetBoxesInSlottedOrder().empty());
}

// ---- Dragging

TEST_F(SeriationTest, ABoxDraggedOntoTheTableMovesIntoTheSlotNearestTheFinger) {
    Play();
    TouchDown(engine::Camera::Main()->WorldToScreen(Shelf('3')));
    StepFrames(1);
    EXPECT_TRUE(Box('3').IsDragging());
    EXPECT_EQ(State('3'), "Move");
    // The box has been taken but is still over the shelf, so the table stays dark.
    EXPECT_FALSE(HighlightShown());
    // Half a unit to the right of slot 3 at x = 2 and 1.5 units short of slot 4, so slot 3 is the
    // nearest.
    TouchMove(engine::Camera::Main()->WorldToScreen({2.5f, -1.25f}));
    StepFrames(2);
    EXPECT_EQ(At('3'), (Vec2{2.5f, -1.25f})) << "the box follows the finger";
    EXPECT_TRUE(HighlightShown()) << "a box over the table lights it";

    TouchUp(engine::Camera::Main()->WorldToScreen({2.5f, -1.25f}));
    StepFrames(1);
    EXPECT_FALSE(Box('3').IsDragging());
    EXPECT_EQ(State('3'), "Idle");
    EXPECT_FALSE(HighlightShown());
    // Only one frame has passed since the release. If the box were there already, the glide would
    // have been skipped.
    EXPECT_NE(At('3'), OnSlot(3)) << "it moves there over a short while";
    StepSeconds(0.2);
    EXPECT_EQ(At('3'), OnSlot(3));
    EXPECT_EQ(Table().GetBoxesInSlottedOrder(), std::vector<std::string>{"Caja3"});
}

TEST_F(SeriationTest, ABoxReleasedOffTheTableGlidesBackToItsShelfPlace) {
    Play();
    // x = 6.5 is beyond the last slot and y = 1 well above the row, so the release misses the
    // table.
    DragWorld(Shelf('2'), {6.5f, 1.0f}, 0.2);
    // The drag has just ended, so the box is still on its way back.
    EXPECT_NE(At('2'), Shelf('2'));
    StepSeconds(0.2);
    EXPECT_EQ(At('2'), Shelf('2'));
    EXPECT_TRUE(Table().GetBoxesInSlottedOrder().empty());
}

TEST_F(SeriationTest, TakingASlottedBoxOffTheTableEmptiesItsSlot) {
    Play();
    Arrange("1_2__");
    // A settled box is touched where it stands, half a unit above its slot.
    TouchDown(engine::Camera::Main()->WorldToScreen(OnSlot(0)));
    StepFrames(1);
    // The slot is freed as soon as the box is taken, not when it is released. The remaining box
    // keeps slot 2; nothing closes up.
    EXPECT_EQ(Table().GetBoxesInSlottedOrder(), std::vector<std::string>{"Caja2"}) << "held, it is in no slot";
    // The box is still over the table when it is taken, so the light comes on without any
    // movement.
    EXPECT_TRUE(HighlightShown());
    TouchMove(engine::Camera::Main()->WorldToScreen({-6.5f, 1.0f}));
    StepFrames(2);
    TouchUp(engine::Camera::Main()->WorldToScreen({-6.5f, 1.0f}));
    StepSeconds(0.3);
    EXPECT_EQ(At('1'), Shelf('1'));
    EXPECT_EQ(Layout(), "__2__");
    EXPECT_FALSE(HighlightShown());
}

TEST_F(SeriationTest, AnotherFingerNeverMovesNorReleasesTheBoxThatAFingerHolds) {
    Play();
    const engine::Camera& camera = *engine::Camera::Main();
    // The last argument is the finger's number; the box belongs to finger 1 from this touch on.
    TouchDown(camera.WorldToScreen(Shelf('1')), 1);
    StepFrames(1);
    TouchMove(camera.WorldToScreen({-5, 1}), 1);
    StepFrames(1);
    // Where finger 1 touches: (-5, 1) give or take the rounding of the trip through screen
    // pixels, which depends on the processor (a fused multiply-add rounds once).
    const Vec2 held = camera.ScreenToWorld(camera.WorldToScreen({-5, 1}));
    // Positions are compared exactly, so the expected point makes the same trip through pixels as
    // the touch did.
    ASSERT_EQ(At('1'), held);

    // Finger 0 is now the first touch of the screen: it moves and lifts elsewhere.
    TouchDown(camera.WorldToScreen({6.5f, 0}), 0);
    StepFrames(1);
    // Finger 0 ends over the middle of the table. Had its lifting released the box, Caja1 would
    // have landed there instead of staying in hand.
    TouchMove(camera.WorldToScreen({0, -1.5f}), 0);
    StepFrames(1);
    TouchUp(camera.WorldToScreen({0, -1.5f}), 0);
    StepFrames(1);
    EXPECT_TRUE(Box('1').IsDragging());
    EXPECT_EQ(At('1'), held);

    // Slot 0 is at x = -4, so this release must put the box there and not where finger 0 lifted.
    TouchMove(camera.WorldToScreen({-4, -1.4f}), 1);
    StepFrames(1);
    TouchUp(camera.WorldToScreen({-4, -1.4f}), 1);
    StepSeconds(0.3);
    EXPECT_EQ(Layout(), "1____") << "the holding finger still drags and drops it";
}

// ---- Tests, scoring and saving

TEST_F(SeriationTest, EachTestIsScoredAndStoredAtOnceAndTheLastHandsBack) {
    Play();
    // Clip takes the clip from the loader's asset cache, so the two sides can be the same object.
    EXPECT_EQ(Narrator().Clip(), Clip(activities_test::k_FirstInstruction));
    EXPECT_TRUE(Narrator().IsPlaying());
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    // After exactly 1 s the clip is over but the 0.1 s wait is not; the next 0.12 s take it past
    // that.
    StepSeconds(activities_test::k_FirstInstruction.seconds);
    EXPECT_FALSE(Shown("Canvas/ReplayButton")) << "shown 0.1 s after the clip";
    StepSeconds(0.12);
    EXPECT_TRUE(Shown("Canvas/ReplayButton"));

    Arrange("12345");
    // The continue control appears by itself after a while. Waiting for it with a limit keeps the
    // test free of the exact delay and still fails if it never shows.
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/ContinueButton"); }, 3));
    Press("Canvas/ContinueButton");
    // Pressing stores the answer at once; no frame is stepped between the press and this check.
    EXPECT_EQ(Texts(StoredAnswers(Sections::BW_Seriation)[0]), std::make_pair(std::string("1"), Names("12345")));
    // Exact positions without stepping any time show that the boxes jump back here, unlike after a
    // release, when they glide.
    for (char digit = '1'; digit <= '5'; ++digit) EXPECT_EQ(At(digit), Shelf(digit)) << "back on the shelf at once";
    EXPECT_EQ(Narrator().Clip(), Clip(activities_test::k_SecondInstruction));
    EXPECT_TRUE(Narrator().IsPlaying());
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    EXPECT_FALSE(Shown("Canvas/ContinueButton")) << "the continue control waits again";

    StepFrames(1);
    // The second test wants "54321", so two boxes with a gap between them score "0", and their
    // names are saved without the gap.
    Arrange("5_3__");
    ASSERT_TRUE(StepUntil([this] { return Shown("Canvas/ContinueButton"); }, 3));
    Press("Canvas/ContinueButton");
    const std::vector<semilla::Answer> stored = StoredAnswers(Sections::BW_Seriation);
    EXPECT_EQ(Texts(stored[1]), std::make_pair(std::string("0"), std::string("Caja5|Caja3")));
    // Saving the second item must leave the first as it was.
    EXPECT_EQ(Texts(stored[0]).first, "1");
    StepFrames(1);
    // "VideoScene" is not among the scenes that open here, so it shows up only as a request in the
    // history.
    EXPECT_EQ(LastLoad(), "VideoScene") << "the flow goes on with the video of the next section";
    EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::Math_UnderSea);
}

TEST_F(SeriationTest, TheAnswerIsCorrectOnlyForExactlyTheExpectedNamesInSlotOrder) {
    struct Case {
        const char* what;
        int test;                // 0: descending, 1: ascending
        const char* layout;
        const char* expected;    // replaces the test's correct order when set
        const char* answer;
    };
    // The expected orders are the full rows "12345" and "54321" unless a case sets its own. With
    // ["Caja1", "Caja2"] expected, "1_2__" yields the same two names in the same order and scores
    // "1", while "2_1__" yields them reversed and scores "0".
    const Case cases[] = {
        {"the descending order", 0, "12345", nullptr, "1"},
        {"two boxes swapped", 0, "21345", nullptr, "0"},
        {"a box missing", 0, "1234_", nullptr, "0"},
        {"a box that is not expected", 0, "12346", nullptr, "0"},
        {"no box at all", 0, "_____", nullptr, "0"},
        {"the descending order in the ascending test", 1, "12345", nullptr, "0"},
        {"the ascending order", 1, "54321", nullptr, "1"},
        {"a gap counts for nothing", 0, "1_2__", R"(["Caja1", "Caja2"])", "1"},
        {"a gap with the names in another order", 0, "2_1__", R"(["Caja1", "Caja2"])", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an evaluation without answers, or the controller would go on from the
        // last case's test.
        semilla::GlobalData::ClearEvaluation();
        StartEvaluationAt(EvaluationType::Math, Sections::BW_Seriation);
        // An answer to item 1, even a wrong one, makes the controller begin with the ascending
        // test. It has to be there before the scene opens, because the controller looks for
        // answered items as the scene is made.
        if (c.test == 1) Manager().SaveAnswer(Sections::BW_Seriation, 1, "0", "");
        Open("Seriation");
        // Replaces the list that belongs to the test being played; the other one would not be
        // looked at.
        if (c.expected)
            SetField(Controller(), c.test == 0 ? "_descendingCorrectOrder" : "_ascendingCorrectOrder", c.expected);
        StepFrames(1);
        ASSERT_EQ(Controller().CurrentTestIndex(), c.test);
        Arrange(c.layout);
        Controller().NextTest();
        // The test index counts from 0, as the stored list does, while SaveAnswer counts items
        // from 1.
        EXPECT_EQ(Texts(StoredAnswers(Sections::BW_Seriation)[static_cast<std::size_t>(c.test)]),
                  std::make_pair(std::string(c.answer), Names(c.layout)));
    }
}

// ---- Resumption

TEST_F(SeriationTest, AResumedEvaluationGoesOnWithItsFirstUnansweredTest) {
    Play();
    Arrange("12345");
    // Stores the first answer, which is what the resumed evaluation finds; nothing else is saved
    // by hand here.
    Controller().NextTest();
    ResumeFromTheDatabase();
    ASSERT_EQ(ActiveScene().Name(), "Seriation");
    StepFrames(1);
    // The first item is answered, so the scene opens on the ascending test with the second
    // instruction.
    EXPECT_EQ(Controller().CurrentTestIndex(), 1);
    EXPECT_EQ(Narrator().Clip(), Clip(activities_test::k_SecondInstruction));
    EXPECT_TRUE(Narrator().IsPlaying());
    Arrange("54321");
    Controller().NextTest();
    const std::vector<semilla::Answer> stored = StoredAnswers(Sections::BW_Seriation);
    // Finishing the second test after a resumption must keep the answer given before it.
    EXPECT_EQ(Texts(stored[0]).first, "1");
    EXPECT_EQ(Texts(stored[1]), std::make_pair(std::string("1"), Names("54321")));
}

TEST_F(SeriationTest, AResumedEvaluationWithBothTestsAnsweredHandsBackAtOnce) {
    // Both tests were stored, and the app stopped before the flow stored the next section.
    StartEvaluationAt(EvaluationType::Math, Sections::BW_Seriation);
    Manager().SaveAnswer(Sections::BW_Seriation, 1, "0", "");
    Manager().SaveAnswer(Sections::BW_Seriation, 2, "1", "Caja5");
    // Writes both answers to the database; ResumeFromTheDatabase forgets the copy in memory.
    Manager().UpdateEvaluationAssessment();
    ResumeFromTheDatabase();
    // The hand-back asks for the next scene, which does not open in these tests, so the finished
    // one stays active and can be checked.
    ASSERT_EQ(ActiveScene().Name(), "Seriation");
    EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::Math_UnderSea) << "handed back as the scene was made";
    StepFrames(1);
    // The scene has started by now, and an activity that is over must not begin its instruction.
    EXPECT_FALSE(Narrator().IsPlaying());
    // Longer than the 1.5 s clip and its wait together, so a replay control on a running timer
    // would have shown by now.
    StepSeconds(3);
    EXPECT_FALSE(Shown("Canvas/ReplayButton"));
    EXPECT_EQ(Texts(StoredAnswers(Sections::BW_Seriation)[1]), std::make_pair(std::string("1"), std::string("Caja5")));
}

// ---- What goes wrong

TEST_F(SeriationTest, AClipListOfTheWrongLengthKeepsTheSourcesClipAndTheTestRuns) {
    StartEvaluationAt(EvaluationType::Math, Sections::BW_Seriation);
    Open("Seriation");
    // One clip for two tests is the wrong length, so the list is not used.
    SetField(Controller(), "_instructionsClips", R"(["audio/instruction_2.ogg"])");
    // Gives the source a clip found in neither instruction list, so the check below can tell which
    // one was kept.
    SetField(Narrator(), "_clip", R"("audio/word_1.ogg")");
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "Instructions Clips are not correctly set"));
    EXPECT_EQ(Narrator().Clip(), Clip(activities_test::k_Words[0]));
    EXPECT_TRUE(Narrator().IsPlaying());
    // The table is empty, which still answers the test: "0" with an empty detail, where an
    // untouched item would read "N/A".
    Controller().NextTest();
    EXPECT_EQ(Texts(StoredAnswers(Sections::BW_Seriation)[0]), std::make_pair(std::string("0"), std::string()));
}

TEST_F(SeriationTest, WithoutTheFlowNothingIsSavedAndNothingHandsBack) {
    // Opened with no evaluation started, so there is no GameManager to save to.
    Open("Seriation");
    StepFrames(1);
    Arrange("12345");
    // The first two calls finish the two tests and the third comes after the end; none of them may
    // ask for a scene.
    Controller().NextTest();
    Controller().NextTest();
    Controller().NextTest();
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "there is no GameManager to save it"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "The seriation activity is over but there is no GameManager"));
    StepFrames(1);
    // The only request is the test's own, so the controller did not try to move on by itself.
    EXPECT_EQ(Loads(), std::vector<std::string>{"Seriation"});
}

TEST_F(SeriationTest, ASecondContinueAfterTheHandBackDoesNotMoveTheFlowAgain) {
    Play();
    // Two calls with an empty table finish both tests, and the second hands back.
    Controller().NextTest();
    Controller().NextTest();
    // The flow has moved once by now; a repeated hand-back would skip a section and change this
    // index.
    const int index = Manager().CurrentSectionIndex();
    Controller().NextTest();
    EXPECT_EQ(Manager().CurrentSectionIndex(), index);
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "The seriation activity has already handed back to the flow"));
}

}  // namespace
