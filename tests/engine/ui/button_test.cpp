/*
 * Sends simulated touches to a canvas and checks which element they reach and when a button counts
 * a click. Both fixtures create one button and count its Clicked events; one follows a press from
 * touch to release, the other asks the UI system directly what lies under a point when elements
 * overlap. Rectangles are given in canvas units and touches in screen pixels, at two units to a
 * pixel. Touch changes are followed by StepFrames, so that the UI handles each of them in a frame
 * of its own.
 */
#include <ostream>
#include <string>

#include "support/ui_fixture.hpp"

namespace {

using engine::Button;
using engine::Color;
using engine::Vec2;

// One press: where the finger goes down, where it is lifted and how many clicks that must give.
// The label also becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct PressCase {
    std::string label;
    Vec2 down;
    Vec2 up;
    bool interactable;
    int clicks;
};

// GoogleTest finds this function by the type of its argument and prints the label in its messages
// instead of the bytes of the struct.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.label; }

// A button covering screen pixels (100, 100)-(300, 150).
class ButtonPressTest : public ui_testing::UiTest, public testing::WithParamInterface<PressCase> {
protected:
    // A reference member has to be bound in the initialiser list, so the button is created there;
    // the base fixture is already constructed at that point.
    ButtonPressTest() : button(AddButton("Continue", {200, 200, 400, 100})) {
        button.Clicked.Subscribe([this] { ++clicks; });
    }

    Button& button;
    int clicks = 0;
};

TEST_P(ButtonPressTest, ClicksOnReleaseOverTheButtonOnly) {
    const PressCase& c = GetParam();
    button.SetInteractable(c.interactable);
    StepFrames(1);
    TouchDown(c.down);
    StepFrames(1);
    EXPECT_EQ(clicks, 0) << "nothing happens before the release";
    // The finger is moved and the move gets its own frame before the release, so the button sees
    // the finger leave or enter while it is still down.
    TouchMove(c.up);
    StepFrames(1);
    TouchUp(c.up);
    StepFrames(1);
    EXPECT_EQ(clicks, c.clicks);
}

// The button is hit from (100, 100) to (300, 150), so (500, 400) is outside and the drag from
// (110, 110) to (290, 140) stays inside. A click needs both ends on the button: starting or ending
// elsewhere gives none.
INSTANTIATE_TEST_SUITE_P(Presses, ButtonPressTest,
                         testing::Values(PressCase{"TapOnTheButton", {200, 125}, {200, 125}, true, 1},
                                         PressCase{"ReleasedElsewhere", {200, 125}, {500, 400}, true, 0},
                                         PressCase{"PressedElsewhereReleasedOnIt", {500, 400}, {200, 125}, true, 0},
                                         PressCase{"MovedWithinTheButton", {110, 110}, {290, 140}, true, 1},
                                         PressCase{"NotInteractable", {200, 125}, {200, 125}, false, 0}),
                         [](const auto& info) { return info.param.label; });

// A plain TEST_F on a parameterised fixture has no parameter, so this test and the next ones must
// not call GetParam.
TEST_F(ButtonPressTest, ShowsItsStateThroughTheTargetGraphicsTint) {
    engine::Graphic* image = button.TargetGraphic();
    ASSERT_NE(image, nullptr);
    StepFrames(1);
    EXPECT_EQ(image->Tint(), Color::White());
    TouchDown({200, 125});
    StepFrames(1);
    EXPECT_TRUE(button.IsPressed());
    EXPECT_NE(image->Tint(), Color::White());
    TouchUp({200, 125});
    StepFrames(1);
    EXPECT_EQ(image->Tint(), Color::White());
    button.SetInteractable(false);
    // No frame is stepped after the change: the tint has to follow at once.
    EXPECT_LT(image->Tint().a, 1.0f) << "a disabled button looks faded";
}

