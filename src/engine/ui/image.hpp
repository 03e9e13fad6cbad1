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
// With a fill method only the fill amount (0-1) of it is drawn: a horizontal fill draws
// that share of the width (of the sprite too), a radial fill the sector of the rectangle
// that share of a full turn sweeps. Radial fills are drawn in the colour alone.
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

    // The triangles (three vertices each) of a radial fill of `rect`.
    static std::vector<Vec2> RadialFillTriangles(const Rect& rect, float amount, FillOrigin origin);

    void Awake() override;
    void Draw(RenderTarget& target, const Rect& screenRect, float scale) const override;

private:
    void DrawHorizontal(RenderTarget& target, const Rect& rect) const;

    std::shared_ptr<Sprite> _sprite;
    FillMethod _fillMethod = FillMethod::None;
    FillOrigin _fillOrigin = FillOrigin::Left;
    float _fillAmount = 1.0f;
};

}  // namespace engine
