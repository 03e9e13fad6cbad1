/*
 * Steps a headless engine through time and checks when VideoPlayer starts, stops, loops and raises
 * LoopPointReached. MakePlayer sets the clip and fields while awake is deferred, then counts the
 * end events in `ends`. The timing tests use a clip that is only a description; the test of the
 * current frame encodes a real file, because it needs pictures to compare.
 */
#include "engine/core/registry.hpp"
#include "engine/video/video_player.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/video/theora.hpp"
#include "engine/video/video_clip.hpp"
#include "support/headless_fixture.hpp"
#include "support/theora_test_clip.hpp"

namespace {

using engine::LogLevel;
using engine::VideoClip;
using engine::VideoPlayer;

class VideoPlayerTest : public testing_support::HeadlessTest {
protected:
    // A player on its own object, counting its end-reached events.
    VideoPlayer& MakePlayer(std::shared_ptr<VideoClip> clip, bool looping = false) {
        // Holds back awake until the fields are set; otherwise the player could start by itself
        // before _playOnAwake is cleared.
        GetEngine().BeginDeferAwake();
        auto& player = CreateObject("Screen").AddComponent<VideoPlayer>();
        player.SetClip(std::move(clip));
        if (looping) SetField(player, "_isLooping", true);
        SetField(player, "_playOnAwake", false);
        GetEngine().EndDeferAwake();
        player.LoopPointReached.Subscribe([this](VideoPlayer&) { ++ends; });
        return player;
    }
    // Sets a field by name through the registry's decoder. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    static void SetField(VideoPlayer& player, const char* field, bool value) {
        engine::detail::NoReferencesContext context;
        std::string error;
        ASSERT_TRUE(engine::ComponentRegistry::Get().Find("VideoPlayer")->FindField(field)->decode(
            player, engine::Value(value), context, error))
            << error;
    }
    // A two-second clip as its headers describe it; no file needed for playback.
    static std::shared_ptr<VideoClip> TwoSeconds() { return std::make_shared<VideoClip>("none.ogv", 32, 32, 10.0, 20); }

    int ends = 0;
};

// The clip's 20 frames at 10 per second last 2.0 s: the first step stops halfway and the second
// lands on the end.
TEST_F(VideoPlayerTest, EndOfTheClipIsReachedOnce) {
    auto& player = MakePlayer(TwoSeconds());
    EXPECT_FALSE(player.IsPlaying());
    player.Play();
    StepSeconds(1.0);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NEAR(player.Time(), 1.0, 1e-6);
    EXPECT_EQ(ends, 0);
    StepSeconds(1.0);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player.IsPlaying());
    // A finished player rests at the clip's length; it neither runs on nor rewinds.
    EXPECT_DOUBLE_EQ(player.Time(), 2.0);
    StepSeconds(1.0);
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, LoopingPlayerReachesTheLoopPointEachTime) {
    auto& player = MakePlayer(TwoSeconds(), true);
    player.Play();
    // Five seconds of a two-second clip pass the loop point at 2 and 4 and leave 1 second of the
    // third round.
    StepSeconds(5.0);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NEAR(player.Time(), 1.0, 1e-3);
}

TEST_F(VideoPlayerTest, StoppedOrDisabledPlayerNeverReachesTheEnd) {
    auto& player = MakePlayer(TwoSeconds());
    player.Play();
    StepSeconds(1.0);
    player.Stop();
    // Stop rewinds. Had the time been kept, the next second of playing would add up to 2.0 and
    // raise the event.
    EXPECT_DOUBLE_EQ(player.Time(), 0.0);
    StepSeconds(2.0);
    player.Play();
    StepSeconds(1.0);
    player.GetGameObject().SetActive(false);
    EXPECT_FALSE(player.IsPlaying());
    StepSeconds(2.0);
    EXPECT_EQ(ends, 0);
}

TEST_F(VideoPlayerTest, HandlerMayLeaveTheSceneAtTheEnd) {
    auto& player = MakePlayer(TwoSeconds());
    // Destroys the player's own object while its event is being raised. The counting handler was
    // subscribed earlier, in MakePlayer.
    player.LoopPointReached.Subscribe([](VideoPlayer& p) { engine::Destroy(p.GetGameObject()); });
    player.Play();
    StepSeconds(2.5);
    EXPECT_EQ(ends, 1);
    // Looked up by name, because `player` must not be used once its object is destroyed.
    EXPECT_EQ(ActiveScene().Find("Screen"), nullptr);
}

TEST_F(VideoPlayerTest, PlaysInRealTimeWhateverTheTimeScale) {
    auto& player = MakePlayer(TwoSeconds());
    engine::Time::SetTimeScale(0.5f);
    player.Play();
    // A player on scaled time would have reached only 1.0 by now.
    StepSeconds(2.0);
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, PlayOnAwakeStartsWhenTheSceneIsBuilt) {
    // Built by hand because MakePlayer switches _playOnAwake off, and this test relies on its
    // default.
    GetEngine().BeginDeferAwake();
    auto& player = CreateObject("Screen").AddComponent<VideoPlayer>();
    player.SetClip(TwoSeconds());
    GetEngine().EndDeferAwake();
    EXPECT_TRUE(player.IsPlaying());
}

TEST_F(VideoPlayerTest, NothingToPlayIsAWarning) {
    auto& player = MakePlayer(nullptr);
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "VideoPlayer on \"Screen\" has no clip to play"));
    StepSeconds(1.0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player.CurrentFrameRgba(), nullptr);
}

TEST_F(VideoPlayerTest, CurrentFrameFollowsThePlaybackTime) {
    video_test::ClipSpec spec;
    spec.frames = 20;
    spec.pixel = [](int index, int, int) { return video_test::FrameGrey(index); };
    std::string path = (DataDir() / "grey.ogv").string();
    ASSERT_TRUE(video_test::WriteTheoraClip(path, spec));
    // Looping, so that playback carries on past 2.0 s for the last sample.
    auto& player = MakePlayer(engine::LoadVideoClip(path), true);
    EXPECT_EQ(player.CurrentFrameRgba(), nullptr) << "nothing to show before playing";
    player.Play();
    for (double at : {0.0, 0.55, 1.25, 0.3}) {  // the last one comes after the loop point
        // Steps by the distance to the wanted time. For 0.3 that would be negative, so it goes
        // 1.05 s forward instead: 1.25 + 1.05 = 2.30, which wraps to 0.30.
        StepSeconds(at == 0.3 ? 1.05 : at - player.Time());
        const engine::VideoFrame* frame = player.CurrentFrameRgba();
        ASSERT_NE(frame, nullptr) << at;
        // At 10 frames per second, 0.55 s falls in frame 5 and 1.25 s in frame 12. Taken from the
        // player's own time, since stepping may land slightly beside `at`.
        int expected = static_cast<int>(player.Time() * 10);
        EXPECT_NEAR(frame->rgba[0], video_test::FrameGrey(expected).r, 12) << "at " << player.Time();
    }
}

}  // namespace
