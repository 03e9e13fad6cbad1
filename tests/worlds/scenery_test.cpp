/*
 * Checks what surrounds the questions in the worlds scene: the background, avatar and music chosen
 * for the current section, the scrolling of the layers, the avatar's animation and two small
 * moving figures. Tests of whole worlds put an evaluation and a section into GlobalData, open the
 * scene and let one frame start its behaviours. Tests of a single component build objects in code
 * and set their fields by name, as a scene file would. Movement is judged by comparing positions
 * after a known time, so the expected numbers follow from speed and duration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/render/animator.hpp"
#include "model/global_data.hpp"
#include "support/persistent_root_fixture.hpp"
#include "support/worlds_fixture.hpp"
#include "worlds/animation_handler.hpp"
#include "worlds/background_creator.hpp"
#include "worlds/box_avatar_spawner.hpp"
#include "worlds/crab_movement.hpp"
#include "worlds/ovni_movement.hpp"
#include "worlds/parallax_controller.hpp"
#include "worlds/parallax_layer.hpp"
#include "worlds/worlds_music_controller.hpp"

namespace {

using engine::LogLevel;
using engine::Value;
using engine::Vec2;
using semilla::GlobalData;
using semilla::Sections;

// Builds a list value from object paths, the form in which the test layer's controller is told
// which objects it scrolls.
Value Names(std::initializer_list<const char*> names) {
    Value::Array list;
    for (const char* name : names) list.emplace_back(name);
    return Value(std::move(list));
}

// A point is handed over as an array of two doubles, x first, to fill a vector field such as the
// crab's target.
Value Point(float x, float y) {
    return Value(Value::Array{Value(static_cast<double>(x)), Value(static_cast<double>(y))});
}

// The scene "Worlds" opened for a section, without a flow behind it.
class SceneryTest : public worlds_test::WorldsTest {
protected:
    // The globals are set before the scene is opened because its scenery is chosen from the
    // current section. No flow stands behind it, so the section stays as set here for the whole
    // test.
    void OpenFor(Sections section) {
        WriteWorldsScene({});
        GlobalData::CurrentEvaluation = std::make_shared<semilla::Evaluation>(
            "K7", semilla::Evaluation::LocalNow(), "2019-5-1", "Luz", "Escuela", "F", "K", 7,
            semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
        GlobalData::CurrentSection = section;
        OpenWorlds();
        StepFrames(1);  // every behaviour has started
    }
    engine::GameObject* Named(const std::string& name) { return ActiveScene().Find(name); }
    // The path must name an object in the active scene that carries a T; the result is a
    // reference, so absence cannot be reported to the caller.
    template <class T>
    T& On(const std::string& path) {
        engine::GameObject* object = Named(path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<T>();
    }

    // The x positions of a layer's parts, lowest first.
    std::vector<float> PartsOf(const std::string& layer) {
        // Sorted because wrapping changes which part is leftmost: the order of the children says
        // nothing about their order on screen, and the spacing checks need neighbours side by
        // side.
        std::vector<float> xs;
        for (const auto& part : Named(layer)->Children()) xs.push_back(part->Position().x);
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    // A layer built in code: parts at the given x positions, scrolled by a controller.
    engine::GameObject& MakeLayer(float speed, float width, const std::vector<float>& xs) {
        // Components are added before their fields are set. Holding back Awake until EndDeferAwake
        // lets them wake with speed, width and parts in place, rather than with the defaults.
        GetEngine().BeginDeferAwake();
        engine::GameObject& root = CreateObject("Strip");
        auto& controller = root.AddComponent<semilla::ParallaxController>();
        engine::GameObject& layerObject = CreateObject("Layer", &root);
        auto& layer = layerObject.AddComponent<semilla::ParallaxLayer>();
        Value::Array parts;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const std::string name = "Part" + std::to_string(i);
            CreateObject(name, &layerObject).SetPosition({xs[i], 1});
            // Parts are referred to by full path, such as Strip/Layer/Part0, so the names built
            // here must match the objects created just above.
            parts.emplace_back("Strip/Layer/" + name);
        }
        core_testing::SetField(layer, "scrollSpeed", Value(static_cast<double>(speed)));
        core_testing::SetField(layer, "layerWidth", Value(static_cast<double>(width)));
        core_testing::SetField(layer, "layerParts", Value(std::move(parts)));
        core_testing::SetField(controller, "layers", Names({"Strip/Layer"}));
        GetEngine().EndDeferAwake();
        return layerObject;
    }
};

// Six sections map to three worlds, two for each, and BW_Patterns stands for a section that is no
// world. Checking all three names in each case also shows that no scenery of another world is
// present.
TEST_F(SceneryTest, EachWorldGetsItsOwnBackgroundAvatarAndMusic) {
    struct Case {
        Sections section;
        const char* world;  // null: none
    };
    const Case cases[] = {
        {Sections::Verbal_Market, "Market"},     {Sections::Math_Market, "Market"},
        {Sections::Verbal_UnderSea, "UnderSea"}, {Sections::Math_UnderSea, "UnderSea"},
        {Sections::Verbal_Space, "Space"},       {Sections::Math_Space, "Space"},
        {Sections::BW_Patterns, nullptr},
    };
    const std::string worlds[] = {"Market", "UnderSea", "Space"};
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.section));
        // The log is cleared for each case so that the count of warnings below belongs to this
        // section alone.
        Logged().Clear();
        OpenFor(c.section);
        for (const std::string& world : worlds) {
            // The null world is tested first, because comparing a string with a null pointer is
            // not allowed.
            const bool expected = c.world && world == c.world;
            EXPECT_EQ(Named(world + "Background") != nullptr, expected) << world;
            EXPECT_EQ(Named(world + "Avatar") != nullptr, expected) << world;
        }
        auto& music = On<engine::AudioSource>("Music");
        EXPECT_EQ(music.IsPlaying(), c.world != nullptr);
        if (c.world) {
            EXPECT_NE(On<semilla::BackgroundCreator>("Background").CurrentParallax(), nullptr);
            EXPECT_TRUE(On<semilla::BackgroundCreator>("Background").CurrentParallax()->IsMoving())
                << "the background scrolls from the first frame";
            EXPECT_EQ(Named(std::string(c.world) + "Avatar")->Position(), (Vec2{-8, -5}))
                << "the avatar is pinned to the bottom-left corner of the view";
            EXPECT_NE(On<semilla::BoxAvatarSpawner>("Avatar").CurrentAvatarAnimHandler(), nullptr);
        } else {
            int sceneryWarnings = 0;
            for (const auto& entry : Logged().Entries())
                sceneryWarnings += entry.message == "Current Section is (BW_Patterns), which is not a World." ? 1 : 0;
            EXPECT_EQ(sceneryWarnings, 3) << "background, avatar and music each say so";
        }
    }
}

TEST_F(SceneryTest, TheMusicStopsWhenItsControllerIsDisabled) {
    OpenFor(Sections::Math_Space);
    auto& music = On<engine::AudioSource>("Music");
    ASSERT_TRUE(music.IsPlaying());
    EXPECT_TRUE(music.Loop()) << "looping is the source's own setting";
    On<semilla::WorldsMusicController>("Music").SetEnabled(false);
    EXPECT_FALSE(music.IsPlaying());
}

// Scrolls for 6000 frames and checks the parts after each one. The leftmost part has to stay above
// minus the layer width and at or below 0, and neighbours have to stay one width apart. Together
// these rule out a gap, an overlap and a part that wraps too late.
TEST_F(SceneryTest, TheBackgroundScrollsEndlesslyWithoutASeamAndStopsWhenTold) {
    OpenFor(Sections::Verbal_UnderSea);
    struct Layer {
        const char* path;
        float width;
    };
    const Layer layers[] = {{"UnderSeaBackground/Far", 20}, {"UnderSeaBackground/Near", 16}};
    const std::vector<float> farStart = PartsOf(layers[0].path);
    // 100 seconds: every part of both layers wraps several times.
    for (int frame = 0; frame < 6000; ++frame) {
        StepFrames(1);
        for (const Layer& layer : layers) {
            const std::vector<float> xs = PartsOf(layer.path);
            ASSERT_GT(xs.front(), -layer.width) << layer.path << " at frame " << frame;
            ASSERT_LE(xs.front(), 0.0f) << layer.path << " leaves no gap at the left edge, frame " << frame;
            for (std::size_t i = 1; i < xs.size(); ++i)
                ASSERT_NEAR(xs[i] - xs[i - 1], layer.width, 1e-3) << layer.path << " at frame " << frame;
        }
    }
    EXPECT_NE(PartsOf(layers[0].path), farStart) << "it has moved";

    On<semilla::BackgroundCreator>("Background").ShouldBackgroundMove(false);
    // Both layers are recorded after the stop and compared exactly 30 seconds later, so even a
    // tiny drift would fail. One frame after the restart is enough to show movement again.
    const std::vector<float> near = PartsOf(layers[1].path);
    const std::vector<float> far = PartsOf(layers[0].path);
    StepSeconds(30);
    EXPECT_EQ(PartsOf(layers[1].path), near) << "no layer moves and no part wraps while stopped";
    EXPECT_EQ(PartsOf(layers[0].path), far);
    On<semilla::BackgroundCreator>("Background").ShouldBackgroundMove(true);
    StepFrames(1);
    EXPECT_NE(PartsOf(layers[1].path), near);
}

// One frame moves the parts by 24/60 = 0.4. The first goes from -19.9 to -20.3, passes -20 and
// gains three widths: -20.3 + 60 = 39.7. The last part is then at 19.7, exactly 20 before it.
// Placing the wrapped part at a flat 40 would lose the 0.3 and open a small seam.
TEST_F(SceneryTest, APartThatPassesTheLayerWidthLandsOneSpacingBehindTheLastKeepingItsOvershoot) {
    // 24 units a second is 0.4 a frame: the part at -19.9 ends 0.3 past -20.
    engine::GameObject& layer = MakeLayer(24, 20, {-19.9f, 0.1f, 20.1f});
    StepFrames(1);
    // Read in the order of the children rather than through PartsOf, since sorting would hide
    // which part had jumped.
    std::vector<float> xs;
    for (const auto& part : layer.Children()) xs.push_back(part->Position().x);
    EXPECT_NEAR(xs[0], 20 * 2 - 0.3f, 1e-4);
    EXPECT_NEAR(xs[1], -0.3f, 1e-4);
    EXPECT_NEAR(xs[2], 19.7f, 1e-4);
    EXPECT_EQ(layer.Children()[0]->Position().y, 1) << "the height is kept";
}

// The height of the body serves as a clock for the "Idle" state, because it rises one unit a
// second. That makes a restarted state visible, which the state's name alone would not show.
TEST_F(SceneryTest, TheAnimationHandlerAsksTheAnimatorOnlyWhenTheStateChanges) {
    OpenFor(Sections::Verbal_Market);
    semilla::AnimationHandler* handler = On<semilla::BoxAvatarSpawner>("Avatar").CurrentAvatarAnimHandler();
    ASSERT_NE(handler, nullptr);
    engine::GameObject& body = *Named("MarketAvatar/Body");
    auto& animator = *body.GetComponent<engine::Animator>();
    ASSERT_EQ(animator.CurrentState(), "Move");
    const float restY = body.LocalPosition().y;

    // "Idle" rises one unit over its first second and holds there.
    handler->ChangeAnimState(false);
    EXPECT_EQ(animator.CurrentState(), "Idle");
    StepSeconds(0.5);
    EXPECT_NEAR(body.LocalPosition().y - restY, 0.5f, 0.02f);
    // Two more requests for the state already playing, made through both methods. A restart would
    // put the body at 0.25 after the next quarter second instead of the expected 0.75.
    handler->ChangeAnimState(false);
    handler->SetAnimToIdle();
    StepSeconds(0.25);
    EXPECT_NEAR(body.LocalPosition().y - restY, 0.75f, 0.02f) << "a repeated request does not restart the state";

    handler->ChangeAnimState(true);
    EXPECT_EQ(animator.CurrentState(), "Move");
    StepFrames(1);
    EXPECT_NEAR(body.LocalPosition().y, restY, 1e-4);
    // This time the handler comes from "Move", so the request counts as a change and "Idle" plays
    // from its beginning: a quarter second gives 0.25.
    handler->SetAnimToIdle();
    StepSeconds(0.25);
    EXPECT_NEAR(body.LocalPosition().y - restY, 0.25f, 0.02f) << "a new request plays from the start";
}

TEST_F(SceneryTest, TheSaucerDriftsLeftForever) {
    engine::GameObject& saucer = CreateObject("Saucer");
    saucer.SetLocalPosition({5, 3});
    core_testing::SetField(saucer.AddComponent<semilla::OvniMovement>(), "_speed", Value(2.0));
    StepSeconds(30);
    // Starting at 5 with 2 units a second, 30 seconds lead to 5 - 60 = -55, far outside the view.
    // Nothing stops the saucer or brings it back at the edge.
    EXPECT_NEAR(saucer.LocalPosition().x, 5 - 2 * 30, 1e-3);
    EXPECT_EQ(saucer.LocalPosition().y, 3);

    engine::GameObject& still = CreateObject("StillSaucer");
    still.SetLocalPosition({1, 1});
    still.AddComponent<semilla::OvniMovement>();
    StepSeconds(1);
    EXPECT_EQ(still.LocalPosition(), (Vec2{1, 1})) << "no speed set, no drift";
}

// The parent stands at (100, 100), so a walk in world coordinates would end somewhere else than
// one in the parent's. From (2, 0) to (12, 4) the halfway point is (7, 2). No duration is set for
// this crab, and the 10 seconds are the component's own default.
TEST_F(SceneryTest, TheCrabWalksOnceToItsTargetAndStays) {
    engine::GameObject& rock = CreateObject("Rock");
    rock.SetPosition({100, 100});
    engine::GameObject& crab = CreateObject("Crab", &rock);
    crab.SetLocalPosition({2, 0});
    auto& walk = crab.AddComponent<semilla::CrabMovement>();
    core_testing::SetField(walk, "targetPosition", Point(12, 4));
    ASSERT_EQ(walk.Enabled(), true);

    StepSeconds(5);
    EXPECT_NEAR(crab.LocalPosition().x, 7, 1e-3) << "halfway after 5 of 10 seconds";
    EXPECT_NEAR(crab.LocalPosition().y, 2, 1e-3);
    StepSeconds(5);
    // Compared exactly, unlike the halfway point: the walk has to finish on the target itself and
    // not merely near it. The 3 seconds that follow show that it neither goes on nor starts again.
    EXPECT_EQ(crab.LocalPosition(), (Vec2{12, 4})) << "exactly at the target, in the parent's coordinates";
    StepSeconds(3);
    EXPECT_EQ(crab.LocalPosition(), (Vec2{12, 4}));

    engine::GameObject& hasty = CreateObject("HastyCrab");
    auto& jump = hasty.AddComponent<semilla::CrabMovement>();
    core_testing::SetField(jump, "targetPosition", Point(-3, 1));
    // With a duration of zero there is no share of the way to compute from the time passed, so the
    // edge case is checked by itself: a single frame has to put the crab on its target.
    core_testing::SetField(jump, "duration", Value(0.0));
    StepFrames(1);
    EXPECT_EQ(hasty.LocalPosition(), (Vec2{-3, 1})) << "a walk of no duration ends on its target";
}

}  // namespace
