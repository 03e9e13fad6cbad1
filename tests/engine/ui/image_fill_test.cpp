/*
 * Checks two parts of an image's fill: the amount it keeps after clamping, and the triangles that
 * draw a radial sweep. Both are table-driven, with a label, inputs and an expected result in each
 * row. The radial half needs no scene, as a static function returns the triangles; it judges the
 * shape by total area, by bounds and by the side of the centre it lies on.
 */
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::FillOrigin;
using engine::Image;
using engine::Rect;
using engine::Vec2;

struct ClampCase {
    std::string label;
    float amount;
    float stored;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's own namespace;
// failures then print the label.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.label; }

class FillAmountTest : public ui_testing::UiTest, public testing::WithParamInterface<ClampCase> {};

TEST_P(FillAmountTest, IsClampedToZeroToOne) {
    Image& image = AddPanel("Hold", {0, 0, 100, 100});
    image.SetFillAmount(GetParam().amount);
    EXPECT_FLOAT_EQ(image.FillAmount(), GetParam().stored);
}

// NaN has its own row because comparisons with it are false, so simple range checks would let it
// through. The labels become test names and must be unique, with only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Amounts, FillAmountTest,
                         testing::Values(ClampCase{"Inside", 0.3f, 0.3f}, ClampCase{"Negative", -0.5f, 0.0f},
                                         ClampCase{"AboveOne", 1.7f, 1.0f},
                                         ClampCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f}),
                         [](const auto& info) { return info.param.label; });

// Takes the absolute cross product, so winding does not matter, but overlapping triangles count
// twice.
float Area(const std::vector<Vec2>& triangles) {
    float area = 0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        Vec2 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

struct RadialCase {
    std::string label;
    float amount;
    FillOrigin origin;
    float areaShare;
    Vec2 quadrant;  // signs of the covered quadrant relative to the centre, for quarter turns
};

void PrintTo(const RadialCase& c, std::ostream* os) { *os << c.label; }

class RadialFillTest : public testing::TestWithParam<RadialCase> {};

// Turns are measured in the square around the centre: each eighth of a turn is an eighth
// of the rectangle, whatever its proportions.
TEST_P(RadialFillTest, SweepsClockwiseFromTheOrigin) {
    const RadialCase& c = GetParam();
    const Rect rect{100, 50, 200, 100};
    std::vector<Vec2> triangles = Image::RadialFillTriangles(rect, c.amount, c.origin);
    ASSERT_EQ(triangles.size() % 3, 0u);
    // The rectangle covers 20000, so an eighth is 2500: the triangle from centre to top middle to
    // corner, 100 * 50 / 2.
    EXPECT_NEAR(Area(triangles), c.areaShare * rect.width * rect.height, 0.5f);
    for (Vec2 p : triangles) {
        EXPECT_TRUE(p.x >= rect.x - 0.01f && p.x <= rect.XMax() + 0.01f && p.y >= rect.y - 0.01f &&
                    p.y <= rect.YMax() + 0.01f);
        Vec2 offset = p - rect.Center();
        // A zero skips the axis, as half a turn from the top has points both above and below the
        // centre.
        if (c.quadrant.x != 0) {
            EXPECT_GE(offset.x * c.quadrant.x, -0.01f);
        }
        if (c.quadrant.y != 0) {
            EXPECT_GE(offset.y * c.quadrant.y, -0.01f);
        }
    }
}

// y grows upwards: a clockwise quarter from the top covers {1, 1}, one from the right {1, -1}.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, RadialFillTest,
    testing::Values(RadialCase{"Empty", 0.0f, FillOrigin::Top, 0.0f, {0, 0}},
                    RadialCase{"QuarterFromTop", 0.25f, FillOrigin::Top, 0.25f, {1, 1}},
                    RadialCase{"QuarterFromRight", 0.25f, FillOrigin::Right, 0.25f, {1, -1}},
                    RadialCase{"QuarterFromBottom", 0.25f, FillOrigin::Bottom, 0.25f, {-1, -1}},
                    RadialCase{"QuarterFromLeft", 0.25f, FillOrigin::Left, 0.25f, {-1, 1}},
                    RadialCase{"EighthFromTop", 0.125f, FillOrigin::Top, 0.125f, {1, 1}},
                    RadialCase{"HalfFromTop", 0.5f, FillOrigin::Top, 0.5f, {1, 0}},
                    RadialCase{"ThreeQuarters", 0.75f, FillOrigin::Bottom, 0.75f, {0, 0}},
                    RadialCase{"Full", 1.0f, FillOrigin::Left, 1.0f, {0, 0}},
                    RadialCase{"BeyondFullIsFull", 3.0f, FillOrigin::Top, 1.0f, {0, 0}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
