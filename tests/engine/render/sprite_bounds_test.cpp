/*
 * Checks the world rectangle a sprite renderer reports, for an object at (1, 2) under a scaled
 * parent. Each case gives picture size, pixels per unit and both scales, and the rectangle must be
 * centred on the object.
 */
#include <memory>
#include <string>

#include "engine/render/sprite_renderer.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Vec2;

struct SpriteBoundsCase {
    std::string label;
    int width;
    int height;
    float pixelsPerUnit;
    Vec2 parentScale;
    Vec2 scale;
    engine::Rect expected;  // the object stands at (1, 2)
};
void PrintTo(const SpriteBoundsCase& c, std::ostream* os) { *os << c.label; }

class SpriteBoundsTest : public testing_support::HeadlessTest, public testing::WithParamInterface<SpriteBoundsCase> {};

TEST_P(SpriteBoundsTest, SizeIsPixelsOverPixelsPerUnitTimesLossyScale) {
    const SpriteBoundsCase& c = GetParam();
    auto& parent = CreateObject("Parent");
    parent.SetLocalScale(c.parentScale);
    auto& object = CreateObject("Sprite", &parent);
    object.SetPosition({1, 2});
    object.SetLocalScale(c.scale);
    auto& renderer = object.AddComponent<engine::SpriteRenderer>();
    // A width of 0 stands for a renderer without a sprite, whose bounds are an empty rectangle at
    // the object's position.
    if (c.width > 0) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->width = c.width;
        sprite->height = c.height;
        sprite->pixelsPerUnit = c.pixelsPerUnit;
        renderer.SetSprite(sprite);
    }
    engine::Rect bounds = renderer.Bounds();
    EXPECT_FLOAT_EQ(bounds.x, c.expected.x);
    EXPECT_FLOAT_EQ(bounds.y, c.expected.y);
    EXPECT_FLOAT_EQ(bounds.width, c.expected.width);
    EXPECT_FLOAT_EQ(bounds.height, c.expected.height);
}

// In ParentAndOwnScale the picture is 1 unit square; the scales multiply to 2 * 1.5 = 3 and 1 *
// 0.5 = 0.5, so the corner is at 1 - 1.5 = -0.5 and 2 - 0.25 = 1.75. A negative scale must not
// give a negative width.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteBoundsTest,
    testing::Values(SpriteBoundsCase{"DefaultPixelsPerUnit", 200, 100, 100, {1, 1}, {1, 1}, {0, 1.5f, 2, 1}},
                    SpriteBoundsCase{"OwnPixelsPerUnit", 64, 32, 32, {1, 1}, {1, 1}, {0, 1.5f, 2, 1}},
                    SpriteBoundsCase{"ParentAndOwnScale", 100, 100, 100, {2, 1}, {1.5f, 0.5f}, {-0.5f, 1.75f, 3, 0.5f}},
                    SpriteBoundsCase{"MirroredStaysPositive", 100, 100, 50, {1, 1}, {-1, 1}, {0, 1, 2, 2}},
                    SpriteBoundsCase{"NoSprite", 0, 0, 100, {1, 1}, {1, 1}, {1, 2, 0, 0}}),
    [](const testing::TestParamInfo<SpriteBoundsCase>& info) { return info.param.label; });

}  // namespace
