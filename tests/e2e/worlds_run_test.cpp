// The question worlds played by scripts in the app, as a child and an evaluator would:
// every world from the video's hand-back to the next section's request, with right and
// wrong answers on purpose, passing questions that collect several touches, one that comes
// back in a second pass and a question heard again through the replay button; a world
// resumed after the app was stopped in its middle; and a world skipped by the evaluator's
// hold-to-act control.
//
// The worlds follow each other in the evaluation's order when the order holds them one
// after another; the tests set such orders at launch (section orders are scene data), so
// that each world opens from its own video and hands back to the next one.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "flow_fixture.hpp"
#include "model/assessments_storage.hpp"
#include "model/evaluations_data.hpp"

namespace e2e {
namespace {

using Json = nlohmann::ordered_json;
using semilla::Sections;

// One question as the script plays it: the options it touches, in that order (none: the
// question is left alone), and what the row must then hold for the item. A waiting
// question can first be heard again through the replay button.
struct Play {
    int item;
    std::vector<int> taps;
    const char* answer;  // "1" or "0"; "N/A" when left alone
    const char* detail;
    bool replayFirst = false;
};

// A world as the script plays it, in the order its questions come on the screen. The
// items listed in `passing` cross the screen without stopping; the others wait.
struct WorldPlay {
    Sections section;
    const char* prefix;  // of its question templates: "<prefix>_Q07" is item 7
    std::set<int> passing;
    std::vector<Play> plays;
};

std::string QuestionPath(const WorldPlay& world, int item) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", item);
    return std::string(world.prefix) + "_Q" + number;
}

constexpr const char* k_ReplayButton = "Canvas/SafeArea/ReplayButton";

// A passing question is created beyond the right edge and hurries in; this long after, every
// option of a row of five is in view on the headless screen (16:9), for about two seconds.
constexpr double k_PassingQuestionInView = 8.2;

// The steps that play one question: a waiting question is touched once its options are
// open (the replay button is offered then); a passing question is touched while it
// crawls across the middle of the screen, every option of it in view.
void AddQuestion(Json& steps, const WorldPlay& world, const Play& play) {
    const std::string question = QuestionPath(world, play.item);
    steps.push_back(Json{{"type", "waitForObject"}, {"path", question}, {"timeout", 30}});
    if (play.taps.empty()) return;
    if (world.passing.count(play.item))
        steps.push_back(Json{{"type", "wait"}, {"seconds", k_PassingQuestionInView}});
    else
        steps.push_back(Json{{"type", "waitForObject"}, {"path", k_ReplayButton}, {"timeout", 30}});
    if (play.replayFirst) {
        // The button hides while the question is presented again and comes back after it.
        steps.push_back(Json{{"type", "press"}, {"path", k_ReplayButton}});
        steps.push_back(Json{{"type", "wait"}, {"seconds", 0.5}});
        steps.push_back(Json{{"type", "waitForObject"}, {"path", k_ReplayButton}, {"timeout", 30}});
    }
    for (int option : play.taps) {
        steps.push_back(Json{{"type", "tapObject"}, {"path", question + "/Option" + std::to_string(option)}});
        steps.push_back(Json{{"type", "wait"}, {"seconds", 0.25}});
    }
}

// Waits for the world's scene, then plays its questions (all of them, or the first `count`).
std::string PlayWorld(const WorldPlay& world, std::size_t count = SIZE_MAX) {
    Json steps = Json::array();
    steps.push_back(Json{{"type", "waitForScene"}, {"scene", "Worlds"}, {"timeout", 20}});
    for (std::size_t i = 0; i < world.plays.size() && i < count; ++i) AddQuestion(steps, world, world.plays[i]);
    return steps.dump();
}

// The hand-back of a world that another world's video follows: the video scene is asked for.
constexpr const char* k_ToNextVideo = R"([{"type": "waitForScene", "scene": "VideoScene", "timeout": 40}])";
// The closing video plays to its end and the evaluation ends in the main menu.
constexpr const char* k_ToTheEnd = R"([{"type": "waitForScene", "scene": "VideoScene", "timeout": 40},
                                       {"type": "waitForScene", "scene": "MainMenu", "timeout": 15}])";

