/*
 * Drives the game manager through whole evaluations against a real database and checks three
 * things after each step: the scene requested, the global state and the stored row. An evaluation
 * is created in memory, gets its row when its type is chosen, and then moves on as sections and
 * videos report their end. Other tests resume stored rows, refuse the row's storage, or call the
 * flow at the wrong time. Start-up takes place in the first stepped frame, so whether a test steps
 * a frame before acting decides which loads it sees. Stored status is -1 while unfinished, 0 when
 * finished and 1 once synced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/files.hpp"
#include "flow/section_order.hpp"
#include "storage/database_schema.hpp"
#include "support/persistent_root_fixture.hpp"

namespace semilla {
// Evaluation types print by name (the walk below takes one); it has to be found beside the type.
static void PrintTo(EvaluationType type, std::ostream* os) { *os << engine::EnumName(type); }
}  // namespace semilla

namespace {

using semilla::EvaluationType;
using semilla::GlobalData;
using semilla::Sections;
using S = Sections;
using engine::LogLevel;

// Adds row access and shortcuts to the persistent-root fixture. The helpers read through SQL
// instead of asking the manager, so a test compares what was really stored with what the manager
// holds in memory.
class GameManagerTest : public core_testing::PersistentRootTest {
protected:
    semilla::EvaluationsData ReadRow(std::int64_t id) {
        auto rows = Sql().Query(semilla::DatabaseSchema::EvaluationsTable(),
                                                   "SELECT * FROM EvaluationsData WHERE id = ?", {id});
        // A wrong row count is recorded as a failure without stopping the test; the caller then
        // gets a default row, so its later comparisons may fail as well.
        EXPECT_TRUE(rows && rows->size() == 1) << "row " << id;
        return rows && !rows->empty() ? rows->front() : semilla::EvaluationsData{};
    }
    int RowCount() {
        auto rows = Sql().Query("SELECT id FROM EvaluationsData");
        // -1 keeps a failed query apart from an empty table, which gives 0.
        return rows ? static_cast<int>(rows->size()) : -1;
    }
    // Needs a session, since without one CreateNewEvaluation makes no evaluation. The frame at the
    // end comes after the type is chosen, so checks that follow see the state one frame later.
    void StartNew(EvaluationType type, const std::string& code = "K1") {
        Manager().CreateNewEvaluation(code, "2019-5-1", "Luz", "Escuela 3", "Femenino", "Kinder");
        Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(type);
        StepFrames(1);
    }
    // How many answer lists of the row's stored assessment have their first item answered "1".
    static int StoredFirstAnswers(const semilla::EvaluationsData& row) {
        // Text that cannot be parsed gives -1, which no count of answered lists can equal.
        // Otherwise the result runs from 0 to 10, one for each list named below; an item never
        // answered holds "N/A" and adds nothing.
        std::string error;
        auto stored = semilla::AssessmentsStorage::FromStoredText(row.assessment, error);
        EXPECT_TRUE(stored) << error;
        if (!stored) return -1;
        int answered = 0;
        for (auto* list : {&stored->verbal_market, &stored->verbal_underSea, &stored->bw_syllable_segmentation,
                           &stored->verbal_space, &stored->math_market, &stored->bw_patterns, &stored->bw_seriation,
                           &stored->math_underSea, &stored->bw_arithmetic, &stored->math_space})
            answered += list->Answers[0].answer == "1" ? 1 : 0;
        return answered;
    }
    // A stored unfinished row of that type at that index, as an interrupted run leaves it.
    semilla::EvaluationsData StoredRow(EvaluationType type, int index, const std::string& code = "R1") {
        // The row is saved straight through the database layer, so the manager knows nothing of it
        // and the type and index can be values that normal play would not produce, such as index
        // -1 or type 7. Reading it back gives the test the id and the columns exactly as stored.
        semilla::Evaluation evaluation(code, semilla::Evaluation::LocalNow(), "2019-5-1", "Sol", "E", "M", "K", 7,
                                       semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
        evaluation.EvaluationType = type;
        evaluation.EvaluationSectionIndex = index;
        std::int64_t id = Db().SaveEvaluation(evaluation);
        return ReadRow(id);
    }
};

TEST_F(GameManagerTest, StartUpWithoutStoredSessionOpensLoginAndKeepsTheScreenAwake) {
    // This first frame carries out start-up; until it has run, no scene has been requested.
    StepFrames(1);
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"});
    EXPECT_TRUE(GetPlatform().KeepAwake());
    EXPECT_FALSE(GlobalData::Session);
}

TEST_F(GameManagerTest, StartUpWithStoredSessionOpensMainMenuWithTheSession) {
    semilla::SessionData stored(12, "Eva", "eva@x.org", "palundra", "secret-token");
    // The session has to be in the database before the first frame, because start-up looks for it
    // there.
    Db().SaveSession(stored);
    StepFrames(1);
    EXPECT_EQ(Loads(), std::vector<std::string>{"MainMenu"});
    ASSERT_TRUE(GlobalData::Session);
    EXPECT_EQ(*GlobalData::Session, stored);
}

// A session row can exist and still be unusable: CheckIfSessionIsSaved sees the row, while
// GetSavedSession gives nothing when the token cannot be decrypted. Start-up must go by the second
// answer and open Login.
TEST_F(GameManagerTest, StoredSessionWhoseTokenCannotBeOpenedCountsAsSignedOut) {
    struct Case {
        const char* label;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"key gone", [] { std::filesystem::remove_all(engine::KeyStore::DefaultFolder()); }},
        {"token damaged", [this] { Sql().Execute("UPDATE SessionData SET token = ?", {std::string("AAAA")}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Saving anew in each round gives the second case an intact session to damage, whatever
        // the first one removed.
        Db().SaveSession(semilla::SessionData(12, "Eva", "eva@x.org", "morvel", "secret-token"));
        c.spoil();
        // Clearing the log ties the warning below to this case; otherwise the first case's warning
        // would satisfy the second.
        Logged().Clear();
        EXPECT_TRUE(Db().CheckIfSessionIsSaved());
        EXPECT_FALSE(Db().GetSavedSession());
        EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "token cannot be decrypted"));
        // The whole log of the case is searched, so the plain token may not appear in any message,
        // whatever its level.
        for (const auto& entry : Logged().Entries()) EXPECT_EQ(entry.message.find("secret-token"), std::string::npos);
    }
    // Start-up runs only now, on the state left by the last case, the damaged token.
    StepFrames(1);
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"});
    EXPECT_FALSE(GlobalData::Session);
}

TEST_F(GameManagerTest, CreatingAnEvaluationNeedsASession) {
    Manager().CreateNewEvaluation("K1", "2019-5-1", "Luz", "E", "F", "K");
    EXPECT_FALSE(GlobalData::CurrentEvaluation);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "You are trying to create an Evaluation but there is no Session on."));
    // The same call succeeds once somebody is signed in, which shows that the session alone made
    // the difference. The evaluation takes its user id from it, here 31.
    SignIn(31);
    Manager().CreateNewEvaluation("K1", "2019-5-1", "Luz", "E", "F", "K");
    ASSERT_TRUE(GlobalData::CurrentEvaluation);
    EXPECT_EQ(GlobalData::CurrentEvaluation->User_id, 31);
    EXPECT_EQ(GlobalData::CurrentEvaluation->Status, -1);
    EXPECT_EQ(RowCount(), 0);  // nothing stored before the type is chosen
}

TEST_F(GameManagerTest, ChoosingTheTypeInsertsTheRowAndOpensTheOpeningVideo) {
    SignIn();
    // Start-up gets its own frame first, so that its scene load cannot come after the video's and
    // be taken for the last one.
    StepFrames(1);
    StartNew(EvaluationType::Verbal);
    ASSERT_EQ(RowCount(), 1);
    // The table starts empty, so the first row has id 1; several tests below rely on this when
    // they call ReadRow(1).
    EXPECT_EQ(GlobalData::CurrentEvaluationRowID, 1);
    auto row = ReadRow(1);
    EXPECT_EQ(row.status, -1);
    EXPECT_EQ(row.evaluationSectionIndex, 0);
    EXPECT_EQ(row.evaluationType, 1);
    EXPECT_EQ(row.user_id, 7);
    std::string error;
    auto storage = semilla::AssessmentsStorage::FromStoredText(row.assessment, error);
    ASSERT_TRUE(storage) << error;
    // A new row already holds a complete assessment with default answers, not an empty text, so an
    // evaluation interrupted at once can still be parsed.
    EXPECT_EQ(*storage, semilla::AssessmentsStorage());
    EXPECT_EQ(LastLoad(), "VideoScene");
    EXPECT_EQ(GlobalData::CurrentSection, S::StartVideo);

    // Choosing again (a second tap) neither inserts another row nor changes the type.
    Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType::Math);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(GlobalData::CurrentEvaluation->EvaluationType, EvaluationType::Verbal);
}

// Question numbers start at 1 while the lists start at 0: question 12 of Math_Space lands in
// Answers[11]. A section without a list gives a warning, a number outside the list an error, and
// neither may alter the assessment.
TEST_F(GameManagerTest, SaveAnswerFillsOnlyItemsOfSectionsWithAList) {
    SignIn();
    StartNew(EvaluationType::Complete);
    auto& storage = GlobalData::CurrentEvaluation->Assessment;
    Manager().SaveAnswer(S::BW_Arithmetic, 1, "1", "7");
    EXPECT_EQ(storage.bw_arithmetic.Answers[0].answer, "1");
    EXPECT_EQ(storage.bw_arithmetic.Answers[0].answer_detail, "7");
    Manager().SaveAnswer(S::Math_Space, 12, "0", "3");
    EXPECT_EQ(storage.math_space.Answers[11].answer, "0");

    // This copy is taken after the two valid answers, whereas `storage` refers to the live
    // assessment, so comparing them at the end exposes a change made by any refused call.
    const semilla::AssessmentsStorage before = storage;
    struct Case {
        Sections section;
        int question;
        LogLevel level;
        const char* message;
    };
    const std::vector<Case> refused = {
        {S::BW_WriteName, 1, LogLevel::Warning,
         "You are trying to save BW_WriteName, but that Secction is not eligible to be save by this method"},
        {S::EndTest, 1, LogLevel::Warning, "You are trying to save EndTest"},
        {S::BW_Arithmetic, 2, LogLevel::Error, "Question 2 of BW_Arithmetic is outside its list of 1 items"},
        {S::Verbal_Market, 0, LogLevel::Error, "Question 0 of Verbal_Market"},
        {S::Verbal_Market, -3, LogLevel::Error, "Question -3 of Verbal_Market"},
    };
    for (const auto& c : refused) {
        Logged().Clear();
        Manager().SaveAnswer(c.section, c.question, "1", "x");
        EXPECT_TRUE(Logged().Contains(c.level, c.message)) << c.message;
    }
    EXPECT_EQ(storage, before);
}

TEST_F(GameManagerTest, SavedAnswersAndPathsReachTheRowWhenWritten) {
    SignIn();
    StartNew(EvaluationType::Complete);
    Manager().SaveAnswer(S::Verbal_UnderSea, 4, "1", "2");
    Manager().SaveWriteNamePath("/data/Screenshot_1.jpeg");
    Manager().SaveStoryAudioPath("/data/Audio_1.ogg");
    std::string error;
    // Saving answers and paths changes memory only. The row still has "N/A" for question 4, stored
    // at index 3, until UpdateEvaluationAssessment writes the whole assessment.
    EXPECT_EQ(semilla::AssessmentsStorage::FromStoredText(ReadRow(1).assessment, error)->verbal_underSea.Answers[3].answer, "N/A");
    Manager().UpdateEvaluationAssessment();
    auto stored = semilla::AssessmentsStorage::FromStoredText(ReadRow(1).assessment, error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->verbal_underSea.Answers[3].answer, "1");
    EXPECT_EQ(stored->WriteNameImagePath, "/data/Screenshot_1.jpeg");
    EXPECT_EQ(stored->StoryAudioPath, "/data/Audio_1.ogg");
}

// No type has been chosen, so there is no row and the id is still 0. Two messages are expected: a
// warning about the id that was never set and an error for the update that found no row.
TEST_F(GameManagerTest, WritingWithoutARowIdWarnsAndTheDatabaseReportsTheMissingRow) {
    SignIn();
    Manager().CreateNewEvaluation("K1", "2019-5-1", "Luz", "E", "F", "K");
    Manager().UpdateEvaluationAssessment();
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "Current Evaluation Row ID was never set or was corrupted"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error,
                                  "There was an error trying to Update the EvaluationsData from: Luz. The evaluation "
                                  "RowID that was try was: 0."));
}

// Ways the database can refuse the row of a new evaluation, set up before its first use.
enum class Refusal { TableMissingAColumn, RandomBytes, LockedByAnotherConnection };
// Gives the parameterized tests below their names, so each text must stay unique and consist of
// letters, digits or underscores.
void PrintTo(Refusal refusal, std::ostream* os) {
    switch (refusal) {
        case Refusal::TableMissingAColumn: *os << "TableMissingAColumn"; break;
        case Refusal::RandomBytes: *os << "RandomBytes"; break;
        case Refusal::LockedByAnotherConnection: *os << "LockedByAnotherConnection"; break;
    }
}

// Sets up a database that refuses the new row. The tests call Refuse before signing in and before
// the first frame, so the manager meets the trouble from the start.
class UnstorableEvaluationTest : public GameManagerTest, public testing::WithParamInterface<Refusal> {
protected:
    // An ASSERT here leaves only this helper, not the test that called it, and it also requires
    // the return type to be void.
    void Refuse(Refusal refusal) {
        const std::string path = Connection().DatabasePath();
        switch (refusal) {
            case Refusal::TableMissingAColumn: {
                // This connection is local to the case, so it is gone before the test goes on, and
                // only the unsuitable table stays behind in the file.
                auto db = engine::SqlDatabase::Open(path);
                ASSERT_TRUE(db);
                ASSERT_TRUE(db->Execute(
                    "CREATE TABLE EvaluationsData (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, date TEXT, "
                    "birthdate TEXT, name TEXT, school TEXT, gender TEXT, level TEXT, user_id INTEGER, "
                    "evaluationType INTEGER, assessment TEXT, status INTEGER, evaluationSectionIndex INTEGER)"));
                break;
            }
            case Refusal::RandomBytes: {
                // The fixed seed yields the same bytes on every run, so a failure can be repeated.
                // The content does not form a valid SQLite file.
                std::mt19937 random(17);
                std::string bytes(8192, '\0');
                for (char& byte : bytes) byte = static_cast<char>(random());
                std::string error;
                ASSERT_TRUE(engine::Files::WriteAllBytes(path, bytes.data(), bytes.size(), error)) << error;
                break;
            }
            case Refusal::LockedByAnotherConnection:
                // The fixture's own connection is opened before the lock is taken, so that it is
                // the insert, not the opening, that meets the lock.
                Sql();
                _otherConnection = engine::SqlDatabase::Open(path);
                ASSERT_TRUE(_otherConnection);
                // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first
                // write. The lock lasts until a ROLLBACK or until the connection closes, which is
                // why the connection is kept in a member.
                ASSERT_TRUE(_otherConnection->Execute("BEGIN IMMEDIATE"));
                break;
        }
    }
    std::unique_ptr<engine::SqlDatabase> _otherConnection;
};

TEST_P(UnstorableEvaluationTest, AnEvaluationWhoseRowCannotBeStoredDoesNotStart) {
    Refuse(GetParam());
    SignIn();
    StepFrames(1);  // start-up
    // Start-up may log errors of its own on a broken database; they are dropped so that the checks
    // below see only what starting the evaluation logs.
    Logged().Clear();
    Manager().CreateNewEvaluation("K1", "2019-5-1", "Luz", "Escuela 3", "Femenino", "Kinder");
    EXPECT_FALSE(Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType::Verbal));
    StepFrames(1);
    // The one Login comes from start-up, so any further entry would be a scene opened for an
    // evaluation that has no row.
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"}) << "nothing is opened for the child";
    EXPECT_EQ(GlobalData::CurrentEvaluationRowID, 0);
    EXPECT_EQ(GlobalData::CurrentSection, S::None);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The evaluation of Luz is not started: its row could not be stored"));
    ASSERT_TRUE(GlobalData::CurrentEvaluation) << "the form's evaluation is kept for another try";

    // Nothing runs, so no section can walk on with writes that reach no row.
    Manager().CurrentSectionHasEnded();
    Manager().VideoHasEnded();
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "CurrentSectionHasEnded was called but no evaluation is running"));
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"});
}

INSTANTIATE_TEST_SUITE_P(EveryRefusal, UnstorableEvaluationTest,
                         testing::Values(Refusal::TableMissingAColumn, Refusal::RandomBytes,
                                         Refusal::LockedByAnotherConnection),
                         [](const auto& info) { return testing::PrintToString(info.param); });

// A plain TEST_F on the parameterized fixture: it has no parameter, so GetParam() must not be
// called here and the refusal is passed by hand.
TEST_F(UnstorableEvaluationTest, ASecondTryAfterTheLockIsReleasedStartsTheSameEvaluation) {
    Refuse(Refusal::LockedByAnotherConnection);
    SignIn();
    StepFrames(1);
    Manager().CreateNewEvaluation("K1", "2019-5-1", "Luz", "Escuela 3", "Femenino", "Kinder");
    EXPECT_FALSE(Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType::Math));
    _otherConnection->Execute("ROLLBACK");
    // No second CreateNewEvaluation is needed, because the refused try kept the evaluation in
    // memory. Row id 1 and a count of 1 then show that this try left no row behind.
    EXPECT_TRUE(Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType::Math));
    EXPECT_EQ(LastLoad(), "VideoScene");
    EXPECT_EQ(GlobalData::CurrentEvaluationRowID, 1);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(ReadRow(1).evaluationType, static_cast<int>(EvaluationType::Math));
}

// One stop of a walk: the scene last requested and the section current at that moment. Both are
// needed, since "VideoScene" and "Worlds" serve many sections.
struct Step {
    std::string scene;
    Sections section;
};

// Spells out the expected stops by hand instead of deriving them from the section order, so a
// mistake in the order cannot hide in the test. A section introduced by a video takes two stops,
// as Verbal_UnderSea does: first "VideoScene", then "Worlds". Math_Market has that video only in
// the complete evaluation, and EndVerbalVideo comes before the oral section there but after it in
// the verbal one.
std::vector<Step> ExpectedWalk(EvaluationType type) {
    switch (type) {
        case EvaluationType::Complete:
            return {{"VideoScene", S::StartVideo},        {"WriteName", S::BW_WriteName},
                    {"Worlds", S::Verbal_Market},         {"VideoScene", S::Verbal_UnderSea},
                    {"Worlds", S::Verbal_UnderSea},       {"SyllableSegmentation", S::BW_Syllable_Segmentation},
                    {"VideoScene", S::Verbal_Space},      {"Worlds", S::Verbal_Space},
                    {"VideoScene", S::EndVerbalVideo},    {"OralCommunication", S::BW_Oral_Communication},
                    {"VideoScene", S::Math_Market},       {"Worlds", S::Math_Market},
                    {"Patterns", S::BW_Patterns},         {"Seriation", S::BW_Seriation},
                    {"VideoScene", S::Math_UnderSea},     {"Worlds", S::Math_UnderSea},
                    {"Arithmetic", S::BW_Arithmetic},     {"VideoScene", S::Math_Space},
                    {"Worlds", S::Math_Space},            {"VideoScene", S::EndTest},
                    {"MainMenu", S::None}};
        case EvaluationType::Verbal:
            return {{"VideoScene", S::StartVideo},    {"WriteName", S::BW_WriteName},
                    {"Worlds", S::Verbal_Market},     {"VideoScene", S::Verbal_UnderSea},
                    {"Worlds", S::Verbal_UnderSea},   {"SyllableSegmentation", S::BW_Syllable_Segmentation},
                    {"VideoScene", S::Verbal_Space},  {"Worlds", S::Verbal_Space},
                    {"OralCommunication", S::BW_Oral_Communication},
                    {"VideoScene", S::EndVerbalVideo}, {"MainMenu", S::None}};
        case EvaluationType::Math:
            return {{"VideoScene", S::StartVideo},  {"Worlds", S::Math_Market},    {"Patterns", S::BW_Patterns},
                    {"Seriation", S::BW_Seriation}, {"VideoScene", S::Math_UnderSea}, {"Worlds", S::Math_UnderSea},
                    {"Arithmetic", S::BW_Arithmetic}, {"VideoScene", S::Math_Space}, {"Worlds", S::Math_Space},
                    {"VideoScene", S::EndTest},     {"MainMenu", S::None}};
    }
    // Reached only for a value outside the three types; the empty list then fails the size check
    // in the walk.
    return {};
}

class GameManagerWalkTest : public GameManagerTest, public testing::WithParamInterface<EvaluationType> {};

// Plays a whole evaluation as the scenes would: a section answers its first item and
// ends; a video ends. The stored index always names the section being played.
TEST_P(GameManagerWalkTest, WalksTheOrderFromCreationToFinished) {
    EvaluationType type = GetParam();
    SignIn();
    // The loop below steers by LastLoad(), so start-up's own load has to be over before the
    // evaluation begins.
    StepFrames(1);
    StartNew(type);
    std::vector<Step> walked;
    std::vector<Sections> answered;
    // The longest walk has 20 stops before the main menu, so 40 rounds leave room and still end a
    // flow that goes round in circles.
    for (int guard = 0; guard < 40 && LastLoad() != "MainMenu"; ++guard) {
        walked.push_back({LastLoad(), GlobalData::CurrentSection});
        // A video and the world it introduces share one index, so the stored value must hold still
        // between these two stops and move on only with the section.
        EXPECT_EQ(ReadRow(1).evaluationSectionIndex, Manager().CurrentSectionIndex()) << LastLoad();
        if (LastLoad() == "VideoScene") {
            Manager().VideoHasEnded();
        } else {
            // The sections of these two scenes store a file path instead of a list of answers, so
            // they end without a SaveAnswer call.
            if (semilla::SceneNavigator::GetSceneName(GlobalData::CurrentSection) != "WriteName" &&
                semilla::SceneNavigator::GetSceneName(GlobalData::CurrentSection) != "OralCommunication") {
                Manager().SaveAnswer(GlobalData::CurrentSection, 1, "1", "walk");
                answered.push_back(GlobalData::CurrentSection);
            }
            Manager().CurrentSectionHasEnded();
            // The end of a section writes its answers, before any later step could.
            EXPECT_EQ(StoredFirstAnswers(ReadRow(1)), static_cast<int>(answered.size())) << walked.back().scene;
        }
        StepFrames(1);
    }
    // The loop stops before recording the main menu, so the last stop is added here to match the
    // final entry of the expected list.
    walked.push_back({LastLoad(), GlobalData::CurrentSection});
    auto expected = ExpectedWalk(type);
    // The lengths must agree before the loop below indexes both lists with the same i.
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(walked[i].scene, expected[i].scene) << "step " << i;
        EXPECT_EQ(walked[i].section, expected[i].section) << "step " << i;
    }

    auto row = ReadRow(1);
    EXPECT_EQ(row.status, 0);
    EXPECT_FALSE(GlobalData::CurrentEvaluation);
    EXPECT_EQ(GlobalData::CurrentEvaluationRowID, 0);
    EXPECT_EQ(GlobalData::CurrentSection, S::None);
    EXPECT_EQ(StoredFirstAnswers(row), static_cast<int>(answered.size()));
    // Messages are counted over the whole walk, so an error logged at any stop fails the test even
    // if the flow carried on.
    EXPECT_EQ(Logged().Count(LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryType, GameManagerWalkTest,
                         testing::Values(EvaluationType::Complete, EvaluationType::Verbal, EvaluationType::Math),
                         [](const auto& info) { return engine::EnumName(info.param); });

// Resuming a row stored at each index of each order, one past the end included.
TEST_F(GameManagerTest, ResumesAtEveryIndexOfEveryOrder) {
    for (EvaluationType type : {EvaluationType::Complete, EvaluationType::Verbal, EvaluationType::Math}) {
        auto order = semilla::DefaultSectionOrder(type);
        // The upper bound is included on purpose: an index equal to the size means the last
        // section had ended but the row was never marked finished. Resuming such a row has nothing
        // left to play, so it sets status 0 and goes to the main menu.
        for (int index = 0; index <= static_cast<int>(order.size()); ++index) {
            SCOPED_TRACE(engine::EnumName(type) + " index " + std::to_string(index));
            auto row = StoredRow(type, index, "R" + std::to_string(index));
            ASSERT_NE(row.id, 0);
            // Rounds before the last index leave their evaluation running, so each call here must
            // also replace the current one; the checks on row id and code below confirm it.
            Manager().RestartUnfinishedEvaluation(row);
            // Read before the frame is stepped, because the very first frame also runs start-up,
            // which can request a scene of its own.
            std::string requested = LastLoad();
            StepFrames(1);
            if (index == static_cast<int>(order.size())) {
                EXPECT_EQ(requested, "MainMenu");
                EXPECT_EQ(ReadRow(row.id).status, 0);
                EXPECT_FALSE(GlobalData::CurrentEvaluation);
                continue;
            }
            Sections section = order[static_cast<std::size_t>(index)];
            // A video step has no scene of its own and plays in "VideoScene". For the others the
            // name is dereferenced, so each must have a scene.
            std::string scene = semilla::IsVideoStep(section) ? "VideoScene"
                                                              : *semilla::SceneNavigator::GetSceneName(section);
            EXPECT_EQ(requested, scene);
            EXPECT_EQ(GlobalData::CurrentSection, section);
            EXPECT_EQ(GlobalData::CurrentEvaluationRowID, row.id);
            ASSERT_TRUE(GlobalData::CurrentEvaluation);
            EXPECT_EQ(GlobalData::CurrentEvaluation->Code, row.code);
            EXPECT_EQ(Manager().CurrentSectionIndex(), index);
            EXPECT_EQ(ReadRow(row.id).status, -1);
        }
    }
}

TEST_F(GameManagerTest, ResumedSectionGoesOnThroughTheFlow) {
    // Stored at Verbal_Market (index 2 of the complete order): straight into the world,
    // then the under-sea video, whose end opens the world without moving the index.
    auto row = StoredRow(EvaluationType::Complete, 2);
    Manager().RestartUnfinishedEvaluation(row);
    EXPECT_EQ(LastLoad(), "Worlds");
    StepFrames(1);
    Manager().CurrentSectionHasEnded();
    EXPECT_EQ(LastLoad(), "VideoScene");
    EXPECT_EQ(GlobalData::CurrentSection, S::Verbal_UnderSea);
    StepFrames(1);
    Manager().VideoHasEnded();
    EXPECT_EQ(LastLoad(), "Worlds");
    // The end of Verbal_Market moved the index from 2 to 3; had the video's end moved it too, 4
    // would be stored and a later resume would skip the under-sea world.
    EXPECT_EQ(ReadRow(row.id).evaluationSectionIndex, 3);
}

// Three rows that cannot be played: an assessment that is not JSON, a negative index and an
// unknown type. Each must be refused with its own error, without opening a scene or leaving a
// current evaluation.
TEST_F(GameManagerTest, RowsThatCannotBeResumedAreLeftAlone) {
    auto broken = StoredRow(EvaluationType::Verbal, 3, "BAD");
    Sql().Execute("UPDATE EvaluationsData SET assessment = ? WHERE id = ?",
                                     {std::string("{not json"), std::int64_t{broken.id}});
    // Read again after the UPDATE, so that the manager receives the damaged text and the last
    // check compares against the row as it stood before the refusal.
    broken = ReadRow(broken.id);
    EXPECT_FALSE(Manager().CheckCodeForUnfinishedTest("BAD").first);
    Manager().RestartUnfinishedEvaluation(broken);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "cannot be resumed"));

    auto negative = StoredRow(EvaluationType::Math, -1, "NEG");
    Manager().RestartUnfinishedEvaluation(negative);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "is negative"));

    auto unknownType = StoredRow(static_cast<EvaluationType>(7), 0, "TYPE");
    Manager().RestartUnfinishedEvaluation(unknownType);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "Someone added a new EvaluationType and forgot to add it to this function"));

    // No frame is stepped in this test, so not even start-up's load is in the list.
    EXPECT_TRUE(Loads().empty());
    EXPECT_FALSE(GlobalData::CurrentEvaluation);
    EXPECT_EQ(ReadRow(broken.id), broken);
}

// Erasing deletes nothing: the row stays with status 1, and the search for unfinished evaluations
// by code no longer finds it.
TEST_F(GameManagerTest, ErasingAnUnfinishedEvaluationMarksItSynced) {
    auto row = StoredRow(EvaluationType::Math, 2, "ERASE");
    auto [found, foundRow] = Manager().CheckCodeForUnfinishedTest("ERASE");
    ASSERT_TRUE(found);
    EXPECT_EQ(foundRow.id, row.id);
    Manager().SetUnfinishTestAsSync(row.id);
    EXPECT_EQ(ReadRow(row.id).status, 1);
    EXPECT_FALSE(Manager().CheckCodeForUnfinishedTest("ERASE").first);
}

struct CustomOrderCase {
    EvaluationType type;
    const char* sceneAfterPatterns;
};

// Plays one short order under two types. In a complete evaluation the end of BW_Patterns leads to
// the video of Math_Market, in a math evaluation straight to its world. Math_Market also stands
// last here, which shows that the evaluation closes after the last element even when that is not a
// video.
TEST_F(GameManagerTest, MathMarketHasItsVideoOnlyInCompleteEvaluationsAndTheLastSectionEnds) {
    auto order = core_testing::SectionList({"StartVideo", "BW_Patterns", "Math_Market"});
    for (const auto& c : {CustomOrderCase{EvaluationType::Complete, "VideoScene"}, CustomOrderCase{EvaluationType::Math, "Worlds"}}) {
        SCOPED_TRACE(engine::EnumName(c.type));
        // Both orders are replaced, since the type chosen decides which one is played. This
        // happens before StartNew, so the evaluation runs on the short order from its first step.
        core_testing::SetField(Manager(), "_fullEvaluationSectionsOrder", order);
        core_testing::SetField(Manager(), "_mathEvaluationSectionsOrder", order);
        SignIn();
        StartNew(c.type);
        // The second round inserts a further row, so the id is taken from the running evaluation
        // instead of being assumed to be 1.
        std::int64_t id = GlobalData::CurrentEvaluationRowID;
        Manager().VideoHasEnded();
        EXPECT_EQ(LastLoad(), "Patterns");
        StepFrames(1);
        Manager().CurrentSectionHasEnded();
        EXPECT_EQ(LastLoad(), c.sceneAfterPatterns);
        StepFrames(1);
        // In the complete case the video is still the last scene requested, yet the call ends the
        // section all the same.
        Manager().CurrentSectionHasEnded();  // Math_Market is the last element
        EXPECT_EQ(LastLoad(), "MainMenu");
        StepFrames(1);
        EXPECT_EQ(ReadRow(id).status, 0);
        // Positions run from 0 to 2, so 3 is one past the end, the same index from which a resumed
        // row goes directly to the main menu.
        EXPECT_EQ(ReadRow(id).evaluationSectionIndex, 3);
        EXPECT_FALSE(GlobalData::CurrentEvaluation);
        EXPECT_EQ(GlobalData::CurrentSection, S::None);
    }
}

// Each of the five calls must log exactly one error, hence the total of 5, and none may open a
// scene or insert a row.
TEST_F(GameManagerTest, FlowCallsWithoutARunningEvaluationAreLoggedAndIgnored) {
    Manager().CurrentSectionHasEnded();
    Manager().VideoHasEnded();
    Manager().EndEvaluation();
    Manager().SaveAnswer(S::Verbal_Market, 1, "1", "1");
    Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(EvaluationType::Math);
    EXPECT_EQ(Logged().Count(LogLevel::Error), 5);
    EXPECT_TRUE(Loads().empty());
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(GameManagerTest, SectionsWithoutASceneStayInTheCurrentScene) {
    semilla::SceneNavigator navigator;
    // EndTest is played as a video and has no scene of its own, so asking the navigator for it
    // directly must log an error and request nothing.
    navigator.GoToSceneBySection(S::EndTest);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The section given (EndTest has no Scene associated to it.)"));
    EXPECT_TRUE(Loads().empty());
}

// Builds a second root beside the first, as loading the boot scene twice would. The Ref handles
// turn false once their object is destroyed, which lets the test look at both roots after the
// frame.
TEST_F(GameManagerTest, SecondRootDestroysItselfAndTheFirstSurvivesSceneLoads) {
    semilla::GameManager* first = semilla::GameManager::Instance();
    ASSERT_EQ(first, &Manager());
    engine::Ref<engine::GameObject> firstRoot(Root());
    engine::Ref<engine::GameObject> secondRoot(BuildRoot());
    StepFrames(1);  // loads "Login" and applies the destroy
    EXPECT_FALSE(secondRoot);
    ASSERT_TRUE(firstRoot);
    EXPECT_EQ(firstRoot->GetScene(), &GetEngine().Scenes().PersistentScene());
    EXPECT_EQ(semilla::GameManager::Instance(), first);
    // A single Login shows that the second manager did not carry out a start-up of its own before
    // it went.
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"});
}

class OrderCheckTest : public GameManagerTest {
protected:
    // Leaves out the inherited set-up, so that the test can build the root itself with a changed
    // section order.
    void SetUp() override {}
};

TEST_F(OrderCheckTest, UnplayableOrderIsRejectedAtStartUp) {
    // The callback puts the order in place while the root is being built, because the orders are
    // checked then: the error is already logged before the first frame. This order lacks the
    // StartVideo with which the expected walks begin.
    BuildRoot([](semilla::GameManager& manager) {
        core_testing::SetField(manager, "_verbalEvaluationSectionsOrder",
                               core_testing::SectionList({"BW_WriteName", "Verbal_Market", "EndVerbalVideo"}));
    });
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The section order of evaluation type Verbal is rejected"));
    // Only the verbal order may be rejected; a second error would mean that another order was
    // refused along with it.
    EXPECT_EQ(Logged().Count(LogLevel::Error), 1);
    SignIn();
    StepFrames(1);
    StartNew(EvaluationType::Verbal);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "There is no playable section order for evaluation type Verbal"));
    // The evaluation is stopped before its row is inserted, so no unfinished row without a
    // playable order is left to be resumed later.
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"});
    StartNew(EvaluationType::Math);  // the other orders still play
    EXPECT_EQ(LastLoad(), "VideoScene");
}

}  // namespace
