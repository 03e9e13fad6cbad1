/*
 * Follows one press from pointer down to pointer up, tints the target graphic to match, and tells
 * derived widgets through Pressed, Released and InteractableChanged after the state and tint are
 * updated.
 */
#include "engine/ui/selectable.hpp"

#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

void Selectable::SetInteractable(bool interactable) {
    if (_interactable == interactable) return;
    _interactable = interactable;
    if (!interactable) _pressed = false;
    UpdateLook();
    InteractableChanged();
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* graphic = _targetGraphic.Get()) return graphic;
    return HasGameObject() ? GetGameObject().GetComponent<Graphic>() : nullptr;
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    _targetGraphic = Ref<Graphic>(graphic);
    UpdateLook();
}

void Selectable::UpdateLook() const {
    Graphic* graphic = TargetGraphic();
    if (!graphic) return;
    // Disabled wins over pressed, and pressed over normal.
    graphic->SetTint(!_interactable ? _disabledColor : _pressed ? _pressedColor : _normalColor);
}

void Selectable::OnDisable() {
    _pressed = false;
    UpdateLook();
}

void Selectable::OnPointerDown(const PointerEvent& event) {
    if (!_interactable || _pressed) return;
    _pressed = true;
    _pressFinger = event.fingerId;
    UpdateLook();
    Pressed();
}

void Selectable::OnPointerUp(const PointerEvent& event) {
    // Only the finger that began the press can end it. Disabling the widget or making it
    // non-interactable clears the press, so the later pointer up stops here and Released is not
    // called.
    if (!_pressed || event.fingerId != _pressFinger) return;
    _pressed = false;
    UpdateLook();
    UiSystem* system = UiSystem::Current();
    bool over = system && system->Raycast(event.position) == &GetGameObject();
    Released(event, over);
}

void Selectable::InvokeAll(const std::vector<BoundCall>& calls, const Value& argument) {
    for (const BoundCall& call : calls) {
        if (call.argument.IsNull()) {
            // Filled in on a copy, so the stored call keeps its empty argument and takes the next
            // event's value too.
            BoundCall withArgument = call;
            withArgument.argument = argument;
            withArgument.Invoke();
        } else {
            call.Invoke();
        }
    }
}

}  // namespace engine
