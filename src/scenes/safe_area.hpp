#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace engine {
class RectTransform;
}  // namespace engine

namespace semilla {

// Keeps its object's UI panel inside the screen's safe area (the part free of notches
// and cut-outs) by anchoring the panel to it. The panel's offsets stay as the scene sets
// them, so a panel with zero offsets covers exactly the safe area. Applied when the scene
// starts and again when the application regains focus with a different safe area.
class SafeArea : public engine::Behaviour {
public:
    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;

    void ApplySafeArea();

private:
    engine::Ref<engine::RectTransform> rectTransform;
    engine::Rect lastSafeArea{};
};

}  // namespace semilla
