/*
 * Keeps a canvas attached to the UI system from Awake until destruction and works out its scale.
 * The scale is computed from the current screen size at each call, so a resized window takes
 * effect without any update step.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

void Canvas::Describe(TypeBuilder<Canvas>& type) {
    type.Field("_referenceResolution", &Canvas::_referenceResolution)
        .Field("_matchWidthOrHeight", &Canvas::_matchWidthOrHeight)
        .Field("_sortingOrder", &Canvas::_sortingOrder);
}

Canvas::~Canvas() {
    // A canvas destroyed before its Awake was never attached.
    if (_attached) UiSystem::Detach(*this);
}

void Canvas::Awake() {
    UiSystem::Attach(*this);
    _attached = true;
}

float Canvas::ScaleFactor() const {
    Vec2 screen = Platform::Get().ScreenSize();
    if (_referenceResolution.x <= 0 || _referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    float match = std::clamp(_matchWidthOrHeight, 0.0f, 1.0f);
    float logWidth = std::log2(screen.x / _referenceResolution.x);
    float logHeight = std::log2(screen.y / _referenceResolution.y);
    // With a reference of 1920 × 1080, a screen of 3840 × 1080 and a match of 0.5, the logarithms
    // are 1 and 0, their blend is 0.5 and the scale is about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Vec2 Canvas::Size() const { return Platform::Get().ScreenSize() / ScaleFactor(); }

const Canvas* Canvas::Of(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const Canvas* canvas = o->GetComponent<Canvas>()) return canvas;
    return nullptr;
}

float Canvas::ScaleOf(const GameObject& object) {
    const Canvas* canvas = Of(object);
    return canvas ? canvas->ScaleFactor() : 1.0f;
}

}  // namespace engine
