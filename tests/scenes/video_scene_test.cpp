/*
 * Runs the real video scene and checks what it plays for each section, when its skip button
 * appears and how it hands control back to the flow. VideoSceneTest sets the current section and
 * evaluation and opens the scene without a manager, which isolates playback. VideoHandBackTest
 * starts from Boot, so a real GameManager chooses the section and receives the hand-back. Opening
 * a scene does not start it: tests change fields after the load and then step one frame to let the
 * controller act on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/scene_data/content_check.hpp"
#include "engine/ui/ui_driver.hpp"
#include "engine/video/video_clip.hpp"
#include "engine/video/video_player.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"
#include "scenes/video_player_controller.hpp"
#include "support/content_folder.hpp"
#include "support/content_scene_fixture.hpp"

namespace {

using engine::LogLevel;
using semilla::EvaluationType;
using semilla::GlobalData;
using semilla::Sections;

// The path changes with the scene's hierarchy, and both the visibility checks and the simulated
// presses depend on it.
constexpr const char* k_SkipButton = "Canvas/SafeArea/SkipButton";

// The text goes through the same codec that reads colours from scene data, so both sides of a
// comparison are converted alike and can be compared exactly.
engine::Color Hex(const char* text) {
    // A colour refers to no object or asset, so a context without references is enough.
    engine::detail::NoReferencesContext context;
    engine::Color color;
    std::string error;
    EXPECT_TRUE(engine::FieldCodec<engine::Color>::Decode(engine::Value(text), color, context, error)) << error;
    return color;
}

class VideoSceneTest : public scenes_test::ContentSceneTest {
protected:
    // Opens the video scene as the flow does, for a section of an evaluation of a type.
    void OpenFor(Sections section, EvaluationType type) {
        // Section and evaluation are set before the scene is opened because the controller reads
        // both when it starts; the type decides, for example, whether the opening video may be
        // skipped.
        GlobalData::CurrentEvaluation = std::make_shared<semilla::Evaluation>(
            "K1", semilla::Evaluation::LocalNow(), "2019-5-1", "Luz", "Escuela", "F", "K", 7,
            semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
        GlobalData::CurrentEvaluation->EvaluationType = type;
        GlobalData::CurrentSection = section;
        Open("VideoScene");
    }

    // The accessors search the open scene on each call, so they stay valid when a test opens the
    // scene again. They dereference the result without a check, so the object must exist.
    engine::VideoPlayer& Player() { return *ComponentAt<engine::VideoPlayer>("Video"); }
    semilla::VideoPlayerController& Controller() { return *ComponentAt<semilla::VideoPlayerController>("Video"); }
    engine::AudioSource& Music() { return *ComponentAt<engine::AudioSource>("Music"); }
    engine::AudioSource& Narrator() { return *ComponentAt<engine::AudioSource>("Narrator"); }
    engine::Camera& Cam() { return *ComponentAt<engine::Camera>("MainCamera"); }
    bool SkipShown() { return Find(k_SkipButton)->ActiveSelf(); }
    // Steps until the playing video has reached its end.
    void PlayToTheEnd() {
        // Without a clip there is no duration to step through, so the helper gives up before
        // dereferencing it.
        ASSERT_TRUE(Player().Clip());
        // The extra tenth of a second carries the playback past its end, so that the end is
        // noticed within the step.
        StepSeconds(Player().Clip()->Duration() + 0.1);
    }
};

TEST_F(VideoSceneTest, EachSectionGetsItsVideoColourMusicNarrationAndSkipButton) {
    struct Case {
        Sections section;
        EvaluationType type;
        const char* video;      // null: no entry, nothing plays
        const char* colour;
        const char* music;
        const char* narration;  // null: none
        bool skippable;
    };
    // Section and type decide together. StartVideo can be skipped only in a mathematics
    // evaluation, and Math_Market reuses its video and music with a second narration. BW_Patterns
    // has no video entry, so it keeps the black background of the scene and starts nothing.
    const Case cases[] = {
        {Sections::StartVideo, EvaluationType::Complete, "video/intro_market.ogv", "#7FD0F5", "audio/music/market.ogg",
         "audio/narration/start_video_1.ogg", false},
        {Sections::StartVideo, EvaluationType::Verbal, "video/intro_market.ogv", "#7FD0F5", "audio/music/market.ogg",
         "audio/narration/start_video_1.ogg", false},
        {Sections::StartVideo, EvaluationType::Math, "video/intro_market.ogv", "#7FD0F5", "audio/music/market.ogg",
         "audio/narration/start_video_1.ogg", true},
        {Sections::Math_Market, EvaluationType::Complete, "video/intro_market.ogv", "#7FD0F5",
         "audio/music/market.ogg", "audio/narration/start_video_2.ogg", true},
        {Sections::Verbal_UnderSea, EvaluationType::Complete, "video/undersea.ogv", "#01579B",
         "audio/music/undersea.ogg", nullptr, false},
        {Sections::Math_UnderSea, EvaluationType::Math, "video/undersea.ogv", "#01579B", "audio/music/undersea.ogg",
         nullptr, true},
        {Sections::Verbal_Space, EvaluationType::Verbal, "video/space.ogv", "#0D1B4C", "audio/music/space.ogg",
         nullptr, false},
        {Sections::Math_Space, EvaluationType::Math, "video/space.ogv", "#0D1B4C", "audio/music/space.ogg", nullptr,
         true},
        {Sections::EndVerbalVideo, EvaluationType::Verbal, "video/closing.ogv", "#B3E5FC", "audio/music/closing.ogg",
         "audio/narration/end_video.ogg", false},
        {Sections::EndTest, EvaluationType::Complete, "video/closing.ogv", "#B3E5FC", "audio/music/closing.ogg",
         "audio/narration/end_video.ogg", true},
        {Sections::BW_Patterns, EvaluationType::Math, nullptr, "#000000", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.section) + " in a " + engine::EnumName(c.type) + " evaluation");
        // The log is cleared for each case, so that a warning from an earlier one cannot satisfy
        // the check.
        Logged().Clear();
        OpenFor(c.section, c.type);
        StepFrames(1);

        EXPECT_EQ(Cam().BackgroundColor(), Hex(c.colour));
        if (c.video) {
            EXPECT_EQ(Player().Clip(), Asset<engine::VideoClip>(c.video));
            EXPECT_TRUE(Player().IsPlaying());
            EXPECT_EQ(Music().Clip(), Asset<engine::AudioClip>(c.music));
            EXPECT_TRUE(Music().IsPlaying());
        } else {
            EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "You shouldn't be here. Current Section is: BW_Patterns"));
            EXPECT_FALSE(Player().IsPlaying());
            EXPECT_FALSE(Music().IsPlaying());
        }
        if (c.narration) {
            EXPECT_EQ(Narrator().Clip(), Asset<engine::AudioClip>(c.narration));
            EXPECT_TRUE(Narrator().IsPlaying());
        } else {
            EXPECT_FALSE(Narrator().IsPlaying());
        }

        StepSeconds(0.4);
        // Even a skippable video hides its button at 0.4 s. At 0.6 s the button has appeared if it
        // ever will, and the check at 1.6 s shows that the answer does not change later.
        EXPECT_FALSE(SkipShown()) << "never before half a second";
        StepSeconds(0.2);
        EXPECT_EQ(SkipShown(), c.skippable);
        StepSeconds(1);
        EXPECT_EQ(SkipShown(), c.skippable);
    }
}

TEST_F(VideoSceneTest, AnEntryWithoutMusicPlaysTheVideoWithNarrationOnly) {
    OpenFor(Sections::StartVideo, EvaluationType::Complete);
    // The list is replaced after loading and before the first frame, so the controller starts with
    // this single entry, which StartVideo uses as the first of the list.
    SetField(Controller(), "_videoAssets", R"([{"VideoClip": "video/intro_market.ogv", "BackgroundColor": "#112233"}])");
    StepFrames(1);
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_EQ(Cam().BackgroundColor(), Hex("#112233"));
    EXPECT_TRUE(Narrator().IsPlaying());
    EXPECT_EQ(Music().Clip(), nullptr);
    EXPECT_FALSE(Music().IsPlaying());
    // A missing clip has to be skipped quietly, since an attempt to play it would leave a warning.
    EXPECT_EQ(Logged().Count(LogLevel::Warning), 0) << "the music is not even tried";
}

TEST_F(VideoSceneTest, WithOnlyThreeEntriesTheClosingVideoPlaysWhatTheSceneGaveThePlayer) {
    OpenFor(Sections::EndTest, EvaluationType::Math);
    // The closing video is the fourth entry, so a list of three leaves nothing for EndTest.
    SetField(Controller(), "_videoAssets", R"([
        {"VideoClip": "video/intro_market.ogv", "BackgroundColor": "#7FD0F5", "AudioClip": "audio/music/market.ogg"},
        {"VideoClip": "video/undersea.ogv", "BackgroundColor": "#01579B", "AudioClip": "audio/music/undersea.ogg"},
        {"VideoClip": "video/space.ogv", "BackgroundColor": "#0D1B4C", "AudioClip": "audio/music/space.ogg"}])");
    // The player gets a clip of its own, which is what still plays when no entry replaces it.
    SetField(Player(), "_clip", R"("video/sample.ogv")");
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "Index was malformed"));
    EXPECT_EQ(Player().Clip(), Asset<engine::VideoClip>("video/sample.ogv"));
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_EQ(Cam().BackgroundColor(), Hex("#000000")) << "the scene's own colour stays";
    // The narration does not come from the list of videos, so it is unaffected by the short list.
    EXPECT_EQ(Narrator().Clip(), Asset<engine::AudioClip>("audio/narration/end_video.ogg"));
    EXPECT_TRUE(Narrator().IsPlaying());
    EXPECT_FALSE(Music().IsPlaying()) << "the music source has no clip of its own";
    StepSeconds(0.6);
    EXPECT_TRUE(SkipShown());
}

TEST_F(VideoSceneTest, NoCurrentSectionPlaysNothingAndNeverHandsBack) {
    // The section is cleared explicitly and no evaluation is set up, so the controller has to stop
    // before it needs either.
    GlobalData::CurrentSection = Sections::None;
    Open("VideoScene");
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "No Current Section has been Set"));
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_FALSE(Narrator().IsPlaying());
    EXPECT_FALSE(Music().IsPlaying());
    // Fifteen seconds go far beyond the half second of the skip button, and still no button
    // appears and no further scene is requested.
    StepSeconds(15);
    EXPECT_FALSE(SkipShown());
    EXPECT_EQ(Loads(), std::vector<std::string>{"VideoScene"});
}

// Without a clip there is no end to wait for: the child would be left in front of an empty scene.
TEST(VideoSceneContentTest, TheContentCheckRefusesAVideoEntryWithoutItsVideo) {
    scene_data_test::ContentFolder content;
    std::filesystem::create_directories(content.Dir() + "/video");
    // A real video file makes the first entry valid, so that any issue found belongs to the other
    // two.
    std::filesystem::copy_file(SEMILLA_CONTENT_DIR "/video/sample.ogv", content.Dir() + "/video/sample.ogv");
    // The second entry leaves the VideoClip key out and the third sets it to null; both count as
    // having no video.
    content.WriteScene("Videos", R"({"objects": [{"name": "Screen", "children": [{"name": "Video", "components": [
        {"type": "VideoPlayer"},
        {"type": "VideoPlayerController", "_videoAssets": [
            {"VideoClip": "video/sample.ogv", "BackgroundColor": "#000000"},
            {"BackgroundColor": "#01579B", "AudioClip": "audio/tap.ogg"},
            {"VideoClip": null}]}]}]}]})");

    const engine::ContentIssues issues = engine::ContentCheck(content.Dir()).Run();

    std::vector<std::string> lines;
    for (const auto& issue : issues) lines.push_back(issue.ToString());
    // Issues are reported with the name of the content folder in front, and that name is taken
    // from the folder made for this test.
    const std::string at = std::filesystem::path(content.Dir()).filename().string() +
                           "/scenes/Videos.json: objects/Screen/Video/components/VideoPlayerController: ";
    // Comparing the whole list also proves that the first entry raises no issue and that each
    // faulty entry is reported once, by its index.
    EXPECT_EQ(lines, (std::vector<std::string>{at + "_videoAssets[1] has no VideoClip; its video could never end",
                                               at + "_videoAssets[2] has no VideoClip; its video could never end"}));
}

TEST_F(VideoSceneTest, WithoutAGameManagerTheVideoEndsWithoutHandBack) {
    // Only the video scene is opened here, never Boot, so no GameManager exists when the video
    // ends.
    OpenFor(Sections::Verbal_UnderSea, EvaluationType::Verbal);
    StepFrames(1);
    PlayToTheEnd();
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_FALSE(Music().IsPlaying()) << "the music stops with the video";
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "there is no GameManager to hand back to"));
    EXPECT_EQ(Loads(), std::vector<std::string>{"VideoScene"});
}

// The whole flow: the first scene's persistent managers start an evaluation, which opens
// the video scene; the hand-back decides what comes next. The fixture opens no other
// scene, so the loads that the flow requests fail and leave the video scene open.
class VideoHandBackTest : public VideoSceneTest {
protected:
    void SetUp() override {
        Open("Boot");
        StepFrames(1);  // the manager starts and asks for the sign-in screen
        // The session is put in by hand because the manager, finding none stored, asks for the
        // sign-in scene, which the fixture does not open.
        GlobalData::Session = semilla::SessionData(7, "Eva", "eva@example.org", "morvel", "tok");
    }
    // Starts an evaluation of the type and walks the flow until the video scene of `section`
    // is loaded (not yet started), as the sections before it would by ending.
    void WalkTo(EvaluationType type, Sections section) {
        Manager().CreateNewEvaluation("K1", "2019-5-1", "Luz", "Escuela", "F", "K");
        Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(type);
        // The base fixture's helper ends the sections one after another until the wanted one is
        // current.
        EvaluationTest::WalkTo(section);
        // A fatal failure inside a helper only leaves that helper, so it has to be looked for here
        // before going on.
        if (HasFatalFailure()) return;
        // The load that the flow has requested takes place in this frame; the scene's components
        // start in the next one, which leaves callers room to change fields.
        StepFrames(1);
        ASSERT_EQ(Loads().back(), "VideoScene");
    }
    // The same, until the video of `section` plays.
    void StartAndWalkTo(EvaluationType type, Sections section) {
        WalkTo(type, section);
        // The controller starts in this frame and sets the video playing.
        StepFrames(1);
        ASSERT_TRUE(Player().IsPlaying());
    }
};

TEST_F(VideoHandBackTest, TheEndOfTheVideoHandsBackAndTheFlowOpensWhatFollows) {
    struct Case {
        EvaluationType type;
        Sections section;
        const char* nextScene;
        int indexAfter;
        Sections sectionAfter;
    };
    // A video that is a step of its own moves the flow on: index 0 becomes 1 after StartVideo, and
    // 6 becomes 7 after EndVerbalVideo in a complete evaluation. The video before Verbal_UnderSea
    // only introduces that section, so the index stays 3 and the section itself opens in Worlds.
    // In a verbal evaluation EndVerbalVideo is the last step, so the evaluation ends.
    const Case cases[] = {
        {EvaluationType::Complete, Sections::StartVideo, "WriteName", 1, Sections::BW_WriteName},
        {EvaluationType::Verbal, Sections::Verbal_UnderSea, "Worlds", 3, Sections::Verbal_UnderSea},
        {EvaluationType::Complete, Sections::EndVerbalVideo, "OralCommunication", 7,
         Sections::BW_Oral_Communication},
        {EvaluationType::Verbal, Sections::EndVerbalVideo, "MainMenu", 0, Sections::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.section) + " in a " + engine::EnumName(c.type) + " evaluation");
        StartAndWalkTo(c.type, c.section);
        PlayToTheEnd();
        EXPECT_EQ(Loads().back(), c.nextScene);
        EXPECT_EQ(GlobalData::CurrentSection, c.sectionAfter);
        // After the last step no section is current, so the index is not compared.
        if (c.sectionAfter != Sections::None) {
            EXPECT_EQ(Manager().CurrentSectionIndex(), c.indexAfter);
        }
        EXPECT_FALSE(Music().IsPlaying());
    }
}

TEST_F(VideoHandBackTest, WithoutAClipToPlayTheSceneReportsItAndHandsBackAtOnce) {
    struct Case {
        const char* label;
        EvaluationType type;
        Sections section;
        const char* videoAssets;
        const char* nextScene;
    };
    // In the first case the entry exists but names no video. In the second the list is too short
    // for the section, and unlike the test with three entries, the player has no clip to fall back
    // on.
    const Case cases[] = {
        {"entry without its video", EvaluationType::Complete, Sections::StartVideo,
         R"([{"BackgroundColor": "#112233", "AudioClip": "audio/music/market.ogg"}])", "WriteName"},
        {"no entry for the section and no clip in the player", EvaluationType::Verbal, Sections::Verbal_UnderSea,
         R"([{"VideoClip": "video/intro_market.ogv"}])", "Worlds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Logged().Clear();
        WalkTo(c.type, c.section);
        SetField(Controller(), "_videoAssets", c.videoAssets);
        // A single frame covers both the start and the hand-back, since there is no playback to
        // wait for.
        StepFrames(1);
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, "has no video clip to play for " + engine::EnumName(c.section)));
        EXPECT_EQ(Loads().back(), c.nextScene);
        EXPECT_FALSE(Player().IsPlaying());
        EXPECT_FALSE(Music().IsPlaying());
        EXPECT_FALSE(Narrator().IsPlaying()) << "nothing is narrated over a video that is not there";
    }
}

TEST_F(VideoHandBackTest, TheSkipButtonHandsBackOnceEvenWhenTheNextSceneFailsToOpen) {
    StartAndWalkTo(EvaluationType::Complete, Sections::Math_Market);
    // Noted before the skip for comparison at the end: this video introduces its section, so
    // handing back must leave the index as it is.
    const int index = Manager().CurrentSectionIndex();
    // The skip button appears half a second after the start, so it can be pressed from here on.
    StepSeconds(0.6);
    ASSERT_TRUE(engine::UiDriver::Press(k_SkipButton));
    EXPECT_EQ(Loads().back(), "Worlds");
    EXPECT_FALSE(Music().IsPlaying());
    // The requested scene fails to open in this frame, which leaves the video scene running with
    // its hand-back already done.
    StepFrames(1);
    ASSERT_EQ(ActiveScene().Name(), "VideoScene");

    // From here both remaining causes of a hand-back are tried, a second press and the end of the
    // video, and neither may request another load.
    const std::size_t loads = Loads().size();
    ASSERT_TRUE(engine::UiDriver::Press(k_SkipButton));
    PlayToTheEnd();
    EXPECT_EQ(Loads().size(), loads) << "neither the second press nor the end of the video moves the flow";
    EXPECT_EQ(Manager().CurrentSectionIndex(), index);
    EXPECT_EQ(GlobalData::CurrentSection, Sections::Math_Market);
    // The repeated attempt is noted as information, not as a warning.
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "already handed back"));
}

TEST_F(VideoHandBackTest, SkippingTheClosingVideoEndsTheEvaluation) {
    // EndTest is the last step of a mathematics evaluation, so skipping it has to close the
    // evaluation just as watching it to the end would.
    StartAndWalkTo(EvaluationType::Math, Sections::EndTest);
    StepSeconds(0.6);
    ASSERT_TRUE(engine::UiDriver::Press(k_SkipButton));
    EXPECT_EQ(Loads().back(), "MainMenu");
    // The finished evaluation is released along with the section, so nothing of it remains when
    // the main menu opens.
    EXPECT_FALSE(GlobalData::CurrentEvaluation);
    EXPECT_EQ(GlobalData::CurrentSection, Sections::None);
}

}  // namespace
