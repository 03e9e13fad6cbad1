// Screen capture in a real window: one asked for while a frame is being made is read back
// from that frame as it is drawn into the window, and is on the disk when the routines
// waiting for the end of the frame resume.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/camera.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/capture_during_a_frame.hpp"
#include "support/sdl_window_fixture.hpp"

namespace {

using sdl_test::Near;
using sdl_test::Rgb;

const Rgb k_Background{51, 102, 204};

class WindowCaptureTest : public sdl_test::SdlWindowTest {
protected:
    // A 2 × 2 unit square of one colour, 20 pixels to the unit as the camera shows it.
    engine::GameObject& Square(const std::string& name, engine::Vec2 position, engine::Color colour) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->path = name;
        sprite->width = sprite->height = 40;
        sprite->pixelsPerUnit = 20;
        sprite->rgba.assign(40 * 40 * 4, 255);
        engine::GameObject& object = CreateObject(name);
        object.SetPosition(position);
        auto& renderer = object.AddComponent<engine::SpriteRenderer>();
        renderer.SetSprite(sprite);
        renderer.SetColor(colour);
        return object;
    }
};

TEST_F(WindowCaptureTest, ACaptureAskedForDuringAFrameIsThatFrameAsTheWindowShowsIt) {
    CreateObject("Camera").AddComponent<engine::Camera>().SetBackgroundColor({0.2f, 0.4f, 0.8f, 1});
    engine::GameObject& hidden = Square("Red", {-4, 0}, {1, 0, 0, 1});
    engine::GameObject& shown = Square("Green", {4, 0}, {0, 1, 0, 1});
    shown.SetActive(false);
    auto& probe = CreateObject("Probe").AddComponent<testing_support::CaptureDuringAFrame>();
    probe.path = (DataDir() / "frame.jpeg").string();
    probe.hideAfterAsking = &hidden;
    probe.showAtEndOfFrame = &shown;
    StepFrames(1);

    EXPECT_TRUE(probe.accepted);
    EXPECT_TRUE(probe.writtenByEndOfFrame);
    sdl_test::Image image;
    ASSERT_TRUE(sdl_test::Image::Decode(probe.path, image));
    EXPECT_EQ(image.width, k_Width);
    EXPECT_TRUE(Near(image.At(80, 100), k_Background)) << "hidden before the frame was drawn";
    EXPECT_TRUE(Near(image.At(240, 100), k_Background)) << "shown only once it was drawn";
    EXPECT_TRUE(Near(Capture().At(240, 100), {0, 255, 0})) << "a capture between frames shows the scene as it stands";
}

}  // namespace
