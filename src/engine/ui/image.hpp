#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/render/render_target.hpp"
#include "engine/ui/graphic.hpp"

namespace engine {

enum class FillMethod { None, Horizontal, Radial360 };
// Horizontal fills grow from the Left or the Right side; radial fills start at the middle
// of the named side and sweep clockwise.
enum class FillOrigin { Left, Right, Bottom, Top };

template <>
struct EnumTraits<FillMethod> {
    static const std::vector<std::pair<FillMethod, std::string_view>>& Entries();
};
template <>
struct EnumTraits<FillOrigin> {
    static const std::vector<std::pair<FillOrigin, std::string_view>>& Entries();
};

// A coloured rectangle, or a sprite tinted by the colour, stretched over its rectangle.
// With a slice border (in sprite pixels) the sprite is sliced instead: that much of each
// side, corners included, keeps its size (one canvas unit per sprite pixel, less when the
// rectangle is too small for it) and only the rest stretches, so rounded corners and
// outlines look the same at every size. With a fill method only the fill amount (0-1) is
// drawn, stretched: a horizontal fill draws that share of the width (of the sprite too), a
// radial fill the sector of the rectangle that share of a full turn sweeps. Radial fills
// are drawn in the colour alone.
class Image : public Graphic {
public:
    static void Describe(TypeBuilder<Image>& type);
    Image() : Graphic(Color::White(), true) {}

    const std::shared_ptr<Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { _fillMethod = method; }
    FillOrigin GetFillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(FillOrigin origin) { _fillOrigin = origin; }
    float FillAmount() const { return _fillAmount; }
    // Clamped to 0-1.
    void SetFillAmount(float amount);
    void SetSliceBorder(float border) { _sliceBorder = border; }

    // Draws the image's shape, unfilled (its sprite as it slices it, or a plain rectangle),
    // over another rectangle in another colour: a dropdown's list wears its dropdown's look.
    void DrawShape(RenderTarget& target, const Rect& screenRect, float scale, Color color) const;

    // The triangles (three vertices each) of a radial fill of `rect`.
    static std::vector<Vec2> RadialFillTriangles(const Rect& rect, float amount, FillOrigin origin);

    void Awake() override;
    void Draw(RenderTarget& target, const Rect& screenRect, float scale) const override;

private:
    void DrawHorizontal(RenderTarget& target, const Rect& rect) const;
    void DrawSliced(RenderTarget& target, const Rect& rect, float scale, Color color) const;

    std::shared_ptr<Sprite> _sprite;
    FillMethod _fillMethod = FillMethod::None;
    FillOrigin _fillOrigin = FillOrigin::Left;
    float _fillAmount = 1.0f;
    float _sliceBorder = 0.0f;  // 0 or less: the sprite stretches whole
};

}  // namespace engine
