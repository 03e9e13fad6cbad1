#pragma once

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace semilla {

class SnareDrumController;

// Sits on the drum's object: every finger that goes down on the drum (on its collider) is
// one tap for the syllable drum's controller, so two fingers together are two taps.
class DrumTouchDetector : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<DrumTouchDetector>& type);

    void OnPointerDown(const engine::PointerEvent& event) override;

    // The content check: its controller, and a collider on the drum for the fingers.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    engine::Ref<SnareDrumController> _snareController;
};

}  // namespace semilla
