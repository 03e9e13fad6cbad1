#pragma once

#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

// Draws a sprite centred on its object, `pixel size / pixels-per-unit × lossy scale`
// world units large, tinted by its colour. A negative scale mirrors the picture, as does
// flipX; the rotation (degrees, counter-clockwise) turns only the drawing.
class SpriteRenderer : public Renderer {
public:
    static void Describe(TypeBuilder<SpriteRenderer>& type);

    const std::shared_ptr<Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
    bool FlipX() const { return _flipX; }
    void SetFlipX(bool flip) { _flipX = flip; }
    float Rotation() const { return _rotation; }
    void SetRotation(float degrees) { _rotation = degrees; }

    // The world rectangle the (unrotated) sprite covers; empty, at the object's position,
    // without a sprite.
    Rect Bounds() const;

    void Draw(RenderTarget& target, const Camera& camera) const override;

private:
    std::shared_ptr<Sprite> _sprite;
    bool _flipX = false;
    float _rotation = 0.0f;
};

}  // namespace engine
