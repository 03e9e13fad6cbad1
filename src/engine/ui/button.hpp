#pragma once

#include <vector>

#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"

namespace engine {

// A button: a press that is released over the button, while it is interactable, clicks
// it. A click raises Clicked (for code) and then calls the scene's bound calls in order.
class Button : public Selectable {
public:
    static void Describe(TypeBuilder<Button>& type);

    Event<> Clicked;

    // Clicks the button now, as a completed tap does.
    void Click();

protected:
    void Released(const PointerEvent& event, bool overWidget) override;

private:
    std::vector<BoundCall> _onClick;
};

}  // namespace engine
