#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class RenderTarget;

// Something a canvas draws in its rectangle: an image or a text. A raycast target takes
// the touches that land on it, so it also blocks whatever lies beneath.
class Graphic : public Behaviour {
public:
    Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }
    // A multiplier of the colour that a selectable sets to show its state (pressed, disabled).
    Color Tint() const { return _tint; }
    void SetTint(Color tint) { _tint = tint; }
    Color DrawColor() const { return _color * _tint; }

    // Draws into `screenRect` (pixels); `scale` is the canvas's pixels per canvas unit.
    virtual void Draw(RenderTarget& target, const Rect& screenRect, float scale) const = 0;

protected:
    Graphic(Color color, bool raycastTarget) : _color(color), _raycastTarget(raycastTarget) {}

    template <class T>
    static void DescribeGraphic(TypeBuilder<T>& type) {
        type.Field("_color", &Graphic::_color).Field("_raycastTarget", &Graphic::_raycastTarget);
    }

private:
    Color _color;
    bool _raycastTarget;
    Color _tint = Color::White();
};

}  // namespace engine
