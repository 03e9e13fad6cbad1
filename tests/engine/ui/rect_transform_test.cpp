/*
 * Checks how anchors, pivot, position and size become rectangles, in canvas units and in screen
 * pixels. The screen size and the match value fix the canvas's scale; a rectangle is worked out
 * inside its parent in canvas units, then multiplied by that scale. The tests follow this chain:
 * the scale alone, single panels, nested objects, panels anchored to the safe area, and last a
 * rectangle with no canvas above it.
 */
#include <cmath>
#include <ostream>
#include <string>

#include "support/ui_fixture.hpp"

namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vec2;

// Allows a hundredth of a unit, as a scale such as 2/3 has no exact float value.
void ExpectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
    EXPECT_NEAR(actual.width, expected.width, 0.01f);
    EXPECT_NEAR(actual.height, expected.height, 0.01f);
}

struct ScaleCase {
    std::string label;
    Vec2 screen;
    float match;
    float scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.label; }

class CanvasScaleTest : public ui_testing::UiTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, BlendsWidthAndHeightRatios) {
    const ScaleCase& c = GetParam();
    GetPlatform().SetScreenSize(c.screen);
    canvas->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
    Vec2 size = canvas->Size();
    // Canvas size times scale must give back the screen on both axes, even when the proportions
    // differ from the reference.
    EXPECT_NEAR(size.x * c.scale, c.screen.x, 0.01f);
    EXPECT_NEAR(size.y * c.scale, c.screen.y, 0.01f);
}

// For 1280x800 the ratios to 1920x1080 are 0.6667 and 0.7407. Match 0 takes the first, 1 the
// second, and 0.5 the root of their product, 0.7027; a plain average, 0.7037, would miss the
// tolerance of 1e-4.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         testing::Values(ScaleCase{"Reference", {1920, 1080}, 0.5f, 1.0f},
                                         ScaleCase{"HalfSize", {960, 540}, 0.5f, 0.5f},
                                         ScaleCase{"TabletByWidth", {1280, 800}, 0.0f, 1280.0f / 1920.0f},
                                         ScaleCase{"TabletByHeight", {1280, 800}, 1.0f, 800.0f / 1080.0f},
                                         ScaleCase{"TabletBlended", {1280, 800}, 0.5f,
                                                   std::sqrt(1280.0f / 1920.0f * 800.0f / 1080.0f)},
                                         ScaleCase{"MatchOutOfRangeIsClamped", {1280, 800}, 3.0f, 800.0f / 1080.0f}),
                         [](const auto& info) { return info.param.label; });

struct AnchorCase {
    std::string label;
    // Anchors are shares of the parent, counted from its lower left; pivot is a share of the
    // rectangle itself. The last two are in canvas units.
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect canvasRect;
};

void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.label; }

// A 1280x800 screen matched by width: scale 2/3, canvas 1920x1200 units.
class AnchoringTest : public ui_testing::UiTest, public testing::WithParamInterface<AnchorCase> {
protected:
    AnchoringTest() {
        GetPlatform().SetScreenSize({1280, 800});
        // With width alone setting the scale, the canvas is taller than the reference: 800 / (2/3)
        // = 1200.
        canvas->SetMatchWidthOrHeight(0.0f);
    }
};

TEST_P(AnchoringTest, PlacesTheRectangleInTheCanvasAndOnTheScreen) {
    const AnchorCase& c = GetParam();
    auto& transform = CreateObject("Panel", canvasObject).AddComponent<RectTransform>();
    transform.SetAnchorMin(c.anchorMin);
    transform.SetAnchorMax(c.anchorMax);
    transform.SetPivot(c.pivot);
    transform.SetAnchoredPosition(c.anchoredPosition);
    transform.SetSizeDelta(c.sizeDelta);

    ExpectRectNear(transform.CanvasRect(), c.canvasRect);
    const float scale = 1280.0f / 1920.0f;
    ExpectRectNear(transform.ScreenRect(), {c.canvasRect.x * scale, c.canvasRect.y * scale, c.canvasRect.width * scale,
                                            c.canvasRect.height * scale});
}

