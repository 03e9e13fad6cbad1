#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace semilla {

// One step of a script that plays the app as a user would.
struct ScriptStep {
    enum class Kind {
        Type,          // type `text` into the input field at `path`
        EndEdit,       // end the edit of the input field at `path`
        Choose,        // choose the option `text` (or at `index`) of the dropdown at `path`
        Press,         // press the button at `path`
        Hold,          // hold the control at `path`, or the point `at`, for `seconds`
        Tap,           // tap the point `at`
        Drag,          // drag from `at` to `to` over `seconds`
        Wait,          // let `seconds` pass
        WaitForScene,  // wait until the scene `text` is active, at most `seconds`
        WaitForText,   // wait until the label at `path` shows `text`, at most `seconds`
        ExpectText,    // the label at `path` shows `text` now
        Screenshot,    // capture the screen into the JPEG file `text`
        TapObject,     // tap the centre of the collider of the object at `path`
        DragObject,    // drag from the object at `path` to the point `to` or the object at `toPath` over `seconds`
        WaitForObject, // wait until the object at `path` exists and is active, at most `seconds`
    };

    Kind kind = Kind::Wait;
    std::string source;        // the step as written, compact, for messages
    std::string maskedSource;  // the same with the typed text hidden, for password fields
    std::string path;
    std::string toPath;  // DragObject onto an object
    std::string text;
    int index = -1;         // Choose by index when not negative
    bool contains = false;  // text steps: the label contains `text` instead of equalling it
    bool world = false;     // points are world units through the main camera, not screen pixels
    engine::Vec2 at{};
    engine::Vec2 to{};
    double seconds = 0;

    static constexpr double k_DefaultTimeout = 10.0;
};

// Reads scripts: a JSON list of step objects, each with a "type" ("type", "endEdit",
// "choose", "press", "hold", "tap", "drag", "wait", "waitForScene", "waitForText",
// "expectText", "screenshot", "tapObject", "dragObject", "waitForObject") and the members
// that type takes. Unknown types, unknown or
// missing members and values of the wrong kind are refused with the step's number.
class Script {
public:
    static std::optional<std::vector<ScriptStep>> Parse(std::string_view text, std::string& error);
    static std::optional<std::vector<ScriptStep>> Load(const std::string& path, std::string& error);
};

}  // namespace semilla
