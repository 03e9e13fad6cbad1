#include "engine/audio/ogg_vorbis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/audio/audio_file.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/core/log.hpp"
#include "support/audio_test_clips.hpp"
#include "support/temp_dir.hpp"

namespace {

using audio_test::MakeClip;
using engine::AudioClip;
using engine::LogLevel;

std::shared_ptr<AudioClip> Sine(double frequency, float seconds, int rate, int channels) {
    return MakeClip(static_cast<std::size_t>(seconds * rate), channels, rate, [=](std::size_t f, int) {
        return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(f) / rate));
    });
}

// Frequency of a channel from its count of rising zero crossings.
double MeasuredFrequency(const AudioClip& clip, int channel) {
    std::vector<float> samples(clip.Frames() * clip.Channels());
    clip.GetData(samples.data(), samples.size(), 0);
    int rising = 0;
    for (std::size_t f = 1; f < clip.Frames(); ++f)
        if (samples[(f - 1) * clip.Channels() + channel] < 0 && samples[f * clip.Channels() + channel] >= 0) ++rising;
    return rising / clip.Length();
}

class OggVorbisTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    engine::LogCapture log;
};

TEST_F(OggVorbisTest, EncodedSoundDecodesWithItsLengthAndPitch) {
    struct Case {
        int channels;
        int rate;
        double frequency;
        float quality;
    };
    for (Case c : {Case{1, 45000, 440.0, 0.6f}, Case{2, 22050, 1000.0, 0.0f}, Case{1, 8000, 300.0, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
        const std::string path = (dir / "tone.ogg").string();
        auto written = WriteOggVorbis(path, Sine(c.frequency, 1.0f, c.rate, c.channels), c.quality);
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(written.path, path);
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));

        auto decoded = engine::LoadAudioClip(path);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->Name(), "tone");
        EXPECT_EQ(decoded->Channels(), c.channels);
        EXPECT_EQ(decoded->Frequency(), c.rate);
        EXPECT_EQ(decoded->Frames(), static_cast<std::size_t>(c.rate));
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_NEAR(MeasuredFrequency(*decoded, channel), c.frequency, c.frequency * 0.01);
    }
}

TEST_F(OggVorbisTest, FrameLimitWritesOnlyTheFirstFrames) {
    const std::string path = (dir / "short.ogg").string();
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 1.0f, 45000, 1), 0.6f, 1024, 18000).ok);
    auto decoded = engine::LoadOggVorbis(path);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Frames(), 18000u);
}

TEST_F(OggVorbisTest, OggEndingIsAddedWhenMissing) {
    struct Case {
        std::string given;
        std::string written;
    };
    for (const Case& c : {Case{"Audio_20240102_030405", "Audio_20240102_030405.ogg"}, Case{"LOUD.OGG", "LOUD.OGG"}}) {
        auto result = WriteOggVorbis((dir / c.given).string(), Sine(440, 0.1f, 8000, 1), 0.6f);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.path, (dir / c.written).string());
        EXPECT_TRUE(std::filesystem::exists(result.path));
    }
}

TEST_F(OggVorbisTest, WritingAgainReplacesTheFile) {
    const std::string path = (dir / "story.ogg").string();
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 2.0f, 8000, 1), 0.6f).ok);
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 0.5f, 8000, 1), 0.6f).ok);
    auto decoded = engine::LoadOggVorbis(path);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Frames(), 4000u);
}

TEST_F(OggVorbisTest, AFileThatCannotBeWrittenLeavesTheEarlierOneAsItWasAndSaysWhy) {
    const std::string path = (dir / "story.ogg").string();
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 1.0f, 8000, 1), 0.6f).ok);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "a recording is its owner's only";
    auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    std::filesystem::create_directory(path + ".part");  // the file beside it cannot be made

    auto result = WriteOggVorbis(path, Sine(440, 0.5f, 8000, 1), 0.6f);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("(error code "), std::string::npos) << result.error;
    EXPECT_EQ(bytes(), before);
}

TEST_F(OggVorbisTest, RefusesWhatItCannotWrite) {
    auto mono = Sine(440, 0.1f, 8000, 1);
    struct Case {
        const char* what;
        std::string path;
        std::shared_ptr<AudioClip> clip;
        float quality;
        int block;
        const char* error;
    };
    const Case cases[] = {
        {"empty path", "", mono, 0.6f, 1024, "path is empty"},
        {"blank path", "  \t", mono, 0.6f, 1024, "path is empty"},
        {"no clip", (dir / "a.ogg").string(), nullptr, 0.6f, 1024, "no audio clip"},
        {"empty block", (dir / "a.ogg").string(), mono, 0.6f, 0, "at least one frame"},
        {"three channels", (dir / "a.ogg").string(), MakeClip(800, 3, 8000, [](std::size_t, int) { return 0.0f; }),
         0.6f, 1024, "one or two channels"},
        {"quality", (dir / "a.ogg").string(), mono, 1.5f, 1024, "quality"},
        {"missing folder", (dir / "missing" / "a.ogg").string(), mono, 0.6f, 1024, "error code"},
    };
    for (const Case& c : cases) {
        auto result = WriteOggVorbis(c.path, c.clip, c.quality, c.block);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(OggVorbisTest, MissingOrDamagedFilesGiveNoClip) {
    const std::string good = (dir / "good.ogg").string();
    ASSERT_TRUE(WriteOggVorbis(good, Sine(440, 0.5f, 8000, 1), 0.6f).ok);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"empty.ogg", ""},
        {"text.ogg", "this is not a sound"},
        {"cut.ogg", bytes.substr(0, 60)},
        {"garbled.ogg", bytes.substr(0, 40) + std::string(bytes.size() - 40, 'x')},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary) << c.contents;
        log.Clear();
        EXPECT_EQ(engine::LoadAudioClip(path), nullptr) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, path)) << c.name;
    }
    log.Clear();
    EXPECT_EQ(engine::LoadAudioClip((dir / "absent.ogg").string()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "absent.ogg"));
    log.Clear();
    EXPECT_EQ(engine::LoadAudioClip((dir / "tune.mp3").string()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "only Ogg Vorbis and WAV"));
}

}  // namespace
