// Whole evaluations of each type played by scripts in the app against the reference server,
// as an evaluator and a child would: sign-in, the child form, the type, every section of the
// type's order with the videos between them (the verbal ones played to their end, those of
// the mathematics block skipped), the closing video, and in a second run the sync from the
// main menu. The script is composed of one fragment per section (tests/e2e/scripts/whole/),
// the same fragments for every type and for the crash harness (tools/chaos/).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/core/registry.hpp"
#include "eval_server.hpp"
#include "evaluation_script.hpp"
#include "flow_fixture.hpp"
#include "model/evaluation.hpp"
#include "support/captured_image.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using semilla::Sections;
using Texts = std::vector<std::pair<std::string, std::string>>;

// What the headless microphone hears while the story is told.
constexpr const char* k_HeardRecording = SEMILLA_CONTENT_DIR "/audio/narration/media/tell_story.ogg";
// The story fragment records for this long.
constexpr double k_StorySeconds = 4.0;

// Every answer list: its key in the upload document, and the answer and detail of each of
// its items, in item order, once its fragment is played.
struct SectionAnswers {
    Sections section;
    const char* documentKey;
    Texts answers;
};

const SectionAnswers k_Answers[] = {
    {Sections::Verbal_Market, "verbal_market",
     {{"1", "2"}, {"0", "1"}, {"1", "3"}, {"0", "2"}, {"1", "1|3|5"}, {"1", "2"}, {"0", "4"}, {"1", "2|4"}}},
    {Sections::Verbal_UnderSea, "verbal_underSea",
     {{"1", "2"}, {"0", "2|3"}, {"0", "1"}, {"1", "2"}, {"1", "1"}, {"0", "2"}, {"1", "2"}}},
    {Sections::BW_Syllable_Segmentation, "syllable_segmentation",
     {{"1", "2"}, {"0", "3"}, {"1", "1"}, {"0", "0"}, {"1", "4"}}},
    {Sections::Verbal_Space, "verbal_space",
     {{"1", "3"}, {"0", "3"}, {"1", "2"}, {"0", "2"}, {"1", "2"}, {"0", "1"}, {"1", "1"}, {"0", "3"}}},
    {Sections::Math_Market, "math_market",
     {{"1", "2"}, {"1", "1"}, {"0", "1"}, {"1", "2"}, {"0", "3"}, {"1", "3"}, {"1", "2"}, {"0", "1|2|4"}, {"1", "2"},
      {"0", "4"}, {"1", "2"}, {"1", "2"}, {"1", "2"}, {"0", "1"}, {"1", "3"}, {"1", "2"}, {"1", "3"}, {"1", "1"},
      {"0", "2"}}},
    {Sections::BW_Patterns, "patterns",
     {{"1", "Platano"}, {"1", "Cangrejo"}, {"0", "N/A"}, {"0", "UnaEstrella"}, {"1", "TrianguloRojo"}}},
    {Sections::BW_Seriation, "seriation",
     {{"1", "CajaGigante|CajaGrande|CajaMediana|CajaChica|CajaMini"}, {"0", "CajaMini|CajaGigante"}}},
    // Item 8 passes untouched and is answered when it comes back after item 19.
    {Sections::Math_UnderSea, "math_underSea",
     {{"1", "1"}, {"1", "3"}, {"1", "2"}, {"0", "1"}, {"1", "3"}, {"1", "2"}, {"1", "4"}, {"1", "2|4"}, {"1", "2"},
      {"0", "1"}, {"1", "3"}, {"1", "3"}, {"1", "2"}, {"0", "3"}, {"1", "1"}, {"1", "2"}, {"1", "3"}, {"0", "2"},
      {"1", "2"}}},
    {Sections::BW_Arithmetic, "arithmetic", {{"1", "1"}}},
    {Sections::Math_Space, "math_space",
     {{"1", "2"}, {"0", "1"}, {"1", "1|4|5"}, {"1", "2"}, {"1", "3"}, {"0", "2"}, {"1", "4"}, {"1", "1"}, {"1", "2"},
      {"0", "2"}, {"1", "1"}, {"1", "2"}}},
};

// The scenes that the steps wait for, in order, each once where several steps wait for it in a row.
std::vector<std::string> ScenesWaitedFor(const chaos::Steps& steps) {
    std::vector<std::string> scenes;
    for (const auto& step : steps)
        if (step.value("type", "") == "waitForScene" && (scenes.empty() || scenes.back() != step.value("scene", "")))
            scenes.push_back(step.value("scene", ""));
    return scenes;
}

// The scenes the app loaded after its first one, as its log tells.
std::vector<std::string> ScenesLoaded(const std::string& log) {
    static const std::regex k_Loaded("Scene \"(\\w+)\" loaded");
    std::vector<std::string> scenes;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), k_Loaded); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != "Boot") scenes.push_back((*it)[1]);
    return scenes;
}

Texts AnswersOf(const semilla::SectionAssessment& list) {
    Texts texts;
    for (const semilla::Answer& answer : list.Answers) texts.emplace_back(answer.answer, answer.answer_detail);
    return texts;
}

