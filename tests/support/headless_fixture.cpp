/*
 * Turns test gestures into finger events and fixed engine steps. The Touch methods only queue or
 * change input at the current moment, while Tap, Hold and Drag step frames between events, so
 * simulated time has moved on when they return. The World variants convert their points first and
 * then use the same gestures.
 */
#include "support/headless_fixture.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.hpp"

namespace testing_support {

HeadlessTest::HeadlessTest() : _platform(_dataDir.Str()), _engine(std::make_unique<engine::Engine>(_platform)) {}

// Members are destroyed in reverse order of declaration, so the renderer would go before the
// engine; the reset ends the engine while the rest is still alive.
HeadlessTest::~HeadlessTest() { _engine.reset(); }

void HeadlessTest::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) _engine->Step(k_Step);
}

void HeadlessTest::StepSeconds(double seconds) {
    // Rounds up to whole frames: 0.51 s is 30.6 steps, so 31 run. The small subtraction keeps a
    // quotient a hair above a whole number from costing an extra frame.
    StepFrames(static_cast<int>(std::ceil(seconds / k_Step - 1e-9)));
}

void HeadlessTest::TouchDown(engine::Vec2 screen, int finger) { _engine->GetInput().FingerDown(finger, screen); }
void HeadlessTest::TouchMove(engine::Vec2 screen, int finger) { _engine->GetInput().FingerMove(finger, screen); }
void HeadlessTest::TouchUp(engine::Vec2 screen, int finger) { _engine->GetInput().FingerUp(finger, screen); }

void HeadlessTest::Tap(engine::Vec2 screen, int finger) {
    TouchDown(screen, finger);
    // Gives the press a frame of its own, apart from the release.
    StepFrames(1);
    TouchUp(screen, finger);
    StepFrames(1);
}

void HeadlessTest::Hold(engine::Vec2 screen, double seconds, int finger) {
    TouchDown(screen, finger);
    StepSeconds(seconds);
    TouchUp(screen, finger);
    StepFrames(1);
}

void HeadlessTest::Drag(engine::Vec2 from, engine::Vec2 to, double seconds, int finger) {
    TouchDown(from, finger);
    StepFrames(1);
    // At least one move is made, even for 0 seconds. For 0.04 s there are 3, at 1/3, 2/3 and
    // exactly `to`.
    int frames = std::max(1, static_cast<int>(std::ceil(seconds / k_Step)));
    for (int i = 1; i <= frames; ++i) {
        TouchMove(engine::Vec2::Lerp(from, to, static_cast<float>(i) / frames), finger);
        StepFrames(1);
    }
    TouchUp(to, finger);
    StepFrames(1);
}

namespace {

// The screen point of a world point; false (a test failure) without a main camera.
bool ToScreen(engine::Vec2 world, engine::Vec2& screen) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        ADD_FAILURE() << "A touch at a world point needs a main camera";
        return false;
    }
    screen = camera->WorldToScreen(world);
    return true;
}

}  // namespace

void HeadlessTest::TapWorld(engine::Vec2 world, int finger) {
    if (engine::Vec2 screen; ToScreen(world, screen)) Tap(screen, finger);
}

void HeadlessTest::HoldWorld(engine::Vec2 world, double seconds, int finger) {
    if (engine::Vec2 screen; ToScreen(world, screen)) Hold(screen, seconds, finger);
}

void HeadlessTest::DragWorld(engine::Vec2 from, engine::Vec2 to, double seconds, int finger) {
    engine::Vec2 screenFrom, screenTo;
    // Both ends are converted before the first step, so a camera that moves during the drag does
    // not bend its path.
    if (ToScreen(from, screenFrom) && ToScreen(to, screenTo)) Drag(screenFrom, screenTo, seconds, finger);
}

}  // namespace testing_support
