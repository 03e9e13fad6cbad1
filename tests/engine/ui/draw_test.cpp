/*
 * Draws UI elements, reads the frame's pixels back and checks colours at single points or counts
 * them over an area. A test places elements in canvas units, steps a frame so that they are laid
 * out, calls Capture and then queries the pixels that Capture stored in the fixture; a later
 * change needs another Capture before it can be seen. The screen is 960×540 and the canvas scale
 * 0.5, so every canvas rectangle is halved to find its pixels. Strong plain colours keep the
 * elements apart in the counts.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
using engine::UiSystem;

struct Rgb {
    int r, g, b;
    // Each channel may differ by up to 8, so grey 128 accepts 120 to 136. Colours used together in
    // a test have to lie further apart than that in some channel.
    bool Near(Rgb o) const { return std::abs(r - o.r) <= 8 && std::abs(g - o.g) <= 8 && std::abs(b - o.b) <= 8; }
};

const Rgb k_Black{0, 0, 0};
const Rgb k_White{255, 255, 255};
const Rgb k_Blue{0, 0, 255};
const Rgb k_Green{0, 255, 0};
const Rgb k_Red{255, 0, 0};
const Rgb k_Grey{128, 128, 128};
const Rect k_Screen{0, 0, 960, 540};

// A 40x40 frame sprite: red 10x10 corners joined by grey sides 4 pixels thick, white inside.
std::shared_ptr<engine::Sprite> FrameSprite() {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->path = "frame";
    sprite->width = sprite->height = 40;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Both flags are needed for a corner, and the corner is tested before the side. Pixel
            // (2, 2) is red although it also lies in the side's band, (2, 20) is grey, and (7, 20)
            // is white because the side is only 4 pixels thick.
            bool cornerX = x < 10 || x >= 30, cornerY = y < 10 || y >= 30;
            bool side = x < 4 || x >= 36 || y < 4 || y >= 36;
            Rgb c = cornerX && cornerY ? k_Red : side ? k_Grey : k_White;
            // Pixels are appended row by row as four bytes. The frame is symmetric, so it looks
            // the same whichever row comes first.
            sprite->rgba.insert(sprite->rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                                     static_cast<std::uint8_t>(c.b), 255});
        }
    return sprite;
}
constexpr float k_FrameBorder = 10;  // sprite pixels: the corners

// Frames captured through the platform; pixels addressed from the bottom-left corner. With
// no camera the world is black behind the UI.
class UiDrawTest : public ui_testing::UiTest {
protected:
    // Takes the picture through the platform and then reads the same target's pixels. The colours
    // come from the target and not from the JPEG, whose lossy compression would shift them. A
    // failed ASSERT leaves this function but not the test that called it.
    void Capture() {
        std::string path = (DataDir() / "frame.jpeg").string();
        ASSERT_TRUE(engine::Platform::Get().CaptureScreen(path));
        EXPECT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(ScreenRenderer().Target()->ReadPixels(rgb, width, height));
    }
    Rgb At(int x, int y) const {
        // The buffer starts with the top row and has three bytes per pixel, so y is turned over.
        // On a 960×540 frame the pixel (0, 0) lies at row 539, byte 539 × 960 × 3 = 1552320. The
        // coordinates are not checked and must lie inside a captured frame.
        std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    int CountNear(const Rect& area, Rgb colour) const {
        return Count(area, [colour](Rgb pixel) { return pixel.Near(colour); });
    }
    // The edges are cut to whole pixels and the upper ones are excluded, so neighbouring areas
    // share no pixel. The test's result is added directly: true counts as one.
    template <class Test>
    int Count(const Rect& area, Test test) const {
        int count = 0;
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.YMax()); ++y)
            for (int x = static_cast<int>(area.x); x < static_cast<int>(area.XMax()); ++x) count += test(At(x, y));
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
    // The label is centred in a button 300 pixels wide, so its first 60 columns must stay free of
    // letters; a label aligned to the left would put white there.
    EXPECT_EQ(CountNear({100, 100, 60, 80}, k_White), 0) << "the centred label leaves the ends free";
}

TEST_F(UiDrawTest, LaterSiblingsCoverEarlierOnesAndHiddenPanelsAreNotDrawn) {
    AddPanel("Back", {0, 0, 400, 400}, {1, 0, 0, 1});
    // On the screen the back panel covers (0, 0) to (200, 200) and the front one (100, 100) to
    // (300, 300). Point (150, 150) lies on both and (250, 250) on the front one alone, so hiding
    // it must turn the first red and the second black.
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
    // The upper left would be filled if the ring ran anticlockwise, and the lower right if it
    // started at the right instead of the top.
    EXPECT_TRUE(At(50, 150).Near(k_Black));
    EXPECT_TRUE(At(150, 50).Near(k_Black));
    // The bar covers (400, 0)-(600, 50), filled from the right.
    EXPECT_TRUE(At(550, 25).Near(k_Green));
    // Half of the 200 pixels from the right is x from 500 to 600, so 450 stays empty.
    EXPECT_TRUE(At(450, 25).Near(k_Black));
}

TEST_F(UiDrawTest, AFocusedFieldShowsACaret) {
    engine::InputField& field = AddField("Code", {100, 100, 600, 80});
    field.TargetGraphic()->SetColor({0, 0, 1, 1});
    // The placeholder is disabled while the field still gives access to it, and only then
    // detached. Otherwise its letters could be mistaken for the black pixels of the caret.
    field.Placeholder()->SetEnabled(false);
    field.SetPlaceholder(nullptr);
    StepFrames(1);
    Capture();
    const Rect box{50, 50, 300, 40};
    // With no black in the field before the tap, whatever black is counted after it belongs to the
    // caret.
    EXPECT_EQ(CountNear(box, k_Black), 0);

    Tap(Centre(field));
    Capture();
    EXPECT_GT(CountNear(box, k_Black), 10) << "the caret at the start of the empty text";
}

TEST_F(UiDrawTest, AnOpenListIsDrawnOverEverything) {
    engine::Dropdown& dropdown = AddDropdown("Gender", {700, 600, 500, 80}, {"Género", "Femenino", "Masculino"});
    dropdown.TargetGraphic()->SetColor({0, 0, 1, 1});
    // Created after the dropdown and covering the screen up to y = 300, the dropdown's lower edge,
    // this panel lies over the place where the list opens. By sibling order alone it would hide
    // the list.
    AddPanel("Later", {0, 0, 1920, 600}, {0, 1, 0, 1});
    StepFrames(1);
    Tap(Centre(dropdown));
    ASSERT_TRUE(dropdown.IsOpen());
    Capture();
    Rect row = dropdown.OptionRect(2);
    // A point 4 pixels in from the row's lower-right corner shows the list's background, away from
    // the option's text.
    EXPECT_TRUE(At(static_cast<int>(row.XMax()) - 4, static_cast<int>(row.y) + 4).Near(k_White));
    EXPECT_GT(CountNear(row, k_Black), 20) << "the option's text";
}


// Rectangles in canvas units; on the screen (scale 0.5) the frame's corners are 5x5 pixels
// and its sides 2 pixels thick in each of them.
TEST_F(UiDrawTest, ASlicedImageKeepsItsCornersAndSidesAtEverySize) {
    // On the screen these are 50×40, 600×40 and 80×300 pixels: small, very wide and very tall.
    // Plain stretching of the 40-pixel sprite to 1200 units would make its 4-pixel side 120 units
    // thick instead of 4.
    const std::vector<Rect> rects{{40, 40, 100, 80}, {200, 40, 1200, 80}, {40, 200, 160, 600}};
    for (const Rect& rect : rects) {
        engine::Image& image = AddPanel("Frame", rect);
        image.SetSprite(FrameSprite());
        image.SetSliceBorder(k_FrameBorder);
    }
    StepFrames(1);
    Capture();
    for (const Rect& rect : rects) {
        Rect screen{rect.x / 2, rect.y / 2, rect.width / 2, rect.height / 2};
        SCOPED_TRACE("frame at " + std::to_string(screen.x) + ", " + std::to_string(screen.y));
        // All four corners together are 100 red pixels; 8 more or fewer are allowed for blending
        // at their edges.
        EXPECT_NEAR(CountNear(screen, k_Red), 4 * 25, 8) << "four corners of 5x5 pixels";
        auto middle = screen.Center();
        // Both walks start at the frame's edge, halfway along a side and so clear of the corners,
        // and count grey pixels inwards until the white middle ends them.
        int side = 0, bottom = 0;
        while (At(static_cast<int>(screen.x) + side, static_cast<int>(middle.y)).Near(k_Grey)) ++side;
        while (At(static_cast<int>(middle.x), static_cast<int>(screen.y) + bottom).Near(k_Grey)) ++bottom;
        EXPECT_EQ(side, 2) << "the left side";
        EXPECT_EQ(bottom, 2) << "the bottom side";
        EXPECT_TRUE(At(static_cast<int>(middle.x), static_cast<int>(middle.y)).Near(k_White));
    }
}

TEST_F(UiDrawTest, AnOpenListIsAPanelWithTheDropdownsLook) {
    engine::Dropdown& dropdown = AddDropdown("Gender", {700, 600, 500, 80}, {"Género", "Femenino", "Masculino"});
    // The cast to a reference throws if the dropdown's graphic is not an Image, which ends the
    // test instead of leaving a null pointer.
    auto& image = dynamic_cast<engine::Image&>(*dropdown.TargetGraphic());
    image.SetSprite(FrameSprite());
    image.SetSliceBorder(k_FrameBorder);
    dropdown.SetValueWithoutNotify(1);
    StepFrames(1);
    Tap(Centre(dropdown));
    ASSERT_TRUE(dropdown.IsOpen());
    Capture();

    Rect list = dropdown.ListRect();
    // The sprite was set on the dropdown alone, so the red corners found in the list's rectangle
    // show that the list has taken over its look.
    EXPECT_NEAR(CountNear(list, k_Red), 4 * 25, 8) << "the frame's corners, as on the dropdown";
    EXPECT_TRUE(At(static_cast<int>(list.x), static_cast<int>(list.Center().y)).Near(k_Grey)) << "its side";
    // It is 38 below white in every channel, well beyond the tolerance of 8, so a highlighted row
    // cannot pass for a plain one.
    const Rgb highlight{217, 217, 217};
    for (int i = 0; i < 3; ++i) {
        Rect row = dropdown.OptionRect(i);
        // The border of 10 sprite pixels is 5 on the screen, so a row must keep at least that
        // distance from each edge of the list.
        EXPECT_TRUE(row.x >= list.x + 5 && row.XMax() <= list.XMax() - 5 && row.y >= list.y + 5 &&
                    row.YMax() <= list.YMax() - 5)
            << "option " << i << " keeps clear of the corners";
        Rgb inside = At(static_cast<int>(row.XMax()) - 4, static_cast<int>(row.y) + 4);
        EXPECT_TRUE(inside.Near(i == 1 ? highlight : k_White)) << "option " << i << " highlighted only when selected";
    }
}

// A field of 300x40 pixels at (50, 50) whose text, far longer than the field, is blue.
TEST_F(UiDrawTest, ALongTextStaysOnOneLineInItsFieldAndScrollsToItsEndWhileEditing) {
    engine::InputField& field = AddField("Email", {100, 100, 600, 80});
    engine::Text& text = *field.TextComponent();
    text.SetColor({0, 0, 1, 1});
    text.SetFontSize(40);
    text.SetAlignment(engine::TextAnchor::MiddleLeft);
    field.SetTextWithoutNotify("investigadora.principal.del.proyecto@morvel.example");
    StepFrames(1);
    const Rect box{50, 50, 300, 40};
    // Blue has to exceed the other channels by more than 60, which also catches letter edges
    // blended with a white ground: (127, 127, 255) differs by 128 and counts, while white and
    // black differ by 0.
    auto blue = [](Rgb pixel) { return pixel.b - std::max(pixel.r, pixel.g) > 60; };
    // The layout is computed anew at each call, so it follows the field's state at that moment; it
    // takes the box in screen pixels together with the canvas scale.
    auto layout = [&] { return text.Layout(*ScreenRenderer().Target(), box, k_Scale); };

    Capture();
    EXPECT_EQ(layout().lineCount, 1);
    EXPECT_FLOAT_EQ(layout().runs.front().origin.x, box.x) << "the start shows";
    EXPECT_GT(Count(box, blue), 100);
    // The count over the whole screen minus the one in the field is what spills over. The text is
    // longer than the field, so without clipping this would not be zero.
    EXPECT_EQ(Count(k_Screen, blue) - Count(box, blue), 0) << "nothing of the text outside the field";

    Tap(Centre(field));
    // The tap gives the field the focus, and the typed letter goes to the focused field. From here
    // on the end of the text has to be in view instead of its start.
    UiSystem::TypeText("x");
    Capture();
    EXPECT_EQ(layout().lineCount, 1);
    EXPECT_FLOAT_EQ(layout().end.x, box.XMax()) << "the end shows, where the caret is";
    // The last two columns of the field, where the caret must still be drawn and not be clipped
    // away with the rest.
    EXPECT_GT(Count({box.XMax() - 2, box.y, 2, box.height}, blue), 10) << "the caret at the right edge";
    EXPECT_EQ(Count(k_Screen, blue) - Count(box, blue), 0) << "nothing of the text or the caret outside the field";

    // Enter ends the edit, and the layout is asked again without another capture.
    UiSystem::KeyPressed(UiSystem::Key::Enter);
    EXPECT_FLOAT_EQ(layout().runs.front().origin.x, box.x) << "back to the start once the edit ends";
}

}  // namespace
