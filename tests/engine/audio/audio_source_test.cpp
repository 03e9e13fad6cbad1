#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/time.hpp"
#include "support/audio_test_clips.hpp"
#include "support/headless_fixture.hpp"

namespace {

using audio_test::ConstantClip;
using engine::AudioMixer;
using engine::AudioSource;
using engine::LogLevel;

class AudioSourceTest : public testing_support::HeadlessTest {
protected:
    AudioSource& MakeSource(const std::string& name = "Speaker") {
        return CreateObject(name).AddComponent<AudioSource>();
    }
    // What the output would hear next: one mono frame at the clips' rate.
    static float Heard() {
        float frame = 0;
        AudioMixer::Get().Mix(&frame, 1, 1, 1000);
        return frame;
    }
};

TEST_F(AudioSourceTest, ClipPlaysForItsLengthOnTheEngineClock) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(0.5f, 0.1f));
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);
    StepFrames(29);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 29.0 / 60.0, 1e-4);
    StepFrames(2);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f);
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u) << "an ended clip leaves the mixer";
}

TEST_F(AudioSourceTest, PlayAgainRestartsTheClip) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(0.5f, 0.1f));
    source.Play();
    StepSeconds(0.4);
    source.Play();
    StepSeconds(0.4);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.4, 1e-4);
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 1u);
}

TEST_F(AudioSourceTest, LoopingClipKeepsPlayingAndWrapsItsTime) {
    auto& source = CreateObject("Music").AddComponent<AudioSource>();
    source.SetClip(ConstantClip(0.5f, 0.1f));
    // The loop flag is scene data; set it as a scene would, through the registry.
    const auto* type = engine::ComponentRegistry::Get().Find("AudioSource");
    ASSERT_NE(type, nullptr);
    engine::detail::NoReferencesContext context;
    std::string error;
    ASSERT_TRUE(type->FindField("_loop")->decode(source, engine::Value(true), context, error)) << error;
    source.Play();
    StepSeconds(1.25);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.25, 1e-3);
}

TEST_F(AudioSourceTest, OneShotPlaysOverTheClipWithoutReplacingIt) {
    auto& source = MakeSource();
    auto music = ConstantClip(1.0f, 0.25f);
    auto tap = ConstantClip(0.2f, 0.5f);
    source.SetClip(music);
    source.Play();
    StepSeconds(0.5);
    source.PlayOneShot(tap);
    EXPECT_EQ(source.Clip(), music);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.5, 1e-4) << "the clip goes on from where it was";
    EXPECT_FLOAT_EQ(Heard(), 0.75f);
    StepSeconds(0.25);
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 1u) << "the one-shot has ended, the clip plays on";
    StepSeconds(0.3);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndDoNotCountAsPlaying) {
    auto& source = MakeSource();
    auto tap = ConstantClip(0.2f, 0.25f);
    source.PlayOneShot(tap);
    source.PlayOneShot(tap, 0.5f);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Clip(), nullptr);
    EXPECT_FLOAT_EQ(Heard(), 0.375f);
}

TEST_F(AudioSourceTest, StopEndsTheClipAndEveryOneShot) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(1.0f, 0.25f));
    source.Play();
    source.PlayOneShot(ConstantClip(1.0f, 0.5f));
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);
    EXPECT_FLOAT_EQ(Heard(), 0.0f);
}

TEST_F(AudioSourceTest, NewClipStopsTheOldOneButNotTheOneShots) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(1.0f, 0.25f));
    source.Play();
    source.PlayOneShot(ConstantClip(1.0f, 0.5f));
    source.SetClip(ConstantClip(1.0f, 0.125f));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FLOAT_EQ(Heard(), 0.5f);
}

TEST_F(AudioSourceTest, PlaysInRealTimeWhateverTheTimeScale) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(1.0f, 0.1f));
    engine::Time::SetTimeScale(2.0f);
    source.Play();
    StepSeconds(0.9);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.9, 1e-4);
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceSilencesIt) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(1.0f, 0.25f));
    source.Play();
    source.PlayOneShot(ConstantClip(1.0f, 0.25f));
    source.GetGameObject().SetActive(false);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);

    auto& other = MakeSource("Other");
    other.SetClip(ConstantClip(1.0f, 0.25f));
    other.Play();
    engine::Destroy(other.GetGameObject());
    StepFrames(1);
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipWhenEnabled) {
    auto clip = ConstantClip(1.0f, 0.25f);
    // Built as a scene builds objects: fields are set before the component awakes.
    GetEngine().BeginDeferAwake();
    auto& object = CreateObject("Narrator");
    auto& source = object.AddComponent<AudioSource>();
    source.SetClip(clip);
    GetEngine().EndDeferAwake();
    EXPECT_TRUE(source.IsPlaying());
    object.SetActive(false);
    StepSeconds(0.5);
    object.SetActive(true);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f) << "enabling again plays from the start";
}

TEST_F(AudioSourceTest, NothingToPlayIsAWarning) {
    auto& source = MakeSource();
    source.Play();
    source.PlayOneShot(nullptr);
    EXPECT_EQ(Logged().Count(LogLevel::Warning), 2);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "has no clip to play"));
    source.SetClip(ConstantClip(1.0f, 0.25f));
    source.SetEnabled(false);
    source.Play();
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "cannot play while it is disabled"));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);
}

}  // namespace
