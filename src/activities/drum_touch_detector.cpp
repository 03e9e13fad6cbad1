/*
 * Passes a press on the drum to the controller as one PlayDrum call. The event itself is not
 * looked at, so neither the finger nor the spot it hits makes a difference.
 */
#include "activities/drum_touch_detector.hpp"

#include "activities/collider_checks.hpp"
#include "activities/snare_drum_controller.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

void DrumTouchDetector::Describe(engine::TypeBuilder<DrumTouchDetector>& type) {
    type.Field("_snareController", &DrumTouchDetector::_snareController)
        .CheckContent(&DrumTouchDetector::CheckContent);
}

void DrumTouchDetector::CheckContent(std::vector<std::string>& problems) const {
    if (!_snareController) problems.push_back("_snareController is not set");
    RequireTouchableCollider(GetGameObject(), problems);
}

void DrumTouchDetector::OnPointerDown(const engine::PointerEvent&) {
    // The content check reports an unset controller but does not set one, so the tap is dropped
    // here.
    if (!_snareController) {
        engine::Log::Warning("The drum \"" + GetGameObject().Path() + "\" has no controller to count its tap");
        return;
    }
    _snareController->PlayDrum();
}

}  // namespace semilla
