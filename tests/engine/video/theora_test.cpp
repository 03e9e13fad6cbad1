/*
 * Encodes short Ogg Theora clips and checks what LoadVideoClip and TheoraDecoder make of them. A
 * test describes its clip in a ClipSpec, Clip() writes it to the temporary directory and returns
 * the path, and the decoder is then opened, advanced by NextFrame or SeekToFrame, and read through
 * Frame. LoadVideoClip is checked for size, rate and length, the decoder for pixels and frame
 * order. Unusable files must be refused with an error naming the path, while damage after the
 * headers must only shorten the video.
 */
#include "engine/video/theora.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/core/log.hpp"
#include "engine/video/video_clip.hpp"
#include "support/temp_dir.hpp"
#include "support/theora_test_clip.hpp"

namespace {

using engine::LogLevel;
using engine::TheoraDecoder;
using video_test::ClipSpec;
using video_test::Rgb;
using video_test::WriteTheoraClip;

class TheoraTest : public ::testing::Test {
protected:
    std::string Clip(const std::string& name, const ClipSpec& spec) {
        std::string path = (dir / name).string();
        // An ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded here and the path is returned all the same.
        EXPECT_TRUE(WriteTheoraClip(path, spec)) << path;
        return path;
    }
    // The pixel at (x, y) from the top left of the decoder's frame.
    static Rgb Pixel(const TheoraDecoder& decoder, int x, int y) {
        const auto& frame = decoder.Frame();
        // Rows are packed without padding, four bytes a pixel: in a frame 32 wide, (5, 7) starts
        // at byte (7 × 32 + 5) × 4 = 916.
        const std::uint8_t* p = frame.rgba.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Theora is lossy and stores YCbCr, so each channel may be off by up to 12.
    static void ExpectColour(Rgb actual, Rgb expected, const std::string& where) {
        EXPECT_NEAR(actual.r, expected.r, 12) << where;
        EXPECT_NEAR(actual.g, expected.g, 12) << where;
        EXPECT_NEAR(actual.b, expected.b, 12) << where;
    }

    testing_support::TempDir dir;
    engine::LogCapture log;
};

TEST_F(TheoraTest, ClipKnowsItsSizeRateAndDurationFromTheFile) {
    struct Case {
        int width, height, fpsNumerator, fpsDenominator, frames;
        double duration;
    };
    // Duration is frames divided by rate: 7 frames at 30000/1001 per second last 7 × 1001 / 30000,
    // about 0.2336 s. The fractional rate would show up any rounding to whole frames per second.
    for (Case c : {Case{32, 32, 10, 1, 15, 1.5}, Case{48, 16, 25, 1, 10, 0.4}, Case{16, 16, 30000, 1001, 7, 7 * 1001 / 30000.0},
                   Case{16, 32, 24, 1, 100, 100 / 24.0}}) {
        ClipSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.fpsNumerator = c.fpsNumerator;
        spec.fpsDenominator = c.fpsDenominator;
        spec.frames = c.frames;
        auto clip = engine::LoadVideoClip(Clip("clip.ogv", spec));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Width(), c.width);
        EXPECT_EQ(clip->Height(), c.height);
        EXPECT_DOUBLE_EQ(clip->FrameRate(), static_cast<double>(c.fpsNumerator) / c.fpsDenominator);
        EXPECT_EQ(clip->FrameCount(), c.frames) << c.frames << " frames";
        EXPECT_NEAR(clip->Duration(), c.duration, 1e-9);
    }
}

TEST_F(TheoraTest, DecoderDecodesEveryFrameInOrder) {
    ClipSpec spec;
    spec.frames = 12;
    // Every frame is one flat grey derived from its index, so a single pixel tells which frame was
    // decoded.
    spec.pixel = [](int index, int, int) { return video_test::FrameGrey(index); };
    TheoraDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip("grey.ogv", spec)));
    EXPECT_EQ(decoder.Width(), 32);
    EXPECT_EQ(decoder.Height(), 32);
    EXPECT_DOUBLE_EQ(decoder.FrameRate(), 10.0);
    // No frame is current until the first NextFrame, which moves the index from -1 to 0.
    EXPECT_EQ(decoder.FrameIndex(), -1);
    int frames = 0;
    while (decoder.NextFrame()) {
        EXPECT_EQ(decoder.FrameIndex(), frames);
        EXPECT_EQ(decoder.Frame().rgba.size(), 32u * 32u * 4u);
        ExpectColour(Pixel(decoder, 5, 7), video_test::FrameGrey(frames), "frame " + std::to_string(frames));
        ++frames;
    }
    EXPECT_EQ(frames, 12);
    // Running out of frames is the normal end of the loop and must not be logged as an error.
    EXPECT_FALSE(log.Contains(LogLevel::Error, "grey.ogv"));
}

