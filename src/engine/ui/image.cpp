/*
 * Draws a rectangle as a flat colour, a stretched sprite, nine sprite pieces or a partial fill.
 * Draw picks the path by fill method: an unfilled image goes through DrawShape, which chooses
 * between the first three, while the two fills use the fill amount and ignore the slice border.
 * Drawing leaves the image unchanged and ends in calls on the render target. The fill amount is
 * held to 0-1 in the setter and again in Awake, since Describe exposes the member itself and a
 * value can arrive without the setter.
 */
#include "engine/ui/image.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace engine {

const std::vector<std::pair<FillMethod, std::string_view>>& EnumTraits<FillMethod>::Entries() {
    static const std::vector<std::pair<FillMethod, std::string_view>> entries{
        {FillMethod::None, "None"}, {FillMethod::Horizontal, "Horizontal"}, {FillMethod::Radial360, "Radial360"}};
    return entries;
}

const std::vector<std::pair<FillOrigin, std::string_view>>& EnumTraits<FillOrigin>::Entries() {
    static const std::vector<std::pair<FillOrigin, std::string_view>> entries{{FillOrigin::Left, "Left"},
                                                                              {FillOrigin::Right, "Right"},
                                                                              {FillOrigin::Bottom, "Bottom"},
                                                                              {FillOrigin::Top, "Top"}};
    return entries;
}

void Image::Describe(TypeBuilder<Image>& type) {
    DescribeGraphic(type);
    type.Field("_sprite", &Image::_sprite)
        .Field("_fillMethod", &Image::_fillMethod)
        .Field("_fillOrigin", &Image::_fillOrigin)
        .Field("_fillAmount", &Image::_fillAmount)
        .Field("_sliceBorder", &Image::_sliceBorder);
}

namespace {

// The test is false for NaN, which therefore takes the 0 branch; std::min(NaN, 1.0f) alone would
// hand the NaN back.
float ClampUnit(float value) { return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; }  // NaN -> 0

}  // namespace

void Image::SetFillAmount(float amount) { _fillAmount = ClampUnit(amount); }

void Image::Awake() { _fillAmount = ClampUnit(_fillAmount); }

void Image::Draw(RenderTarget& target, const Rect& screenRect, float scale) const {
    if (screenRect.width <= 0 || screenRect.height <= 0) return;
    switch (_fillMethod) {
        case FillMethod::None:
            DrawShape(target, screenRect, scale, DrawColor());
            break;
        case FillMethod::Horizontal:
            DrawHorizontal(target, screenRect);
            break;
        case FillMethod::Radial360:
            if (_fillAmount > 0.0f) target.FillTriangles(RadialFillTriangles(screenRect, _fillAmount, _fillOrigin), DrawColor());
            break;
    }
}

// Slicing needs a positive border and a sprite with both sizes above zero, because DrawSliced
// divides by the sprite's width and height.
void Image::DrawShape(RenderTarget& target, const Rect& screenRect, float scale, Color color) const {
    if (!_sprite)
        target.FillRect(screenRect, color);
    else if (_sliceBorder > 0 && _sprite->width > 0 && _sprite->height > 0)
        DrawSliced(target, screenRect, scale, color);
    else
        target.DrawSprite(*_sprite, screenRect, color);
}

void Image::DrawSliced(RenderTarget& target, const Rect& rect, float scale, Color color) const {
    const Sprite& sprite = *_sprite;
    // Each side's share of the sprite (at most half of it) and its size on the screen.
    float across = std::min(_sliceBorder / sprite.width, 0.5f);
    float down = std::min(_sliceBorder / sprite.height, 0.5f);
    // At most half the rectangle, so opposite cuts can meet but never cross: a 20-pixel border in
    // a rectangle 30 wide becomes 15, and the middle column shrinks to nothing.
    float border = std::min({_sliceBorder * scale, rect.width / 2, rect.height / 2});
    // Cuts on whole pixels, so that neighbouring pieces neither overlap nor leave a seam.
    const float xs[4] = {std::round(rect.x), std::round(rect.x + border), std::round(rect.XMax() - border),
                         std::round(rect.XMax())};
    const float ys[4] = {std::round(rect.y), std::round(rect.y + border), std::round(rect.YMax() - border),
                         std::round(rect.YMax())};
    const float us[4] = {0.0f, across, 1.0f - across, 1.0f};  // from the sprite's left
    const float vs[4] = {1.0f, 1.0f - down, down, 0.0f};      // from its top, bottom row first
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            Rect piece{xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]};
            // Row 0 is the bottom of the screen but source y counts from the sprite's top, so a
            // piece starts at the later entry of vs: with down = 0.25, row 0 reads from 0.75 to 1.
            Rect source{us[column], vs[row + 1], us[column + 1] - us[column], vs[row] - vs[row + 1]};
            if (piece.width > 0 && piece.height > 0 && source.width > 0 && source.height > 0)
                target.DrawSprite(sprite, piece, color, 0.0f, source);
        }
}

