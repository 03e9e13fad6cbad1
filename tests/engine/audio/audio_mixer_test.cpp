/*
 * Checks how the mixer turns started voices into output samples. A test starts clips, pulls blocks
 * with Mix and compares the values with sums worked out by hand; a voice keeps its position
 * between calls, so consecutive blocks hear consecutive stretches. The mixer is shared by the
 * whole process, so a voice left running would be heard in the next test. Clips here run at 1000
 * Hz, also the default rate of Mix, so unless another rate is passed one output frame is one clip
 * frame.
 */
#include "engine/audio/audio_mixer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/audio_test_clips.hpp"

namespace {

using audio_test::ConstantClip;
using audio_test::MakeClip;
using engine::AudioMixer;

// Starts voices on the process-wide mixer and stops them again after each test.
class AudioMixerTest : public ::testing::Test {
protected:
    // Some ids belong to voices that have ended or were stopped by the test, so Stop has to accept
    // those too.
    ~AudioMixerTest() override {
        for (auto id : _started) AudioMixer::Get().Stop(id);
    }
    AudioMixer::VoiceId Start(std::shared_ptr<engine::AudioClip> clip, float gain = 1.0f, bool loop = false) {
        _started.push_back(AudioMixer::Get().Start(std::move(clip), gain, loop));
        return _started.back();
    }
    static std::vector<float> Mix(std::size_t frames, int channels = 1, int rate = 1000) {
        // Filled with 99 so that values Mix does not overwrite stand out; silence has to be
        // written as zeros.
        std::vector<float> out(frames * channels, 99.0f);
        AudioMixer::Get().Mix(out.data(), frames, channels, rate);
        return out;
    }

private:
    std::vector<AudioMixer::VoiceId> _started;
};

// A mono ramp: frame n holds n / 1000.
std::shared_ptr<engine::AudioClip> Ramp(std::size_t frames, int rate = 1000) {
    return MakeClip(frames, 1, rate, [](std::size_t f, int) { return static_cast<float>(f) / 1000.0f; });
}

TEST_F(AudioMixerTest, SilenceWithoutVoices) { EXPECT_EQ(Mix(8, 2), std::vector<float>(16, 0.0f)); }

TEST_F(AudioMixerTest, OneShotIsSummedOverAPlayingClip) {
    Start(ConstantClip(1.0f, 0.25f), 1.0f, true);
    Start(ConstantClip(0.004f, 0.5f));  // 4 frames
    std::vector<float> out = Mix(6);
    EXPECT_EQ(out, (std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f, 0.25f, 0.25f}));
}

TEST_F(AudioMixerTest, EachVoiceGoesOnFromItsOwnPosition) {
    Start(Ramp(100));
    std::vector<float> first = Mix(3);
    Start(ConstantClip(1.0f, 0.5f), 0.5f);  // a new voice must not restart the ramp
    std::vector<float> second = Mix(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(first[i], 0.001f * i, 1e-6);
        // 0.5 times the gain of 0.5 adds 0.25, and the ramp goes on at frames 3, 4 and 5.
        EXPECT_NEAR(second[i], 0.25f + 0.001f * (3 + i), 1e-6);
    }
}

TEST_F(AudioMixerTest, StoppedVoiceFallsSilent) {
    AudioMixer::VoiceId id = Start(ConstantClip(1.0f, 0.25f));
    Mix(2);
    AudioMixer::Get().Stop(id);
    EXPECT_EQ(Mix(2), std::vector<float>(2, 0.0f));
}

TEST_F(AudioMixerTest, LoopingVoiceWrapsAndOtherEnds) {
    Start(Ramp(3), 1.0f, true);
    Start(Ramp(2), 10.0f, false);
    // The looping ramp gives 0, 0.001, 0.002 and starts over at frame 3. The other gives 0 and,
    // with its gain of 10, 0.010, then ends, so frame 1 is 0.001 + 0.010 = 0.011.
    std::vector<float> out = Mix(7);
    EXPECT_NEAR(out[0], 0.000f, 1e-6);
    EXPECT_NEAR(out[1], 0.011f, 1e-6);
    EXPECT_NEAR(out[2], 0.002f, 1e-6);
    EXPECT_NEAR(out[3], 0.000f, 1e-6);
    EXPECT_NEAR(out[4], 0.001f, 1e-6);
    EXPECT_NEAR(out[5], 0.002f, 1e-6);
    EXPECT_NEAR(out[6], 0.000f, 1e-6);
}

TEST_F(AudioMixerTest, ChannelsAreMappedToTheOutput) {
    struct Case {
        const char* what;
        int clipChannels;
        int outChannels;
        std::vector<float> expected;  // first output frame
    };
    // Mono is copied to both outputs; stereo folded to mono is the average, (0.1 + 0.3) / 2 = 0.2,
    // not the sum.
    const Case cases[] = {
        {"mono to stereo", 1, 2, {0.1f, 0.1f}},
        {"stereo to stereo", 2, 2, {0.1f, 0.3f}},
        {"stereo to mono", 2, 1, {0.2f}},
    };
    for (const Case& c : cases) {
        AudioMixer::VoiceId id =
            AudioMixer::Get().Start(MakeClip(10, c.clipChannels, 1000, [](std::size_t, int ch) { return ch ? 0.3f : 0.1f; }),
                                    1.0f, false);
        std::vector<float> out = Mix(1, c.outChannels);
        // Stopped before the checks, so a failed ASSERT leaves no voice behind and the next case
        // hears just its own.
        AudioMixer::Get().Stop(id);
        ASSERT_EQ(out.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << c.what;
    }
}

TEST_F(AudioMixerTest, ClipIsResampledToTheOutputRate) {
    Start(Ramp(10, 1000));
    // At twice the clip's rate output frame i falls on clip position i / 2, so odd frames are
    // interpolated: frame 1 lies between 0 and 0.001 and gives 0.0005.
    std::vector<float> out = Mix(4, 1, 2000);
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], 0.0005f * i, 1e-6) << i;
}

TEST_F(AudioMixerTest, GainScalesAndTheSumIsClamped) {
    Start(ConstantClip(1.0f, 0.5f), 0.5f);
    EXPECT_EQ(Mix(1), std::vector<float>{0.25f});
    Start(ConstantClip(1.0f, 0.9f));
    Start(ConstantClip(1.0f, 0.9f));
    // 0.25 + 0.9 + 0.9 = 2.05, which is held at 1.
    EXPECT_EQ(Mix(1), std::vector<float>{1.0f});
}

}  // namespace
