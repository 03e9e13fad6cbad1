// The two media sections played by scripts in the headless app: the child's name drawn
// with a finger and captured, the story told into the fake microphone and recorded, and
// both files uploaded with the evaluation and stored by the reference server.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/io/sql.hpp"
#include "eval_server.hpp"
#include "flow_fixture.hpp"
#include "model/evaluation.hpp"
#include "support/captured_image.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::CapturedImage;

// What the headless microphone hears: a narrated sentence of the content pipeline.
constexpr const char* k_HeardRecording = SEMILLA_CONTENT_DIR "/audio/narration/media/tell_story.ogg";
// Index of the story in the verbal order (StartVideo, BW_WriteName, four question and drum
// sections, BW_Oral_Communication, EndVerbalVideo).
constexpr int k_StoryIndex = 6;

constexpr const char* k_ChooseVerbal = R"([
    {"type": "press", "path": "Canvas/SafeArea/EvaluationTypePage/Panel/VerbalButton"},
    {"type": "waitForScene", "scene": "VideoScene", "timeout": 5},
    {"type": "waitForScene", "scene": "WriteName", "timeout": 15}])";

// Two strokes across the writing board, in screen pixels of the 1920×1080 headless screen.
struct Stroke {
    engine::Vec2 from, to;
};
const Stroke k_Strokes[] = {{{560, 400}, {860, 700}}, {{900, 700}, {1300, 450}}};

std::string DrawAndFinish() {
    std::string steps = R"([{"type": "wait", "seconds": 0.5},)";
    for (const Stroke& s : k_Strokes)
        steps += R"({"type": "drag", "from": [)" + std::to_string(s.from.x) + ", " + std::to_string(s.from.y) +
                 R"(], "to": [)" + std::to_string(s.to.x) + ", " + std::to_string(s.to.y) +
                 R"(], "seconds": 0.6},)";
    return steps + R"(
        {"type": "waitForObject", "path": "Canvas/SafeArea/DoneButton", "timeout": 5},
        {"type": "wait", "seconds": 3},
        {"type": "press", "path": "Canvas/SafeArea/DoneButton"},
        {"type": "wait", "seconds": 0.5}])";
}

constexpr double k_StorySeconds = 4.0;
constexpr const char* k_TellStory = R"([
    {"type": "waitForScene", "scene": "OralCommunication", "timeout": 5},
    {"type": "wait", "seconds": 0.5},
    {"type": "press", "path": "Canvas/SafeArea/StartStopButton"},
    {"type": "expectText", "path": "Canvas/SafeArea/StartStopButton/Caption", "text": "Detener grabación"},
    {"type": "wait", "seconds": 4},
    {"type": "press", "path": "Canvas/SafeArea/StartStopButton"},
    {"type": "expectText", "path": "Canvas/SafeArea/StartStopButton/Caption", "text": "Comenzar a grabar"},
    {"type": "waitForObject", "path": "Canvas/SafeArea/EndButton", "timeout": 5},
    {"type": "press", "path": "Canvas/SafeArea/EndButton"},
    {"type": "waitForScene", "scene": "VideoScene", "timeout": 5},
    {"type": "waitForScene", "scene": "MainMenu", "timeout": 15}])";

constexpr const char* k_Sync = R"([
    {"type": "waitForScene", "scene": "MainMenu", "timeout": 5},
    {"type": "press", "path": "Canvas/SafeArea/SyncButton"},
    {"type": "waitForText", "path": "Canvas/SafeArea/SyncPanel/Panel/Message", "contains": "Fin de la sincronización",
     "timeout": 10}])";

int Brightness(testing_support::Rgb c) { return (c.r + c.g + c.b) / 3; }

// The drawing shows dark pixels all along the strokes and none of the controls, whose
// places show the background the camera clears to.
void ExpectStrokesWithoutControls(const fs::path& file) {
    CapturedImage image;
    ASSERT_TRUE(CapturedImage::Decode(file.string(), image)) << file;
    ASSERT_EQ(image.width, 1920);
    ASSERT_EQ(image.height, 1080);
    for (const Stroke& s : k_Strokes)
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
            const engine::Vec2 at = engine::Vec2::Lerp(s.from, s.to, t);
            EXPECT_LT(Brightness(image.At(static_cast<int>(at.x), static_cast<int>(at.y))), 80)
                << "no stroke at " << at.x << ", " << at.y;
        }
    const testing_support::Rgb background{0xDD, 0xF1, 0xFA};
    // The centres of the replay, erase and done buttons.
    for (engine::Vec2 control : {engine::Vec2{125, 955}, engine::Vec2{125, 125}, engine::Vec2{1795, 125}}) {
        const testing_support::Rgb shown = image.At(static_cast<int>(control.x), static_cast<int>(control.y));
        EXPECT_TRUE(testing_support::Near(shown, background)) << "a control at " << control.x << ", " << control.y;
    }
}