void Image::DrawHorizontal(RenderTarget& target, const Rect& rect) const {
    if (_fillAmount <= 0.0f) return;
    bool fromRight = _fillOrigin == FillOrigin::Right;
    float width = rect.width * _fillAmount;
    // The rectangle and the sprite are cut by the same share, so the sprite is revealed and not
    // squeezed. At 0.25 from the right of a 200-wide rectangle, the last 50 pixels show the sprite
    // from 0.75 to 1. An origin other than Right fills from the left.
    Rect filled{fromRight ? rect.XMax() - width : rect.x, rect.y, width, rect.height};
    if (!_sprite) {
        target.FillRect(filled, DrawColor());
        return;
    }
    Rect source{fromRight ? 1.0f - _fillAmount : 0.0f, 0.0f, _fillAmount, 1.0f};
    target.DrawSprite(*_sprite, filled, DrawColor(), 0.0f, source);
}

// Builds a fan of triangles around the centre, one for each pair of neighbouring angles. A quarter
// from the Top runs from 90 to 0 degrees and meets the corner at 45, giving two triangles.
std::vector<Vec2> Image::RadialFillTriangles(const Rect& rect, float amount, FillOrigin origin) {
    amount = ClampUnit(amount);
    std::vector<Vec2> triangles;
    if (amount <= 0.0f) return triangles;
    constexpr float k_Pi = std::numbers::pi_v<float>;
    // Angles are taken in the unit square around the centre, so a quarter turn always
    // covers a quarter of the rectangle; clockwise is decreasing angle.
    float start = 0.0f;
    switch (origin) {
        case FillOrigin::Right: start = 0.0f; break;
        case FillOrigin::Top: start = k_Pi / 2; break;
        case FillOrigin::Left: start = k_Pi; break;
        case FillOrigin::Bottom: start = -k_Pi / 2; break;
    }
    float end = start - amount * 2 * k_Pi;
    std::vector<float> angles{start};
    // The square's corners met on the way, so the outline follows its edges.
    for (int corner = 0; corner < 4; ++corner) {
        // Whole turns are added or taken off until the corner lies within the one turn below
        // start, where it can be compared with end. From the Left (180 degrees), the corner at 225
        // becomes -135.
        float angle = k_Pi / 4 + corner * k_Pi / 2;
        while (angle >= start) angle -= 2 * k_Pi;
        while (angle < start - 2 * k_Pi) angle += 2 * k_Pi;
        if (angle > end) angles.push_back(angle);
    }
    // Start stays first and the corners follow in falling, clockwise order; end is the smallest
    // angle, so it is appended after the sort.
    std::sort(angles.begin() + 1, angles.end(), std::greater<float>());
    angles.push_back(end);

    Vec2 centre = rect.Center();
    Vec2 half{rect.width / 2, rect.height / 2};
    auto edgePoint = [&](float angle) {
        Vec2 direction{std::cos(angle), std::sin(angle)};
        // Stretches the direction until its larger component is 1, which puts it on the square's
        // edge: at 45 degrees (0.71, 0.71) becomes (1, 1), a corner. The larger component is never
        // below about 0.7, so the division is sound.
        float reach = 1.0f / std::max(std::fabs(direction.x), std::fabs(direction.y));
        return centre + (direction * reach).Scaled(half);
    };
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        triangles.push_back(centre);
        triangles.push_back(edgePoint(angles[i]));
        triangles.push_back(edgePoint(angles[i + 1]));
    }
    return triangles;
}

}  // namespace engine
