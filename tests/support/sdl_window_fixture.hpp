#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/sdl/sdl_desktop.hpp"
#include "engine/sdl/sdl_platform.hpp"
#include "engine/sdl/sdl_window_renderer.hpp"
#include "support/captured_image.hpp"
#include "support/temp_dir.hpp"

namespace sdl_test {

using testing_support::Near;
using testing_support::Rgb;
using Image = testing_support::CapturedImage;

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
