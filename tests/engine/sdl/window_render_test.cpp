/*
 * Renders small scenes into a 320×200 window, reads the frame back and compares chosen pixels with
 * the colours the scene should give there. A test builds its objects through the fixture, calls
 * Capture, then samples the image in coordinates that start at the bottom-left corner, so a world
 * position can be turned into a pixel by hand. Overlays are registered through static functions of
 * the scene renderer and not on an object of the test, so the fixture keeps their tokens and takes
 * them off again. The letterbox arithmetic is also checked alone, without a window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/sdl/video_screen.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/video/theora.hpp"
#include "engine/video/video_player.hpp"
#include "support/sdl_window_fixture.hpp"
#include "support/theora_test_clip.hpp"

namespace {

using engine::Color;
using engine::Vec2;
using sdl_test::Near;
using sdl_test::Rgb;

// The camera's background in bytes: 0.2 × 255 = 51, 0.4 × 255 = 102, 0.8 × 255 = 204. It has to
// change together with the colour given in SetUp.
const Rgb k_Background{51, 102, 204};
const Rgb k_Red{255, 0, 0};
const Rgb k_Blue{0, 0, 255};
const Rgb k_Yellow{255, 255, 0};
const Rgb k_Green{0, 200, 0};

// An opaque white square, so that a renderer's tint appears on the screen as the colour itself.
// Its side in world units is size / pixelsPerUnit.
std::shared_ptr<engine::Sprite> WhiteSprite(int size, float pixelsPerUnit) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->path = "white";
    sprite->width = size;
    sprite->height = size;
    sprite->pixelsPerUnit = pixelsPerUnit;
    sprite->rgba.assign(static_cast<std::size_t>(size) * size * 4, 255);
    return sprite;
}

// The window is 320×200 and the camera of size 5 sits at the origin: 20 pixels per
// world unit, world (0, 0) at screen (160, 100).
class WindowRenderTest : public sdl_test::SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only; without this check
        // the camera would be added to a fixture that is not ready.
        if (HasFatalFailure()) return;
        auto& camera = CreateObject("Camera").AddComponent<engine::Camera>();
        camera.SetBackgroundColor({0.2f, 0.4f, 0.8f, 1});
    }
    void TearDown() override {
        // Overlays go before the base fixture is torn down: their lambdas may refer to locals of
        // the test body, which has already ended, so they must not be drawn again.
        RemoveOverlays();
        SdlWindowTest::TearDown();
    }

    engine::SpriteRenderer& AddSprite(const std::string& name, Vec2 position, Color tint, int order) {
        auto& object = CreateObject(name);
        object.SetPosition(position);
        auto& renderer = object.AddComponent<engine::SpriteRenderer>();
        renderer.SetSprite(WhiteSprite(40, 20));  // 2 × 2 world units
        renderer.SetColor(tint);
        renderer.SetSortingOrder(order);
        return renderer;
    }
    void AddOverlay(engine::SceneRenderer::Overlay overlay) {
        _overlays.push_back(engine::SceneRenderer::AddOverlay(std::move(overlay)));
    }
    void RemoveOverlays() {
        for (int token : _overlays) engine::SceneRenderer::RemoveOverlay(token);
        // Emptying the list lets a test remove its overlays midway; TearDown then finds no token
        // to remove twice.
        _overlays.clear();
    }

private:
    std::vector<int> _overlays;
};

// Counts the pixels of a region whose colour is near `colour`.
int CountNear(const sdl_test::Image& image, engine::Rect region, Rgb colour) {
    // The upper edges are excluded: a region {180, 120, 120, 50} covers columns 180 to 299 and
    // rows 120 to 169. Its corners must lie inside the image.
    int count = 0;
    for (int y = static_cast<int>(region.y); y < static_cast<int>(region.YMax()); ++y)
        for (int x = static_cast<int>(region.x); x < static_cast<int>(region.XMax()); ++x)
            if (Near(image.At(x, y), colour)) ++count;
    return count;
}

TEST_F(WindowRenderTest, DrawsTintedSpritesInSortingOrderLinesAndUiText) {
    // The red sprite is created first but sorted above the blue one it overlaps.
    AddSprite("Red", {-4, 2}, {1, 0, 0, 1}, 1);
    // At 20 pixels per unit each sprite is 40 pixels wide. Red is centred at x = 160 - 80 = 80 and
    // covers 60 to 100, blue at 100 covers 80 to 120, and both are centred at y = 140. Hence the
    // samples at 70 (red alone), 95 (both) and 112 (blue alone).
    AddSprite("Blue", {-3, 2}, {0, 0, 1, 1}, 0);
    auto& line = CreateObject("Line").AddComponent<engine::LineRenderer>();
    line.SetPoints({{-6, -3}, {6, -3}});
    // Half a unit is 10 pixels. The line's centre is at y = 100 - 3 × 20 = 40, so it covers 35 to
    // 45 and the sample at 30 misses it.
    line.SetWidth(0.5f);
    line.SetColor({1, 1, 0, 1});
    auto& canvas = CreateObject("Canvas");
    // With the reference resolution equal to the window's size one canvas unit is one pixel, so
    // the label's rectangle below can be read directly as screen pixels.
    canvas.AddComponent<engine::Canvas>().SetReferenceResolution({k_Width, k_Height});
    auto& label = canvas.CreateChild("Label");
    auto& transform = label.AddComponent<engine::RectTransform>();
    // Anchors and pivot at the lower-left corner make the anchored position the label's own
    // lower-left corner: it covers (180, 120) to (300, 170), clear of the sprites and the line.
    transform.SetAnchorMin({0, 0});
    transform.SetAnchorMax({0, 0});
    transform.SetPivot({0, 0});
    transform.SetAnchoredPosition({180, 120});
    transform.SetSizeDelta({120, 50});
    auto& text = label.AddComponent<engine::Text>();
    text.SetText("Ñandú");
    text.SetFontSize(40);
    text.SetColor(Color::White());

    sdl_test::Image image = Capture();
    ASSERT_EQ(image.width, k_Width);
    ASSERT_EQ(image.height, k_Height);
    EXPECT_TRUE(Near(image.At(10, 190), k_Background));
    EXPECT_TRUE(Near(image.At(70, 140), k_Red)) << "red alone";
    EXPECT_TRUE(Near(image.At(95, 140), k_Red)) << "red above blue where they overlap";
    EXPECT_TRUE(Near(image.At(112, 140), k_Blue)) << "blue alone";
    EXPECT_TRUE(Near(image.At(160, 40), k_Yellow)) << "line centre";
    EXPECT_TRUE(Near(image.At(160, 30), k_Background)) << "beyond half the line's width";
    EXPECT_GT(CountNear(image, {180, 120, 120, 50}, {255, 255, 255}), 100) << "the text's glyphs";
    EXPECT_EQ(CountNear(image, {180, 60, 120, 50}, {255, 255, 255}), 0) << "nothing white below the text";
}

TEST_F(WindowRenderTest, TextTakesOneGlyphPerAccentedLetter) {
    auto& target = Desktop().Renderer().Target();
    engine::TextStyle style;
    style.pixelSize = 40;
    // An accented letter takes two bytes in UTF-8. Text read byte by byte would measure two glyphs
    // here and come out wider than the plain letter.
    for (auto [accented, plain] : {std::pair{"ñ", "n"}, std::pair{"á", "a"}, std::pair{"Ñ", "N"}}) {
        EXPECT_EQ(target.MeasureText(accented, style).x, target.MeasureText(plain, style).x) << accented;
    }
}

// The window's renderer samples the picture of a line at its pixel centres: a line placed
// between pixels would take some glyph columns twice and drop others, pale nicks in the
// letters. Text keeps to whole pixels, so it looks the same wherever the layout puts it.
TEST_F(WindowRenderTest, TextBetweenPixelsLooksAsOnWholePixels) {
    auto& target = Desktop().Renderer().Target();
    engine::TextStyle style;
    style.pixelSize = 31;
    style.bold = true;
    auto rowsOf = [&](Vec2 origin) {
        // The origin is copied into the overlay while the style is taken by reference; the overlay
        // is removed before this lambda returns, so the next call does not draw over an older
        // text.
        AddOverlay([&, origin](engine::RenderTarget& overlay) { overlay.DrawText("Sincronización", style, origin); });
        Desktop().Renderer().DrawFrame();
        std::vector<std::uint8_t> rgb;
        int width = 0, height = 0;
        // An ASSERT cannot be used here, since it returns nothing and this lambda returns the
        // pixels.
        EXPECT_TRUE(target.ReadPixels(rgb, width, height));
        RemoveOverlays();
        return rgb;
    };
    const std::vector<std::uint8_t> whole = rowsOf({20, 80});
    for (float offset : {0.25f, 0.5f, 0.75f}) {
        // std::round takes halves away from zero, so the offsets become 0.25, -0.5 and -0.25,
        // giving x = 20.25, 19.5 and 19.75. Each of them rounds to 20, and y to 80 in the same
        // way, so all must match the picture drawn at (20, 80).
        Vec2 between{20 + offset - std::round(offset), 80 + offset - std::round(offset)};
        EXPECT_EQ(rowsOf(between), whole) << "drawn at " << between.x << ", " << between.y;
    }
}

TEST_F(WindowRenderTest, PlayingVideoFillsTheScreenLetterboxedBehindTheUi) {
    // A sprite of the world lies under the video; a panel of the UI lies over it.
    AddSprite("Under", {0, 0}, {1, 0, 0, 1}, 0);
    AddOverlay([](engine::RenderTarget& target) { target.FillRect({0, 90, 20, 20}, {1, 1, 0, 1}); });
    video_test::ClipSpec spec;
    spec.width = 32;  // twice as wide as high: bars above and below on a 320 × 200 screen
    spec.height = 16;
    spec.frames = 30;
    // Every frame has the same green, so the result does not depend on which frame is showing when
    // the window is captured.
    spec.pixel = [](int, int, int) { return video_test::Rgb{0, 200, 0}; };
    std::string path = (DataDir() / "green.ogv").string();
    ASSERT_TRUE(video_test::WriteTheoraClip(path, spec));
    auto& player = CreateObject("Screen").AddComponent<engine::VideoPlayer>();
    player.SetClip(engine::LoadVideoClip(path));
    player.Play();
    ASSERT_TRUE(player.IsPlaying());

    sdl_test::Image image = Capture();
    // The clip is scaled by 10 to 320×160, which leaves bars of (200 - 160) / 2 = 20 pixels: the
    // picture covers y from 20 to 180. The sprite beneath covers (140, 80) to (180, 120), so this
    // pixel would be red if the video were missing or drawn too early.
    EXPECT_TRUE(Near(image.At(160, 100), k_Green)) << "the video covers the sprite";
    EXPECT_TRUE(Near(image.At(300, 25), k_Green)) << "inside the picture, near its edge";
    EXPECT_TRUE(Near(image.At(160, 10), k_Background)) << "bar below";
    EXPECT_TRUE(Near(image.At(160, 190), k_Background)) << "bar above";
    EXPECT_TRUE(Near(image.At(10, 100), k_Yellow)) << "the UI over the video";

    player.Stop();
    image = Capture();
    EXPECT_TRUE(Near(image.At(160, 100), k_Red)) << "a stopped video is not drawn";
}

TEST(LetterboxRect, KeepsTheAspectAndCentres) {
    struct Case {
        Vec2 screen;
        int width, height;
        engine::Rect expected;
    };
    // The smaller of the two scales decides. For 16×16 on 320×200 they are 20 and 12.5, so the
    // picture is 200×200 and starts at (320 - 200) / 2 = 60. A picture without width gives an
    // empty rectangle and must not lead to a division by zero.
    for (const Case& c : {
             Case{{320, 200}, 32, 16, {0, 20, 320, 160}},     // wider: bars above and below
             Case{{320, 200}, 16, 16, {60, 0, 200, 200}},     // narrower: bars left and right
             Case{{1280, 800}, 640, 400, {0, 0, 1280, 800}},  // same shape: no bars
             Case{{320, 200}, 0, 16, {}},                     // no picture
         }) {
        EXPECT_EQ(engine::LetterboxRect(c.screen, c.width, c.height), c.expected)
            << c.width << "x" << c.height << " on " << c.screen.x << "x" << c.screen.y;
    }
}

}  // namespace
