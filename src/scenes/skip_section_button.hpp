#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {
class Image;
}  // namespace engine

namespace semilla {

// A hold-to-act control: pressing its own UI element and holding a finger on the screen
// for `_secondsToCallEvent` rings the confirmation bell and calls `_eventToTrigger`, once
// per press. The fill of `_uiFeedbackImage` shows how far the hold has come; releasing
// empties it, and so does hiding or disabling the control, which ends the hold: a release
// while it is hidden never reaches it.
class SkipSectionButton : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<SkipSectionButton>& type);

    void OnPointerDown(const engine::PointerEvent& event) override;
    void OnPointerUp(const engine::PointerEvent& event) override;
    void Update() override;
    void OnDisable() override;

    void UpdateUIFeedback();

private:
    void SetFill(float amount);

    std::vector<engine::BoundCall> _eventToTrigger;
    float _secondsToCallEvent = 3.0f;
    engine::Ref<engine::Image> _uiFeedbackImage;
    float _timer = 0.0f;
    bool _isClicked = false;
};

}  // namespace semilla
