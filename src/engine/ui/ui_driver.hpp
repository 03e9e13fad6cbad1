#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What a scripted UI action did: done, or why it could not be done.
struct UiActionResult {
    bool done = true;
    std::string problem;

    explicit operator bool() const { return done; }
    static UiActionResult Failed(std::string problem) { return {false, std::move(problem)}; }
};

// Drives widgets found by object path in the running scenes, as a user at the screen
// would: a widget must be active, enabled, interactable and not covered by another UI
// element at its centre. Scripts (end-to-end runs, tests) step the frames themselves; each
// action takes effect at once. Refused actions are logged as warnings with the reason.
class UiDriver {
public:
    // Focuses the input field, types the text at the end of its text (one value change)
    // and, when asked, ends the edit as Enter does.
    static UiActionResult Type(std::string_view path, std::string_view text, bool endEdit = true);
    // Ends the edit of the focused input field at the path.
    static UiActionResult EndEdit(std::string_view path);
    // Selects the dropdown's option with this text (the first one), or at this index.
    static UiActionResult ChooseOption(std::string_view path, std::string_view optionText);
    static UiActionResult ChooseOption(std::string_view path, int index);
    // Clicks the button.
    static UiActionResult Press(std::string_view path);
    // The text an object shows: an input field's text, a dropdown's selected option, a
    // label's text; nothing (logged) when the object has none of these.
    static std::optional<std::string> ReadText(std::string_view path);
};

}  // namespace engine
