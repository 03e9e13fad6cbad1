/*
 * Finds an object's rectangle by recursing up to the nearest canvas, or to the screen when there
 * is none, then placing each level inside its parent's result; the scale to pixels is applied
 * once, at the end.
 */
#include "engine/ui/rect_transform.hpp"

#include <algorithm>

#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/canvas.hpp"

namespace engine {

void RectTransform::Describe(TypeBuilder<RectTransform>& type) {
    type.Field("_anchorMin", &RectTransform::_anchorMin)
        .Field("_anchorMax", &RectTransform::_anchorMax)
        .Field("_pivot", &RectTransform::_pivot)
        .Field("_anchoredPosition", &RectTransform::_anchoredPosition)
        .Field("_sizeDelta", &RectTransform::_sizeDelta);
}

Rect RectTransform::PlaceIn(const Rect& parent) const {
    Vec2 origin{parent.x, parent.y};
    Vec2 parentSize{parent.width, parent.height};
    Vec2 areaMin = origin + parentSize.Scaled(_anchorMin);
    Vec2 areaMax = origin + parentSize.Scaled(_anchorMax);
    Vec2 areaSize = areaMax - areaMin;
    Vec2 size = areaSize + _sizeDelta;
    size = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
    // In a 200x100 parent at the origin, with anchors and pivot at 0.5, position (10, 0) and size
    // delta (100, 50), the pivot point is (110, 50) and the corner (60, 25).
    Vec2 pivotPoint = areaMin + areaSize.Scaled(_pivot) + _anchoredPosition;
    Vec2 corner = pivotPoint - size.Scaled(_pivot);
    return {corner.x, corner.y, size.x, size.y};
}

Rect RectTransform::CanvasRectOf(const GameObject& object) {
    // A canvas ends the walk: its parents and any RectTransform on it are not consulted.
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        Vec2 size = canvas->Size();
        return {0, 0, size.x, size.y};
    }
    Rect parent;
    if (object.Parent()) {
        parent = CanvasRectOf(*object.Parent());
    } else {
        Vec2 screen = Platform::Get().ScreenSize();
        parent = {0, 0, screen.x, screen.y};
    }
    const RectTransform* transform = object.GetComponent<RectTransform>();
    return transform ? transform->PlaceIn(parent) : parent;
}

Rect RectTransform::ScreenRectOf(const GameObject& object) {
    Rect rect = CanvasRectOf(object);
    float scale = Canvas::ScaleOf(object);
    return {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
}

}  // namespace engine