std::string ChooseType(const std::string& button) {
    return R"([{"type": "press", "path": "Canvas/SafeArea/EvaluationTypePage/Panel/)" + button + R"("},
               {"type": "waitForScene", "scene": "VideoScene", "timeout": 5}])";
}

// A launch setting that makes an evaluation type play these sections in this order.
std::vector<std::string> Order(const char* field, const std::vector<Sections>& sections) {
    Json names = Json::array();
    for (Sections section : sections) names.push_back(engine::EnumName(section));
    return {"--set", std::string("GameManager.") + field + "=" + names.dump()};
}

const WorldPlay k_VerbalMarket{Sections::Verbal_Market,
                               "VerbalMarket",
                               {5, 8},
                               {{1, {2}, "1", "2"},
                                {2, {1}, "0", "1"},
                                {3, {3}, "1", "3"},
                                {4, {2}, "0", "2"},
                                {5, {1, 3, 5}, "1", "1|3|5"},
                                {6, {2}, "1", "2"},
                                {7, {4}, "0", "4"},
                                {8, {4, 2}, "1", "2|4"}}};

const WorldPlay k_VerbalUnderSea{Sections::Verbal_UnderSea,
                                 "VerbalUnderSea",
                                 {2},
                                 {{1, {2}, "1", "2"},
                                  {2, {2, 3}, "0", "2|3"},
                                  {3, {1}, "0", "1"},
                                  {4, {2}, "1", "2", true},
                                  {5, {1}, "1", "1"},
                                  {6, {2}, "0", "2"},
                                  {7, {2}, "1", "2"}}};

const WorldPlay k_VerbalSpace{Sections::Verbal_Space,
                              "VerbalSpace",
                              {4},
                              {{1, {3}, "1", "3"},
                               {2, {3}, "0", "3"},
                               {3, {2}, "1", "2"},
                               {4, {2}, "0", "2"},
                               {5, {2}, "1", "2"},
                               {6, {1}, "0", "1"},
                               {7, {1}, "1", "1"},
                               {8, {3}, "0", "3"}}};

const WorldPlay k_MathMarket{Sections::Math_Market,
                             "MathMarket",
                             {8},
                             {{1, {2}, "1", "2"},   {2, {1}, "1", "1"},   {3, {1}, "0", "1"},
                              {4, {2}, "1", "2"},   {5, {3}, "0", "3"},   {6, {3}, "1", "3"},
                              {7, {2}, "1", "2"},   {8, {1, 4, 2}, "0", "1|2|4"},
                              {9, {2}, "1", "2"},   {10, {4}, "0", "4"},  {11, {2}, "1", "2"},
                              {12, {2}, "1", "2"},  {13, {2}, "1", "2"},  {14, {1}, "0", "1"},
                              {15, {3}, "1", "3"},  {16, {2}, "1", "2"},  {17, {3}, "1", "3"},
                              {18, {1}, "1", "1"},  {19, {2}, "0", "2"}}};

// Item 8 passes untouched in the first pass and is shown again after item 19.
const WorldPlay k_MathUnderSea{Sections::Math_UnderSea,
                               "MathUnderSea",
                               {8},
                               {{1, {1}, "1", "1"},  {2, {3}, "1", "3"},  {3, {2}, "1", "2"},
                                {4, {1}, "0", "1"},  {5, {3}, "1", "3"},  {6, {2}, "1", "2"},
                                {7, {4}, "1", "4"},  {8, {}, "N/A", "N/A"},
                                {9, {2}, "1", "2"},  {10, {1}, "0", "1"}, {11, {3}, "1", "3"},
                                {12, {3}, "1", "3"}, {13, {2}, "1", "2"}, {14, {3}, "0", "3"},
                                {15, {1}, "1", "1"}, {16, {2}, "1", "2"}, {17, {3}, "1", "3"},
                                {18, {2}, "0", "2"}, {19, {2}, "1", "2"}, {8, {2, 4}, "1", "2|4"}}};

