/*
 * Checks that a clip streamed from its Ogg Vorbis file sounds the same as one decoded whole. A
 * tune is generated, encoded to a temporary file and opened again. Played then starts a voice,
 * alternates Feed, which tops up the voice's decoded frames, with Mix, which uses them up, and
 * returns what came out. The order matters: a stream that is mixed without being fed runs dry and
 * pauses, which one test brings about on purpose.
 */
#include "engine/audio/audio_stream.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/core/log.hpp"
#include "support/audio_test_clips.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::LogLevel;

// Each channel its own pitch, over a rising level, so that frames and channels cannot be
// mistaken for one another.
std::shared_ptr<AudioClip> Tune(float seconds, int rate, int channels) {
    // Channel 0 sounds at 300 Hz and channel 1 at 600 Hz. The level is 0.2 plus 0.1 per second, so
    // 3 s in it is 0.5 and the mixer's clamp at 1 is not reached.
    return audio_test::MakeClip(static_cast<std::size_t>(seconds * rate), channels, rate, [=](std::size_t f, int c) {
        const double t = static_cast<double>(f) / rate;
        return static_cast<float>((0.2 + 0.1 * t) * std::sin(2 * std::numbers::pi * 300.0 * (c + 1) * t));
    });
}

class AudioStreamTest : public ::testing::Test {
protected:
    // An Ogg Vorbis file of the tune, opened as an asset is: headers only.
    std::shared_ptr<AudioClip> TuneFile(const std::string& name, float seconds, int rate, int channels) {
        const std::string path = (dir / name).string();
        auto written = WriteOggVorbis(path, Tune(seconds, rate, channels), 0.5f);
        EXPECT_TRUE(written.ok) << written.error;
        return engine::OpenOggVorbis(path);
    }

    // What the output hears of one voice of `clip` alone: `frames` frames at `rate` with the
    // clip's channel count, pulled in blocks as an audio thread does, the main thread feeding
    // the voice between blocks unless `fed` is false.
    static std::vector<float> Played(const std::shared_ptr<AudioClip>& clip, bool loop, bool stream,
                                     std::size_t frames, int rate, std::size_t block = 512) {
        AudioMixer& mixer = AudioMixer::Get();
        const AudioMixer::VoiceId id = mixer.Start(clip, 1.0f, loop, stream);
        const auto channels = static_cast<std::size_t>(clip->Channels());
        std::vector<float> out(frames * channels);
        // Feed comes before Mix for decoded voices too, and goes on after a non-looping clip has
        // ended. The last block is cut to the frames that are left.
        for (std::size_t at = 0; at < frames; at += block) {
            mixer.Feed(id);
            mixer.Mix(out.data() + at * channels, std::min(block, frames - at), clip->Channels(), rate);
        }
        mixer.Stop(id);
        return out;
    }

    testing_support::TempDir dir;
    engine::LogCapture log;
};

