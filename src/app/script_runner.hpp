#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/script.hpp"

namespace engine {
class Engine;
}

namespace semilla {

// How the frames of a scripted run follow each other.
struct FramePacing {
    static constexpr double k_Step = 1.0 / 60.0;

    double step = k_Step;  // every frame lasts this long on the engine's clock
    bool realtime = false;  // false: as fast as the machine allows; true: at the wall clock's pace
    std::function<void()> afterFrame;  // e.g. the window shows the frame
};

// Plays a script in the running app, as a user would: types into fields, presses buttons,
// touches the screen, waits for scenes and texts and checks what is shown. Steps that name
// an object find it by its path in the active scene, then among the objects that survive
// scene loads. Waits and holds count the engine's unscaled time, so a script plays the same
// frames at any speed; a wait for a scene or a text gives up only when its timeout has
// passed on the wall clock too, since servers answer in real time.
class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptStep> steps);

    // Runs frames on `engine` from the next one (the first scene already requested) until
    // every step passed, one failed or the app was asked to quit. True when every step
    // passed; a failure is logged as an error naming the step by its number and text.
    bool Run(engine::Engine& engine, const FramePacing& pacing);

private:
    std::vector<ScriptStep> _steps;
};

}  // namespace semilla