const WorldPlay k_MathSpace{Sections::Math_Space,
                            "MathSpace",
                            {3},
                            {{1, {2}, "1", "2"},  {2, {1}, "0", "1"},  {3, {1, 4, 5}, "1", "1|4|5"},
                             {4, {2}, "1", "2"},  {5, {3}, "1", "3"},  {6, {2}, "0", "2"},
                             {7, {4}, "1", "4"},  {8, {1}, "1", "1"},  {9, {2}, "1", "2"},
                             {10, {2}, "0", "2"}, {11, {1}, "1", "1"}, {12, {2}, "1", "2"}}};

class WorldsRunTest : public AppFlowTest {
protected:
    void SetUp() override {
        AppFlowTest::SetUp();
        SignInResearcher();
    }

    // The evaluation's only row, read back from the app's database.
    semilla::EvaluationsData Row() {
        auto rows = EvaluationRows();
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? semilla::EvaluationsData{} : rows[0];
    }

    // The row holds, for every item of each world, what its last play left; `played`
    // limits a world to its first plays (the others' items are still "N/A").
    void ExpectStoredAnswers(const std::vector<std::pair<const WorldPlay*, std::size_t>>& worlds) {
        std::string error;
        auto stored = semilla::AssessmentsStorage::FromStoredText(Row().assessment, error);
        ASSERT_TRUE(stored) << error;
        for (const auto& [world, played] : worlds) {
            SCOPED_TRACE(engine::EnumName(world->section));
            std::map<int, std::pair<std::string, std::string>> expected;
            for (std::size_t i = 0; i < world->plays.size() && i < played; ++i)
                expected[world->plays[i].item] = {world->plays[i].answer, world->plays[i].detail};
            const semilla::SectionAssessment* answers = stored->ListOf(world->section);
            ASSERT_NE(answers, nullptr);
            for (const semilla::Answer& answer : answers->Answers) {
                auto found = expected.find(answer.item);
                const auto want = found == expected.end() ? std::pair<std::string, std::string>{"N/A", "N/A"}
                                                          : found->second;
                EXPECT_EQ(answer.answer, want.first) << "item " << answer.item;
                EXPECT_EQ(answer.answer_detail, want.second) << "item " << answer.item;
            }
        }
    }

    // The scenes the app loaded, in order, as its log tells from `from` on.
    std::vector<std::string> LoadedScenes(std::size_t from) const {
        static const std::regex k_Loaded("Scene \"(\\w+)\" loaded");
        const std::string log = AppLog().substr(from);
        std::vector<std::string> scenes;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), k_Loaded); it != std::sregex_iterator(); ++it)
            scenes.push_back((*it)[1]);
        return scenes;
    }
};

