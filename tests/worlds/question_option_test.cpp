/*
 * Plays real questions in the worlds scene and checks how a single answer option reacts to
 * touches, to being selected and unselected, and to presenting itself. Most tests describe a first
 * question, let PlayFirst bring it on screen and touch an option at its current screen position.
 * They then compare the option's state, its tint or animation, the number of sounding voices and
 * the stored answer. The test of an option without a collider builds its own objects instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/camera.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "model/global_data.hpp"
#include "support/worlds_fixture.hpp"
#include "worlds/question.hpp"
#include "worlds/question_option.hpp"
#include "worlds/question_option_with_presentation.hpp"

namespace {

using engine::Color;
using engine::LogLevel;
using engine::Vec2;
using semilla::Sections;
using worlds_test::OptionKind;
using worlds_test::QuestionSpec;

// The 8-bit colour 255, 251, 148 on a scale of 0 to 1: about 1.0, 0.984 and 0.580.
constexpr Color k_LightYellow{1.0f, 251.0f / 255.0f, 148.0f / 255.0f, 1.0f};

class QuestionOptionTest : public worlds_test::WorldsTest {
protected:
    // Plays Verbal_Market with `first` as its first question, up to where it is on screen
    // (centred and open, for a question that waits).
    void PlayFirst(const QuestionSpec& first) {
        OpenVerbalMarketWithFirst(first);
        // An ASSERT that fails in the helper returns from the helper alone; without this check the
        // waiting below would run on a scene that never opened.
        if (HasFatalFailure()) return;
        // A passing question is taken as on screen once its x is below 3. Its three options then
        // lie at about 0, 3 and 6, inside a view that reaches to 8.
        if (first.waits)
            ASSERT_TRUE(StepUntilOpen());
        else
            ASSERT_TRUE(StepUntil([this] { return Live() && Live()->GetGameObject().Position().x < 3; }, 20));
    }
    // Needs a live question that has this option. It is looked up on each call, so no reference
    // outlives the question.
    semilla::QuestionOption& Option(int number) { return *OptionOf(*Live(), number); }
    // Worked out afresh for each touch, because a question that does not wait keeps moving.
    engine::Vec2 ScreenPointOf(int number) {
        return engine::Camera::Main()->WorldToScreen(Option(number).GetGameObject().Position());
    }
    // Counts every voice in the mixer, not just the option's, so tests compare with a count taken
    // right before the touch.
    static std::size_t Voices() { return engine::AudioMixer::Get().VoiceCount(); }
    semilla::Answer StoredFirst() { return StoredAnswers(Sections::Verbal_Market).at(0); }
    Color Tint(int number) { return Option(number).GetGameObject().GetComponent<engine::SpriteRenderer>()->GetColor(); }
};

TEST_F(QuestionOptionTest, ATouchThatBeginsOnAnOpenOptionSelectsItTellsTheQuestionAndSounds) {
    PlayFirst({});
    const std::size_t before = Voices();
    TouchDown(ScreenPointOf(2));
    // The finger is still down in the checks that follow, which shows that the touch's beginning
    // selects, not its release.
    StepFrames(1);
    EXPECT_TRUE(Option(2).IsSelected());
    EXPECT_FALSE(Option(1).IsSelected());
    EXPECT_EQ(Voices(), before + 1) << "the interaction sound";
    TouchUp(ScreenPointOf(2));
    StepFrames(1);
    // Option 1 is the correct one, so the stored "2" is the number touched and not the expected
    // answer.
    EXPECT_EQ(StoredFirst().answer_detail, "2");
}

TEST_F(QuestionOptionTest, TouchesThatMustNotSelectSelectNothing) {
    struct Case {
        const char* what;
        std::function<void()> touch;
    };
    const Case cases[] = {
        {"a touch on a closed option",
         [this] {
             // PlayFirst has waited for all options to be open, so this closes one that would
             // otherwise take the tap.
             Option(2).SetOptionAsNotInteractable();
             Tap(ScreenPointOf(2));
         }},
        {"a second finger while the first rests elsewhere",
         [this] {
             // Pixel (50, 50) is world (-7.5, -4.5), far from the options at y -1. This finger is
             // lifted at the end so that it does not rest into the next case.
             TouchDown({50, 50}, 0);
             StepFrames(2);
             Tap(ScreenPointOf(2), 1);
             TouchUp({50, 50}, 0);
             StepFrames(1);
         }},
        {"a finger that lands elsewhere and slides onto the option",
         [this] {
             Drag({50, 50}, ScreenPointOf(2), 0.3);
         }},
        {"a touch on a control that covers the option",
         [this] {
             // The cover spans pixels 740 to 860 across, and option 2 spans 700 to 900 with its
             // centre at 800, so the tap falls on both.
             ActiveScene().Find("Canvas/Cover")->SetActive(true);
             Tap(ScreenPointOf(2));
             ActiveScene().Find("Canvas/Cover")->SetActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens the scene again, so it starts with a fresh question and nothing
        // selected.
        PlayFirst({});
        const std::size_t before = Voices();
        c.touch();
        EXPECT_FALSE(Option(2).IsSelected());
        EXPECT_EQ(Voices(), before) << "no sound";
        EXPECT_EQ(StoredFirst().answer, "N/A") << "nothing reached the question";
        EXPECT_EQ(Live()->GetGameObject().Position(), Vec2{}) << "the question still waits";
    }
}

TEST_F(QuestionOptionTest, ASelectedOptionIgnoresFurtherTouchesUntilUnselected) {
    // A question that does not wait keeps its options open while it passes.
    QuestionSpec passing;
    passing.waits = false;
    // With several answers allowed, the first touch selects option 1 without the single-answer
    // handling that unselects the others.
    passing.several = true;
    passing.correct = {1};
    PlayFirst(passing);
    Tap(ScreenPointOf(1));
    // The tap and bell clips last 0.05 s. Were one still sounding, its end could hide a new voice
    // in the next count.
    StepSeconds(0.2);  // the first touch's sound is over
    const std::size_t before = Voices();
    Tap(ScreenPointOf(1));
    EXPECT_EQ(Voices(), before);
    EXPECT_EQ(StoredFirst().answer_detail, "1") << "the number entered the answer once";
    EXPECT_EQ(StoredFirst().answer, "1");

    Option(1).UnselectOption();
    Tap(ScreenPointOf(1));
    EXPECT_TRUE(Option(1).IsSelected()) << "unselected, it takes a touch again";
}

TEST_F(QuestionOptionTest, AnOptionWithoutAColliderCanNeverBeTouched) {
    engine::GameObject& loose = CreateObject("LooseOption");
    auto& option = loose.AddComponent<semilla::QuestionOption>();
    int clicks = 0;
    option.IWasClicked.Subscribe([&clicks](semilla::QuestionOption&) { ++clicks; });
    // No Worlds scene is opened here, so the test has to bring a camera of its own.
    engine::GameObject& camera = CreateObject("Camera");
    camera.AddComponent<engine::Camera>();
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "has no collider; it can never be touched"));
    // The query finds nothing and the option has no collider, so both are null. Comparing the two
    // without a null check would count as a hit, which is the case tested here.
    ASSERT_EQ(engine::Physics2D::OverlapPoint({3, 3}), nullptr) << "nothing there";
    TapWorld({3, 3});
    EXPECT_FALSE(option.IsSelected()) << "an empty query is not this option";
    EXPECT_EQ(clicks, 0);
}

TEST_F(QuestionOptionTest, EachKindShowsItsSelectionAndPlainAndAnimatedOnesDoNotPresentThemselves) {
    for (OptionKind kind : {OptionKind::Plain, OptionKind::Animated}) {
        SCOPED_TRACE(kind == OptionKind::Plain ? "plain" : "animated");
        QuestionSpec question;
        question.kind = kind;
        PlayFirst(question);
        const Vec2 placed = Option(3).GetGameObject().Position();
        EXPECT_EQ(Option(3).PresentMyself(), 0.0f);
        // Thirty frames give a movement started by PresentMyself time to show.
        StepFrames(30);
        EXPECT_EQ(Option(3).GetGameObject().Position(), placed) << "presenting changed nothing";
        EXPECT_FALSE(Option(3).IsSelected());
        EXPECT_TRUE(Option(3).IsInteractable());
        Tap(ScreenPointOf(3));
        EXPECT_TRUE(Option(3).IsSelected());
        // A plain option has no animator, so the pointer is used for the animated kind alone.
        auto* animator = Option(3).GetGameObject().GetComponent<engine::Animator>();
        if (kind == OptionKind::Animated) {
            EXPECT_EQ(animator->CurrentState(), "Move");
            Option(3).UnselectOption();
            EXPECT_EQ(animator->CurrentState(), "Idle");
        }
    }
}

TEST_F(QuestionOptionTest, APresentingOptionStartsClosedLightsUpWhileSelectedAndAfterPresentingItIsWhiteAgain) {
    QuestionSpec question;
    question.kind = OptionKind::Presenting;
    question.waits = false;
    question.several = false;
    PlayFirst(question);
    EXPECT_FALSE(Option(1).IsInteractable()) << "only a question that waits opens presenting options";

    // This question does not open its presenting options, so the test opens the two it is going to
    // touch.
    Option(1).SetOptionAsInteractable();
    Option(2).SetOptionAsInteractable();
    const std::size_t before = Voices();
    Tap(ScreenPointOf(1));
    EXPECT_EQ(Tint(1), k_LightYellow);
    EXPECT_EQ(Voices(), before + 2) << "its own word and the interaction sound together";
    // The word lasts 0.4 s, so after a second the light can come from the selection alone and not
    // from the sound.
    StepSeconds(1);
    EXPECT_EQ(Tint(1), k_LightYellow) << "until it is unselected";
    Tap(ScreenPointOf(2));
    EXPECT_EQ(Tint(1), Color::White()) << "a single-answer question unselects the others";
    EXPECT_EQ(Tint(2), k_LightYellow);

    // The unchecked cast holds because the kind Presenting gives each option this component type.
    // The test never opens option 3 itself, since presenting is a call and not a touch.
    auto& presenting = static_cast<semilla::QuestionOptionWithPresentation&>(Option(3));
    EXPECT_FLOAT_EQ(presenting.PresentMyself(), worlds_test::k_Word);
    EXPECT_EQ(Tint(3), k_LightYellow);
    // Looks 0.05 s to either side of the end of the 0.4 s word: at 0.35 s still lit, at 0.45 s
    // white again.
    StepSeconds(worlds_test::k_Word - 0.05);
    EXPECT_EQ(Tint(3), k_LightYellow) << "lit while it speaks";
    StepSeconds(0.1);
    EXPECT_EQ(Tint(3), Color::White());
    EXPECT_FALSE(Option(3).IsSelected()) << "presenting is not selecting";
}

}  // namespace
