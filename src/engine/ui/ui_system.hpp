#pragma once

#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace engine {

class Canvas;
class Dropdown;
class Engine;
class Graphic;
class InputField;
class RenderTarget;
class Selectable;

// The user interface of the running engine, alive while at least one canvas exists. It is
// the engine's UI raycaster (so pointer presses reach widgets and Input::IsPointerOverUI
// works), draws every canvas as an overlay of the scene renderer (in the headless software
// renderer and the desktop window alike), keeps the keyboard focus and the open dropdown,
// and takes keyboard entry, which the desktop backend feeds from its text input and tests
// feed directly.
//
// Canvases draw in increasing sorting order (equal orders in the order they appeared);
// inside a canvas an object draws before its children and earlier siblings before later
// ones, so what is drawn later lies on top and is hit first. Inactive objects and disabled
// graphics are neither drawn nor hit.
class UiSystem {
public:
    enum class Key { Backspace, Enter, Tab };

    // One drawing step of a canvas, in draw order: a graphic, or a widget's drawing over
    // its children.
    struct Element {
        Graphic* graphic = nullptr;
        Selectable* selectable = nullptr;
        Rect screenRect;
        float scale = 1.0f;
    };

    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The running UI; null while there is no canvas.
    static UiSystem* Current();
    // Keyboard entry for the focused input field; ignored when none is focused.
    static void TypeText(std::string_view utf8);
    // Backspace deletes the last character, Enter ends the edit, Tab moves the focus to the
    // next input field.
    static void KeyPressed(Key key);

    // Canvases join when they awake and leave when they go.
    static void Attach(Canvas& canvas);
    static void Detach(Canvas& canvas);

    // The object that takes a touch at a screen point: while a dropdown's list is open, that
    // dropdown; else the topmost raycast-target graphic's object, or the nearest widget
    // holding it; null when no UI element is there.
    GameObject* Raycast(Vec2 screen) const;
    void Draw(RenderTarget& target) const;
    std::vector<Element> ElementsInDrawOrder() const;

    InputField* Focused() const;
    // Moves the keyboard focus (nullptr: none); the field that loses it ends its edit.
    // Text input (the on-screen keyboard) runs while a field has the focus.
    void Focus(InputField* field);
    // Takes the focus from a field without ending its edit (the field is going away).
    void DropFocus(InputField& field);
    Dropdown* OpenDropdown() const;
    // Opens a dropdown's list, closing any other; nullptr closes it.
    void SetOpenDropdown(Dropdown* dropdown);

private:
    explicit UiSystem(Engine& engine);
    std::vector<const Canvas*> CanvasesInDrawOrder() const;
    void Collect(const GameObject& object, const Rect& parentRect, float scale, bool isCanvas,
                 std::vector<Element>& elements) const;
    // Shows the new focus in the fields and starts or stops text input.
    void FocusChanged(InputField* previous);
    void EndEditOnTouchesElsewhere();
    void FocusNextField();

    Engine& _engine;
    std::vector<Canvas*> _canvases;  // in the order they joined
    int _systemToken = 0;
    int _overlayToken = 0;
    Ref<InputField> _focused;
    Ref<Dropdown> _openDropdown;
};

}  // namespace engine