struct ChainCase {
    const char* name;
    const char* button;
    const char* orderField;
    Sections closing;
    std::vector<const WorldPlay*> worlds;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class WorldsChainTest : public WorldsRunTest, public ::testing::WithParamInterface<ChainCase> {};

// Three worlds in a row: each opens from its video (the first from the opening video),
// takes one answer per item, right or wrong as the script chose, stores them as it goes
// and hands back to the next video; the last one to the closing video, after which the
// evaluation is finished.
TEST_P(WorldsChainTest, EachWorldStoresExactlyItsAnswersAndHandsBackToTheNextSection) {
    const ChainCase& chain = GetParam();
    std::vector<Sections> order{Sections::StartVideo};
    std::vector<std::string> scripts{"main_menu/fill_form.json", ChooseType(chain.button)};
    for (std::size_t i = 0; i < chain.worlds.size(); ++i) {
        order.push_back(chain.worlds[i]->section);
        scripts.push_back(PlayWorld(*chain.worlds[i]));
        scripts.push_back(i + 1 < chain.worlds.size() ? k_ToNextVideo : k_ToTheEnd);
    }
    order.push_back(chain.closing);

    const std::size_t signedIn = AppLog().size();
    AppRun run = Play(scripts, Order(chain.orderField, order));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::vector<std::string> expectedScenes{"Boot",   "MainMenu",   "VideoScene", "Worlds",     "VideoScene",
                                                  "Worlds", "VideoScene", "Worlds",     "VideoScene", "MainMenu"};
    EXPECT_EQ(LoadedScenes(signedIn), expectedScenes);
    std::vector<std::pair<const WorldPlay*, std::size_t>> all;
    for (const WorldPlay* world : chain.worlds) all.emplace_back(world, SIZE_MAX);
    ExpectStoredAnswers(all);
    EXPECT_EQ(Row().status, semilla::k_StatusFinished);
}

INSTANTIATE_TEST_SUITE_P(
    EachBlock, WorldsChainTest,
    ::testing::Values(ChainCase{"Verbal", "VerbalButton", "_verbalEvaluationSectionsOrder", Sections::EndVerbalVideo,
                                {&k_VerbalMarket, &k_VerbalUnderSea, &k_VerbalSpace}},
                      ChainCase{"Math", "MathButton", "_mathEvaluationSectionsOrder", Sections::EndTest,
                                {&k_MathMarket, &k_MathUnderSea, &k_MathSpace}}),
    [](const auto& info) { return std::string(info.param.name); });

// The app is stopped while the fifth question of the space world is on its way in; the
// evaluation continued from the main menu opens the world again, and its first question is
// item 5: a waiting question that was shown first (item 1) would never let item 5 appear.
TEST_F(WorldsRunTest, AWorldResumedAfterTheAppWasStoppedPresentsOnlyTheUnansweredItems) {
    const auto order =
        Order("_mathEvaluationSectionsOrder", {Sections::StartVideo, Sections::Math_Space, Sections::EndTest});
    AppRun first = Play({"main_menu/fill_form.json", ChooseType("MathButton"), PlayWorld(k_MathSpace, 4),
                         R"([{"type": "waitForObject", "path": "MathSpace_Q05", "timeout": 30}])"},
                        order);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ExpectStoredAnswers({{&k_MathSpace, 4}});
    EXPECT_EQ(Row().status, semilla::k_StatusUnfinished);
    EXPECT_EQ(Row().evaluationSectionIndex, 1) << "stopped inside the world";

    WorldPlay rest = k_MathSpace;
    rest.plays.erase(rest.plays.begin(), rest.plays.begin() + 4);
    AppRun second = Play({"worlds/resume.json", PlayWorld(rest), k_ToTheEnd}, order);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    ExpectStoredAnswers({{&k_MathSpace, SIZE_MAX}});
    EXPECT_EQ(Row().status, semilla::k_StatusFinished);
}

// The evaluator holds the skip control while the third question of the market waits: the
// world hands back at once to the next section's video, and the items not yet answered
// stay "N/A".
TEST_F(WorldsRunTest, HoldingTheSkipControlHandsBackAndLeavesTheRestUnanswered) {
    const auto order = Order("_verbalEvaluationSectionsOrder",
                             {Sections::StartVideo, Sections::Verbal_Market, Sections::Verbal_UnderSea,
                              Sections::EndVerbalVideo});
    AppRun run = Play({"main_menu/fill_form.json", ChooseType("VerbalButton"), PlayWorld(k_VerbalMarket, 2),
                       "worlds/skip_question_3.json"},
                      order);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectStoredAnswers({{&k_VerbalMarket, 2}, {&k_VerbalUnderSea, 0}});
    const semilla::EvaluationsData row = Row();
    EXPECT_EQ(row.evaluationSectionIndex, 2) << "the next section, the under-sea world";
    EXPECT_EQ(row.status, semilla::k_StatusUnfinished);
    EXPECT_TRUE(LoggedInOrder(AppLog(), "\"path\":\"Canvas/SafeArea/SkipButton\"", "Scene \"VideoScene\" loaded"));
}

}  // namespace
}  // namespace e2e
