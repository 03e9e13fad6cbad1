// The main menu played by scripts: the child form's warnings, starting an evaluation of
// each type (its row and opening video), and resuming or erasing it by the child code.

#include <gtest/gtest.h>

#include "flow_fixture.hpp"
#include "model/assessments_storage.hpp"

namespace e2e {
namespace {

using semilla::k_StatusSynced;
using semilla::k_StatusUnfinished;

// Presses a button of the evaluation type page and waits for the video scene.
std::string ChooseType(const std::string& button) {
    // The raw string is closed and reopened around the button's name, so "MathButton" gives a path
    // ending in Panel/MathButton.
    return R"([{"type": "press", "path": "Canvas/SafeArea/EvaluationTypePage/Panel/)" + button + R"("},
               {"type": "waitForScene", "scene": "VideoScene", "timeout": 5}])";
}

// Waits 11 s into the opening video, which lasts 12 s, then 2 s more: its end falls between.
constexpr const char* k_WatchOpeningVideo = R"([{"type": "wait", "seconds": 11}, {"type": "wait", "seconds": 2}])";
// Searched for in the app's log as exact text, so the missing spaces and the key order matter.
constexpr const char* k_ElevenSecondsIn = R"({"type":"wait","seconds":11})";

// The whole script waits about 1.1 s, far less than the 12 s video, so a section load seen in this
// run cannot come from the video's end. The last wait keeps the app running after the press.
constexpr const char* k_SkipAfterHalfASecond = R"([{"type": "wait", "seconds": 0.6},
    {"type": "press", "path": "Canvas/SafeArea/SkipButton"}, {"type": "wait", "seconds": 0.5}])";

class MainMenuTest : public AppFlowTest {
protected:
    void SetUp() override {
        // The server has to be up first, because the sign-in run is given its URLs. If the sign-in
        // fails, GoogleTest skips the test's body.
        AppFlowTest::SetUp();
        SignInResearcher();
    }
};

// The row of the child that main_menu/fill_form.json describes.
void ExpectFormRow(const semilla::EvaluationsData& row, int evaluationType) {
    EXPECT_EQ(row.code, "E2E-01");
    EXPECT_EQ(row.name, "JOSÉ NÚÑEZ");
    EXPECT_EQ(row.school, "Escuela Los Aromos");
    EXPECT_EQ(row.gender, "Masculino");
    EXPECT_EQ(row.level, "Kínder");
    // Only month and day are compared, so the year stays open here.
    EXPECT_TRUE(row.birthdate.ends_with("-03-07")) << row.birthdate;
    EXPECT_EQ(row.user_id, k_ResearcherId);
    EXPECT_EQ(row.evaluationType, evaluationType);
    EXPECT_EQ(row.status, k_StatusUnfinished);
    std::string error;
    // The stored assessment only has to parse; its contents are not compared.
    EXPECT_TRUE(semilla::AssessmentsStorage::FromStoredText(row.assessment, error)) << error;
}

TEST_F(MainMenuTest, TheFormWarnsItemByItemAndOpensTheTypePageOnlyWhenComplete) {
    AppRun run = Play({"main_menu/form_warnings.json"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(EvaluationRows().empty()) << "a row is stored only once the type is chosen";
}

// One evaluation type: the button that chooses it, the number its row must hold, and what its
// opening video should lead to.
struct TypeCase {
    const char* button;
    int evaluationType;
    const char* firstSectionScene;  // asked for at the hand-back (whether or not it exists yet)
    bool skippable;
};
// GoogleTest finds this overload by the argument's type and prints the button's name in failure
// messages.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.button; }

class EvaluationStartTest : public MainMenuTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    // The log line of the first section's scene load, loaded or not.
    std::string FirstSectionLoad() const { return std::string("Scene \"") + GetParam().firstSectionScene + "\" "; }
};

TEST_P(EvaluationStartTest, TheChosenTypeStoresTheRowAndTheOpeningVideoHandsBackToTheFirstSectionAtItsEnd) {
    AppRun run = Play({"main_menu/fill_form.json", ChooseType(GetParam().button), k_WatchOpeningVideo});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto rows = EvaluationRows();
    // Stops the test here on a wrong count, since the lines below index the first row.
    ASSERT_EQ(rows.size(), 1u);
    ExpectFormRow(rows[0], GetParam().evaluationType);
    EXPECT_EQ(rows[0].evaluationSectionIndex, 1) << "the position after the opening video";

    const std::string log = AppLog();
    EXPECT_TRUE(LoggedInOrder(log, "Scene \"VideoScene\" loaded", FirstSectionLoad())) << log;
    // The check above would also pass if the section opened too early; this one requires its load
    // to be logged after the 11 s step.
    EXPECT_TRUE(LoggedInOrder(log, k_ElevenSecondsIn, FirstSectionLoad()))
        << "the hand-back came before the video's end";
}

TEST_P(EvaluationStartTest, TheOpeningVideoCanBeSkippedOnlyInAMathematicsEvaluation) {
    AppRun run = Play({"main_menu/fill_form.json", ChooseType(GetParam().button), k_SkipAfterHalfASecond});
    if (GetParam().skippable) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(LoggedInOrder(AppLog(), "\"path\":\"Canvas/SafeArea/SkipButton\"", FirstSectionLoad())) << AppLog();
    } else {
        // Exit code 1 with the message below shows that the press itself was refused; a run that
        // did not exit normally would give -1.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("Cannot press Canvas/SafeArea/SkipButton: it is hidden"), std::string::npos)
            << run.output;
    }
}

// The button's name becomes the last part of each test's name, so it must be unique among the
// cases and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EachType, EvaluationStartTest,
                         ::testing::Values(TypeCase{"FullButton", 0, "WriteName", false},
                                           TypeCase{"VerbalButton", 1, "WriteName", false},
                                           TypeCase{"MathButton", 2, "Worlds", true}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(MainMenuTest, TheChildCodeOfAnUnfinishedEvaluationOffersToContinueItWhereItStopped) {
    ASSERT_EQ(Play({"main_menu/fill_form.json", ChooseType("VerbalButton"), k_WatchOpeningVideo}).exitCode, 0);
    // The first run has already logged the load of WriteName, so only the text added after this
    // point can show that the second run opened it. The log has to grow between runs: substr
    // throws if it is shorter than this position.
    const std::size_t before = AppLog().size();

    AppRun run = Play({"main_menu/resume.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string log = AppLog().substr(before);
    EXPECT_NE(log.find("Scene \"WriteName\" loaded"), std::string::npos) << "it goes on at the name writing" << log;
    auto rows = EvaluationRows();
    // Continuing must reuse the stored row, not add a second one.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, k_StatusUnfinished);
}

TEST_F(MainMenuTest, ErasingAnUnfinishedEvaluationMarksItAndPrefillsTheFormForAFreshStart) {
    // No wait for the video is needed: the row is already stored when its scene opens.
    ASSERT_EQ(Play({"main_menu/fill_form.json", ChooseType("VerbalButton")}).exitCode, 0);

    AppRun run = Play({"main_menu/erase.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto rows = EvaluationRows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows are sorted by id, so the erased evaluation comes first and the fresh one second.
    EXPECT_EQ(rows[0].status, k_StatusSynced) << "the erased evaluation is never offered or uploaded again";
    ExpectFormRow(rows[1], 1);
    // Covers the year, which ExpectFormRow leaves open.
    EXPECT_EQ(rows[1].birthdate, rows[0].birthdate);
}

}  // namespace
}  // namespace e2e
