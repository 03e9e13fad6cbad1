#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/sdl/sdl_desktop.hpp"
#include "engine/sdl/sdl_platform.hpp"
#include "engine/sdl/sdl_window_renderer.hpp"
#include "support/temp_dir.hpp"

namespace sdl_test {

struct Rgb {
    int r, g, b;
};

// A decoded JPEG; pixels addressed with the origin bottom-left, as on the screen.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb At(int x, int y) const;
    static bool Decode(const std::string& path, Image& image);
};

// JPEG is lossy: colours are compared with a tolerance.
testing::AssertionResult Near(Rgb actual, Rgb expected);

// The desktop backend over a real SDL window of 320×200 pixels (the offscreen video
// driver in CTest), with an engine stepped by hand at 1/60 s.
class SdlWindowTest : public ::testing::Test {
protected:
    static constexpr int k_Width = 320;
    static constexpr int k_Height = 200;

    void SetUp() override;
    void TearDown() override;

    engine::Engine& GetEngine() { return *_engine; }
    engine::SdlPlatform& Platform() { return *_platform; }
    engine::SdlDesktop& Desktop() { return *_desktop; }
    engine::GameObject& CreateObject(const std::string& name) {
        return _engine->Scenes().ActiveScene().CreateObject(name);
    }
    const testing_support::TempDir& DataDir() const { return _dataDir; }
    engine::LogCapture& Logged() { return _log; }

    void StepFrames(int frames);
    // Steps one frame, captures the screen through the platform and decodes it.
    Image Capture();

private:
    testing_support::TempDir _dataDir;
    engine::LogCapture _log;
    std::unique_ptr<engine::SdlPlatform> _platform;
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<engine::SdlDesktop> _desktop;
};

}  // namespace sdl_test
