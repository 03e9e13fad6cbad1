/*
 * Drags candidates into the slot of each pattern and checks what is saved when NextQuestion is
 * called. The controller shows one copy of a pattern template at a time; NextQuestion saves the
 * slot's content under that pattern's item, then swaps the copy or, after the fifth, hands back to
 * the flow. The helpers look pieces up in the current copy on each call, because the pieces go
 * away with it. Resumed evaluations start at the first item without an answer, or hand back when
 * none is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_fixture.hpp"
#include "activities/patterns_draggable_component.hpp"
#include "activities/patterns_draggables_container.hpp"
#include "activities/patterns_set_up_controller.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"

namespace {

using activities_test::Texts;
using engine::Vec2;
using semilla::EvaluationType;
using semilla::Sections;

// Each pattern template "Pattern1" to "Pattern5" stands at (0, 0.5) with its slot centred at
// (3, 1) and its candidates "Circulo", "Cuadrado" and "Triangulo" resting at x = -3, 0 and 3,
// y = -2.5. The correct candidates are Circulo, Cuadrado, Triangulo, Circulo, Cuadrado.
class PatternsTest : public activities_test::ActivityTest {
protected:
    static constexpr Vec2 k_Slot{3.0f, 1.0f};

    void Play() {
        StartEvaluationAt(EvaluationType::Math, Sections::BW_Patterns);
        Open("Patterns");
        StepFrames(2);  // started, and the first pattern's pieces with it
    }

    semilla::PatternsSetUpController& Controller() {
        return *ComponentAt<semilla::PatternsSetUpController>("Controller");
    }
    std::string PatternOnScreen() {
        engine::GameObject* pattern = Controller().CurrentPattern();
        return pattern ? pattern->Name() : std::string();
    }
    // The reference is good only while this pattern is on screen, so don't keep it across
    // NextQuestion. It needs a current pattern and a child of that name.
    engine::GameObject& Piece(const std::string& name) { return *Controller().CurrentPattern()->FindChild(name); }
    semilla::PatternsDraggableComponent& Candidate(const std::string& name) {
        return *Piece(name).GetComponent<semilla::PatternsDraggableComponent>();
    }
    std::string InTheSlot() {
        // An empty slot reads as an empty string, which lets tests compare it like a name.
        const semilla::PatternsDraggableComponent* held = Controller().CurrentContainer()->CurrentDraggable();
        return held ? held->GetGameObject().Name() : std::string();
    }
    static Vec2 Rest(const std::string& name) {
        return {name == "Circulo" ? -3.0f : name == "Cuadrado" ? 0.0f : 3.0f, -2.5f};
    }
    Vec2 At(const std::string& name) { return Piece(name).Position(); }
    // Drags a candidate from its resting place to a world point and waits for it to settle.
    void Move(Vec2 from, Vec2 to) {
        DragWorld(from, to, 0.2);
        // A released piece glides to its place, so positions are exact only after this wait.
        StepSeconds(0.3);
    }
    // The release point is (3.25, 1.25), off the slot's centre (3, 1). A piece found exactly at
    // the centre was therefore moved there by the slot and not left where the finger let go.
    void Place(const std::string& name) { Move(Rest(name), k_Slot + Vec2{0.25f, 0.25f}); }
    std::pair<std::string, std::string> Stored(int item) {
        // Items count from 1 and the stored list from 0.
        return Texts(StoredAnswers(Sections::BW_Patterns).at(static_cast<std::size_t>(item - 1)));
    }
};

TEST_F(PatternsTest, ASecondCandidateDroppedOnTheSlotSendsTheFirstBackAndTakesItsPlace) {
    Play();
    Place("Circulo");
    EXPECT_EQ(At("Circulo"), k_Slot);
    EXPECT_EQ(InTheSlot(), "Circulo");

    Place("Cuadrado");
    EXPECT_EQ(InTheSlot(), "Cuadrado");
    EXPECT_EQ(At("Cuadrado"), k_Slot);
    EXPECT_EQ(At("Circulo"), Rest("Circulo"));

    Controller().NextQuestion();
    // The detail names the piece that was in the slot at the end. "Cuadrado" is wrong for the
    // first pattern, which wants "Circulo", hence "0".
    EXPECT_EQ(Stored(1), std::make_pair(std::string("0"), std::string("Cuadrado")));
}

TEST_F(PatternsTest, AHeldCandidateIsDrawnAboveTheOthersAndStaysTheSlotsUntilDroppedElsewhere) {
    Play();
    Place("Circulo");
    const engine::Camera& camera = *engine::Camera::Main();
    TouchDown(camera.WorldToScreen(k_Slot));
    StepFrames(1);
    EXPECT_TRUE(Candidate("Circulo").IsDragging());
    // The held piece is raised to sorting order 10 and goes back to 0 on release.
    EXPECT_EQ(Piece("Circulo").GetComponent<engine::SpriteRenderer>()->SortingOrder(), 10);
    EXPECT_EQ(InTheSlot(), "Circulo") << "taking it leaves the slot as it was";

    // (-6, 2) is well away from the slot at (3, 1), so the release counts as a drop elsewhere.
    TouchMove(camera.WorldToScreen({-6, 2}));
    StepFrames(1);
    TouchUp(camera.WorldToScreen({-6, 2}));
    StepSeconds(0.3);
    EXPECT_EQ(Piece("Circulo").GetComponent<engine::SpriteRenderer>()->SortingOrder(), 0);
    EXPECT_EQ(At("Circulo"), Rest("Circulo"));
    EXPECT_EQ(InTheSlot(), "") << "dropped outside the slot, it leaves it";

    Controller().NextQuestion();
    // An empty slot is saved as a wrong answer with "N/A" as its detail, although the right piece
    // had been there earlier.
    EXPECT_EQ(Stored(1), std::make_pair(std::string("0"), std::string("N/A")));
}

TEST_F(PatternsTest, ACandidateDroppedBackOnItsOwnSlotStaysThere) {
    Play();
    Place("Triangulo");
    // The release at (2.5, 1.5) is still on the slot, so the piece returns to (3, 1) and not to
    // its resting place at x = 3, y = -2.5.
    Move(k_Slot, k_Slot + Vec2{-0.5f, 0.5f});
    EXPECT_EQ(InTheSlot(), "Triangulo");
    EXPECT_EQ(At("Triangulo"), k_Slot);
}

TEST_F(PatternsTest, EachPatternIsSavedUnderItsItemAndTheNextReplacesIt) {
    Play();
    engine::AudioSource* narrator = nullptr;
    // One choice for each pattern; the null leaves the fifth slot empty.
    const char* chosen[] = {"Circulo", "Triangulo", "Triangulo", "Circulo", nullptr};
    for (int item = 1; item <= 5; ++item) {
        SCOPED_TRACE("pattern " + std::to_string(item));
        ASSERT_EQ(PatternOnScreen(), "Pattern" + std::to_string(item));
        EXPECT_EQ(Controller().CurrentPattern()->Position(), (Vec2{0.0f, 0.5f})) << "where its template stands";
        narrator = Controller().CurrentPattern()->GetComponent<engine::AudioSource>();
        EXPECT_TRUE(narrator->IsPlaying()) << "its instruction";
        EXPECT_FALSE(Shown("Canvas/ReplayButton"));
        // Each pattern brings its own narrator and clip, so the wait follows that clip's length,
        // plus a margin for the short delay before the control shows.
        StepSeconds(narrator->Clip()->Length() + 0.12);
        EXPECT_TRUE(Shown("Canvas/ReplayButton"));
        if (chosen[item - 1]) Place(chosen[item - 1]);
        // Taken before NextQuestion, since CurrentPattern gives the next copy afterwards. The Ref
        // reads as null once its object is destroyed, where a plain pointer would dangle.
        const engine::Ref<engine::GameObject> previousCopy(Controller().CurrentPattern());
        Controller().NextQuestion();
        // Nothing replaces the fifth pattern, and stepping on would already open the next scene
        // before the checks below.
        if (item == 5) break;
        StepFrames(2);
        EXPECT_EQ(previousCopy.Get(), nullptr) << "the copy is gone";
    }
    EXPECT_EQ(PatternOnScreen(), "Pattern5") << "the last pattern stays until the scene changes";
    // Against the correct order Circulo, Cuadrado, Triangulo, Circulo, Cuadrado, the choices score
    // 1, 0, 1, 1 and 0.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1", "Circulo"}, {"0", "Triangulo"}, {"1", "Triangulo"}, {"1", "Circulo"}, {"0", "N/A"}};
    for (int item = 1; item <= 5; ++item) EXPECT_EQ(Stored(item), expected[static_cast<std::size_t>(item - 1)]);
    // The section changes within the NextQuestion call, but the scene it leads to loads only in
    // the next frame.
    EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::BW_Seriation);
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "Seriation");
}

TEST_F(PatternsTest, AResumedEvaluationGoesOnWithItsFirstUnansweredPattern) {
    Play();
    Controller().NextQuestion();  // an empty slot still answers the item
    StepFrames(1);
    Place("Cuadrado");
    Controller().NextQuestion();
    ResumeFromTheDatabase();
    ASSERT_EQ(ActiveScene().Name(), "Patterns");
    StepFrames(2);
    // Items 1 and 2 count as answered, the first even with its "0" and "N/A", so the activity goes
    // on with the third.
    EXPECT_EQ(PatternOnScreen(), "Pattern3");
    Place("Triangulo");
    Controller().NextQuestion();
    EXPECT_EQ(Stored(1), std::make_pair(std::string("0"), std::string("N/A")));
    EXPECT_EQ(Stored(2), std::make_pair(std::string("1"), std::string("Cuadrado")));
    EXPECT_EQ(Stored(3), std::make_pair(std::string("1"), std::string("Triangulo")));
}

TEST_F(PatternsTest, AResumedEvaluationWithEveryPatternAnsweredHandsBackWithoutAPattern) {
    // With "Seriation" closed, the hand-back's request loads nothing and the Patterns scene stays
    // to be looked at.
    OnlyOpen({"Boot", "Patterns"});
    StartEvaluationAt(EvaluationType::Math, Sections::BW_Patterns);
    for (int item = 1; item <= 5; ++item) Manager().SaveAnswer(Sections::BW_Patterns, item, "1", "Circulo");
    // SaveAnswer alone would be lost, because resuming drops the evaluation in memory; this call
    // stores it first.
    Manager().UpdateEvaluationAssessment();
    ResumeFromTheDatabase();
    ASSERT_EQ(ActiveScene().Name(), "Patterns");
    StepFrames(1);
    EXPECT_EQ(Controller().CurrentPattern(), nullptr);
    EXPECT_EQ(semilla::GlobalData::CurrentSection, Sections::BW_Seriation);
    // With no pattern on screen, a further call must not overwrite the last stored item with an
    // empty slot.
    Controller().NextQuestion();
    EXPECT_EQ(Stored(5), std::make_pair(std::string("1"), std::string("Circulo")));
}

TEST_F(PatternsTest, ContinueAfterTheLastPatternHandsBackOnce) {
    // The finished activity asks for "Seriation"; keeping that closed leaves this controller alive
    // for the sixth call.
    OnlyOpen({"Boot", "Patterns"});
    Play();
    for (int item = 1; item <= 5; ++item) {
        Controller().NextQuestion();
        StepFrames(1);
    }
    // The fifth call has already moved the flow, so only a second hand-back could change this
    // index.
    const int index = Manager().CurrentSectionIndex();
    Controller().NextQuestion();
    EXPECT_EQ(Manager().CurrentSectionIndex(), index);
}

}  // namespace
