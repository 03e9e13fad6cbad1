/*
 * Places box colliders in a headless scene and checks which one a point finds, what bounds they
 * have under scaling, and which object a tap or touch presses. The first two parts are tables of
 * cases: the fixture builds the objects, then asks OverlapPoint or Bounds directly. The pointer
 * tests go the longer way, from a screen position through the camera into the world and on to the
 * OnPointerDown and OnPointerUp handlers of the frontmost collider's object.
 */
#include <optional>
#include <string>
#include <vector>

#include "engine/core/camera.hpp"
#include "engine/core/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::BoxCollider2D;
using engine::GameObject;
using engine::Physics2D;
using engine::Vec2;

// The cases fill this by position, as in {"Table", {0, 0}, {6, 6}, 5, true}, so reordering the
// fields would change their meaning.
struct ColliderSpec {
    std::string name;
    Vec2 position;
    // Full width and height, centred on the position: at the origin the default covers -1 to 1 on
    // both axes.
    Vec2 size{2, 2};
    std::optional<int> sortingOrder{};  // a SpriteRenderer with this order; none without
    bool trigger = false;
    bool enabled = true;
    bool active = true;
};

struct PointQueryCase {
    std::string label;
    std::vector<ColliderSpec> colliders;  // created in this order
    Vec2 point;
    std::string expected;  // empty: no collider
};
void PrintTo(const PointQueryCase& c, std::ostream* os) { *os << c.label; }

class PointQueryTest : public testing_support::HeadlessTest, public testing::WithParamInterface<PointQueryCase> {
protected:
    void Build(const ColliderSpec& spec) {
        GameObject& object = CreateObject(spec.name);
        object.SetPosition(spec.position);
        // The renderer is added just when an order is given, so a collider with no sprite at all
        // can be compared with sprites of order 1 or -1.
        if (spec.sortingOrder) object.AddComponent<engine::SpriteRenderer>().SetSortingOrder(*spec.sortingOrder);
        auto& box = object.AddComponent<BoxCollider2D>();
        box.SetSize(spec.size);
        box.SetTrigger(spec.trigger);
        box.SetEnabled(spec.enabled);
        object.SetActive(spec.active);
    }
};

TEST_P(PointQueryTest, ReturnsTheFrontmostSolidCollider) {
    for (const auto& spec : GetParam().colliders) Build(spec);
    engine::Collider2D* hit = Physics2D::OverlapPoint(GetParam().point);
    // No hit is turned into an empty name so that one comparison serves both outcomes; a
    // collider's name must therefore not be empty.
    EXPECT_EQ(hit ? hit->GetGameObject().Name() : std::string(), GetParam().expected);
}

// In EdgeCounts the point (1, -1) is exactly a corner of the box, and it counts as inside. In
// LaterCreatedWinsOnEqualOrder, A spans -1 to 1 and B spans -0.5 to 1.5 along x, so 0.2 lies in
// both and creation order decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointQueryTest,
    testing::Values(
        PointQueryCase{"Miss", {{"A", {0, 0}}}, {5, 5}, ""},
        PointQueryCase{"EdgeCounts", {{"A", {0, 0}}}, {1, -1}, "A"},
        PointQueryCase{"LaterCreatedWinsOnEqualOrder", {{"A", {0, 0}}, {"B", {0.5f, 0}}}, {0.2f, 0}, "B"},
        PointQueryCase{"HigherSortingOrderWins", {{"A", {0, 0}, {2, 2}, 3}, {"B", {0, 0}, {2, 2}, 1}}, {0, 0}, "A"},
        PointQueryCase{"NoSpriteCountsAsOrderZero", {{"A", {0, 0}, {2, 2}, 1}, {"B", {0, 0}}}, {0, 0}, "A"},
        PointQueryCase{"NegativeOrderIsBehind", {{"A", {0, 0}}, {"B", {0, 0}, {2, 2}, -1}}, {0, 0}, "A"},
        PointQueryCase{"TriggerOnTopIsSkipped",
                       {{"Shelf", {0, 0}}, {"Table", {0, 0}, {6, 6}, 5, true}}, {0.5f, 0.5f}, "Shelf"},
        PointQueryCase{"OnlyATriggerMeansNoHit", {{"Table", {0, 0}, {6, 6}, 0, true}}, {0, 0}, ""},
        PointQueryCase{"DisabledColliderIsSkipped", {{"A", {0, 0}}, {"B", {0, 0}, {2, 2}, 9, false, false}}, {0, 0}, "A"},
        PointQueryCase{"InactiveObjectIsSkipped",
                       {{"A", {0, 0}}, {"B", {0, 0}, {2, 2}, 9, false, true, false}}, {0, 0}, "A"}),
    [](const testing::TestParamInfo<PointQueryCase>& info) { return info.param.label; });

struct BoundsCase {
    std::string label;
    Vec2 parentScale;
    Vec2 childScale;
    Vec2 childLocalPosition;
    Vec2 size;
    Vec2 offset;
    // The lowest x and y, then width and height: a 2 by 4 box centred on (10, 0) gives {9, -2, 2,
    // 4}.
    engine::Rect expected;
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.label; }

class ColliderBoundsTest : public testing_support::HeadlessTest, public testing::WithParamInterface<BoundsCase> {};

