/*
 * Checks the sizes and addressing of in-memory clips. Create gives a silent clip, or null and a
 * logged error for unusable sizes. SetData and GetData then share one scheme: a count of single
 * values and an offset in frames. A refused range must change neither the clip nor the caller's
 * buffer.
 */
#include "engine/audio/audio_clip.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.hpp"

namespace {

using engine::AudioClip;
using engine::LogLevel;

TEST(AudioClipTest, CreateDescribesTheClipAndStartsSilent) {
    auto clip = AudioClip::Create("voice", 90000, 2, 45000, false);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "voice");
    EXPECT_EQ(clip->Frames(), 90000u);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frequency(), 45000);
    // 90000 frames / 45000 Hz = 2 s; the two channels do not shorten it.
    EXPECT_FLOAT_EQ(clip->Length(), 2.0f);
    std::vector<float> out(4, 1.0f);
    ASSERT_TRUE(clip->GetData(out.data(), out.size(), 100));
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
}

TEST(AudioClipTest, RejectsSizesThatCannotMakeAClip) {
    struct Case {
        std::size_t frames;
        int channels;
        int rate;
    };
    for (Case c : {Case{0, 1, 44100}, Case{10, 0, 44100}, Case{10, 9, 44100}, Case{10, 1, 0},
                   Case{std::size_t{1} << 40, 2, 44100}}) {
        engine::LogCapture log;
        EXPECT_EQ(AudioClip::Create("bad", c.frames, c.channels, c.rate, false), nullptr)
            << c.frames << " frames, " << c.channels << " channels, " << c.rate << " Hz";
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot create audio clip \"bad\""));
    }
}

TEST(AudioClipTest, SetAndGetDataAddressInterleavedFrames) {
    auto clip = AudioClip::Create("stereo", 4, 2, 8000, false);
    const float written[] = {0.1f, -0.1f, 0.2f, -0.2f};
    // Four values over two channels are two frames, and frame offset 1 puts them at values 2 to 5
    // of the eight.
    ASSERT_TRUE(clip->SetData(written, 4, 1));  // frames 1 and 2
    std::vector<float> all(8);
    ASSERT_TRUE(clip->GetData(all.data(), all.size(), 0));
    EXPECT_EQ(all, (std::vector<float>{0, 0, 0.1f, -0.1f, 0.2f, -0.2f, 0, 0}));
}

TEST(AudioClipTest, RangesBeyondTheClipCopyNothingAndAreLogged) {
    auto clip = AudioClip::Create("short", 4, 1, 8000, false);
    std::vector<float> data(3, 0.5f);
    struct Case {
        std::size_t count;
        std::size_t offset;
    };
    // The last offset is the largest size_t: adding the count of 1 wraps to 0, so a check on the
    // plain sum would let it through. The count of 5 exceeds the three values in data, so that
    // range must be refused before anything is read.
    for (Case c : {Case{3, 2}, Case{1, 4}, Case{5, 0}, Case{1, std::size_t(-1)}}) {
        engine::LogCapture log;
        std::vector<float> out(5, 7.0f);
        EXPECT_FALSE(clip->SetData(data.data(), c.count, c.offset));
        EXPECT_FALSE(clip->GetData(out.data(), c.count, c.offset));
        EXPECT_EQ(out, std::vector<float>(5, 7.0f));
        EXPECT_EQ(log.Count(LogLevel::Error), 2);
    }
    // Filled with ones first, so zeros prove that no refused write reached the clip.
    std::vector<float> whole(4, 1.0f);
    ASSERT_TRUE(clip->GetData(whole.data(), 4, 0));
    EXPECT_EQ(whole, std::vector<float>(4, 0.0f));
}

}  // namespace