TEST_F(ButtonPressTest, BecomingNonInteractableDuringAPressCancelsTheClick) {
    StepFrames(1);
    TouchDown({200, 125});
    StepFrames(1);
    // The release comes at the same point as the press, so the lost click can only be due to the
    // button being switched off in between.
    button.SetInteractable(false);
    TouchUp({200, 125});
    StepFrames(1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonPressTest, AHiddenButtonIsNeitherHitNorClicked) {
    button.GetGameObject().SetActive(false);
    StepFrames(1);
    Tap({200, 125});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(engine::UiSystem::Current()->Raycast({200, 125}), nullptr);
    // The same tap works once the button is active again, which shows that hiding it was what
    // stopped the first one.
    button.GetGameObject().SetActive(true);
    Tap({200, 125});
    EXPECT_EQ(clicks, 1);
}

// What a touch reaches when elements overlap: later siblings lie on top, canvases by
// sorting order, labels let touches through, a widget takes the touches of its parts.
class RaycastTest : public ui_testing::UiTest {
protected:
    RaycastTest() : button(AddButton("Sync", {200, 200, 400, 100})) {
        button.Clicked.Subscribe([this] { ++clicks; });
    }
    engine::GameObject* HitAt(Vec2 screen) { return engine::UiSystem::Current()->Raycast(screen); }

    Button& button;
    int clicks = 0;
};

TEST_F(RaycastTest, APanelAboveAButtonBlocksItUntilHidden) {
    // The panel is 960×540 pixels, the whole screen. It is half transparent and does nothing with
    // a touch, yet it stops it: what counts is that it is a raycast target, not how it looks.
    engine::Image& panel = AddPanel("SyncPanel", {0, 0, 1920, 1080}, {0, 0, 0, 0.5f});
    StepFrames(1);
    Tap({200, 125});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(HitAt({200, 125}), &panel.GetGameObject());

    panel.GetGameObject().SetActive(false);
    Tap({200, 125});
    EXPECT_EQ(clicks, 1);
}

TEST_F(RaycastTest, ADisabledImageOrOneThatIsNoTargetLetsTouchesThrough) {
    engine::Image& cover = AddPanel("Cover", {0, 0, 1920, 1080});
    cover.SetRaycastTarget(false);
    StepFrames(1);
    EXPECT_EQ(HitAt({200, 125}), &button.GetGameObject());
    // Made a target again first, so that being disabled is the one reason left for letting the
    // touch through.
    cover.SetRaycastTarget(true);
    cover.SetEnabled(false);
    EXPECT_EQ(HitAt({200, 125}), &button.GetGameObject());
}

TEST_F(RaycastTest, LabelsAndIconsOfAButtonLeaveTheTouchToTheButton) {
    auto& label = Fill("Label", button.GetGameObject()).AddComponent<engine::Text>();
    label.SetText("Sincronizar");
    // The rectangle is relative to the button: 10 units are 5 pixels, so the icon covers (105,
    // 105) to (130, 130) on the screen and the tap at (110, 110) falls on it.
    AddPanel("Icon", {10, 10, 50, 50}, Color::White(), &button.GetGameObject());
    StepFrames(1);
    EXPECT_EQ(HitAt({200, 125}), &button.GetGameObject());
    EXPECT_EQ(HitAt({110, 110}), &button.GetGameObject()) << "over the icon";
    Tap({110, 110});
    EXPECT_EQ(clicks, 1);
}

TEST_F(RaycastTest, AHigherSortingOrderCanvasLiesOnTopWhateverItsCreationOrder) {
    auto& overlayObject = CreateObject("Overlay");
    auto& overlay = overlayObject.AddComponent<engine::Canvas>();
    engine::Image& blocker = AddPanel("Blocker", {0, 0, 1920, 1080}, Color::White(), &overlayObject);
    StepFrames(1);
    EXPECT_EQ(HitAt({200, 125}), &blocker.GetGameObject()) << "equal orders: the later canvas is on top";

    // Below the first canvas the button wins where it is, while the blocker is still found at
    // (800, 500), where the first canvas has nothing to hit.
    overlay.SetSortingOrder(-1);
    EXPECT_EQ(HitAt({200, 125}), &button.GetGameObject());
    EXPECT_EQ(HitAt({800, 500}), &blocker.GetGameObject()) << "still hit where nothing covers it";
}

TEST_F(RaycastTest, EmptySpaceIsNotUiAndTouchesThereReachNothing) {
    StepFrames(1);
    EXPECT_EQ(HitAt({800, 500}), nullptr);
    // The raycast alone does not show what input code sees, so a real touch is made and asked
    // about while finger 0 is still down.
    TouchDown({800, 500});
    StepFrames(1);
    EXPECT_FALSE(engine::Input::IsPointerOverUI(0));
    TouchUp({800, 500});
    StepFrames(1);
}

TEST_F(RaycastTest, TheUiGoesWithTheLastCanvas) {
    StepFrames(1);
    // The canvas is gone after the next frame and the UI system with it. Current() is null from
    // then on, so HitAt, which uses it unchecked, must not be called; touches have to pass without
    // a UI to receive them.
    engine::Destroy(*canvasObject);
    StepFrames(1);
    EXPECT_EQ(engine::UiSystem::Current(), nullptr);
    TouchDown({200, 125});
    StepFrames(1);
    EXPECT_FALSE(engine::Input::IsPointerOverUI(0));
    TouchUp({200, 125});
    StepFrames(1);
}

}  // namespace
