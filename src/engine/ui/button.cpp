/*
 * Turns a release over the button into a click; Interactable() is tested for a release, not for a
 * direct Click().
 */
#include "engine/ui/button.hpp"

namespace engine {

void Button::Describe(TypeBuilder<Button>& type) {
    DescribeSelectable(type);
    type.Field("_onClick", &Button::_onClick);
}

void Button::Click() {
    Clicked.Raise();
    for (const BoundCall& call : _onClick) call.Invoke();
}

void Button::Released(const PointerEvent& /*event*/, bool overWidget) {
    if (overWidget && Interactable()) Click();
}

}  // namespace engine
