#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {

// A rectangle placed in its parent's rectangle, in canvas units. The anchors (0-1 of the
// parent's size) mark a reference area in the parent: a point when both anchors are equal,
// a stretching area otherwise. The rectangle is that area grown by the size delta, with its
// pivot (0-1 of its own size) moved by the anchored position from the area's point at the
// same pivot. With anchors (0, 0) and (1, 1) and zero size delta it covers its parent.
// An object under a canvas without a RectTransform covers its parent's rectangle.
class RectTransform : public Component {
public:
    static void Describe(TypeBuilder<RectTransform>& type);

    Vec2 AnchorMin() const { return _anchorMin; }
    Vec2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMin(Vec2 anchor) { _anchorMin = anchor; }
    void SetAnchorMax(Vec2 anchor) { _anchorMax = anchor; }
    Vec2 Pivot() const { return _pivot; }
    void SetPivot(Vec2 pivot) { _pivot = pivot; }
    Vec2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(Vec2 position) { _anchoredPosition = position; }
    Vec2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vec2 size) { _sizeDelta = size; }

    // This rectangle inside a parent rectangle (same units); never of negative size.
    Rect PlaceIn(const Rect& parent) const;

    // The rectangle in canvas units, origin at the canvas's lower-left corner.
    Rect CanvasRect() const { return CanvasRectOf(GetGameObject()); }
    // The rectangle in screen pixels, origin bottom-left.
    Rect ScreenRect() const { return ScreenRectOf(GetGameObject()); }

    // The same for any object: a canvas covers the screen, an object without a
    // RectTransform covers its parent, an object outside any canvas has the screen
    // (scale 1) as its parent.
    static Rect CanvasRectOf(const GameObject& object);
    static Rect ScreenRectOf(const GameObject& object);

private:
    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _anchoredPosition{};
    Vec2 _sizeDelta{100.0f, 100.0f};
};

}  // namespace engine
