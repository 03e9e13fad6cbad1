#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

// A headless engine with a temporary data folder and a fixed 1/60 s time step.
// Tests build objects in the active scene (or load one), step frames, touch the
// screen and read the log.
class HeadlessTest : public ::testing::Test {
protected:
    static constexpr double k_Step = 1.0 / 60.0;

    HeadlessTest();
    ~HeadlessTest() override;

    engine::Engine& GetEngine() { return *_engine; }
    engine::HeadlessPlatform& GetPlatform() { return _platform; }
    engine::Scene& ActiveScene() { return _engine->Scenes().ActiveScene(); }
    engine::GameObject& CreateObject(const std::string& name, engine::GameObject* parent = nullptr) {
        return ActiveScene().CreateObject(name, parent);
    }
    const TempDir& DataDir() const { return _dataDir; }
    engine::LogCapture& Logged() { return _log; }
    // Draws the scene on demand; Platform::CaptureScreen goes through it.
    engine::SoftwareRenderer& ScreenRenderer() { return _renderer; }

    void StepFrames(int frames);
    void StepSeconds(double seconds);

    // Touches at screen points (pixels, origin bottom-left), finger 0 unless given.
    void Tap(engine::Vec2 screen, int finger = 0);
    void Hold(engine::Vec2 screen, double seconds, int finger = 0);
    void Drag(engine::Vec2 from, engine::Vec2 to, double seconds, int finger = 0);
    void TouchDown(engine::Vec2 screen, int finger = 0);
    void TouchMove(engine::Vec2 screen, int finger = 0);
    void TouchUp(engine::Vec2 screen, int finger = 0);

    // The same at world points, through the main camera (a test failure without one).
    void TapWorld(engine::Vec2 world, int finger = 0);
    void HoldWorld(engine::Vec2 world, double seconds, int finger = 0);
    void DragWorld(engine::Vec2 from, engine::Vec2 to, double seconds, int finger = 0);

private:
    TempDir _dataDir;
    engine::LogCapture _log;
    engine::HeadlessPlatform _platform;
    std::unique_ptr<engine::Engine> _engine;
    engine::SoftwareRenderer _renderer{_platform};
};

}  // namespace testing_support