// How closely the recording follows what the microphone heard: their correlation, from 1
// (the same sound) down to 0 (unrelated).
double Correlation(const engine::AudioClip& recorded, const engine::FakeMicrophone::Signal& heard) {
    std::vector<float> samples(recorded.Frames());
    recorded.GetData(samples.data(), samples.size(), 0);
    double both = 0, recordedEnergy = 0, heardEnergy = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double expected = heard(static_cast<double>(i) / recorded.Frequency());
        both += samples[i] * expected;
        recordedEnergy += samples[i] * samples[i];
        heardEnergy += expected * expected;
    }
    return both / std::sqrt(recordedEnergy * heardEnergy);
}

class MediaRunTest : public AppFlowTest {
protected:
    void SetUp() override {
        AppFlowTest::SetUp();
        SignInResearcher();
    }

    semilla::Evaluation StoredEvaluation() {
        auto rows = EvaluationRows();
        EXPECT_EQ(rows.size(), 1u);
        return semilla::Evaluation(rows.at(0));
    }

    // The question worlds and the drum are played by tests of their own: the row is moved on
    // to the story, as if they had been played, and the evaluation is resumed there.
    void MoveOnToTheStory() {
        auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
        ASSERT_TRUE(database);
        const auto changed =
            database->Execute("UPDATE EvaluationsData SET evaluationSectionIndex = ?", {std::int64_t{k_StoryIndex}});
        ASSERT_EQ(changed, 1);
    }
};

TEST_F(MediaRunTest, TheNameWrittenWithAFingerIsCapturedWithoutTheControlsAndJoinsTheEvaluation) {
    AppRun run = Play({"main_menu/fill_form.json", k_ChooseVerbal, DrawAndFinish()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const semilla::Evaluation evaluation = StoredEvaluation();
    EXPECT_EQ(evaluation.EvaluationSectionIndex, 2) << "the section was handed back";
    const fs::path image = evaluation.Assessment.WriteNameImagePath;
    EXPECT_EQ(image.parent_path(), DataDir());
    EXPECT_TRUE(image.filename().string().starts_with("Screenshot_")) << image;
    EXPECT_EQ(image.extension(), ".jpeg");
    ExpectStrokesWithoutControls(image);
}

TEST_F(MediaRunTest, TheStoryIsRecordedFromTheMicrophoneAndBothFilesAreUploadedAndStored) {
    ASSERT_EQ(Play({"main_menu/fill_form.json", k_ChooseVerbal, DrawAndFinish()}).exitCode, 0);
    MoveOnToTheStory();
    AppRun run = Play({"main_menu/resume.json", k_TellStory}, {"--microphone", k_HeardRecording});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const semilla::Evaluation evaluation = StoredEvaluation();
    EXPECT_EQ(evaluation.Status, semilla::k_StatusFinished) << "the closing video ended the verbal evaluation";
    const fs::path image = evaluation.Assessment.WriteNameImagePath;
    const fs::path audio = evaluation.Assessment.StoryAudioPath;
    EXPECT_EQ(audio.parent_path(), DataDir());
    EXPECT_EQ(audio.filename().string(), "Audio_" + image.stem().string().substr(11) + ".ogg")
        << "both named after the evaluation";
    auto recorded = engine::LoadOggVorbis(audio.string());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->Frequency(), 45000);
    EXPECT_EQ(recorded->Channels(), 1);
    EXPECT_NEAR(recorded->Length(), k_StorySeconds, 0.1);
    EXPECT_GT(Correlation(*recorded, engine::FakeMicrophone::Recording(engine::LoadAudioClip(k_HeardRecording))), 0.9)
        << "the recording is what the microphone heard";

    run = Play({k_Sync});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto uploads = RequestsTo(evalserver::k_SyncPath);
    ASSERT_EQ(uploads.size(), 1u);
    const evalserver::FormField* imageField = uploads[0].Field("image");
    const evalserver::FormField* audioField = uploads[0].Field("audio");
    ASSERT_NE(imageField, nullptr);
    ASSERT_NE(audioField, nullptr);
    EXPECT_EQ(imageField->fileName, image.filename().string());
    EXPECT_EQ(imageField->contentType, "image/jpeg");
    EXPECT_EQ(audioField->fileName, audio.filename().string());
    EXPECT_EQ(audioField->contentType, "audio/ogg");

    auto stored = Server().Uploads();
    ASSERT_EQ(stored.size(), 1u);
    ExpectStrokesWithoutControls(stored[0].image);
    auto storedStory = engine::LoadOggVorbis(stored[0].audio.string());
    ASSERT_NE(storedStory, nullptr) << stored[0].audio;
    EXPECT_EQ(storedStory->Frames(), recorded->Frames());

    EXPECT_EQ(EvaluationRows().at(0).status, semilla::k_StatusSynced);
    EXPECT_FALSE(fs::exists(image)) << "the files go once the server has them";
    EXPECT_FALSE(fs::exists(audio));
}

}  // namespace
}  // namespace e2e
