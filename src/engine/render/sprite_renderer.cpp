/*
 * Places a sprite in the world and hands it to a target. Bounds gives the unrotated world
 * rectangle centred on the object; Draw converts it to screen pixels, drops it when it is out of
 * view, and passes rotation and mirroring on to the target.
 */
#include "engine/render/sprite_renderer.hpp"

#include <cmath>

#include "engine/core/camera.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& type) {
    type.Field("_sprite", &SpriteRenderer::_sprite)
        .Field("_color", &SpriteRenderer::_color)
        .Field("_sortingOrder", &SpriteRenderer::_sortingOrder)
        .Field("_flipX", &SpriteRenderer::_flipX)
        .Field("_rotation", &SpriteRenderer::_rotation);
}

// Takes the scale without its sign, so the size is never negative because of mirroring: 200 pixels
// at 100 per unit and scale -2 are 4 units wide.
Rect SpriteRenderer::Bounds() const {
    const GameObject& object = GetGameObject();
    if (!_sprite || _sprite->pixelsPerUnit <= 0) return Rect::FromCenter(object.Position(), {});
    Vec2 scale = object.LossyScale();
    Vec2 size = _sprite->WorldSize().Scaled({std::fabs(scale.x), std::fabs(scale.y)});
    return Rect::FromCenter(object.Position(), size);
}

void SpriteRenderer::Draw(RenderTarget& target, const Camera& camera) const {
    if (!_sprite || _sprite->width <= 0 || _sprite->height <= 0) return;
    Rect world = Bounds();
    float pixelsPerUnit = camera.PixelsPerUnit();
    Vec2 corner = camera.WorldToScreen({world.x, world.y});
    Rect screen{corner.x, corner.y, world.width * pixelsPerUnit, world.height * pixelsPerUnit};
    Vec2 targetSize = target.Size();
    // An unrotated sprite wholly off the target costs nothing.
    if (_rotation == 0.0f &&
        (screen.XMax() < 0 || screen.YMax() < 0 || screen.x > targetSize.x || screen.y > targetSize.y))
        return;
    Vec2 scale = GetGameObject().LossyScale();
    // A flip and a negative scale cancel out, so the picture is mirrored only when exactly one
    // applies.
    bool mirrorX = _flipX != (scale.x < 0);
    bool mirrorY = scale.y < 0;
    // A mirrored axis starts at 1 and runs back by -1.
    Rect source{mirrorX ? 1.0f : 0.0f, mirrorY ? 1.0f : 0.0f, mirrorX ? -1.0f : 1.0f, mirrorY ? -1.0f : 1.0f};
    target.DrawSprite(*_sprite, screen, _color, _rotation, source);
}

}  // namespace engine
