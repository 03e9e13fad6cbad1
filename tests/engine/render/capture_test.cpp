/*
 * Renders small scenes, saves the screen as a JPEG, decodes it again and checks the colour at
 * chosen pixels. The fixture fixes the screen size and camera so that world positions turn into
 * known pixel positions, and Capture does the round trip through a file. Most tests capture
 * between frames, where the picture is ready when the call returns; two ask in the middle of a
 * frame, where the request waits until that frame is drawn. Overlays are registered outside the
 * scene, so the fixture keeps their tokens and removes them at the end.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/captured_image.hpp"
#include "support/capture_during_a_frame.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Color;
using engine::Vec2;

using testing_support::Near;
using testing_support::Rgb;
using Image = testing_support::CapturedImage;


// The camera's background of 0.2, 0.4 and 0.8 times 255. JPEG loses some precision, so colours are
// compared with Near and at points away from edges.
const Rgb k_Background{51, 102, 204};
const Rgb k_Red{255, 0, 0};
const Rgb k_Green{0, 255, 0};
const Rgb k_Blue{0, 0, 255};
const Rgb k_White{255, 255, 255};

// A sprite whose left half is `left` and right half `right`.
std::shared_ptr<engine::Sprite> TwoColourSprite(int width, int height, Rgb left, Rgb right, float pixelsPerUnit) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->path = "test-sprite";
    sprite->width = width;
    sprite->height = height;
    sprite->pixelsPerUnit = pixelsPerUnit;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division: with an odd width the middle column belongs to the right half.
            Rgb c = x < width / 2 ? left : right;
            // Pixels are appended row by row as four bytes each, with full opacity, so the array
            // ends up with width * height * 4 bytes.
            sprite->rgba.insert(sprite->rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                                     static_cast<std::uint8_t>(c.b), 255});
        }
    return sprite;
}

// A 320x200 screen through a camera of size 5 at the origin: 20 pixels per world unit,
// world (0, 0) at screen (160, 100).
class CaptureTest : public testing_support::HeadlessTest {
protected:
    CaptureTest() {
        GetPlatform().SetScreenSize({320, 200});
        camera = &CreateObject("Camera").AddComponent<engine::Camera>();
        camera->SetBackgroundColor({0.2f, 0.4f, 0.8f, 1});
    }
    ~CaptureTest() override {
        // Overlays belong to the scene renderer, not to an object of the scene. One left behind
        // would draw over later tests and could call a lambda whose captured locals are gone.
        for (int token : overlays) engine::SceneRenderer::RemoveOverlay(token);
    }

    // Returns the renderer so that a test can chain the one setting it is about; the object is
    // reached through GetGameObject.
    engine::SpriteRenderer& AddSprite(const std::string& name, Vec2 position, std::shared_ptr<engine::Sprite> sprite) {
        auto& object = CreateObject(name);
        object.SetPosition(position);
        auto& renderer = object.AddComponent<engine::SpriteRenderer>();
        renderer.SetSprite(std::move(sprite));
        return renderer;
    }
    Image Capture() {
        Image image;
        std::string path = (DataDir() / "capture.jpeg").string();
        // Failures here are recorded without stopping the test, so the caller may get an empty
        // image.
        EXPECT_TRUE(engine::Platform::Get().CaptureScreen(path));
        EXPECT_TRUE(Image::Decode(path, image));
        return image;
    }

    engine::Camera* camera = nullptr;
    std::vector<int> overlays;
};

TEST_F(CaptureTest, ShowsBackgroundSpritesAndLinesWhereTheCameraPutsThem) {
    AddSprite("Red", {-4, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20));  // screen x 60-100, y 80-120
    // One unit wide, or 20 pixels, around screen (240, 140). The white pixels are multiplied by
    // the tint and come out green.
    AddSprite("Tinted", {4, 2}, TwoColourSprite(20, 20, k_White, k_White, 20)).SetColor({0, 1, 0, 1});
    auto& line = CreateObject("Stroke").AddComponent<engine::LineRenderer>();
    line.SetPoints({{-6, -3}, {6, -3}});  // screen y 40, 10 pixels wide
    line.SetWidth(0.5f);
    line.SetColor(Color::White());
    auto& dot = CreateObject("Dot").AddComponent<engine::LineRenderer>();
    dot.SetPoints({{6, 3}, {6, 3}});  // a tap: two equal points still show
    dot.SetWidth(0.5f);
    dot.SetColor({1, 0, 0, 1});

    Image image = Capture();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    // Image rows are counted from the bottom, like world y: the sprite at y 2 is found at 100 + 2
    // * 20 = 140 and the line at y -3 at 40. The line covers y 35 to 45, so y 50 is background
    // again.
    EXPECT_TRUE(Near(image.At(5, 5), k_Background));
    EXPECT_TRUE(Near(image.At(80, 100), k_Red));
    EXPECT_TRUE(Near(image.At(110, 100), k_Background));
    EXPECT_TRUE(Near(image.At(240, 140), k_Green));
    EXPECT_TRUE(Near(image.At(160, 40), k_White));
    EXPECT_TRUE(Near(image.At(60, 40), k_White));
    EXPECT_TRUE(Near(image.At(160, 50), k_Background));
    EXPECT_TRUE(Near(image.At(280, 160), k_Red));
}

TEST_F(CaptureTest, HigherSortingOrderIsDrawnOnTopWhateverTheCreationOrder) {
    // Front covers screen x 130 to 170 and Back 150 to 190. At 160 both are present and the higher
    // order wins although Front was created first; at 175 only Back is there.
    AddSprite("Front", {-0.5f, 0}, TwoColourSprite(40, 40, k_Blue, k_Blue, 20)).SetSortingOrder(1);
    AddSprite("Back", {0.5f, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20));
    // This pair overlaps from x 230 to 260 with equal sorting orders, so the check at 245 depends
    // on creation order alone.
    AddSprite("Later", {4, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20));
    AddSprite("Latest", {4.5f, 0}, TwoColourSprite(40, 40, k_Green, k_Green, 20));
    Image image = Capture();
    EXPECT_TRUE(Near(image.At(160, 100), k_Blue));
    EXPECT_TRUE(Near(image.At(175, 100), k_Red));
    EXPECT_TRUE(Near(image.At(245, 100), k_Green));  // equal orders: the later one on top
}

TEST_F(CaptureTest, FlipAndRotationTurnOnlyTheDrawing) {
    AddSprite("Flipped", {-4, 0}, TwoColourSprite(40, 40, k_Red, k_Green, 20)).SetFlipX(true);
    AddSprite("Turned", {4, 0}, TwoColourSprite(40, 40, k_Red, k_Green, 20)).SetRotation(90);
    Image image = Capture();
    // The sprite covers x 60 to 100 around its centre at 80. Flipping swaps the halves, so the
    // green right half shows on the left.
    EXPECT_TRUE(Near(image.At(70, 100), k_Green));
    EXPECT_TRUE(Near(image.At(90, 100), k_Red));
    // Turned a quarter counter-clockwise, the right (green) half now points up.
    EXPECT_TRUE(Near(image.At(240, 110), k_Green));
    EXPECT_TRUE(Near(image.At(240, 90), k_Red));
}

TEST_F(CaptureTest, HiddenRenderersAreNotDrawnAndOverlaysComeLast) {
    // Two different ways to hide: this one disables only the renderer, the next deactivates the
    // whole object.
    AddSprite("Off", {0, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20)).SetEnabled(false);
    AddSprite("Hidden", {-4, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20)).GetGameObject().SetActive(false);
    AddSprite("Under", {4, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20)).SetSortingOrder(1000);
    // The rectangle lies exactly over the Under sprite, x 220 to 260 and y 80 to 120. Green there
    // shows that even a sorting order of 1000 stays below an overlay.
    overlays.push_back(engine::SceneRenderer::AddOverlay(
        [](engine::RenderTarget& target) { target.FillRect({220, 80, 40, 40}, {0, 1, 0, 1}); }));
    Image image = Capture();
    EXPECT_TRUE(Near(image.At(160, 100), k_Background));
    EXPECT_TRUE(Near(image.At(80, 100), k_Background));
    EXPECT_TRUE(Near(image.At(240, 100), k_Green));
}

TEST_F(CaptureTest, TextIsDrawnAndBoldIsWider) {
    engine::TextStyle regular;
    regular.pixelSize = 40;
    regular.color = Color::White();
    engine::TextStyle bold = regular;
    bold.bold = true;
    Vec2 regularSize, boldSize;
    // Text can be measured only with a render target at hand, so the sizes are taken inside the
    // overlay and handed out through captured references. They are filled once Capture has drawn.
    overlays.push_back(engine::SceneRenderer::AddOverlay([&](engine::RenderTarget& target) {
        regularSize = target.MeasureText("Mamá", regular);
        boldSize = target.MeasureText("Mamá", bold);
        target.DrawText("Mamá", bold, {20, 20});
    }));
    Image image = Capture();
    EXPECT_GT(regularSize.x, 40);
    EXPECT_GT(regularSize.y, 30);
    EXPECT_GT(boldSize.x, regularSize.x);
    int lit = 0;
    // Counts nearly white pixels in the box measured for the bold text. The background is blue, so
    // only glyphs count, and asking for more than 100 rules out a few stray pixels.
    for (int y = 20; y < 20 + static_cast<int>(boldSize.y); ++y)
        for (int x = 20; x < 20 + static_cast<int>(boldSize.x); ++x)
            if (Near(image.At(x, y), k_White)) ++lit;
    EXPECT_GT(lit, 100);
    EXPECT_FALSE(Logged().Contains(engine::LogLevel::Error, "font"));
}

TEST_F(CaptureTest, ASpriteWithBrokenPixelsIsSkippedAndReportedOnce) {
    auto broken = std::make_shared<engine::Sprite>();
    broken->path = "sprites/broken.png";
    broken->width = 10;
    broken->height = 10;  // but no pixels
    AddSprite("Broken", {0, 0}, broken);
    // The first capture meets the broken sprite and logs it; the second meets it again and must
    // stay silent, which leaves one error in total.
    Capture();
    Image image = Capture();
    EXPECT_TRUE(Near(image.At(160, 100), k_Background));
    EXPECT_EQ(Logged().Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "Sprite sprites/broken.png cannot be drawn"));
}

TEST_F(CaptureTest, WithoutACameraTheWorldIsBlack) {
    engine::Destroy(camera->GetGameObject());
    // A sprite in the middle of the view makes black mean that the world is not drawn at all,
    // rather than that only the background colour is missing.
    AddSprite("Red", {0, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20));
    StepFrames(1);
    Image image = Capture();
    EXPECT_TRUE(Near(image.At(160, 100), {0, 0, 0}));
}

TEST_F(CaptureTest, AFileThatCannotBeWrittenFailsWithAnError) {
    // The folder is never created, so the file cannot be opened for writing. Between frames the
    // failure is known at once and is returned as false.
    std::string path = (DataDir() / "missing-folder" / "capture.jpeg").string();
    EXPECT_FALSE(engine::Platform::Get().CaptureScreen(path));
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "Screen capture to " + path + " failed"));
}

TEST_F(CaptureTest, ACaptureAskedForDuringAFrameShowsThatFrameAsDrawnAndIsWrittenByItsEnd) {
    auto& hidden = AddSprite("HiddenLater", {-4, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20)).GetGameObject();
    auto& shown = AddSprite("ShownLater", {4, 0}, TwoColourSprite(40, 40, k_Green, k_Green, 20)).GetGameObject();
    // Must be inactive before the frame starts, since the probe turns it on only after the
    // drawing. The two objects thus bracket the moment of drawing: one changes before it, one
    // after.
    shown.SetActive(false);
    auto& probe = CreateObject("Probe").AddComponent<testing_support::CaptureDuringAFrame>();
    probe.path = (DataDir() / "frame.jpeg").string();
    probe.hideAfterAsking = &hidden;
    probe.showAtEndOfFrame = &shown;
    StepFrames(1);

    EXPECT_TRUE(probe.accepted);
    EXPECT_TRUE(probe.writtenByEndOfFrame);
    Image image;
    ASSERT_TRUE(Image::Decode(probe.path, image));
    EXPECT_TRUE(Near(image.At(80, 100), k_Background)) << "hidden before the frame was drawn";
    EXPECT_TRUE(Near(image.At(240, 100), k_Background)) << "shown only after it was drawn";
    // No partly written file may stay beside the finished picture.
    EXPECT_FALSE(std::filesystem::exists(probe.path + ".part"));
    // The request is used up by its frame; later frames must not try it again or report it.
    StepFrames(2);
    EXPECT_FALSE(Logged().Contains(engine::LogLevel::Error, "Screen capture"));
}

TEST_F(CaptureTest, ACaptureOfAFrameThatCannotBeWrittenIsReportedWhenTheFrameIsDrawn) {
    auto& probe = CreateObject("Probe").AddComponent<testing_support::CaptureDuringAFrame>();
    probe.path = (DataDir() / "missing-folder" / "frame.jpeg").string();
    StepFrames(1);
    // Unlike a capture between frames, acceptance says nothing about the outcome here. The failure
    // shows only in the log and in the missing file.
    EXPECT_TRUE(probe.accepted) << "asked for: it waits for the frame";
    EXPECT_FALSE(probe.writtenByEndOfFrame);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "Screen capture to " + probe.path + " failed"));
}

TEST_F(CaptureTest, ACaptureFollowsAChangedScreenSizeAndRemakesSpriteTextures) {
    AddSprite("Red", {0, 0}, TwoColourSprite(40, 40, k_Red, k_Red, 20));
    // This first capture makes the sprite's texture, so the one after the resize has an old
    // texture to replace.
    EXPECT_TRUE(Near(Capture().At(160, 100), k_Red));
    GetPlatform().SetScreenSize({160, 96});  // a new surface and renderer: the old texture is gone
    Image image = Capture();
    ASSERT_EQ(image.width, 160);
    ASSERT_EQ(image.height, 96);
    // The origin is now at (80, 48). Ten world units fill 96 pixels, so the sprite is about 19
    // pixels wide and the centre lies well inside it.
    EXPECT_TRUE(Near(image.At(80, 48), k_Red));
}

}  // namespace
