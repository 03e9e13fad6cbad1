#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/platform.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::Color;
using engine::FillMethod;
using engine::FillOrigin;
using engine::Rect;

struct Rgb {
    int r, g, b;
    bool Near(Rgb o) const { return std::abs(r - o.r) <= 8 && std::abs(g - o.g) <= 8 && std::abs(b - o.b) <= 8; }
};

const Rgb k_Black{0, 0, 0};
const Rgb k_White{255, 255, 255};
const Rgb k_Blue{0, 0, 255};
const Rgb k_Green{0, 255, 0};
const Rgb k_Red{255, 0, 0};

// Frames captured through the platform; pixels addressed from the bottom-left corner. With
// no camera the world is black behind the UI.
class UiDrawTest : public ui_testing::UiTest {
protected:
    void Capture() {
        std::string path = (DataDir() / "frame.jpeg").string();
        ASSERT_TRUE(engine::Platform::Get().CaptureScreen(path));
        EXPECT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(ScreenRenderer().Target()->ReadPixels(rgb, width, height));
    }
    Rgb At(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    int CountNear(const Rect& area, Rgb colour) const {
        int count = 0;
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.YMax()); ++y)
            for (int x = static_cast<int>(area.x); x < static_cast<int>(area.XMax()); ++x) count += At(x, y).Near(colour);
        return count;
    }

    std::vector<std::uint8_t> rgb;
    int width = 0;
    int height = 0;
};

TEST_F(UiDrawTest, AButtonShowsItsColourAndItsLabel) {
    engine::Button& button = AddButton("Continue", {200, 200, 600, 160});
    button.TargetGraphic()->SetColor({0, 0, 1, 1});
    auto& label = Fill("Label", button.GetGameObject()).AddComponent<engine::Text>();
    label.SetText("<b>Continuar</b>");
    label.SetColor(Color::White());
    label.SetFontSize(60);
    label.SetAlignment(engine::TextAnchor::MiddleCenter);
    StepFrames(1);
    Capture();

    // The button covers screen pixels (100, 100)-(400, 180).
    EXPECT_TRUE(At(104, 104).Near(k_Blue));
    EXPECT_TRUE(At(396, 176).Near(k_Blue));
    EXPECT_TRUE(At(90, 90).Near(k_Black));
    EXPECT_GT(CountNear({100, 100, 300, 80}, k_White), 100) << "the label's letters";
    EXPECT_EQ(CountNear({100, 100, 60, 80}, k_White), 0) << "the centred label leaves the ends free";
}

TEST_F(UiDrawTest, LaterSiblingsCoverEarlierOnesAndHiddenPanelsAreNotDrawn) {
    AddPanel("Back", {0, 0, 400, 400}, {1, 0, 0, 1});
    engine::Image& front = AddPanel("Front", {200, 200, 400, 400}, {0, 1, 0, 1});
    StepFrames(1);
    Capture();
    EXPECT_TRUE(At(50, 50).Near(k_Red));
    EXPECT_TRUE(At(150, 150).Near(k_Green));

    front.GetGameObject().SetActive(false);
    Capture();
    EXPECT_TRUE(At(150, 150).Near(k_Red));
    EXPECT_TRUE(At(250, 250).Near(k_Black));
}

TEST_F(UiDrawTest, FillsDrawOnlyTheirShare) {
    engine::Image& ring = AddPanel("Ring", {0, 0, 400, 400}, {1, 0, 0, 1});
    ring.SetFillMethod(FillMethod::Radial360);
    ring.SetFillOrigin(FillOrigin::Top);
    ring.SetFillAmount(0.25f);
    engine::Image& bar = AddPanel("Bar", {800, 0, 400, 100}, {0, 1, 0, 1});
    bar.SetFillMethod(FillMethod::Horizontal);
    bar.SetFillOrigin(FillOrigin::Right);
    bar.SetFillAmount(0.5f);
    StepFrames(1);
    Capture();

    // The ring covers (0, 0)-(200, 200): a quarter clockwise from the top is its upper right.
    EXPECT_TRUE(At(150, 150).Near(k_Red));
    EXPECT_TRUE(At(50, 150).Near(k_Black));
    EXPECT_TRUE(At(150, 50).Near(k_Black));
    // The bar covers (400, 0)-(600, 50), filled from the right.
    EXPECT_TRUE(At(550, 25).Near(k_Green));
    EXPECT_TRUE(At(450, 25).Near(k_Black));
}

TEST_F(UiDrawTest, AFocusedFieldShowsACaret) {
    engine::InputField& field = AddField("Code", {100, 100, 600, 80});
    field.TargetGraphic()->SetColor({0, 0, 1, 1});
    field.Placeholder()->SetEnabled(false);
    field.SetPlaceholder(nullptr);
    StepFrames(1);
    Capture();
    const Rect box{50, 50, 300, 40};
    EXPECT_EQ(CountNear(box, k_Black), 0);

    Tap(Centre(field));
    Capture();
    EXPECT_GT(CountNear(box, k_Black), 10) << "the caret at the start of the empty text";
}

TEST_F(UiDrawTest, AnOpenListIsDrawnOverEverything) {
    engine::Dropdown& dropdown = AddDropdown("Gender", {700, 600, 500, 80}, {"Género", "Femenino", "Masculino"});
    dropdown.TargetGraphic()->SetColor({0, 0, 1, 1});
    AddPanel("Later", {0, 0, 1920, 600}, {0, 1, 0, 1});
    StepFrames(1);
    Tap(Centre(dropdown));
    ASSERT_TRUE(dropdown.IsOpen());
    Capture();
    Rect row = dropdown.OptionRect(2);
    EXPECT_TRUE(At(static_cast<int>(row.XMax()) - 4, static_cast<int>(row.y) + 4).Near(k_White));
    EXPECT_GT(CountNear(row, k_Black), 20) << "the option's text";
}

}  // namespace
