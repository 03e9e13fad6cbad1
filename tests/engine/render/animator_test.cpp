#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::AnimationState;
using engine::Animator;
using engine::Keyframe;
using engine::Sprite;
using engine::Value;
using engine::Vec2;

// The sprite has a path and no pixels, which is enough here because the tests compare paths and
// draw nothing.
std::shared_ptr<Sprite> Frame(const std::string& path) {
    auto sprite = std::make_shared<Sprite>();
    sprite->path = path;
    return sprite;
}

class AnimatorTest : public testing_support::HeadlessTest {
protected:
    // The position is away from the origin so that an added offset can be told from an assigned
    // one: a key of 0.5 must give 5.5, not 0.5. The member initialisers below run before this
    // body, so the object already exists.
    AnimatorTest() {
        object.SetPosition({5, 5});
        sprite = &object.AddComponent<engine::SpriteRenderer>();
    }
    Animator& MakeAnimator(std::vector<AnimationState> states) {
        // Added inactive, so the states are in place before the animator first plays.
        object.SetActive(false);
        auto& animator = object.AddComponent<Animator>();
        animator.SetStates(std::move(states));
        object.SetActive(true);
        return animator;
    }
    // Gives an empty string while the renderer has no sprite, so a missing frame fails a
    // comparison instead of dereferencing null.
    std::string ShownFrame() const { return sprite->GetSprite() ? sprite->GetSprite()->path : ""; }

    engine::GameObject& object = CreateObject("Avatar");
    engine::SpriteRenderer* sprite = nullptr;
    std::vector<std::shared_ptr<Sprite>> frames{Frame("a"), Frame("b"), Frame("c")};
};

TEST_F(AnimatorTest, LoopingFramesFollowTheClock) {
    MakeAnimator({AnimationState{"Idle", frames, 10.0f, true}});
    EXPECT_EQ(ShownFrame(), "a");  // the first state plays as soon as the animator is enabled
    const std::vector<std::string> expected{"b", "c", "a", "b"};  // at 0.15 s, 0.25 s, 0.35 s, 0.45 s
    // At 10 frames per second each frame lasts 0.1 s. Starting at 0.15 s puts every later check in
    // the middle of a frame, where rounding in the summed steps cannot tip it into a neighbour. At
    // 0.35 s the frame number is 3, which wraps to 0 and shows "a".
    StepSeconds(0.15);
    for (const auto& frame : expected) {
        EXPECT_EQ(ShownFrame(), frame);
        StepSeconds(0.1);
    }
}

TEST_F(AnimatorTest, NonLoopingStateHoldsItsLastFrameOrGoesOnWithNext) {
    auto& animator = MakeAnimator({AnimationState{"Idle", {frames[0]}, 10.0f, true},
                                   AnimationState{"Swing", {frames[1], frames[2]}, 10.0f, false, "Idle"},
                                   AnimationState{"Fall", {frames[1], frames[2]}, 10.0f, false}});
    // Two frames at 10 per second last 0.2 s. At 0.15 s the second frame shows; at 0.25 s the
    // state has ended and its next name leads to Idle.
    animator.Play("Swing");
    StepSeconds(0.15);
    EXPECT_EQ(animator.CurrentState(), "Swing");
    EXPECT_EQ(ShownFrame(), "c");
    StepSeconds(0.1);
    EXPECT_EQ(animator.CurrentState(), "Idle");
    EXPECT_EQ(ShownFrame(), "a");

    animator.Play("Fall");
    // Far past the 0.2 s length, and with no next state named, so the state stays current and
    // keeps its last frame.
    StepSeconds(1);
    EXPECT_EQ(animator.CurrentState(), "Fall");
    EXPECT_EQ(ShownFrame(), "c");
}

TEST_F(AnimatorTest, PlayRestartsAndAnUnknownStateIsIgnoredWithAWarning) {
    auto& animator = MakeAnimator({AnimationState{"Idle", {frames[0]}}, AnimationState{"Move", frames, 10.0f}});
    animator.Play("Move");
    StepSeconds(0.15);
    EXPECT_EQ(ShownFrame(), "b");
    // Playing the state that is already current starts it again at once: "a" is back before the
    // clock moves.
    animator.Play("Move");
    EXPECT_EQ(ShownFrame(), "a");

    // An unknown name must leave the running state alone. Move goes on from its restart and
    // reaches "b" 0.15 s later.
    animator.Play("Jump");
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "Animator on Avatar has no state \"Jump\""));
    EXPECT_EQ(animator.CurrentState(), "Move");
    StepSeconds(0.15);
    EXPECT_EQ(ShownFrame(), "b");
}

TEST_F(AnimatorTest, InitialStateAndCheckedNextNames) {
    AnimationState idle{"Idle", {frames[0]}};
    AnimationState move{"Move", {frames[1]}, 12.0f, false, "Missing"};
    object.SetActive(false);
    auto& animator = object.AddComponent<Animator>();
    animator.SetStates({idle, move});
    std::string error;
    engine::detail::NoReferencesContext context;
    // The field is set by its registered name through the same kind of decoding that scene data
    // uses. This happens while the object is inactive, because the initial state is chosen when
    // the animator is enabled.
    ASSERT_TRUE(engine::ComponentRegistry::Get().Find("Animator")->FindField("_initialState")->decode(
        animator, Value("Move"), context, error));
    object.SetActive(true);
    EXPECT_EQ(animator.CurrentState(), "Move");
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "goes on with the unknown state \"Missing\""));
    // One frame at 12 per second ends after about 0.08 s, so the missing next state has long been
    // due. The single warning from before the step must still be the only one.
    StepSeconds(1);
    EXPECT_EQ(animator.CurrentState(), "Move");  // held, not stuck warning every frame
    EXPECT_EQ(Logged().Count(engine::LogLevel::Warning), 1);
}

