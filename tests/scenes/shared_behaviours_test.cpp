/*
 * Exercises the small behaviours that scenes share: interface sounds, fitting to the safe area,
 * camera framing, the hold-to-skip button and the delayed continue button. The fixtures build
 * little object trees by hand, fill private fields through the same decoders that scene data uses,
 * and then step frames on a fake platform. Sound is checked by mixing single frames of
 * constant-valued clips or by counting voices. Whether a field is set before or after a component
 * wakes or starts matters in several tests, hence the deferred awakes and the first StepFrames in
 * the fixtures.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "scenes/continue_button_activator.hpp"
#include "scenes/continue_button_sound_caller.hpp"
#include "scenes/interaction_sound_manager.hpp"
#include "scenes/responsive_camera.hpp"
#include "scenes/safe_area.hpp"
#include "scenes/skip_section_button.hpp"
#include "support/content_scene_fixture.hpp"

namespace scenes_test {

// Counts the calls that a scene binds to it.
class CallCounter : public engine::Behaviour {
public:
    // Registering the operation by name is what lets scene data bind an event to it, as the skip
    // button's fixture does.
    static void Describe(engine::TypeBuilder<CallCounter>& type) { type.Operation("Count", &CallCounter::Count); }
    void Count() { ++calls; }
    // Public so that a test running several cases on one fixture can set it back to zero.
    int calls = 0;
};
}  // namespace scenes_test

namespace {

using engine::AudioMixer;
using engine::Rect;
using engine::Vec2;
using scenes_test::CallCounter;

class SharedBehavioursTest : public scenes_test::ContentSceneTest {
protected:
    // A clip of `seconds` whose every sample is `value`, so that what is heard tells clips apart.
    static std::shared_ptr<engine::AudioClip> ConstantClip(float seconds, float value) {
        // Heard mixes at this same rate, so one clip frame is one output frame and no resampling
        // can alter the constant value.
        constexpr int k_Rate = 1000;
        // Ten seconds give 10,000 frames, far more than the handful that a test mixes, so no clip
        // runs out midway.
        auto frames = static_cast<std::size_t>(seconds * k_Rate);
        auto clip = engine::AudioClip::Create("constant", frames, 1, k_Rate, false);
        std::vector<float> samples(frames, value);
        clip->SetData(samples.data(), samples.size(), 0);
        return clip;
    }
    // The next mono frame that an output would hear.
    static float Heard() {
        float frame = 0;
        AudioMixer::Get().Mix(&frame, 1, 1, 1000);
        return frame;
    }

    // An interaction sound manager whose touch sound is heard as 0.25 and bell as 0.5.
    semilla::InteractionSoundManager& MakeSoundManager(const std::string& name = "Sounds") {
        engine::GameObject& object = CreateObject(name);
        // Waking is held back until both components are on the object, as when a scene is built,
        // so the manager can find its source.
        GetEngine().BeginDeferAwake();
        object.AddComponent<engine::AudioSource>();
        auto& sounds = object.AddComponent<semilla::InteractionSoundManager>();
        GetEngine().EndDeferAwake();
        SetClip(sounds, "_interactionClip", ConstantClip(10, 0.25f));
        SetClip(sounds, "_cowBellClip", ConstantClip(10, 0.5f));
        return sounds;
    }

    // Clips made in the test are not assets; put them in through the cache's slot.
    void SetClip(semilla::InteractionSoundManager& sounds, const std::string& field,
                 std::shared_ptr<engine::AudioClip> clip) {
        // The fixture keeps its own reference, so the clip lives as long as the test whatever the
        // field itself holds on to.
        _clips.push_back(clip);
        // The registered field description gives access to the private field without the class
        // having to expose a setter.
        const engine::ComponentType* type = engine::ComponentRegistry::Get().Find("InteractionSoundManager");
        ClipContext context(std::move(clip));
        std::string error;
        // The text "clip" is never looked up: the context answers any asset name with the clip it
        // was given. A misspelt field name is not reported here, since FindField is used directly.
        ASSERT_TRUE(type->FindField(field)->decode(sounds, engine::Value("clip"), context, error)) << error;
    }

private:
    class ClipContext : public engine::FieldContext {
    public:
        explicit ClipContext(std::shared_ptr<engine::AudioClip> clip) : _clip(std::move(clip)) {}
        // Object references are dropped, so this context suits only fields that name assets.
        void DeferReference(const std::string&, std::function<bool(engine::GameObject&, std::string&)>) override {}
        // The requested type is ignored as well, which is right only as long as the field being
        // decoded wants an AudioClip.
        std::shared_ptr<void> LoadAsset(std::type_index, const std::string&, std::string&) override { return _clip; }

    private:
        std::shared_ptr<engine::AudioClip> _clip;
    };
    std::vector<std::shared_ptr<engine::AudioClip>> _clips;
};

// ---- InteractionSoundManager and ContinueButtonSoundCaller

TEST_F(SharedBehavioursTest, InterfaceSoundsPlayAsOneShotsOverTheSourcesOwnClip) {
    auto& sounds = MakeSoundManager();
    auto& source = *sounds.GetGameObject().GetComponent<engine::AudioSource>();
    // The four clip values, 0.0625, 0.125, 0.25 and 0.5, are distinct powers of two, so each sum
    // shows exactly which clips are sounding and has no rounding error.
    auto music = ConstantClip(10, 0.125f);
    source.SetClip(music);
    source.Play();

    sounds.PlayInteractionSound();
    // The source's own 0.125 plus the touch sound's 0.25.
    EXPECT_FLOAT_EQ(Heard(), 0.375f);
    sounds.PlayCowBellSound();
    // The bell adds 0.5 to the 0.375 already heard; had it replaced the touch sound, the result
    // would be 0.625.
    EXPECT_FLOAT_EQ(Heard(), 0.875f) << "each sound overlaps what already plays";
    sounds.PlayAudioClip(ConstantClip(10, 0.0625f));
    EXPECT_FLOAT_EQ(Heard(), 0.9375f);
    // One-shots must neither swap the source's clip nor stop it.
    EXPECT_EQ(source.Clip(), music);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(SharedBehavioursTest, TheFirstSoundManagerIsTheInstanceUntilItGoes) {
    EXPECT_EQ(semilla::InteractionSoundManager::Instance(), nullptr);
    auto& first = MakeSoundManager("First");
    auto& second = MakeSoundManager("Second");
    EXPECT_EQ(semilla::InteractionSoundManager::Instance(), &first);
    // Destruction takes effect with the next frame. The second manager is not promoted when the
    // first one goes, so the instance becomes null.
    engine::Destroy(first.GetGameObject());
    StepFrames(1);
    EXPECT_EQ(semilla::InteractionSoundManager::Instance(), nullptr);
    second.PlayCowBellSound();
    EXPECT_FLOAT_EQ(Heard(), 0.5f) << "a later copy still plays on its own source";
}

TEST_F(SharedBehavioursTest, ASoundManagerWithoutAudioSourceWarnsAndPlaysNothing) {
    // Without deferral the component wakes as soon as it is added, so the warning is already in
    // the log on the next line.
    auto& sounds = CreateObject("Sounds").AddComponent<semilla::InteractionSoundManager>();
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "has no AudioSource on its object"));
    sounds.PlayInteractionSound();
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);
}

TEST_F(SharedBehavioursTest, TheContinueButtonSoundIsTheBellWhenThereIsASoundManager) {
    auto& caller = CreateObject("Continue").AddComponent<semilla::ContinueButtonSoundCaller>();
    caller.PlayContinueButtonSound();
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u) << "without a sound manager nothing plays";
    // The manager is made after the caller, which shows that the caller looks for it at each press
    // and does not keep the result of an earlier search.
    MakeSoundManager();
    caller.PlayContinueButtonSound();
    // The value 0.5 is the bell; the touch sound would be heard as 0.25.
    EXPECT_FLOAT_EQ(Heard(), 0.5f);
}

// ---- SafeArea

class SafeAreaTest : public SharedBehavioursTest {
protected:
    // A canvas with a centred panel (anchors 0.5) that fits itself to the safe area.
    engine::RectTransform& MakePanel() {
        engine::GameObject& canvas = CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        engine::GameObject& panel = CreateObject("Panel", &canvas);
        // The transform goes on before SafeArea, which needs one on its own object. The fitting
        // itself waits for the scene to start, so callers must step a frame.
        auto& transform = panel.AddComponent<engine::RectTransform>();
        panel.AddComponent<semilla::SafeArea>();
        return transform;
    }
};

TEST_F(SafeAreaTest, ThePanelIsAnchoredToTheSafeAreaWhenTheSceneStarts) {
    struct Case {
        const char* label;
        Vec2 screen;
        Rect safeArea;
        Vec2 anchorMin;
        Vec2 anchorMax;
    };
    // Each anchor is an edge of the safe area divided by the screen size. In the notch case the
    // left edge is 100 / 1200 and the right edge is (100 + 1100) / 1200 = 1. In the last case the
    // right edge would be (-20 + 1980) / 1920, about 1.02, and is held at 1, while the negative
    // left edge is held at 0.
    const Case cases[] = {
        {"whole screen", {1920, 1080}, {0, 0, 1920, 1080}, {0, 0}, {1, 1}},
        {"80 px cut at the top", {1920, 1080}, {0, 0, 1920, 1000}, {0, 0}, {1, 1000.0f / 1080.0f}},
        {"notch on the left of a tall screen", {1200, 1920}, {100, 40, 1100, 1880}, {100.0f / 1200, 40.0f / 1920},
         {1, 1}},
        {"beyond the screen is clamped", {1920, 1080}, {-20, -10, 1980, 1100}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Screen and safe area are set before the panel exists, because its first fit reads them
        // when it starts.
        GetPlatform().SetScreenSize(c.screen);
        GetPlatform().SetSafeArea(c.safeArea);
        // Each case needs a new panel, since one that has already started is not fitted again by
        // stepping frames.
        auto& panel = MakePanel();
        StepFrames(1);
        EXPECT_FLOAT_EQ(panel.AnchorMin().x, c.anchorMin.x);
        EXPECT_FLOAT_EQ(panel.AnchorMin().y, c.anchorMin.y);
        EXPECT_FLOAT_EQ(panel.AnchorMax().x, c.anchorMax.x);
        EXPECT_FLOAT_EQ(panel.AnchorMax().y, c.anchorMax.y);
        EXPECT_EQ(panel.SizeDelta(), (Vec2{100, 100})) << "the offsets are left as the scene set them";
    }
}

TEST_F(SafeAreaTest, RegainingFocusRefitsOnlyWhenTheSafeAreaHasChanged) {
    GetPlatform().SetSafeArea({0, 0, 1920, 1080});
    auto& panel = MakePanel();
    StepFrames(1);
    panel.SetAnchorMin({0.25f, 0.25f});  // a mark that only a refit would overwrite

    GetEngine().NotifyApplicationFocus(true);
    EXPECT_EQ(panel.AnchorMin(), (Vec2{0.25f, 0.25f})) << "unchanged safe area";

    // The new area begins 108 px up a 1080 px screen, so a refit gives 108 / 1080 = 0.1 at the
    // bottom and (108 + 972) / 1080 = 1 at the top.
    GetPlatform().SetSafeArea({0, 108, 1920, 972});
    GetEngine().NotifyApplicationFocus(false);
    EXPECT_EQ(panel.AnchorMin(), (Vec2{0.25f, 0.25f})) << "losing focus does nothing";

    GetEngine().NotifyApplicationFocus(true);
    EXPECT_FLOAT_EQ(panel.AnchorMin().y, 0.1f);
    EXPECT_FLOAT_EQ(panel.AnchorMax().y, 1.0f);
}

TEST_F(SafeAreaTest, AnObjectWithoutRectTransformIsReported) {
    CreateObject("Loose").AddComponent<semilla::SafeArea>();
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "has no RectTransform to fit"));
}

// ---- ResponsiveCamera

TEST_F(SharedBehavioursTest, TheCameraFramesTheCollidersAndTheOriginWithTheBuffer) {
    struct Case {
        const char* label;
        Vec2 screen;
        std::vector<Rect> colliders;  // world bounds
        float size;
        Vec2 position;
    };
    // The frame is the box around all colliders and the origin, enlarged by 5 in each direction of
    // size, and the camera size is half the height needed. A 16 by 6 box becomes 21 by 11. At 1920
    // × 1080 the width needs 21 × 1080 / 1920 = 11.8125 of height, more than 11, so the size is
    // 5.90625. At 1200 × 1920 it needs 33.6, so the size is 16.8.
    const Case cases[] = {
        {"no colliders", {1920, 1080}, {}, 2.5f, {0, 0}},
        {"one wide collider, landscape", {1920, 1080}, {{-8, -3, 16, 6}}, 5.90625f, {0, 0}},
        {"one wide collider, portrait", {1200, 1920}, {{-8, -3, 16, 6}}, 16.8f, {0, 0}},
        // Box 0..6 × 0..3 with the origin, then 11 × 8 with the buffer: the height decides.
        {"off-centre collider", {1920, 1080}, {{2, 1, 4, 2}}, 4.0f, {3, 1.5f}},
        {"two colliders", {1920, 1080}, {{-8, -3, 2, 2}, {4, 0, 4, 3}}, 5.90625f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GetPlatform().SetScreenSize(c.screen);
        engine::GameObject& cameraObject = CreateObject("Camera");
        auto& camera = cameraObject.AddComponent<engine::Camera>();
        // The field takes a JSON list of object names, for example ["Framed0", "Framed1"], and an
        // empty list when there are no colliders.
        std::string list = "[";
        for (std::size_t i = 0; i < c.colliders.size(); ++i) {
            const std::string name = "Framed" + std::to_string(i);
            engine::GameObject& framed = CreateObject(name);
            // The object stands at the centre of the wanted bounds because the box extends equally
            // to both sides of it.
            framed.SetPosition(c.colliders[i].Center());
            framed.AddComponent<engine::BoxCollider2D>().SetSize({c.colliders[i].width, c.colliders[i].height});
            list += (i ? ", \"" : "\"") + name + "\"";
        }
        list += "]";
        // The framing is done when the component wakes, so the collider list has to be in place
        // before that.
        GetEngine().BeginDeferAwake();
        auto& framing = cameraObject.AddComponent<semilla::ResponsiveCamera>();
        SetField(framing, "_collidersList", list);
        GetEngine().EndDeferAwake();

        EXPECT_FLOAT_EQ(camera.OrthographicSize(), c.size);
        EXPECT_FLOAT_EQ(camera.Position().x, c.position.x);
        EXPECT_FLOAT_EQ(camera.Position().y, c.position.y);
        // The framing can be worked out again on demand and must agree with what was applied; the
        // camera stays at -10 in depth.
        auto [position, size] = framing.CalculateOrthoSize();
        EXPECT_FLOAT_EQ(position[2], -10.0f);
        EXPECT_FLOAT_EQ(size, c.size);

        // The next case uses the same object names, so an old camera or collider left behind could
        // be found in place of the new one. The frame that follows completes the destruction.
        for (const auto& root : ActiveScene().Roots()) engine::Destroy(*root);
        StepFrames(1);
    }
}

TEST_F(SharedBehavioursTest, WithoutACameraTheFramingIsReportedAndNothingMoves) {
    // The component wakes at once in a scene without a camera, so the search fails during this
    // call.
    CreateObject("Framing").AddComponent<semilla::ResponsiveCamera>();
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Warning, "found no main camera"));
}

TEST_F(SharedBehavioursTest, AFramingObjectThatComesBeforeTheCameraInTheSceneStillFramesIt) {
    GetPlatform().SetScreenSize({1920, 1080});
    GetEngine().BeginDeferAwake();  // one scene being built, the framing object first
    CreateObject("Framing").AddComponent<semilla::ResponsiveCamera>();
    auto& camera = CreateObject("Camera").AddComponent<engine::Camera>();
    GetEngine().EndDeferAwake();
    EXPECT_FALSE(Logged().Contains("found no main camera"));
    EXPECT_FLOAT_EQ(camera.OrthographicSize(), 2.5f) << "the empty list frames 5 by 5 around the origin";
}

// ---- SkipSectionButton

class SkipSectionButtonTest : public SharedBehavioursTest {
protected:
    // The middle of the 1920 × 1080 screen, which is also where the button and its ring lie.
    static constexpr Vec2 k_Centre{960, 540};

    // A 100 × 100 control in the middle of a 1920 × 1080 screen, with a progress ring that
    // does not take touches, bound to a counter.
    void SetUp() override {
        engine::GameObject& canvas = CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        engine::GameObject& button = CreateObject("Skip", &canvas);
        button.AddComponent<engine::RectTransform>();
        button.AddComponent<engine::Image>();
        engine::GameObject& ring = CreateObject("Ring", &button);
        ring.AddComponent<engine::RectTransform>();
        _ring = &ring.AddComponent<engine::Image>();
        // The ring covers the button, so without this it could take the touch meant for the
        // control beneath it.
        SetField(*_ring, "_raycastTarget", "false");
        _ring->SetFillAmount(0);
        // The type has to be registered before the event below is decoded, because the binding
        // names it as text.
        engine::RegisterComponentType<CallCounter>("CallCounter");
        _counter = &CreateObject("Counter").AddComponent<CallCounter>();
        _button = &button.AddComponent<semilla::SkipSectionButton>();
        SetField(*_button, "_uiFeedbackImage", R"("Canvas/Skip/Ring")");
        SetField(*_button, "_eventToTrigger", R"([{"target": "Counter", "component": "CallCounter", "operation": "Count"}])");
        // The bell needs a sound manager; without one a completed hold would ring nothing and
        // Bells would stay at zero.
        MakeSoundManager();
        // The components start in this frame, after their fields are filled.
        StepFrames(1);
    }
    int Calls() const { return _counter->calls; }
    // Bells rung so far: each is a ten-second voice of the sound manager's source.
    static std::size_t Bells() { return AudioMixer::Get().VoiceCount(); }
    float Fill() const { return _ring->FillAmount(); }

    semilla::SkipSectionButton* _button = nullptr;
    engine::Image* _ring = nullptr;
    CallCounter* _counter = nullptr;
};

TEST_F(SkipSectionButtonTest, ReleasingBeforeTheHoldCompletesEmptiesTheFillAndCallsNothing) {
    TouchDown(k_Centre);
    StepSeconds(2.9);
    // The fill is the share of a three-second hold that has passed.
    EXPECT_NEAR(Fill(), 2.9f / 3.0f, 1e-3);
    TouchUp(k_Centre);
    StepFrames(1);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_EQ(Calls(), 0);
    EXPECT_EQ(Bells(), 0u);

    // Together the two presses last 5.8 seconds, so the event would fire here if the time of the
    // first were carried over.
    Hold(k_Centre, 2.9);
    EXPECT_EQ(Calls(), 0) << "a new press starts from zero";
}

TEST_F(SkipSectionButtonTest, HoldingPastTheTimeCallsTheEventAndRingsTheBellOnce) {
    TouchDown(k_Centre);
    StepSeconds(2.95);
    EXPECT_EQ(Calls(), 0);
    // The total is now 3.05 seconds, just past the three that the hold needs.
    StepSeconds(0.1);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Bells(), 1u);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    // Another full hold time passes under the same finger, enough to fire again if the count
    // restarted by itself.
    StepSeconds(3);
    EXPECT_EQ(Calls(), 1) << "holding on does nothing more";
    EXPECT_EQ(Bells(), 1u);
    EXPECT_FLOAT_EQ(Fill(), 1.0f) << "the fill stays full until the finger is lifted";
    TouchUp(k_Centre);
    StepFrames(1);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);

    Hold(k_Centre, 3.1);
    EXPECT_EQ(Calls(), 2) << "each press may complete once";
}

TEST_F(SkipSectionButtonTest, APressWithoutAFingerOnTheScreenNeverCompletes) {
    // The event is sent straight to the button while the platform reports no touch. A hold
    // advances only while a finger is on the screen, so even five seconds leave the fill empty.
    _button->OnPointerDown(engine::PointerEvent{0, k_Centre});
    StepSeconds(5);
    EXPECT_EQ(Calls(), 0);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
}

TEST_F(SkipSectionButtonTest, ATouchElsewhereDoesNotPressTheButton) {
    // The button covers 910 to 1010 by 490 to 590, so this point is well outside it, and four
    // seconds would be long enough to complete a hold.
    Hold({100, 100}, 4);
    EXPECT_EQ(Calls(), 0);
}

// The finger lifted while the control is hidden never reaches it; the hold must end with the hiding.
TEST_F(SkipSectionButtonTest, HidingOrDisablingTheControlMidHoldEndsTheHold) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*hide)(semilla::SkipSectionButton& button, bool hidden);
    };
    const Case cases[] = {
        {"object deactivated",
         [](semilla::SkipSectionButton& b, bool hidden) { b.GetGameObject().SetActive(!hidden); }},
        {"behaviour disabled", [](semilla::SkipSectionButton& b, bool hidden) { b.SetEnabled(!hidden); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one button and one counter, so each begins from zero.
        _counter->calls = 0;
        TouchDown(k_Centre);
        StepSeconds(2);
        // Two of three seconds have passed, about 0.67, which proves that a hold was under way
        // before it is interrupted.
        ASSERT_GT(Fill(), 0.5f);
        c.hide(*_button, true);
        // The fill empties within the call that hides the control, without waiting for a frame.
        EXPECT_FLOAT_EQ(Fill(), 0.0f);
        TouchUp(k_Centre);
        StepFrames(1);
        c.hide(*_button, false);
        StepFrames(1);

        // A leftover hold would resume here, as it asks only for some finger on the screen, and
        // four seconds would complete it.
        Hold({100, 100}, 4);
        EXPECT_EQ(Calls(), 0) << "a finger elsewhere does not finish the old hold";
        EXPECT_FLOAT_EQ(Fill(), 0.0f);
        Hold(k_Centre, 3.1);
        EXPECT_EQ(Calls(), 1) << "a new press on the control still works";
    }
}

// ---- ContinueButtonActivator

class ContinueButtonActivatorTest : public SharedBehavioursTest {
protected:
    void SetUp() override {
        _button = &CreateObject("Continue");
        // The button begins hidden, as only the end of a wait should show it; the activator can
        // still refer to it by name while it is inactive.
        _button->SetActive(false);
        _activator = &CreateObject("Activator").AddComponent<semilla::ContinueButtonActivator>();
        SetField(*_activator, "_button", R"("Continue")");
        // The first two-second wait begins with this frame, so the times in the tests count from
        // here.
        StepFrames(1);  // started
    }
    bool Shown() const { return _button->ActiveSelf(); }

    engine::GameObject* _button = nullptr;
    semilla::ContinueButtonActivator* _activator = nullptr;
};

TEST_F(ContinueButtonActivatorTest, TheButtonShowsAfterTheDelay) {
    // The two checks, at 1.9 and 2.1 seconds, enclose the two-second delay.
    StepSeconds(1.9);
    EXPECT_FALSE(Shown());
    StepSeconds(0.2);
    EXPECT_TRUE(Shown());
}

TEST_F(ContinueButtonActivatorTest, AResetDoesNotCancelTheWaitAlreadyRunning) {
    StepSeconds(1);
    // Each reset hides the button and adds a wait of its own, and whichever wait ends first shows
    // the button. Here the wait from the start ends at 2 s, though this reset's own runs until 3
    // s.
    _activator->ResetButton();
    EXPECT_FALSE(Shown());
    StepSeconds(1.1);
    EXPECT_TRUE(Shown()) << "the first wait ends two seconds after the start";

    // This second reset comes at about 2.1 s and its wait would end at 4.1 s. The button is still
    // hidden at 2.6 s and is back at 3.1 s, through the wait of the first reset.
    _activator->ResetButton();
    EXPECT_FALSE(Shown());
    StepSeconds(0.5);
    EXPECT_FALSE(Shown());
    StepSeconds(0.5);
    EXPECT_TRUE(Shown()) << "the wait of the first reset ends, before the second reset's own";
}

}  // namespace