// The size is the span between the anchors plus sizeDelta. The top right panel ends at 1920 - 10 =
// 1910, so it starts at 1910 - 200 = 1710; the stretched one is 1920 - 40 = 1880 wide and starts
// at 20. A width of -50 becomes 0 before the pivot is applied: the left edge is 960, where half of
// -50 would have put it at 985.
INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchoringTest,
    testing::Values(AnchorCase{"CentredPoint", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100},
                               {860, 550, 200, 100}},
                    AnchorCase{"TopRightCornerWithMargin", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100},
                               {1710, 1090, 200, 100}},
                    AnchorCase{"StretchedWithInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40},
                               {20, 20, 1880, 1160}},
                    AnchorCase{"BottomStrip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 120}, {0, 30, 1920, 120}},
                    AnchorCase{"NegativeSizeBecomesEmpty", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                               {-50, 20}, {960, 590, 0, 20}}),
    [](const auto& info) { return info.param.label; });

// The panel spans 0.25 to 0.75 of 1920 and 0.5 to 1 of 1200, giving 960 by 600 at 480, 600. The
// group passes that rectangle on, so the child's 10, 20 counts from the panel's corner, not the
// canvas's.
TEST_F(AnchoringTest, ChildrenArePlacedInTheirParentAndPlainObjectsCoverIt) {
    auto& panel = CreateObject("Panel", canvasObject).AddComponent<RectTransform>();
    panel.SetAnchorMin({0.25f, 0.5f});
    panel.SetAnchorMax({0.75f, 1.0f});
    panel.SetSizeDelta({0, 0});
    auto& group = CreateObject("Group", &panel.GetGameObject());  // no RectTransform
    auto& child = CreateObject("Child", &group).AddComponent<RectTransform>();
    child.SetAnchorMin({0, 0});
    child.SetAnchorMax({0, 0});
    child.SetPivot({0, 0});
    child.SetAnchoredPosition({10, 20});
    child.SetSizeDelta({30, 40});

    ExpectRectNear(panel.CanvasRect(), {480, 600, 960, 600});
    ExpectRectNear(RectTransform::CanvasRectOf(group), {480, 600, 960, 600});
    ExpectRectNear(child.CanvasRect(), {490, 620, 30, 40});
}

struct SafeAreaCase {
    std::string label;
    Vec2 screen;
    Rect safeArea;
};

void PrintTo(const SafeAreaCase& c, std::ostream* os) { *os << c.label; }

class SafeAreaPanelTest : public ui_testing::UiTest, public testing::WithParamInterface<SafeAreaCase> {};

// Anchors set to the safe area's share of the screen make a panel with zero offsets cover
// exactly the safe area, whatever the canvas's scale.
TEST_P(SafeAreaPanelTest, AnchorsFromTheSafeAreaCoverIt) {
    const SafeAreaCase& c = GetParam();
    GetPlatform().SetScreenSize(c.screen);
    GetPlatform().SetSafeArea(c.safeArea);
    Rect area = engine::Platform::Get().SafeArea();
    auto& panel = CreateObject("SafePanel", canvasObject).AddComponent<RectTransform>();
    // For InsetTablet the horizontal anchors are 40 / 1280 = 0.03125 and 1240 / 1280 = 0.96875. As
    // shares of the canvas they need no knowledge of its scale.
    panel.SetAnchorMin({area.x / c.screen.x, area.y / c.screen.y});
    panel.SetAnchorMax({area.XMax() / c.screen.x, area.YMax() / c.screen.y});
    panel.SetSizeDelta({0, 0});

    ExpectRectNear(panel.ScreenRect(), c.safeArea);
}

INSTANTIATE_TEST_SUITE_P(Screens, SafeAreaPanelTest,
                         testing::Values(SafeAreaCase{"WholeScreen", {1920, 1080}, {0, 0, 1920, 1080}},
                                         SafeAreaCase{"NotchAtTop", {1920, 1080}, {0, 0, 1920, 1000}},
                                         SafeAreaCase{"InsetTablet", {1280, 800}, {40, 24, 1200, 736}}),
                         [](const auto& info) { return info.param.label; });

using LooseRectTest = ui_testing::UiTest;

// The expected size implies a 960x540 screen: 960 - 60 = 900 and 540 - 40 = 500. The pivot is not
// set, and the even margins of 30 and 20 show that it defaults to the centre.
TEST_F(LooseRectTest, ObjectsOutsideAnyCanvasUseTheScreenAtScaleOne) {
    auto& loose = CreateObject("Loose").AddComponent<RectTransform>();
    loose.SetAnchorMin({0, 0});
    loose.SetAnchorMax({1, 1});
    loose.SetSizeDelta({-60, -40});
    ExpectRectNear(loose.ScreenRect(), {30, 20, 900, 500});
}

}  // namespace
