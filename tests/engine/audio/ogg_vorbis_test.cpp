/*
 * Checks the path of sound to an Ogg Vorbis file and back. WriteOggVorbis encodes a clip and
 * reports success or an error text. LoadOggVorbis and LoadAudioClip decode at once and give null
 * for a bad file, while OpenOggVorbis finds the sizes and leaves the samples to the first
 * LoadSamples or GetData. Since the coding is lossy, tests compare frame counts and measured
 * pitch, or two decodings of one file, rather than the original samples. Failures are provoked
 * with damaged, removed and blocked files.
 */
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

// Channel c sounds at (c + 1) × `frequency`, so a channel decoded into another's place shows.
std::shared_ptr<AudioClip> Sine(double frequency, float seconds, int rate, int channels) {
    return MakeClip(static_cast<std::size_t>(seconds * rate), channels, rate, [=](std::size_t f, int c) {
        const double pitch = frequency * (c + 1);
        return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * pitch * static_cast<double>(f) / rate));
    });
}

// Frequency of a channel from its count of rising zero crossings.
double MeasuredFrequency(const AudioClip& clip, int channel) {
    // Values are interleaved, so a channel of frame f stands at f * channels + channel. A 440 Hz
    // tone of 1 s crosses upward about 440 times; one crossing more or less at the ends is
    // absorbed by the tests' tolerance.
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
        // The sound is first written to a .part file beside the target, and none may remain after
        // success.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));

        auto decoded = engine::LoadAudioClip(path);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->Name(), "tone");
        EXPECT_EQ(decoded->Channels(), c.channels);
        EXPECT_EQ(decoded->Frequency(), c.rate);
        // One second is exactly as many frames as the rate. Vorbis codes in blocks, so this also
        // shows that the filling of the last block is cut off.
        EXPECT_EQ(decoded->Frames(), static_cast<std::size_t>(c.rate));
        // Swapped channels would measure 2000 and 1000 Hz in the stereo case instead of 1000 and
        // 2000, far outside its tolerance of 10 Hz.
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_NEAR(MeasuredFrequency(*decoded, channel), c.frequency * (channel + 1), c.frequency * 0.01);
    }
}

TEST_F(OggVorbisTest, FrameLimitWritesOnlyTheFirstFrames) {
    const std::string path = (dir / "short.ogg").string();
    // Blocks of 1024 do not divide 18000: 17 blocks give 17408 frames and the last one is cut to
    // 592. The clip has 45000 frames, so the limit and not its end stops the writing.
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
    // An ending in capitals counts as present, so LOUD.OGG does not become LOUD.OGG.ogg.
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
    // Shorter than the first, 4000 frames against 16000, so anything left of the earlier file
    // would show in the length.
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 0.5f, 8000, 1), 0.6f).ok);
    auto decoded = engine::LoadOggVorbis(path);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Frames(), 4000u);
}

TEST_F(OggVorbisTest, AFileThatCannotBeWrittenLeavesTheEarlierOneAsItWasAndSaysWhy) {
    const std::string path = (dir / "story.ogg").string();
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 1.0f, 8000, 1), 0.6f).ok);
    // The mask leaves the nine read, write and execute bits, which must come to 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "a recording is its owner's only";
    auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    // A directory already holding the .part name makes opening that file fail whatever rights the
    // user has, and before the target is touched.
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
    // The rows spoil one argument at a time, so the error has to name that one. The last row has
    // usable arguments and fails in the file system, hence an error code in its text.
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
    // No .ogg, no .part and no missing folder may have been made by the refused calls.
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
    // An Ogg Vorbis file begins with a 58-byte page that identifies the format. Cutting at 60
    // leaves that page whole but loses the rest of the headers; keeping 40 bytes damages the page
    // itself.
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
    // tune.mp3 does not exist either, yet the message is about the format: the ending is judged
    // before a missing file is reported.
    EXPECT_EQ(engine::LoadAudioClip((dir / "tune.mp3").string()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "only Ogg Vorbis and WAV"));
}

