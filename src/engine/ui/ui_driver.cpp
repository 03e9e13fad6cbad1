/*
 * Carries out scripted actions on widgets named by path. Type, ChooseOption and Press first pass
 * the object through Usable, then call the widget or UiSystem directly instead of sending touches;
 * EndEdit and ReadText make their own, looser checks. A refused action goes through Refuse, so the
 * log and the caller get the same reason. No state is kept between calls.
 */
#include "engine/ui/ui_driver.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {
namespace {

// The action is a verb phrase that runs on into the path, as in "Cannot press Menu/Play: it is
// hidden".
UiActionResult Refuse(const std::string& action, std::string_view path, const std::string& why) {
    std::string problem = "Cannot " + action + " " + std::string(path) + ": " + why;
    Log::Warning("UI script: " + problem);
    return UiActionResult::Failed(std::move(problem));
}

// Finds the widget of type W at the path and checks that a user could use it; on failure
// `problem` says why and null is returned.
template <class W>
W* Usable(std::string_view path, const char* kind, std::string& problem) {
    GameObject* object = Engine::Instance().Scenes().Find(path);
    // Each check leaves through a comma expression that stores the reason and yields null. The
    // first failing check decides the message, so they go from existence to state to what lies on
    // top.
    if (!object) return (problem = "no such object", nullptr);
    W* widget = object->GetComponent<W>();
    if (!widget) return (problem = std::string("it is not ") + kind, nullptr);
    if (!object->ActiveInHierarchy()) return (problem = "it is hidden", nullptr);
    if (!widget->Enabled()) return (problem = "it is disabled", nullptr);
    if (!widget->Interactable()) return (problem = "it is not interactable", nullptr);
    UiSystem* system = UiSystem::Current();
    if (!system) return (problem = "there is no canvas", nullptr);
    // Raycast answers with the nearest enabled widget around the graphic it hits, so a label on a
    // button still counts as the button. While a dropdown's list is open it answers with that
    // dropdown, and other widgets are refused as covered.
    GameObject* hit = system->Raycast(RectTransform::ScreenRectOf(*object).Center());
    if (hit != object)
        return (problem = hit ? "it is covered by " + hit->Path() : "nothing of it can be touched at its centre",
                nullptr);
    return widget;
}

}  // namespace

UiActionResult UiDriver::Type(std::string_view path, std::string_view text, bool endEdit) {
    std::string problem;
    InputField* field = Usable<InputField>(path, "an input field", problem);
    if (!field) return Refuse("type into", path, problem);
    // Not null here, because Usable refuses when there is no system.
    UiSystem* system = UiSystem::Current();
    // Does nothing if the field already has the focus, so repeated calls with endEdit false go on
    // with the same edit.
    system->Focus(field);
    UiSystem::TypeText(text);
    // Enter takes the focus away, and losing it is what ends the edit.
    if (endEdit) UiSystem::KeyPressed(UiSystem::Key::Enter);
    return {};
}

UiActionResult UiDriver::EndEdit(std::string_view path) {
    GameObject* object = Engine::Instance().Scenes().Find(path);
    // Usable is not asked, so a field that has been hidden or covered since it was focused can
    // still end its edit.
    InputField* field = object ? object->GetComponent<InputField>() : nullptr;
    if (!field) return Refuse("end the edit of", path, object ? "it is not an input field" : "no such object");
    if (!field->IsFocused()) return Refuse("end the edit of", path, "it is not being edited");
    UiSystem::Current()->Focus(nullptr);
    return {};
}

UiActionResult UiDriver::ChooseOption(std::string_view path, std::string_view optionText) {
    std::string problem;
    Dropdown* dropdown = Usable<Dropdown>(path, "a dropdown", problem);
    if (!dropdown) return Refuse("choose \"" + std::string(optionText) + "\" in", path, problem);
    const auto& options = dropdown->Options();
    // The whole text must match exactly, case included.
    auto found = std::find(options.begin(), options.end(), optionText);
    if (found == options.end()) return Refuse("choose \"" + std::string(optionText) + "\" in", path, "no such option");
    dropdown->Close();
    // The position in the list is the value: the third option gives 2.
    dropdown->SetValue(static_cast<int>(found - options.begin()));
    return {};
}

UiActionResult UiDriver::ChooseOption(std::string_view path, int index) {
    std::string problem;
    Dropdown* dropdown = Usable<Dropdown>(path, "a dropdown", problem);
    const std::string action = "choose option " + std::to_string(index) + " in";
    if (!dropdown) return Refuse(action, path, problem);
    // With three options the indices 0 to 2 pass and 3 is refused. The size is cast to int so that
    // the comparison is a signed one.
    if (index < 0 || index >= static_cast<int>(dropdown->Options().size()))
        return Refuse(action, path, "it has " + std::to_string(dropdown->Options().size()) + " options");
    dropdown->Close();
    dropdown->SetValue(index);
    return {};
}

UiActionResult UiDriver::Press(std::string_view path) {
    std::string problem;
    Button* button = Usable<Button>(path, "a button", problem);
    if (!button) return Refuse("press", path, problem);
    button->Click();
    return {};
}

std::optional<std::string> UiDriver::ReadText(std::string_view path) {
    // Hidden, disabled or covered objects can be read too, since only the object's existence is
    // checked.
    GameObject* object = Engine::Instance().Scenes().Find(path);
    if (object) {
        // The widgets come before Text, so an object with both an InputField and a Text answers
        // with the field's text. An empty field gives an empty string, not nullopt.
        if (auto* field = object->GetComponent<InputField>()) return field->GetText();
        if (auto* dropdown = object->GetComponent<Dropdown>()) return dropdown->SelectedText();
        if (auto* text = object->GetComponent<Text>()) return text->GetText();
    }
    Log::Warning("UI script: cannot read the text of " + std::string(path) + ": " +
                 (object ? "it shows no text" : "no such object"));
    return std::nullopt;
}

}  // namespace engine
