#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {

// The root of a user interface drawn over the world. Its rectangle covers the whole screen;
// its units are pixels of the reference resolution, scaled to the real screen by blending
// the width and height ratios (0 follows the width, 1 the height) on a logarithmic scale,
// so a layout keeps its proportions on any screen. Canvases draw in increasing sorting
// order, equal orders in the order they appeared.
class Canvas : public Behaviour {
public:
    static void Describe(TypeBuilder<Canvas>& type);
    ~Canvas() override;

    Vec2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vec2 resolution) { _referenceResolution = resolution; }
    float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) { _matchWidthOrHeight = match; }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas's size in its own units (the screen size divided by the scale factor).
    Vec2 Size() const;

    // The canvas an object belongs to: its own or its nearest ancestor's; null when none.
    static const Canvas* Of(const GameObject& object);
    // The scale factor of that canvas; 1 outside any canvas.
    static float ScaleOf(const GameObject& object);

    void Awake() override;

private:
    Vec2 _referenceResolution{1920.0f, 1080.0f};
    float _matchWidthOrHeight = 0.5f;
    int _sortingOrder = 0;
    bool _attached = false;
};

}  // namespace engine
