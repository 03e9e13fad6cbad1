/*
 * Puts made-up SDL events into SDL's queue, runs frames of the engine in a window, and checks what
 * comes out as touches, edited text or a request to quit. The push helpers only queue an event, so
 * a test has to step a frame before it looks at the result. Events pushed between two steps are
 * handled in the same frame, and pressed buttons and fingers carry over to later frames.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/sdl_window_fixture.hpp"

namespace {

using engine::TouchPhase;
using engine::Vec2;

// Takes window points with y down. Event fields not set here stay zero.
void PushMouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PushMouseMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// Unlike the mouse helpers, this takes x and y as fractions of the window from 0 to 1. The finger
// number is SDL's own, which the engine replaces with a small id.
void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    SDL_PushEvent(&event);
}

// One touch as the engine should report it: the engine's finger id, and a position in screen
// points with y up.
struct Expected {
    int fingerId;
    Vec2 position;
    TouchPhase phase;
};

class EventPumpTest : public sdl_test::SdlWindowTest {
protected:
    // The touches of the next frame, in finger order.
    std::vector<Expected> NextFrameTouches() {
        StepFrames(1);
        std::vector<Expected> touches;
        for (const engine::Touch& touch : engine::Input::Touches())
            touches.push_back({touch.fingerId, touch.position, touch.phase});
        // ExpectTouches compares by index, so sorting by id keeps the tests from relying on the
        // order in which the engine lists touches.
        std::sort(touches.begin(), touches.end(),
                  [](const Expected& a, const Expected& b) { return a.fingerId < b.fingerId; });
        return touches;
    }
};

void ExpectTouches(const std::vector<Expected>& actual, const std::vector<Expected>& expected, const char* step) {
    // Ends this function on a mismatch, so the loop never indexes past the shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << step;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].fingerId, expected[i].fingerId) << step;
        EXPECT_NEAR(actual[i].position.x, expected[i].position.x, 0.01) << step;
        EXPECT_NEAR(actual[i].position.y, expected[i].position.y, 0.01) << step;
        EXPECT_EQ(actual[i].phase, expected[i].phase) << step;
    }
}

// The window is 320 × 200: window points have y down from the top, screen points y up
// from the bottom; touch positions are fractions of the window.
TEST_F(EventPumpTest, MouseIsFingerZeroAndTouchFingersTakeTheLowestFreeIds) {
    struct Step {
        const char* name;
        std::function<void()> push;
        std::vector<Expected> touches;
    };
    // The steps form one sequence: each starts with the buttons and fingers the earlier ones left
    // down, so they cannot be reordered or run alone.
    const std::vector<Step> steps = {
        {"left button down", [] { PushMouseButton(SDL_MOUSEBUTTONDOWN, 40, 50); },
         {{0, {40, 150}, TouchPhase::Began}}},
        {"drag, and a finger lands", [] {
             PushMouseMotion(60, 50);
             // On the 320 × 200 window, (0.5, 0.25) is x 0.5 * 320 = 160 and y 200 - 0.25 * 200 =
             // 150.
             PushFinger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
         },
         {{0, {60, 150}, TouchPhase::Moved}, {1, {160, 150}, TouchPhase::Began}}},
        {"a second finger", [] { PushFinger(SDL_FINGERDOWN, 88, 0.25f, 0.5f); },
         {{0, {60, 150}, TouchPhase::Stationary},
          {1, {160, 150}, TouchPhase::Stationary},
          {2, {80, 100}, TouchPhase::Began}}},
        {"the first finger lifts, another takes its id", [] {
             // Both events fall in one frame. Id 1 is free as soon as finger 77 lifts, so finger
             // 99 gets it, and the frame shows id 1 as Began with no Ended for 77.
             PushFinger(SDL_FINGERUP, 77, 0.5f, 0.25f);
             PushFinger(SDL_FINGERDOWN, 99, 0.75f, 0.75f);
         },
         {{0, {60, 150}, TouchPhase::Stationary},
          {1, {240, 50}, TouchPhase::Began},
          {2, {80, 100}, TouchPhase::Stationary}}},
        {"the right button is no finger; the left one lifts", [] {
             PushMouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
             // The touch ends where the button is released, (70, 200 - 60) = (70, 140), not at its
             // last dragged position.
             PushMouseButton(SDL_MOUSEBUTTONUP, 70, 60);
         },
         {{0, {70, 140}, TouchPhase::Ended},
          {1, {240, 50}, TouchPhase::Stationary},
          {2, {80, 100}, TouchPhase::Stationary}}},
        {"a finger moves and one lifts; the mouse moves unpressed", [] {
             // The left button is up by now, so this motion must give no touch: id 0 is absent
             // from the expected list.
             PushMouseMotion(5, 5);
             PushFinger(SDL_FINGERMOTION, 88, 0.5f, 0.5f);
             PushFinger(SDL_FINGERUP, 99, 0.75f, 0.75f);
         },
         {{1, {240, 50}, TouchPhase::Ended}, {2, {160, 100}, TouchPhase::Moved}}},
        {"with the mouse up, a new finger may take id 0", [] { PushFinger(SDL_FINGERDOWN, 55, 0, 1); },
         {{0, {0, 0}, TouchPhase::Began}, {2, {160, 100}, TouchPhase::Stationary}}},
    };
    // In the last step ids 0 and 1 are both free, and finger 55 gets 0, the lowest. Its (0, 1) is
    // the bottom left corner of the window, which is (0, 0) in screen points.
    for (const Step& step : steps) {
        step.push();
        ExpectTouches(NextFrameTouches(), step.touches, step.name);
    }
}

void PushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array; the copy is cut to fit and always ends with a
    // zero byte.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    SDL_PushEvent(&event);
}

void PushKey(SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    SDL_PushEvent(&event);
}

// Text input (the on-screen keyboard on a tablet) runs only while the field has the focus.
TEST_F(EventPumpTest, TypedTextAndEditingKeysReachTheFocusedInputField) {
    auto& canvas = CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    auto& fieldObject = canvas.CreateChild("Name");
    auto& transform = fieldObject.AddComponent<engine::RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the field over the whole canvas, so a click
    // at the window's centre hits it.
    transform.SetAnchorMin({0, 0});
    transform.SetAnchorMax({1, 1});
    transform.SetSizeDelta({0, 0});
    fieldObject.AddComponent<engine::Image>();
    auto& field = fieldObject.AddComponent<engine::InputField>();
    field.SetTextComponent(&fieldObject.CreateChild("Text").AddComponent<engine::Text>());
    // Collects the text of each finished edit, so the test can check both how often the event
    // fires and what it carries.
    std::vector<std::string> ends;
    field.OnEndEdit.Subscribe([&](const std::string& text) { ends.push_back(text); });
    StepFrames(1);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no keyboard before a field has the focus";

    PushMouseButton(SDL_MOUSEBUTTONDOWN, 160, 100);  // a click on the field focuses it
    StepFrames(1);
    // The release comes a frame after the press, so the click is spread over two frames.
    PushMouseButton(SDL_MOUSEBUTTONUP, 160, 100);
    StepFrames(1);
    ASSERT_EQ(engine::UiSystem::Current()->Focused(), &field);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "the focused field starts text input";

    // All these events are handled in one frame and in order: "ñáB" loses its B to the backspace,
    // the A key adds nothing, and "x" makes "ñáx".
    for (const char* text : {"ñ", "á", "B"}) PushText(text);
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_a);  // a letter's key press is no text: the text comes as text input
    PushText("x");
    StepFrames(1);
    EXPECT_EQ(field.GetText(), "ñáx");
    EXPECT_TRUE(ends.empty());

    // Return ends the edit: the event fires once with the final text, the field loses the focus
    // and text input stops.
    PushKey(SDLK_RETURN);
    StepFrames(1);
    EXPECT_EQ(ends, std::vector<std::string>{"ñáx"});
    EXPECT_EQ(engine::UiSystem::Current()->Focused(), nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "the end of the edit stops it";
}

TEST_F(EventPumpTest, ClosingTheWindowAsksTheEngineToQuit) {
    // Checked first, so that the later true can only come from the frame that handles the quit
    // event.
    EXPECT_FALSE(GetEngine().QuitRequested());
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    StepFrames(1);
    EXPECT_TRUE(GetEngine().QuitRequested());
}

}  // namespace