TEST_F(OggVorbisTest, OpeningTakesTheSizesFromTheFirstAndLastPagesOrFromTheDecoderForChainedFiles) {
    // Encodes the clip and reads the file back as raw bytes, so that the cases can join or alter
    // whole files.
    auto bytes = [this](const char* name, std::shared_ptr<AudioClip> clip) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(WriteOggVorbis(path, std::move(clip), 0.6f).ok);
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string mono = bytes("mono.ogg", Sine(440, 0.5f, 8000, 1));
    const std::string shorter = bytes("shorter.ogg", Sine(660, 0.25f, 8000, 1));
    const std::string stereo = bytes("stereo.ogg", Sine(440, 0.25f, 8000, 2));
    std::string flipped = mono;
    // Byte 40 is the lowest byte of the sample rate: inverting it turns 8000 into 8127, a
    // believable value, so it takes the page's checksum to reveal the damage.
    flipped[40] = static_cast<char>(~flipped[40]);  // inside the first page
    struct Case {
        const char* name;
        std::string contents;
        std::size_t frames;  // 0: refused
        double pitch;        // over the whole clip
        const char* reason;
    };
    // Chained streams follow one another in a file, and each counts its frames from 0. The last
    // page of chained.ogg therefore tells of 2000 frames, and both parts are needed for 4000 +
    // 2000 = 6000. Over 0.75 s the mean pitch is (220 + 165) / 0.75, about 513 Hz. A clip has one
    // channel count and one rate, so mono followed by stereo is refused.
    const Case cases[] = {
        {"one.ogg", mono, 4000, 440, ""},
        {"chained.ogg", mono + shorter, 6000, (440 * 0.5 + 660 * 0.25) / 0.75, ""},
        {"changing.ogg", mono + stereo, 0, 0, "its channel count or rate changes part way"},
        {"flipped.ogg", flipped, 0, 0, "it is not Ogg Vorbis, or its first page is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary) << c.contents;
        log.Clear();
        auto clip = engine::OpenOggVorbis(path);
        if (c.frames == 0) {
            EXPECT_EQ(clip, nullptr);
            EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot load audio clip " + path + ": " + c.reason));
            continue;
        }
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Frames(), c.frames);
        EXPECT_TRUE(clip->LoadSamples());
        // Losing the second part would leave 220 crossings in 0.75 s, about 293 Hz, far more than
        // 10 Hz off.
        EXPECT_NEAR(MeasuredFrequency(*clip, 0), c.pitch, 10.0) << "every part decodes in its place";
    }
}

TEST_F(OggVorbisTest, AnOpenedClipReadsOnlyItsHeadersAndDecodesOnceWhenFirstNeeded) {
    const std::string path = (dir / "tone.ogg").string();
    ASSERT_TRUE(WriteOggVorbis(path, Sine(440, 1.0f, 8000, 2), 0.6f).ok);
    auto reference = engine::LoadOggVorbis(path);
    ASSERT_NE(reference, nullptr);
    std::vector<float> expected(reference->Frames() * 2);
    ASSERT_TRUE(reference->GetData(expected.data(), expected.size(), 0));

    // Two clips of one file: one is decoded while it exists, the other is first used after it is
    // removed.
    auto played = engine::OpenOggVorbis(path);
    auto neverNeeded = engine::OpenOggVorbis(path);
    ASSERT_NE(played, nullptr);
    ASSERT_NE(neverNeeded, nullptr);
    EXPECT_EQ(played->Name(), "tone");
    EXPECT_EQ(played->File(), path);
    EXPECT_EQ(played->Frames(), 8000u);
    EXPECT_EQ(played->Channels(), 2);
    EXPECT_EQ(played->Frequency(), 8000);
    EXPECT_FLOAT_EQ(played->Length(), 1.0f);
    EXPECT_TRUE(played->LoadSamples());

    // Decoded once: the file is not read again.
    std::filesystem::remove(path);
    std::vector<float> samples(expected.size());
    // Compared exactly: decoding the same bytes twice gives the same values.
    ASSERT_TRUE(played->GetData(samples.data(), samples.size(), 0));
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    // Not decoded when opened: the other clip finds the file gone when it first needs it,
    // says so once and reads as silence.
    ASSERT_TRUE(neverNeeded->GetData(samples.data(), samples.size(), 0));
    EXPECT_EQ(samples, std::vector<float>(samples.size(), 0.0f));
    EXPECT_FALSE(neverNeeded->LoadSamples());
    // The failure is remembered: LoadSamples reports it again without logging a second error.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot decode audio clip " + path));
}

TEST_F(OggVorbisTest, DamagedSoundBehindSoundHeadersIsFoundWhenDecoded) {
    // Noise, so that its sound data, not its headers, fills most of the file.
    const std::string path = (dir / "damaged.ogg").string();
    std::uint32_t state = 1;
    auto noise = MakeClip(44100, 1, 22050, [&state](std::size_t, int) {
        // The fixed start value gives the same noise in every run, and unsigned arithmetic wraps
        // by definition.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly. Divided by 2^24 they run from 0 to just under 1,
        // and taking away 0.5 centres the noise on zero.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    });
    ASSERT_TRUE(WriteOggVorbis(path, noise, 0.6f).ok);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(file.tellg());
    // The damage covers the file from about 50 % to 70 %, leaving the headers and the last page,
    // from which opening takes the sizes.
    file.seekp(static_cast<std::streamoff>(size / 2));
    file << std::string(size / 5, 'x');  // pages in the middle, past the headers
    // Closed first, so that the bytes have reached the file before the clip is opened.
    file.close();

    auto clip = engine::OpenOggVorbis(path);
    ASSERT_NE(clip, nullptr) << "the headers are whole";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_FALSE(clip->LoadSamples());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot decode audio clip " + path + ": its audio data is damaged"));
    std::vector<float> samples(clip->Frames());
    // The range fits, so this is true even with damaged sound. Frame 1000 of 44100 lies about 2 %
    // into the clip, far ahead of the damage.
    ASSERT_TRUE(clip->GetData(samples.data(), samples.size(), 0));
    EXPECT_NE(samples[1000], 0.0f) << "the sound before the damage plays";
    // An opened clip has already been handed out and keeps what could be decoded, while
    // LoadOggVorbis decodes before it returns and can still give null.
    EXPECT_EQ(engine::LoadOggVorbis(path), nullptr) << "a clip decoded now is refused whole";
}

}  // namespace
