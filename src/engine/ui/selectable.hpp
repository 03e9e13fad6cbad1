#pragma once

#include <vector>

#include "engine/core/input.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/value.hpp"
#include "engine/ui/graphic.hpp"

namespace engine {

class RenderTarget;

// A widget the user presses: a button, an input field, a dropdown. It takes the pointer
// when its own object is hit (the UI raycast hands it the touches that land on its
// graphics and its children's), shows its state by tinting its target graphic (the
// graphic on its own object unless the scene names another) and ignores touches while
// not interactable.
class Selectable : public Behaviour {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    bool IsPressed() const { return _pressed; }
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);

    void OnDisable() override;
    void OnPointerDown(const PointerEvent& event) final;
    void OnPointerUp(const PointerEvent& event) final;

    // Drawn after the widget's children (an input field's caret); rect and scale are the widget's.
    virtual void DrawOverChildren(RenderTarget& /*target*/, const Rect& /*screenRect*/, float /*scale*/) const {}

protected:
    Selectable() = default;

    template <class T>
    static void DescribeSelectable(TypeBuilder<T>& type) {
        type.Field("_interactable", &Selectable::_interactable)
            .Field("_targetGraphic", &Selectable::_targetGraphic)
            .Field("_normalColor", &Selectable::_normalColor)
            .Field("_pressedColor", &Selectable::_pressedColor)
            .Field("_disabledColor", &Selectable::_disabledColor);
    }

    // A press began on the widget while it was interactable.
    virtual void Pressed() {}
    // That press ended; `overWidget` tells whether the release point still hits the widget.
    virtual void Released(const PointerEvent& /*event*/, bool /*overWidget*/) {}
    virtual void InteractableChanged() {}

    // Calls each bound call; a call that names no argument of its own gets `argument`
    // (the new text or index of the event).
    static void InvokeAll(const std::vector<BoundCall>& calls, const Value& argument);

private:
    void UpdateLook() const;

    bool _interactable = true;
    Ref<Graphic> _targetGraphic;
    Color _normalColor = Color::White();
    Color _pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color _disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool _pressed = false;
    int _pressFinger = 0;
};

}  // namespace engine