TEST_P(ColliderBoundsTest, FollowTheLossyScale) {
    const BoundsCase& c = GetParam();
    GameObject& parent = CreateObject("Parent");
    // Away from the origin, so bounds that left out the parent's position would be wrong in all
    // the cases.
    parent.SetPosition({10, 0});
    parent.SetLocalScale(c.parentScale);
    GameObject& child = CreateObject("Child", &parent);
    child.SetLocalPosition(c.childLocalPosition);
    child.SetLocalScale(c.childScale);
    auto& box = child.AddComponent<BoxCollider2D>();
    box.SetSize(c.size);
    box.SetOffset(c.offset);
    engine::Rect bounds = box.Bounds();
    EXPECT_FLOAT_EQ(bounds.x, c.expected.x);
    EXPECT_FLOAT_EQ(bounds.y, c.expected.y);
    EXPECT_FLOAT_EQ(bounds.width, c.expected.width);
    EXPECT_FLOAT_EQ(bounds.height, c.expected.height);
}

// For OffsetIsScaled, the child stands at 10 + 1 * 2 = 12 and its offset becomes 0.5 * 2 = 1, so
// the centre is (13, 1). The size of 2 then puts the corner at (12, 0). For
// NegativeScaleMirrorsTheOffsetOnly, the offset of 1 becomes -1 and moves the centre to 9, while
// the width stays positive at 2, so x is 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColliderBoundsTest,
    testing::Values(BoundsCase{"Unscaled", {1, 1}, {1, 1}, {0, 0}, {2, 4}, {0, 0}, {9, -2, 2, 4}},
                    BoundsCase{"ParentAndChildScalesMultiply", {2, 1}, {1.5f, 3}, {0, 0}, {2, 2}, {0, 0}, {7, -3, 6, 6}},
                    BoundsCase{"OffsetIsScaled", {2, 2}, {1, 1}, {1, 0}, {1, 1}, {0.5f, 0.5f}, {12, 0, 2, 2}},
                    BoundsCase{"NegativeScaleMirrorsTheOffsetOnly", {-1, 1}, {1, 1}, {0, 0}, {2, 2}, {1, 0}, {8, -1, 2, 2}}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return info.param.label; });

// Records the pointer presses its object receives.
class PressRecorder : public engine::Behaviour {
public:
    int downs = 0;
    int ups = 0;
    void OnPointerDown(const engine::PointerEvent&) override { ++downs; }
    void OnPointerUp(const engine::PointerEvent&) override { ++ups; }
};

class ColliderPointerTest : public testing_support::HeadlessTest {
protected:
    // Fixes the screen size so that (400, 300) is its centre in the tests below.
    ColliderPointerTest() { GetPlatform().SetScreenSize({800, 600}); }

    // Returns the recorder, which the scene's object owns, so the caller can read its counts after
    // a tap.
    PressRecorder& Target(const std::string& name, Vec2 position, int sortingOrder) {
        GameObject& object = CreateObject(name);
        object.SetPosition(position);
        object.AddComponent<engine::SpriteRenderer>().SetSortingOrder(sortingOrder);
        object.AddComponent<BoxCollider2D>().SetSize({2, 2});
        return object.AddComponent<PressRecorder>();
    }
};

TEST_F(ColliderPointerTest, TapReachesOnlyTheFrontmostColliderThroughTheMainCamera) {
    GameObject& cameraObject = CreateObject("Camera");
    cameraObject.SetPosition({100, 50});
    cameraObject.AddComponent<engine::Camera>();
    // Along x this one spans 99.5 to 101.5 and the front one 99 to 101. They overlap at the
    // camera's centre, while 101.3 lies in this one alone.
    PressRecorder& back = Target("Back", {100.5f, 50}, 0);
    PressRecorder& front = Target("Front", {100, 50}, 2);

    Tap({400, 300});  // the screen centre is the camera's position
    EXPECT_EQ(front.downs, 1);
    EXPECT_EQ(front.ups, 1);
    EXPECT_EQ(back.downs, 0);

    TapWorld({101.3f, 50});  // only the back one reaches that far
    EXPECT_EQ(back.downs, 1);
    EXPECT_EQ(back.ups, 1);
    EXPECT_EQ(front.downs, 1);

    // Outside both boxes, so the total of two earlier presses must not change.
    TapWorld({90, 50});
    EXPECT_EQ(front.downs + back.downs, 2);
}

TEST_F(ColliderPointerTest, WithoutACameraNoColliderIsPressed) {
    // Stands at the origin, where a camera with default settings would see it at the screen
    // centre, so the missing camera is what stops the press.
    PressRecorder& target = Target("Target", {0, 0}, 0);
    Tap({400, 300});
    EXPECT_EQ(target.downs, 0);
}

TEST_F(ColliderPointerTest, TwoFingersOnOneColliderPressItTwice) {
    CreateObject("Camera").AddComponent<engine::Camera>();
    PressRecorder& drum = Target("Drum", {0, 0}, 0);
    // Both fingers go down before the frame is stepped, with separate ids, so neither press may be
    // merged into the other. The second is ten pixels to the right and still has to land on the
    // drum, which reaches one world unit from its centre.
    TouchDown({400, 300}, 0);
    TouchDown({410, 300}, 1);
    StepFrames(1);
    EXPECT_EQ(drum.downs, 2);
}

}  // namespace
