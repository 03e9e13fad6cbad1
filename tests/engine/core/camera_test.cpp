/*
 * Checks how an orthographic camera maps between pixels, viewport fractions and world units, and
 * which camera counts as the main one. A table of cases runs each conversion in both directions on
 * a headless platform with a chosen screen size. The remaining tests enable, destroy, defer and
 * move cameras between scenes and ask for the main camera after each change.
 */
#include <cmath>
#include <string>

#include "engine/core/camera.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Camera;
using engine::Vec2;

// Pixels count from the bottom left corner, and orthographicSize is half the visible height in
// world units.
struct ConversionCase {
    std::string label;
    Vec2 screenSize;
    Vec2 cameraPosition;
    float orthographicSize;
    Vec2 screen;
    Vec2 world;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of ConversionCase.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.label; }

class CameraConversionTest : public testing_support::HeadlessTest, public testing::WithParamInterface<ConversionCase> {};

void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_P(CameraConversionTest, ScreenViewportAndWorldAgree) {
    const ConversionCase& c = GetParam();
    GetPlatform().SetScreenSize(c.screenSize);
    auto& object = CreateObject("Camera");
    object.SetPosition(c.cameraPosition);
    auto& camera = object.AddComponent<Camera>();
    camera.SetOrthographicSize(c.orthographicSize);
    // The same point as a fraction of the screen: pixel {200, 450} on 800 x 600 is {0.25, 0.75}.
    Vec2 viewport{c.screen.x / c.screenSize.x, c.screen.y / c.screenSize.y};

    ExpectNear(camera.ScreenToWorld(c.screen), c.world, "screen to world");
    ExpectNear(camera.WorldToScreen(c.world), c.screen, "world to screen");
    ExpectNear(camera.ViewportToWorld(viewport), c.world, "viewport to world");
    ExpectNear(camera.WorldToViewport(c.world), viewport, "world to viewport");
    EXPECT_FLOAT_EQ(camera.Aspect(), c.screenSize.x / c.screenSize.y);
}

// World = camera position + (2 * viewport - 1) * half extent, where half width is half height
// times aspect. MovedCamera: the half extents are 3.33 and 2.5, so x = 3 - 0.5 * 3.33 = 4/3 and y
// = -2 + 0.5 * 2.5 = -0.75. Points off the screen follow the same line without clamping: viewport
// {-0.5, 2} gives {-4, 3}.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraConversionTest,
    testing::Values(ConversionCase{"BottomLeftCorner", {1920, 1080}, {0, 0}, 5, {0, 0}, {-80.0f / 9, -5}},
                    ConversionCase{"Centre", {1920, 1080}, {0, 0}, 5, {960, 540}, {0, 0}},
                    ConversionCase{"TopRightCorner", {1920, 1080}, {0, 0}, 5, {1920, 1080}, {80.0f / 9, 5}},
                    ConversionCase{"MovedCamera", {800, 600}, {3, -2}, 2.5f, {200, 450}, {4.0f / 3, -0.75f}},
                    ConversionCase{"PortraitScreen", {1200, 1920}, {0, 0}, 16.8f, {1200, 0}, {10.5f, -16.8f}},
                    ConversionCase{"OutsideTheScreen", {1000, 500}, {0, 0}, 1, {-500, 1000}, {-4, 3}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.label; });

using CameraTest = testing_support::HeadlessTest;

TEST_F(CameraTest, MainIsTheFirstCreatedCameraThatIsEnabled) {
    EXPECT_EQ(Camera::Main(), nullptr);
    auto& first = CreateObject("First").AddComponent<Camera>();
    auto& second = CreateObject("Second").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    first.SetEnabled(true);  // creation order, not enabling order, decides
    EXPECT_EQ(Camera::Main(), &first);
    engine::Destroy(first.GetGameObject());
    // Destruction waits for the end of the frame, so a step is needed before the camera is really
    // gone.
    StepFrames(1);
    EXPECT_EQ(Camera::Main(), &second);
    // The camera itself stays enabled here; an inactive object is enough to rule it out.
    second.GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

// Records the main camera that its Awake and Start find.
class CameraSeeker : public engine::Behaviour {
public:
    void Awake() override { inAwake = Camera::Main(); }
    void Start() override { inStart = Camera::Main(); }
    Camera* inAwake = nullptr;
    Camera* inStart = nullptr;
};

TEST_F(CameraTest, AnObjectBuiltBeforeTheCameraFindsItInAwakeAndStart) {
    // Without the deferral the seeker would awake inside AddComponent, before the camera exists,
    // and record null.
    GetEngine().BeginDeferAwake();  // as a scene is built: everything awakes in creation order
    auto& seeker = CreateObject("Seeker").AddComponent<CameraSeeker>();
    auto& camera = CreateObject("Camera").AddComponent<Camera>();
    // The seeker awakes before the camera does, so the camera has to be findable ahead of its own
    // Awake.
    GetEngine().EndDeferAwake();
    EXPECT_EQ(seeker.inAwake, &camera);
    StepFrames(1);
    EXPECT_EQ(seeker.inStart, &camera);
}

TEST_F(CameraTest, OnlyTheRunningScenesOfferTheMainCamera) {
    GetEngine().BeginDeferAwake();
    {
        // This scene ends while awakes are still deferred, so EndDeferAwake must cope with its
        // camera being gone.
        engine::Scene checked("Checked");  // built and dropped unawoken, as the content check does
        checked.CreateObject("Camera").AddComponent<Camera>();
        EXPECT_EQ(Camera::Main(), nullptr);
    }
    GetEngine().EndDeferAwake();

    auto& kept = CreateObject("Kept").AddComponent<Camera>();
    GetEngine().Scenes().DontDestroyOnLoad(kept.GetGameObject());
    EXPECT_EQ(Camera::Main(), &kept) << "the scene that survives loads runs too";
}

TEST_F(CameraTest, AScreenWithoutSizeGivesFiniteResults) {
    // A zero height would make the aspect 0 / 0, and a zero size would divide the pixel position
    // by zero, giving NaN or infinity.
    GetPlatform().SetScreenSize({0, 0});
    auto& camera = CreateObject("Camera").AddComponent<Camera>();
    Vec2 world = camera.ScreenToWorld({10, 10});
    Vec2 screen = camera.WorldToScreen({1, 1});
    EXPECT_TRUE(std::isfinite(world.x) && std::isfinite(world.y));
    EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y));
}

}  // namespace