// Keys are offsets on top of what the object already has. Halfway between the keys at 0 and 1 s, y
// is 5 + 0.5, the scale is 1 + 0.5 and the rotation is 45 degrees.
TEST_F(AnimatorTest, KeysOffsetTheTransformAndAreTakenBackOnChange) {
    AnimationState bob{"Bob"};
    bob.positionKeys = {Keyframe<Vec2>{0, {0, 0}}, Keyframe<Vec2>{1, {0, 1}}};
    bob.scaleKeys = {Keyframe<Vec2>{0, {0, 0}}, Keyframe<Vec2>{1, {1, 1}}};
    bob.rotationKeys = {Keyframe<float>{0, 0}, Keyframe<float>{1, 90}};
    bob.loop = false;
    auto& animator = MakeAnimator({AnimationState{"Idle"}, bob});
    animator.Play("Bob");
    StepSeconds(0.5);
    EXPECT_NEAR(object.Position().y, 5.5f, 1e-4f);
    EXPECT_NEAR(object.LocalScale().x, 1.5f, 1e-4f);
    EXPECT_NEAR(sprite->Rotation(), 45.0f, 1e-3f);

    object.SetPosition({7, 7});  // a finger drags the object meanwhile
    // The new y of 7 counts as already holding the offset of 0.5, so the base is 6.5. At 0.75 s
    // the offset is 0.75 and y becomes 7.25; x has no offset and stays at 7.
    StepSeconds(0.25);
    EXPECT_NEAR(object.Position().x, 7.0f, 1e-4f);
    EXPECT_NEAR(object.Position().y, 7.25f, 1e-4f);

    // Leaving the state subtracts its last offset at once, without a step: 7.25 - 0.75 = 6.5. The
    // drag is kept, and scale and rotation return to their starting values.
    animator.Play("Idle");
    EXPECT_NEAR(object.Position().y, 6.5f, 1e-4f);
    EXPECT_NEAR(object.LocalScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(sprite->Rotation(), 0.0f, 1e-3f);
}

// Scene data gives the states; assets come from the scene's loader.
class SpriteContext : public engine::FieldContext {
public:
    void DeferReference(const std::string&, std::function<bool(engine::GameObject&, std::string&)>) override {}
    std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path, std::string& error) override {
        // Fails for one agreed path and for asset types other than sprites, so a case can cause a
        // loading error without touching the disk.
        if (type != std::type_index(typeid(Sprite)) || path == "missing.png") {
            error = "no asset " + path;
            return nullptr;
        }
        return Frame(path);
    }
};

// The label also becomes part of the test's name, so it must be unique and hold only characters
// that are valid there.
struct DecodeCase {
    std::string label;
    Value states;
    std::string error;  // empty: decodes
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class AnimationStateDecodeTest : public testing::TestWithParam<DecodeCase> {};

Value Member(std::string key, Value value) { return Value(Value::Members{{std::move(key), std::move(value)}}); }

TEST_P(AnimationStateDecodeTest, ReadsStatesFromSceneData) {
    std::vector<AnimationState> states;
    SpriteContext context;
    std::string error;
    bool ok = engine::FieldCodec<std::vector<AnimationState>>::Decode(GetParam().states, states, context, error);
    // Success is expected exactly when the case names no error. Otherwise the message only has to
    // contain the expected text, so a case can leave out the outer part of the error path.
    EXPECT_EQ(ok, GetParam().error.empty()) << error;
    if (!ok) {
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

// Sets all the members these tests use, mixing whole numbers with fractions and including an empty
// key list.
const Value k_FullState = Value(Value::Members{
    {"name", "Move"},
    {"frames", Value::Array{"a.png", "b.png"}},
    {"frameRate", 8},
    {"loop", false},
    {"next", "Idle"},
    {"positionKeys", Value::Array{Value(Value::Members{{"time", 0.5}, {"value", Value::Array{1, 2}}})}},
    {"scaleKeys", Value::Array{}},
    {"rotationKeys", Value::Array{Value(Value::Members{{"time", 1}, {"value", 30}})}},
});

// The expected errors show how a message is built from the outside in: member name, index in the
// array, inner member, then the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationStateDecodeTest,
    testing::Values(DecodeCase{"Full", Value::Array{k_FullState, Member("name", "Idle")}, ""},
                    DecodeCase{"UnknownMember", Value::Array{Value(Value::Members{{"name", "A"}, {"speed", 2}})},
                               "[0]: unknown member \"speed\""},
                    DecodeCase{"NoName", Value::Array{Member("loop", true)}, "needs a \"name\""},
                    DecodeCase{"MissingFrame",
                               Value::Array{Value(Value::Members{{"name", "A"}, {"frames", Value::Array{"missing.png"}}})},
                               "frames: [0]: no asset missing.png"},
                    DecodeCase{"BadKey",
                               Value::Array{Value(Value::Members{
                                   {"name", "A"}, {"positionKeys", Value::Array{Member("value", "up")}}})},
                               "positionKeys: [0]: value: expected a point"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.label; });

TEST(AnimationStateLength, IsTheLaterOfFramesAndKeys) {
    AnimationState state{"S", {Frame("a"), Frame("b")}, 4.0f};
    // Two frames at 4 per second last 0.5 s. A single key at 2 s then outlasts them and sets the
    // length.
    EXPECT_FLOAT_EQ(state.Length(), 0.5f);
    state.rotationKeys = {Keyframe<float>{2.0f, 0}};
    EXPECT_FLOAT_EQ(state.Length(), 2.0f);
}

}  // namespace
