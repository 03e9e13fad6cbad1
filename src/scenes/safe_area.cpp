/*
 * Converts the platform's safe rectangle from screen units to anchor fractions. Awake caches the
 * transform that ApplySafeArea needs, and the last applied rectangle is kept so that regaining
 * focus redoes the work only when it differs.
 */
#include "scenes/safe_area.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/ui/rect_transform.hpp"

namespace semilla {

void SafeArea::Awake() {
    rectTransform = engine::Ref<engine::RectTransform>(GetGameObject().GetComponent<engine::RectTransform>());
}

void SafeArea::Start() { ApplySafeArea(); }

void SafeArea::OnApplicationFocus(bool hasFocus) {
    if (hasFocus && engine::Platform::Get().SafeArea() != lastSafeArea) ApplySafeArea();
}

void SafeArea::ApplySafeArea() {
    if (!rectTransform) {
        engine::Log::Warning("SafeArea on \"" + GetGameObject().Path() + "\" has no RectTransform to fit");
        return;
    }
    const engine::Rect area = engine::Platform::Get().SafeArea();
    const engine::Vec2 screen = engine::Platform::Get().ScreenSize();
    if (screen.x <= 0 || screen.y <= 0) {
        engine::Log::Warning("SafeArea cannot fit \"" + GetGameObject().Path() + "\" to a screen without size");
        return;
    }
    // On a 1000 by 2000 screen, an area from y 100 to 1900 gives vertical anchors 0.05 and 0.95;
    // the clamp keeps an area reaching past the screen within 0 to 1.
    auto normalised = [&](float x, float y) {
        return engine::Vec2{std::clamp(x / screen.x, 0.0f, 1.0f), std::clamp(y / screen.y, 0.0f, 1.0f)};
    };
    rectTransform->SetAnchorMin(normalised(area.x, area.y));
    rectTransform->SetAnchorMax(normalised(area.XMax(), area.YMax()));
    // Stored only once the anchors are set, so the early returns above leave the old value in
    // place.
    lastSafeArea = area;
}

}  // namespace semilla
