/*
 * Checks a source component against two clocks: the engine's, which StepFrames and StepSeconds
 * move and which Time and IsPlaying follow, and the mixer's, which moves when a test pulls
 * samples. Play starts one voice for the source's clip in place of the earlier one, while
 * PlayOneShot adds voices that IsPlaying ignores. Stopping, disabling or destroying the source
 * takes them all out of the mixer. The last two tests write real Ogg Vorbis files to follow a clip
 * from its file to the output.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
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
    // Sets a field as a scene's data does, through the registry.
    static void SetField(AudioSource& source, const char* field, bool value) {
        // Goes by the field's registered name, which has to exist because the result of FindField
        // is used at once. A failed ASSERT ends this helper, not the test that called it.
        const auto* type = engine::ComponentRegistry::Get().Find("AudioSource");
        ASSERT_NE(type, nullptr);
        engine::detail::NoReferencesContext context;
        std::string error;
        ASSERT_TRUE(type->FindField(field)->decode(source, engine::Value(value), context, error)) << error;
    }
    // What the output would hear next: one mono frame at the clips' rate.
    static float Heard() {
        // Pulling a frame moves the voices on by one frame but leaves the engine clock alone, so
        // Time does not change.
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
    // A step is 1/60 s, so the 0.5 s clip lasts 30 steps: after 29 it still plays, and two more
    // pass the end clear of rounding. The test pulls no samples, so the voice has to leave the
    // mixer by the clock.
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
    // 0.8 s after the first Play a 0.5 s clip would have ended; playing at 0.4 s with one voice
    // shows that the second Play started over and dropped the old voice.
    StepSeconds(0.4);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.4, 1e-4);
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 1u);
}

TEST_F(AudioSourceTest, LoopingClipKeepsPlayingAndWrapsItsTime) {
    auto& source = CreateObject("Music").AddComponent<AudioSource>();
    source.SetClip(ConstantClip(0.5f, 0.1f));
    SetField(source, "_loop", true);
    source.Play();
    // 1.25 s is two passes of 0.5 s and 0.25 s of the third.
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
    // 0.5 + 0.25 + 0.3 = 1.05 s since Play, past the clip's 1 s.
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
    // 0.25 at full volume plus 0.25 at half, 0.125.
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
    // Setting a clip does not start it: of 0.25, 0.5 and 0.125 only the one-shot's 0.5 is heard.
    source.SetClip(ConstantClip(1.0f, 0.125f));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FLOAT_EQ(Heard(), 0.5f);
}

TEST_F(AudioSourceTest, PlaysInRealTimeWhateverTheTimeScale) {
    auto& source = MakeSource();
    source.SetClip(ConstantClip(1.0f, 0.1f));
    // Scaled time would reach 1.8 s and end the 1 s clip; unscaled time stands at 0.9 s.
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
    // A frame is stepped before counting so that the destruction can be carried out.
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
    // Time passed while inactive must not count: a clip that went on would stand at 0.5 s.
    StepSeconds(0.5);
    object.SetActive(true);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.Time(), 0.0f) << "enabling again plays from the start";
}

TEST_F(AudioSourceTest, NothingToPlayIsAWarning) {
    auto& source = MakeSource();
    source.Play();
    source.PlayOneShot(nullptr);
    // One warning for Play and one for the null one-shot; awaking without a clip adds none.
    EXPECT_EQ(Logged().Count(LogLevel::Warning), 2);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "has no clip to play"));
    source.SetClip(ConstantClip(1.0f, 0.25f));
    source.SetEnabled(false);
    source.Play();
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "cannot play while it is disabled"));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(AudioMixer::Get().VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, AStreamingSourcePlaysItsClipFromTheFileFedEveryFrame) {
    const std::string path = (DataDir() / "music.ogg").string();
    auto tune = audio_test::MakeClip(8000, 1, 8000, [](std::size_t f, int) {
        return 0.4f * static_cast<float>(std::sin(static_cast<double>(f) * 0.05));
    });
    ASSERT_TRUE(engine::WriteOggVorbis(path, tune, 0.5f).ok);
    std::vector<float> expected(8000);
    // Vorbis is lossy, so the stream is compared with the decoded file, not with the generated
    // tune.
    ASSERT_TRUE(engine::LoadOggVorbis(path)->GetData(expected.data(), expected.size(), 0));

    auto& source = CreateObject("Music").AddComponent<AudioSource>();
    SetField(source, "_loop", true);
    SetField(source, "_stream", true);
    auto clip = engine::OpenOggVorbis(path);
    source.SetClip(clip);
    source.Play();
    // Three passes of the clip, pulled a little faster than the frames go by.
    std::vector<float> heard;
    while (heard.size() < 3 * expected.size()) {
        // 160 frames at 8000 Hz are 20 ms against a step of about 16.7 ms, so the output runs
        // ahead of the engine clock and the stream has to keep enough decoded in advance.
        std::vector<float> block(160);
        AudioMixer::Get().Mix(block.data(), block.size(), 1, 8000);
        heard.insert(heard.end(), block.begin(), block.end());
        StepFrames(1);
    }
    // The remainder folds the three passes onto the one decoded copy; a gap or a repeated frame at
    // a seam would shift all that follows.
    for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_NEAR(heard[i], expected[i % expected.size()], 1e-6) << i;
    EXPECT_EQ(Logged().Count(LogLevel::Warning), 0);

    // Played from the file only: the clip's own samples were never decoded.
    source.Stop();
    // With the file gone, LoadSamples could succeed only from samples already in memory.
    std::filesystem::remove(path);
    EXPECT_FALSE(clip->LoadSamples());
}

TEST_F(AudioSourceTest, AClipWhoseFileFailsAtPlayIsLoggedAndPlaysAsSilenceForItsLength) {
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "streamed" : "decoded");
        const std::string path = (DataDir() / "lost.ogg").string();
        ASSERT_TRUE(engine::WriteOggVorbis(path, ConstantClip(0.5f, 0.3f, 8000), 0.5f).ok);
        auto clip = engine::OpenOggVorbis(path);
        ASSERT_NE(clip, nullptr);
        std::filesystem::remove(path);  // gone between the scene's load and the play

        auto& source = MakeSource();
        SetField(source, "_stream", stream);
        source.SetClip(clip);
        Logged().Clear();
        source.Play();
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, path));
        EXPECT_FLOAT_EQ(Heard(), 0.0f);
        // 0.25 s is inside the clip's 0.5 s and 0.55 s is past it: the length read when the clip
        // was opened still holds although no sound can be read.
        StepSeconds(0.25);
        EXPECT_TRUE(source.IsPlaying()) << "a scene waiting for its end still gets it";
        StepSeconds(0.3);
        EXPECT_FALSE(source.IsPlaying());
        // Removed before the next pass, so that the streamed case starts without the decoded one's
        // source.
        engine::Destroy(source.GetGameObject());
        StepFrames(1);
    }
}

}  // namespace
