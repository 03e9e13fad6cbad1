// The WAV writer: the 44-byte header and the 16-bit samples after it, the file's name in
// the data folder, and the refusals, each with its message.

#include "media/convert_to_wav_and_save.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "support/audio_test_clips.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::LogLevel;
using semilla::ConvertToWavAndSave;

// Works on real files: Save writes into the data folder of the headless fixture, and the tests
// read the result back byte by byte.
class WavWriterTest : public testing_support::HeadlessTest {
protected:
    // A failed read is recorded as a test failure with the reader's error and yields an empty
    // vector, so the caller goes on to fail its own size check instead of dereferencing an empty
    // optional.
    std::vector<std::uint8_t> Bytes(const std::string& name) {
        std::string error;
        auto bytes = engine::Files::ReadAllBytes((DataDir() / name).string(), error);
        EXPECT_TRUE(bytes) << error;
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }
};

// Builds a little-endian number by walking from the last byte to the first: the bytes 44 AC with
// width 2 give 0xAC44, which is 44100. The result holds four bytes at most, and at() throws when
// the range runs past the end.
std::uint32_t Number(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

// Unlike Number, this has no bounds check, so the size of the file must be asserted before it is
// called.
std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t length) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    return std::string(from, from + static_cast<std::ptrdiff_t>(length));
}

TEST_F(WavWriterTest, TheHeaderDescribesTheFramesWritten) {
    struct Case {
        int channels;
        int rate;
        std::size_t clipFrames;
        std::int32_t written;
    };
    // A part of a clip, a whole clip and no frames at all. The first case writes 45000 of 60000
    // mono frames, 90000 bytes of data; the last leaves a file that is only a header.
    const Case cases[] = {{1, 45000, 60000, 45000}, {2, 22050, 1000, 1000}, {2, 8000, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.written) + " frames");
        auto clip = audio_test::MakeClip(c.clipFrames, c.channels, c.rate, [](std::size_t, int) { return 0.25f; });
        ASSERT_TRUE(ConvertToWavAndSave::Save("story", clip, c.written));
        const auto bytes = Bytes("story.wav");
        const std::uint32_t data = static_cast<std::uint32_t>(c.written) * c.channels * 2;
        ASSERT_EQ(bytes.size(), ConvertToWavAndSave::HEADER_SIZE + data);
        EXPECT_EQ(Text(bytes, 0, 4), "RIFF");
        // The RIFF size leaves out its own field and the tag before it, 8 bytes of the 44-byte
        // header, hence 36 plus the data.
        EXPECT_EQ(Number(bytes, 4, 4), 36 + data);
        EXPECT_EQ(Text(bytes, 8, 8), "WAVEfmt ");
        // The format chunk is 16 bytes long, and format 1 is uncompressed PCM.
        EXPECT_EQ(Number(bytes, 16, 4), 16u);
        EXPECT_EQ(Number(bytes, 20, 2), 1u);
        EXPECT_EQ(Number(bytes, 22, 2), static_cast<std::uint32_t>(c.channels));
        EXPECT_EQ(Number(bytes, 24, 4), static_cast<std::uint32_t>(c.rate));
        // Bytes per second, then bytes per frame: stereo at 22050 gives 88200 and 4.
        EXPECT_EQ(Number(bytes, 28, 4), static_cast<std::uint32_t>(c.rate * c.channels * 2));
        EXPECT_EQ(Number(bytes, 32, 2), static_cast<std::uint32_t>(c.channels * 2));
        EXPECT_EQ(Number(bytes, 34, 2), 16u);
        EXPECT_EQ(Text(bytes, 36, 4), "data");
        EXPECT_EQ(Number(bytes, 40, 4), data);
    }
}