// The upload document holds the row's child data and exactly its stored assessment.
void ExpectDocumentCarries(const nlohmann::json& document, const semilla::EvaluationsData& stored) {
    const semilla::Evaluation evaluation(stored);
    const nlohmann::json expectedHead = {
        {"code", stored.code},           {"name", stored.name},       {"date", stored.date.substr(0, 10)},
        {"birthdate", stored.birthdate}, {"school", stored.school},   {"gender", stored.gender},
        {"level", stored.level},         {"user_id", stored.user_id}, {"evaluation_type", stored.evaluationType}};
    for (const auto& [key, value] : expectedHead.items())
        EXPECT_EQ(document.value(key, nlohmann::json()), value) << key;
    const nlohmann::json& assessment = document["assessment"];
    const fs::path image = evaluation.Assessment.WriteNameImagePath;
    const fs::path story = evaluation.Assessment.StoryAudioPath;
    EXPECT_EQ(assessment.value("imageName", "?"), image.filename().string());
    EXPECT_EQ(assessment.value("audioName", "?"), story.filename().string());
    for (const SectionAnswers& section : k_Answers) {
        SCOPED_TRACE(section.documentKey);
        nlohmann::json expected = nlohmann::json::array();
        for (const semilla::Answer& answer : evaluation.Assessment.ListOf(section.section)->Answers)
            expected.push_back({{"item", answer.item},
                                {"state", answer.state},
                                {"answer", answer.answer},
                                {"answer_detail", answer.answer_detail}});
        EXPECT_EQ(assessment.value(section.documentKey, nlohmann::json()), expected);
    }
}

class WholeEvaluationTest : public AppFlowTest, public ::testing::WithParamInterface<semilla::EvaluationType> {
protected:
    void SetUp() override {
        AppFlowTest::SetUp();
        std::string error;
        auto script = chaos::EvaluationScript::Load(SEMILLA_E2E_SCRIPTS, SEMILLA_CONTENT_DIR, error);
        ASSERT_TRUE(script) << error;
        _script = std::move(*script);
    }

    std::string TypeName() const { return engine::EnumName(GetParam()); }

    bool Plays(Sections section) const {
        const auto& order = _script->Order(TypeName());
        return std::find(order.begin(), order.end(), engine::EnumName(section)) != order.end();
    }

    std::optional<chaos::EvaluationScript> _script;
};

// The app loads exactly the scenes the script waits for, no video left out or added; the
// stored assessment holds the scripted answers, and the upload and the server's copy hold
// exactly the stored assessment; the media files reach the server whole and then leave the device.
TEST_P(WholeEvaluationTest, EveryPlayedItemIsStoredAsScriptedAndTheSyncUploadsExactlyThatWithItsMedia) {
    const chaos::Steps evaluationSteps = _script->ToTheEnd(TypeName());
    AppRun run = Play({evaluationSteps.dump()}, {"--microphone", k_HeardRecording});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScenesLoaded(AppLog()), ScenesWaitedFor(evaluationSteps)) << "a video or a section came unexpectedly";

    const auto rows = EvaluationRows();
    ASSERT_EQ(rows.size(), 1u);
    const semilla::EvaluationsData stored = rows[0];
    EXPECT_EQ(stored.status, semilla::k_StatusFinished);
    EXPECT_EQ(stored.evaluationType, static_cast<int>(GetParam()));
    const semilla::Evaluation evaluation(stored);
    for (const SectionAnswers& section : k_Answers) {
        SCOPED_TRACE(engine::EnumName(section.section));
        const Texts unanswered(section.answers.size(), {"N/A", "N/A"});
        EXPECT_EQ(AnswersOf(*evaluation.Assessment.ListOf(section.section)),
                  Plays(section.section) ? section.answers : unanswered);
    }
    const fs::path image = evaluation.Assessment.WriteNameImagePath;
    const fs::path story = evaluation.Assessment.StoryAudioPath;
    EXPECT_EQ(image.empty(), !Plays(Sections::BW_WriteName)) << image;
    EXPECT_EQ(story.empty(), !Plays(Sections::BW_Oral_Communication)) << story;
    const std::string imageBytes = image.empty() ? "" : ReadFile(image);
    const std::string storyBytes = story.empty() ? "" : ReadFile(story);

    run = Play({_script->Sync().dump()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto uploads = Server().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 1u);
    const auto document = nlohmann::json::parse(ReadFile(uploads[0].document), nullptr, false);
    ASSERT_TRUE(document.is_object());
    ExpectDocumentCarries(document, stored);

    // The server's copies are the device's files, and they decode.
    EXPECT_EQ(uploads[0].image.empty(), image.empty());
    EXPECT_EQ(uploads[0].audio.empty(), story.empty());
    if (!image.empty()) {
        EXPECT_EQ(ReadFile(uploads[0].image), imageBytes);
        testing_support::CapturedImage decoded;
        EXPECT_TRUE(testing_support::CapturedImage::Decode(uploads[0].image.string(), decoded));
        EXPECT_EQ(decoded.width, 1920);
        EXPECT_EQ(decoded.height, 1080);
    }
    if (!story.empty()) {
        EXPECT_EQ(ReadFile(uploads[0].audio), storyBytes);
        auto recording = engine::LoadOggVorbis(uploads[0].audio.string());
        ASSERT_NE(recording, nullptr);
        EXPECT_NEAR(recording->Length(), k_StorySeconds, 0.1);
    }

    EXPECT_EQ(EvaluationRows().at(0).status, semilla::k_StatusSynced);
    EXPECT_FALSE(!image.empty() && fs::exists(image)) << "the name image stays on the device";
    EXPECT_FALSE(!story.empty() && fs::exists(story)) << "the story recording stays on the device";
}

INSTANTIATE_TEST_SUITE_P(EachType, WholeEvaluationTest,
                         ::testing::Values(semilla::EvaluationType::Complete, semilla::EvaluationType::Verbal,
                                           semilla::EvaluationType::Math),
                         [](const auto& info) { return engine::EnumName(info.param); });

}  // namespace
}  // namespace e2e
