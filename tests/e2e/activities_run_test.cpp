// The four activity scenes played by scripts in the app: an evaluation that stopped at the
// activity is continued from the main menu, the child's moves are scripted, and the answers
// are read back from the row the app wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/sql.hpp"
#include "flow/section_order.hpp"
#include "flow_fixture.hpp"
#include "model/assessments_storage.hpp"

namespace e2e {
namespace {

using semilla::EvaluationType;
using semilla::Sections;
using Texts = std::vector<std::pair<std::string, std::string>>;

// Continues the unfinished evaluation of the child that main_menu/fill_form.json describes.
constexpr const char* k_ContinueTheEvaluation = R"([
    {"type": "waitForScene", "scene": "MainMenu", "timeout": 5},
    {"type": "type", "path": "Canvas/SafeArea/Form/CodeField", "text": "e2e-01"},
    {"type": "endEdit", "path": "Canvas/SafeArea/Form/CodeField"},
    {"type": "press", "path": "Canvas/SafeArea/ReconnectionPanel/Panel/ContinueButton"}])";

// The continue control, once it shows.
constexpr const char* k_Continue = R"([
    {"type": "waitForObject", "path": "Canvas/SafeArea/ContinueButton", "timeout": 5},
    {"type": "press", "path": "Canvas/SafeArea/ContinueButton"}])";

std::string WaitForScene(const std::string& scene) {
    return R"([{"type": "waitForScene", "scene": ")" + scene + R"(", "timeout": 5}])";
}

// Drags an object to a world point and lets it settle there.
std::string DragTo(const std::string& path, float x, float y) {
    return R"([{"type": "dragObject", "path": ")" + path + R"(", "to": [)" + std::to_string(x) + ", " +
           std::to_string(y) + R"(], "world": true, "seconds": 0.3}, {"type": "wait", "seconds": 0.3}])";
}

std::string DragOnto(const std::string& path, const std::string& target) {
    return R"([{"type": "dragObject", "path": ")" + path + R"(", "toObject": ")" + target +
           R"(", "seconds": 0.3}, {"type": "wait", "seconds": 0.3}])";
}

std::string Tap(const std::string& path, int times = 1) {
    std::string steps = "[";
    for (int i = 0; i < times; ++i)
        steps += std::string(i ? ", " : "") + R"({"type": "tapObject", "path": ")" + path + R"("})";
    return steps + "]";
}

class ActivityRunTest : public AppFlowTest {
protected:
    void SetUp() override {
        AppFlowTest::SetUp();
        SignInResearcher();
    }