TEST_F(WavWriterTest, SamplesAreScaledBy32767AndTruncatedTowardZero) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        std::uint8_t low, high;
    };
    // Half scale is 16383.5, cut to 16383 (3FFF) and, when negative, to -16383 (C001). Full
    // negative scale gives -32767 (8001), not -32768. Values beyond full scale come out as full
    // scale, while NaN and infinity become silence.
    const Case cases[] = {
        {1.0f, 0xFF, 0x7F},     {-1.0f, 0x01, 0x80},   {0.5f, 0xFF, 0x3F},  {-0.5f, 0x01, 0xC0},
        {0.0f, 0x00, 0x00},     {-0.00001f, 0x00, 0x00}, {std::nanf(""), 0x00, 0x00}, {inf, 0x00, 0x00},
        {2.0f, 0xFF, 0x7F},     {-3.0f, 0x01, 0x80},
    };
    std::vector<float> samples;
    for (const Case& c : cases) samples.push_back(c.sample);
    auto clip = engine::AudioClip::Create("samples", samples.size(), 1, 8000, false);
    clip->SetData(samples.data(), samples.size(), 0);
    ASSERT_TRUE(ConvertToWavAndSave::Save("samples.wav", clip, static_cast<std::int32_t>(samples.size())));
    const auto bytes = Bytes("samples.wav");
    ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        EXPECT_EQ(bytes[44 + 2 * i], cases[i].low);
        EXPECT_EQ(bytes[45 + 2 * i], cases[i].high);
    }
}

TEST_F(WavWriterTest, TheWavEndingIsAddedOnlyWhenTheNameLacksIt) {
    auto clip = audio_test::ConstantClip(0.1f, 0.1f);
    struct Case {
        const char* given;
        const char* written;
    };
    // The ending is matched without regard to case, so LOUD.WAV does not become LOUD.WAV.wav.
    for (const Case& c : {Case{"Audio_20240102_030405", "Audio_20240102_030405.wav"}, Case{"LOUD.WAV", "LOUD.WAV"},
                          Case{"take.wav", "take.wav"}}) {
        ASSERT_TRUE(ConvertToWavAndSave::Save(c.given, clip, 10));
        EXPECT_TRUE(std::filesystem::exists(DataDir() / c.written)) << c.given;
    }
}

TEST_F(WavWriterTest, SavingAgainUnderTheSameNameReplacesTheFile) {
    // The longer file goes first: if the second save only overwrote the start, the old tail would
    // remain and the size would be wrong.
    ASSERT_TRUE(ConvertToWavAndSave::Save("again", audio_test::ConstantClip(1.0f, 0.1f), 1000));
    ASSERT_TRUE(ConvertToWavAndSave::Save("again", audio_test::ConstantClip(1.0f, 0.1f), 10));
    EXPECT_EQ(Bytes("again.wav").size(), 44u + 20u);
}

TEST_F(WavWriterTest, WhatCannotBeWrittenIsRefusedWithItsMessage) {
    auto clip = audio_test::ConstantClip(0.1f, 0.1f);  // 100 frames
    struct Case {
        const char* what;
        std::string name;
        std::shared_ptr<engine::AudioClip> clip;
        std::int32_t frames;
        const char* message;
    };
    // The texts are only the beginnings of the messages, as Contains looks for a part. 101 is one
    // frame past the end of the clip.
    const Case cases[] = {
        {"no clip", "a", nullptr, 10, "No AudioClip provided."},
        {"missing folder", "missing/a.wav", clip, 10, "IO Exception: "},
        {"outside the data folder", "../a.wav", clip, 10, "An error occurred while saving the WAV file: "},
        {"more frames than the clip", "b", clip, 101, "An error occurred while saving the WAV file: "},
        {"a negative count", "c", clip, -1, "An error occurred while saving the WAV file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share a message, so one left from an earlier case would satisfy the check.
        Logged().Clear();
        EXPECT_FALSE(ConvertToWavAndSave::Save(c.name, c.clip, c.frames));
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, c.message));
    }
    // Looked at once after all the cases. The name with ".." would land beside the data folder,
    // which is why the parent is checked too.
    EXPECT_TRUE(std::filesystem::is_empty(DataDir().Path())) << "no file was touched";
    EXPECT_FALSE(std::filesystem::exists(DataDir().Path().parent_path() / "a.wav"));
}

}  // namespace
