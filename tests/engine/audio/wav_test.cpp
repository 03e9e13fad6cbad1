/*
 * Builds WAVE files byte by byte in memory, writes them to a temporary folder and hands their
 * paths to the loader. The byte helpers feed the file builder, and the fixture stores the result
 * on disk, reads decoded samples back and captures the log. Readable files must give the expected
 * name, format and samples, while damaged or unsupported ones must give a null clip and an error
 * naming the path and the reason.
 */
#include "engine/audio/wav.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/core/log.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::LogLevel;

// Low byte first, as RIFF requires whatever the host's byte order: 0x1234 is stored as 34 12.
void Put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A RIFF WAVE file; `extensible` wraps the format in WAVE_FORMAT_EXTENSIBLE, and an
// extra chunk before the data checks that unknown chunks are skipped.
std::string WavFile(std::uint16_t format, int channels, int rate, int bits, const std::string& data,
                    bool extensible = false) {
    // The fmt chunk takes 16 bytes in the plain form and 40 when extensible, because the extension
    // adds a 2-byte length and 22 bytes.
    std::string fmt;
    Put16(fmt, extensible ? 0xFFFE : format);
    Put16(fmt, static_cast<std::uint16_t>(channels));
    Put32(fmt, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 45000 Hz stereo at 16 bits gives 180000 and 4.
    Put32(fmt, static_cast<std::uint32_t>(rate * channels * bits / 8));
    Put16(fmt, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(fmt, static_cast<std::uint16_t>(bits));
    if (extensible) {
        // Length of what follows in the chunk: 2 + 4 + 2 + 14 = 22. The real format code sits here
        // because the leading field already holds the extensible marker.
        Put16(fmt, 22);
        Put16(fmt, static_cast<std::uint16_t>(bits));
        Put32(fmt, 0);
        Put16(fmt, format);
        // The explicit length keeps the zero bytes; without it the string would end at the first
        // one.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt;
    body += "LIST";
    Put32(body, 3);
    // The chunk states 3 bytes but occupies 4, so a reader that skips by the stated size alone
    // misses the data chunk by one byte.
    body += std::string("abc\0", 4);  // odd size, padded
    body += "data";
    Put32(body, static_cast<std::uint32_t>(data.size()));
    body += data;
    std::string file = "RIFF";
    // The RIFF size counts everything after itself, starting with the WAVE tag. A plain file is
    // therefore 56 bytes plus its samples.
    Put32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// The cast keeps the two's complement bits, so -32768 becomes 0x8000 and is stored as 00 80.
std::string Pcm16(std::initializer_list<std::int16_t> values) {
    std::string out;
    for (auto v : values) Put16(out, static_cast<std::uint16_t>(v));
    return out;
}

std::string Float32(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        std::uint32_t bits;
        // Copies the bit pattern instead of converting the value: 0.25f becomes 0x3E800000, not 0.
        std::memcpy(&bits, &v, 4);
        Put32(out, bits);
    }
    return out;
}

class WavTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& contents) {
        std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned. Binary mode keeps newline bytes unchanged.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::vector<float> Samples(const engine::AudioClip& clip) {
        // One float per channel and frame: two stereo frames need four.
        std::vector<float> samples(clip.Frames() * clip.Channels());
        clip.GetData(samples.data(), samples.size(), 0);
        return samples;
    }

    testing_support::TempDir dir;
    engine::LogCapture log;
};

TEST_F(WavTest, DecodesPcmAndFloatSamples) {
    struct Case {
        const char* name;
        std::string file;
        int channels;
        int rate;
        std::vector<float> samples;
    };
    // 16-bit samples are divided by 32768, so -32768 reaches exactly -1 while 32767 stays just
    // below 1.
    const Case cases[] = {
        {"pcm16.wav", WavFile(1, 2, 45000, 16, Pcm16({32767, -32768, 16384, 0})), 2, 45000,
         {32767 / 32768.0f, -1.0f, 0.5f, 0.0f}},
        {"float.wav", WavFile(3, 1, 22050, 32, Float32({0.25f, -0.75f, 1.0f})), 1, 22050, {0.25f, -0.75f, 1.0f}},
        {"extensible.wav", WavFile(1, 1, 8000, 16, Pcm16({-16384, 8192}), true), 1, 8000, {-0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        auto clip = engine::LoadAudioClip(Write(c.name, c.file));
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_EQ(clip->Name(), std::string(c.name).substr(0, std::strlen(c.name) - 4));
        EXPECT_EQ(clip->Channels(), c.channels) << c.name;
        EXPECT_EQ(clip->Frequency(), c.rate) << c.name;
        // Exact comparison works because dividing a 16-bit value by a power of two loses nothing
        // in a float.
        EXPECT_EQ(Samples(*clip), c.samples) << c.name;
    }
}

TEST_F(WavTest, DamagedOrUnsupportedFilesGiveNoClip) {
    // 56 bytes plus 8 of samples. Dropping the last 3 leaves 5 bytes where the header promises 8,
    // and the first 36 end right after the fmt chunk.
    std::string good = WavFile(1, 1, 8000, 16, Pcm16({1, 2, 3, 4}));
    struct Case {
        const char* name;
        std::string contents;
        const char* why;
    };
    const Case cases[] = {
        {"empty.wav", "", "not a WAVE file"},
        {"text.wav", "RIFF? no, just words", "not a WAVE file"},
        {"cut.wav", good.substr(0, good.size() - 3), "cut short"},
        {"no_data.wav", good.substr(0, 36), "no sample data"},
        {"silent.wav", WavFile(1, 1, 8000, 16, ""), "holds no sound"},
        {"pcm8.wav", WavFile(1, 1, 8000, 8, "\x80\x80"), "only 16-bit PCM and 32-bit float"},
        {"alaw.wav", WavFile(6, 1, 8000, 16, Pcm16({1})), "only 16-bit PCM and 32-bit float"},
        {"no_channels.wav", WavFile(1, 0, 8000, 16, Pcm16({1})), "channel count"},
        {"no_rate.wav", WavFile(1, 1, 0, 16, Pcm16({1})), "does not fit a clip"},
    };
    for (const Case& c : cases) {
        std::string path = Write(c.name, c.contents);
        // Several cases expect the same reason, so a message left from an earlier case could
        // satisfy the checks below.
        log.Clear();
        EXPECT_EQ(engine::LoadWav(path), nullptr) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot load audio clip " + path + ": ")) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.why)) << c.name;
    }
    log.Clear();
    EXPECT_EQ(engine::LoadWav((dir / "absent.wav").string()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "absent.wav: the file cannot be opened"));
}

}  // namespace