    // An evaluation of the type that the app stopped in `section`, as if it had been closed there.
    void StoppedAt(EvaluationType type, Sections section) {
        const char* button = type == EvaluationType::Math ? "MathButton" : "VerbalButton";
        AppRun run = Play({"main_menu/fill_form.json",
                           R"([{"type": "press", "path": "Canvas/SafeArea/EvaluationTypePage/Panel/)" +
                               std::string(button) + R"("}, {"type": "waitForScene", "scene": "VideoScene"}])"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<Sections> order = semilla::DefaultSectionOrder(type);
        const auto index = std::find(order.begin(), order.end(), section) - order.begin();
        auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
        ASSERT_TRUE(database);
        ASSERT_EQ(database->Execute("UPDATE EvaluationsData SET evaluationSectionIndex = ?",
                                    {engine::SqlValue(static_cast<std::int64_t>(index))}),
                  1);
    }

    // Continues the evaluation and plays the steps in the activity.
    void PlayActivity(const std::string& scene, std::vector<std::string> steps) {
        steps.insert(steps.begin(), {k_ContinueTheEvaluation, WaitForScene(scene)});
        AppRun run = Play(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    Texts Stored(Sections section) {
        const std::vector<semilla::EvaluationsData> rows = EvaluationRows();
        if (rows.size() != 1) {
            ADD_FAILURE() << rows.size() << " evaluation rows";
            return {};
        }
        std::string error;
        auto storage = semilla::AssessmentsStorage::FromStoredText(rows[0].assessment, error);
        if (!storage) {
            ADD_FAILURE() << error;
            return {};
        }
        Texts texts;
        for (const semilla::Answer& answer : storage->ListOf(section)->Answers)
            texts.emplace_back(answer.answer, answer.answer_detail);
        return texts;
    }
};

TEST_F(ActivityRunTest, SeriationStoresTheBoxesOfEachTestInSlotOrder) {
    StoppedAt(EvaluationType::Math, Sections::BW_Seriation);
    PlayActivity("Seriation", {DragTo("CajaGigante", -4.8f, -2.6f), DragTo("CajaGrande", -2.4f, -2.6f),
                               DragTo("CajaMediana", 0, -2.6f), DragTo("CajaChica", 2.4f, -2.6f),
                               DragTo("CajaMini", 4.8f, -2.6f), k_Continue,
                               // The boxes are back on the shelf; two go on the table with a gap between.
                               DragTo("CajaMini", -4.8f, -2.6f), DragTo("CajaGigante", 0.3f, -2.2f), k_Continue,
                               WaitForScene("VideoScene")});
    EXPECT_EQ(Stored(Sections::BW_Seriation),
              (Texts{{"1", "CajaGigante|CajaGrande|CajaMediana|CajaChica|CajaMini"}, {"0", "CajaMini|CajaGigante"}}));
}

TEST_F(ActivityRunTest, PatternsStoreTheCandidateInEachSlot) {
    StoppedAt(EvaluationType::Math, Sections::BW_Patterns);
    PlayActivity("Patterns", {DragOnto("Pattern1/Platano", "Pattern1/Slot"), k_Continue,
                              // A second candidate sends the first back and takes the slot.
                              DragOnto("Pattern2/Pez", "Pattern2/Slot"), DragOnto("Pattern2/Cangrejo", "Pattern2/Slot"),
                              k_Continue,
                              // Taken out of the slot and dropped beside it: the slot is empty again.
                              DragOnto("Pattern3/Luna", "Pattern3/Slot"), DragTo("Pattern3/Luna", 0, -3.5f), k_Continue,
                              DragOnto("Pattern4/UnaEstrella", "Pattern4/Slot"), k_Continue,
                              DragOnto("Pattern5/TrianguloRojo", "Pattern5/Slot"), k_Continue,
                              WaitForScene("Seriation")});
    EXPECT_EQ(Stored(Sections::BW_Patterns), (Texts{{"1", "Platano"},
                                                    {"1", "Cangrejo"},
                                                    {"0", "N/A"},
                                                    {"0", "UnaEstrella"},
                                                    {"1", "TrianguloRojo"}}));
}

TEST_F(ActivityRunTest, TheSyllableDrumStoresTheTapsOfEachWord) {
    StoppedAt(EvaluationType::Verbal, Sections::BW_Syllable_Segmentation);
    PlayActivity("SyllableSegmentation", {Tap("Drum", 2), k_Continue, Tap("Drum", 3), k_Continue, Tap("Drum"),
                                          k_Continue, k_Continue, Tap("Drum", 4), k_Continue,
                                          WaitForScene("VideoScene")});
    EXPECT_EQ(Stored(Sections::BW_Syllable_Segmentation),
              (Texts{{"1", "2"}, {"0", "3"}, {"1", "1"}, {"0", "0"}, {"1", "4"}}));
}

TEST_F(ActivityRunTest, ArithmeticStoresTheLastAnswerTouchedBeforeContinue) {
    StoppedAt(EvaluationType::Math, Sections::BW_Arithmetic);
    PlayActivity("Arithmetic", {Tap("Numero3"), Tap("Numero4"), k_Continue, WaitForScene("VideoScene")});
    EXPECT_EQ(Stored(Sections::BW_Arithmetic), (Texts{{"1", "1"}}));
}

}  // namespace
}  // namespace e2e