TEST_F(AudioStreamTest, AStreamedClipPlaysTheSamplesOfTheDecodedOneThroughEveryLoop) {
    struct Case {
        const char* what;
        float seconds;
        int clipRate;
        int channels;
        bool loop;
        int outputRate;
        float playedSeconds;
    };
    // Unequal clip and output rates make the resampler carry its position over block and loop
    // borders: 22050 Hz played at 8000 Hz moves 2.75625 clip frames per output frame. The 0.3 s
    // loop passes its end eight times in 2.5 s, and the 2.4 s clip leaves 0.6 s of silence to
    // check.
    const Case cases[] = {
        {"short loop, many passes in the ring", 0.3f, 8000, 1, true, 11025, 2.5f},
        {"stereo loop longer than the ring", 2.6f, 8000, 2, true, 8000, 6.0f},
        {"clip faster than the output", 1.0f, 22050, 1, true, 8000, 2.5f},
        {"no loop: ends where the decoded clip ends", 2.4f, 8000, 1, false, 9000, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto streamed = TuneFile("streamed.ogg", c.seconds, c.clipRate, c.channels);
        ASSERT_NE(streamed, nullptr);
        // Decoded from the same file, so that the losses of encoding are in both and a tolerance
        // of 1e-6 can hold.
        auto decoded = engine::LoadOggVorbis(streamed->File());
        ASSERT_NE(decoded, nullptr);
        const auto frames = static_cast<std::size_t>(c.playedSeconds * c.outputRate);
        const std::vector<float> fromFile = Played(streamed, c.loop, true, frames, c.outputRate);
        const std::vector<float> fromMemory = Played(decoded, c.loop, false, frames, c.outputRate);
        ASSERT_EQ(fromFile.size(), fromMemory.size());
        for (std::size_t i = 0; i < fromFile.size(); ++i)
            ASSERT_NEAR(fromFile[i], fromMemory[i], 1e-6) << "value " << i << " of " << fromFile.size();
        if (!c.loop) {
            EXPECT_EQ(fromFile.back(), 0.0f) << "silence once the clip has ended";
        }
        EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "fed every block, the ring never ran dry";
    }
}

TEST_F(AudioStreamTest, AStarvedStreamPausesWarnsOnceAndGoesOnWhereItStopped) {
    auto clip = TuneFile("long.ogg", 3.0f, 8000, 1);
    ASSERT_NE(clip, nullptr);
    // 3 s at 8000 Hz are 24000 frames. Output and clip rates are equal, so index i here is clip
    // frame i.
    const std::vector<float> whole = Played(engine::LoadOggVorbis(clip->File()), false, false, 24000, 8000);

    AudioMixer& mixer = AudioMixer::Get();
    const AudioMixer::VoiceId id = mixer.Start(clip, 1.0f, false, true);
    // Nobody feeds it: only the frames decoded when it started come out, then silence.
    std::vector<float> starved(8000, 1.0f);
    mixer.Mix(starved.data(), starved.size(), 1, 8000);
    // Counts the frames that match the clip; the first that does not is taken as the place where
    // the stream ran dry.
    std::size_t heard = 0;
    while (heard < starved.size() && std::abs(starved[heard] - whole[heard]) < 1e-6f) ++heard;
    EXPECT_GT(heard, 0u);
    EXPECT_LT(heard, starved.size());
    for (std::size_t i = heard; i < starved.size(); ++i) ASSERT_EQ(starved[i], 0.0f) << i;

    // Three feeds after one gap give one warning, and refill the voice for the 1000 frames pulled
    // next.
    for (int frame = 0; frame < 3; ++frame) mixer.Feed(id);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "long.ogg was not decoded in time"));
    std::vector<float> resumed(1000);
    mixer.Mix(resumed.data(), resumed.size(), 1, 8000);
    mixer.Stop(id);
    // The clip resumes at the frame where it paused, not at 8000, where it would be had the
    // silence counted as played.
    for (std::size_t i = 0; i < resumed.size(); ++i) ASSERT_NEAR(resumed[i], whole[heard + i], 1e-6) << i;
}

TEST_F(AudioStreamTest, AFileGoneBeforePlayIsLoggedAndPlaysSilence) {
    auto clip = TuneFile("gone.ogg", 0.5f, 8000, 1);
    ASSERT_NE(clip, nullptr);
    // Opening has read the headers, so the clip exists and has a length; the loss of the file
    // shows when it is played.
    std::filesystem::remove(clip->File());
    const std::vector<float> heard = Played(clip, true, true, 2000, 8000);
    EXPECT_EQ(heard, std::vector<float>(2000, 0.0f));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot stream audio clip " + clip->File()));
}

TEST_F(AudioStreamTest, AClipMadeInMemoryPlaysFromItsSamplesWhenAskedToStream) {
    auto clip = Tune(0.5f, 8000, 1);
    // 6000 frames of a 4000-frame clip take in one wrap. Both runs play the samples in memory, so
    // the results are compared exactly.
    EXPECT_EQ(Played(clip, true, true, 6000, 8000), Played(clip, true, false, 6000, 8000));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