TEST_F(TheoraTest, ColoursAndOrientationSurviveDecoding) {
    // Top half red, bottom half blue, a green left column.
    ClipSpec spec;
    spec.frames = 1;
    spec.pixel = [](int, int x, int y) {
        // Three areas that differ under a flip in either direction. The points sampled below lie
        // at least 8 pixels from a border between colours, where lossy coding may smear them.
        if (x < 16) return Rgb{0, 200, 0};
        return y < 16 ? Rgb{220, 30, 30} : Rgb{30, 30, 220};
    };
    TheoraDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip("colours.ogv", spec)));
    ASSERT_TRUE(decoder.NextFrame());
    ExpectColour(Pixel(decoder, 24, 4), {220, 30, 30}, "top right");
    ExpectColour(Pixel(decoder, 24, 28), {30, 30, 220}, "bottom right");
    ExpectColour(Pixel(decoder, 4, 16), {0, 200, 0}, "left");
    // The clip's colours carry no alpha, so the decoder has to fill it in as opaque.
    EXPECT_EQ(decoder.Frame().rgba[3], 255);
}

TEST_F(TheoraTest, SeekingBackStartsOverFromTheFirstFrame) {
    ClipSpec spec;
    spec.frames = 15;
    spec.pixel = [](int index, int, int) { return video_test::FrameGrey(index); };
    TheoraDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip("seek.ogv", spec)));
    ASSERT_TRUE(decoder.SeekToFrame(10));
    ExpectColour(Pixel(decoder, 0, 0), video_test::FrameGrey(10), "frame 10");
    // Going back from 10 to 3 must really decode again; the pixel check catches a decoder that
    // only resets its index.
    ASSERT_TRUE(decoder.SeekToFrame(3));
    EXPECT_EQ(decoder.FrameIndex(), 3);
    ExpectColour(Pixel(decoder, 0, 0), video_test::FrameGrey(3), "frame 3");
    // The 15 frames are numbered 0 to 14, so 15 is one past the end. The failed seek leaves the
    // decoder on the last frame, 14, not on frame 3 where it was.
    EXPECT_FALSE(decoder.SeekToFrame(15));
    EXPECT_EQ(decoder.FrameIndex(), 14);
}

TEST_F(TheoraTest, MissingOrDamagedFilesAreRefusedByName) {
    ClipSpec spec;
    std::string good = Clip("good.ogv", spec);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A proper Ogg file that holds only Vorbis audio, so it must be refused for having no video
    // and not for its container.
    auto tone = engine::AudioClip::Create("tone", 800, 1, 8000, false);
    ASSERT_TRUE(engine::WriteOggVorbis((dir / "sound.ogv").string(), tone, 0.5f).ok);

    struct Case {
        const char* name;
        std::string contents;  // empty with `keep`: the file is left as it is
        bool keep = false;
    };
    // The 80 bytes kept of the good clip are too few for Theora's three headers, so that case
    // begins like a video and then breaks off.
    const Case cases[] = {
        {"empty.ogv", ""},
        {"text.ogv", "not a video at all"},
        {"first_page.ogv", bytes.substr(0, 80)},
        {"sound.ogv", "", true},
    };
    for (const Case& c : cases) {
        std::string path = (dir / c.name).string();
        if (!c.keep) std::ofstream(path, std::ios::binary) << c.contents;
        // One capture serves both checks below, because LoadVideoClip and the decoder word their
        // errors differently.
        log.Clear();
        EXPECT_EQ(engine::LoadVideoClip(path), nullptr) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot read video " + path)) << c.name;
        TheoraDecoder decoder;
        EXPECT_FALSE(decoder.Open(path)) << c.name;
        // After a failed Open the decoder must still answer, with no frame.
        EXPECT_FALSE(decoder.NextFrame());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot decode video " + path)) << c.name;
    }
    log.Clear();
    std::string absent = (dir / "absent.ogv").string();
    EXPECT_EQ(engine::LoadVideoClip(absent), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, absent + ": the file cannot be opened"));
}

TEST_F(TheoraTest, DamagedPicturesEndTheVideoEarlyWithoutHarm) {
    // Noise makes big frames, so that the pictures span several pages.
    ClipSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.frames = 60;
    spec.pixel = [](int index, int x, int y) {
        // The remainder keeps n within 0 to 250. The largest sum, at x = y = 63 and index 59, is
        // 83,779,655 and fits an int.
        auto n = static_cast<std::uint8_t>((x * 7919 + y * 104729 + index * 1299709) % 251);
        return Rgb{n, static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n / 2)};
    };
    std::string path = Clip("noisy.ogv", spec);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Pages 1 and 2 hold the headers, page 3 the first pictures; scribble from page 4 on.
    std::size_t fourth = 0;
    // The first page starts at offset 0, so searching from one past the last hit three times lands
    // on the start of the fourth page.
    for (int page = 1; page < 4; ++page) fourth = bytes.find("OggS", fourth + 1);
    ASSERT_NE(fourth, std::string::npos);
    // A fixed seed repeats the same damage on every run with the same C library.
    std::srand(5);
    for (std::size_t i = fourth; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(std::rand());
    // A file stream needs a reposition between reading and writing. The length is unchanged, so
    // the write replaces the file in place.
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();

    TheoraDecoder decoder;
    // Opening needs only the headers, which the damage left intact.
    ASSERT_TRUE(decoder.Open(path));
    int frames = 0;
    while (decoder.NextFrame()) ++frames;
    // The third page still yields pictures, so some frames must come out, but fewer than the 60
    // encoded.
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 60);
}

}  // namespace
