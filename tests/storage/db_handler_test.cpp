/*
 * Exercises the storage of sessions and evaluations against a real SQLite file in the test's data
 * folder. Most tests write through the handler and then check the result with direct SQL, the
 * handler's own reads or the captured log. Failures are provoked by damaging the schema, the file,
 * its permissions or its lock, and are expected to surface as logged errors with false, 0 or empty
 * results. The last test goes through the manager and kills a forked process to show that
 * committed answers stay on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "storage/database_schema.hpp"
#include "support/persistent_root_fixture.hpp"

namespace {

using engine::LogLevel;
using semilla::EvaluationsData;
using semilla::SessionData;

// Db() is the handler under test, while Sql() runs statements past it, to inspect what was stored
// or to break it on purpose.
class DBHandlerTest : public core_testing::PersistentRootTest {
protected:
    // The code is repeated inside the name, so a log message that quotes the name can be
    // predicted: code "Z" gives "Niño Z". The ñ also takes a non-ASCII character through storage.
    semilla::Evaluation NewEvaluation(const std::string& code, int userId) {
        return semilla::Evaluation(code, semilla::Evaluation::LocalNow(), "2019-5-1", "Niño " + code, "E", "M", "K",
                                   userId, semilla::AssessmentsStorage{}, semilla::k_StatusUnfinished);
    }
    // Inserts the row as unfinished and then moves it to the wanted status with a second write, so
    // a finished row takes the same two steps as in an insert followed by an update. Returns the
    // row id.
    std::int64_t Store(const std::string& code, int userId, int status) {
        std::int64_t id = Db().SaveEvaluation(NewEvaluation(code, userId));
        if (status != semilla::k_StatusUnfinished) Db().UpdateEvaluationStatus(static_cast<int>(id), status);
        return id;
    }
    // Dereferences the query result unchecked, so call it while the table exists and can be read.
    std::vector<EvaluationsData> AllRows() {
        return *Sql().Query(semilla::DatabaseSchema::EvaluationsTable(), "SELECT * FROM EvaluationsData");
    }
    std::string DatabaseFile() { return Connection().DatabasePath(); }
    // A file that cannot be read gives an empty text, so a missing -wal or -shm file counts as
    // holding nothing.
    std::string FileText(const std::string& path) {
        std::string error;
        return engine::Files::ReadAllText(path, error).value_or("");
    }
};

std::vector<std::string> Columns(engine::SqlDatabase& db, const std::string& table) {
    std::vector<std::string> names;
    auto rows = db.Query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
    for (const auto& row : *rows)
        names.push_back(std::get<std::string>(row.Values()[0]));
    return names;
}

TEST_F(DBHandlerTest, CreatesExactlyTheTwoTablesWithTheirColumnsInWalAndFullSyncMode) {
    auto& db = Sql();
    std::set<std::string> tables;
    // Names starting with sqlite_ belong to SQLite's internal tables and are left out of the
    // comparison.
    auto rows = db.Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    for (const auto& row : *rows)
        tables.insert(std::get<std::string>(row.Values()[0]));
    EXPECT_EQ(tables, (std::set<std::string>{"EvaluationsData", "SessionData"}));
    EXPECT_EQ(Columns(db, "SessionData"),
              (std::vector<std::string>{"id", "user_id", "name", "email", "platform", "token"}));
    EXPECT_EQ(Columns(db, "EvaluationsData"),
              (std::vector<std::string>{"id", "code", "date", "birthdate", "name", "school", "gender", "level",
                                        "user_id", "evaluationType", "assessment", "status",
                                        "evaluationSectionIndex", "additionalInfo"}));
    EXPECT_EQ(db.Query("PRAGMA journal_mode")->front().Values()[0], engine::SqlValue(std::string("wal")));
    // SQLite reports synchronous as a number, and 2 is FULL. The setting belongs to the
    // connection, unlike WAL mode, which is kept in the database file.
    EXPECT_EQ(db.Query("PRAGMA synchronous")->front().Values()[0], engine::SqlValue(std::int64_t{2}));
    EXPECT_EQ(DatabaseFile(), (DataDir() / "semilla.db").string());
}

TEST_F(DBHandlerTest, SavingASessionTwiceKeepsOneRowWithTheSecondValues) {
    EXPECT_FALSE(Db().CheckIfSessionIsSaved());
    Db().SaveSession(SessionData(1, "Uno", "uno@x.org", "morvel", "token-one"));
    EXPECT_EQ(Logged().Count(LogLevel::Warning), 0);
    SessionData second(2, "Dos", "dos@x.org", "palundra", "token-two");
    Db().SaveSession(second);
    EXPECT_EQ(Logged().Count(LogLevel::Warning), 1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning,
                                  "You Are trying to Insert a new Session but there is already a session saved./nThe "
                                  "new session will overwrite the existing session."));
    auto rows = Sql().Query(semilla::DatabaseSchema::SessionTable(), "SELECT * FROM SessionData");
    ASSERT_EQ(rows->size(), 1u);
    // The overwrite keeps row id 1, while the session read back equals the second one in full.
    EXPECT_EQ(rows->front().id, 1);
    EXPECT_EQ(rows->front().name, "Dos");
    EXPECT_EQ(Db().GetSavedSession(), second);
}

TEST_F(DBHandlerTest, ClosingTheSessionRemovesItAndIsQuietWithoutOne) {
    Db().CloseSession();
    // No entry of any level is expected, so closing without a session is not even a warning.
    EXPECT_EQ(Logged().Entries().size(), 0u);
    Db().SaveSession(SessionData(1, "Uno", "uno@x.org", "morvel", "t"));
    Db().CloseSession();
    EXPECT_FALSE(Db().CheckIfSessionIsSaved());
    EXPECT_FALSE(Db().GetSavedSession());
}

TEST_F(DBHandlerTest, TokenIsNeverOnDiskInClearAndItsKeyIsPrivateAndApart) {
    const std::string token = "3|S3cr3tBearerTokenValue";
    Db().SaveSession(SessionData(5, "Eva", "eva@x.org", "morvel", token));
    // Reads the column directly, since GetSavedSession would hand back the token in clear.
    auto first = std::get<std::string>(Sql().Query("SELECT token FROM SessionData")->front().Values()[0]);
    EXPECT_EQ(first.find(token), std::string::npos);
    Db().SaveSession(SessionData(5, "Eva", "eva@x.org", "morvel", token));
    auto second = std::get<std::string>(Sql().Query("SELECT token FROM SessionData")->front().Values()[0]);
    EXPECT_NE(first, second);  // a fresh nonce per write
    // In WAL mode recent commits can sit in the -wal file until a checkpoint, so searching the
    // main file alone could miss them.
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(FileText(DatabaseFile() + suffix).find(token), std::string::npos) << suffix;
    for (const auto& entry : Logged().Entries()) EXPECT_EQ(entry.message.find(token), std::string::npos);
    EXPECT_EQ(Db().GetSavedSession()->token, token);

    engine::KeyStore keys(engine::KeyStore::DefaultFolder());
    struct stat info {};
    ASSERT_EQ(stat(keys.KeyPath().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. What remains must be read and
    // write for the owner alone; the folder below adds the owner's search bit, giving 0700.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(stat(keys.Folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A relative path that starts with ".." leads out of the data folder: keys in /a/keys seen
    // from /a/data give "../keys". Copying the data folder therefore does not take the key along.
    auto relative = std::filesystem::relative(keys.Folder(), DataDir().Path()).string();
    EXPECT_EQ(relative.rfind("..", 0), 0u) << keys.Folder();
}

TEST_F(DBHandlerTest, EvaluationRowsGetConsecutiveIdsAndTheFullAssessment) {
    EXPECT_TRUE(Db().CanStoreEvaluations());  // its trial row leaves neither a row nor an id behind
    EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("A", 7)), 1);
    EXPECT_TRUE(Db().CanStoreEvaluations());
    EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("B", 7)), 2);
    auto rows = AllRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Niño A");
    // The status that NewEvaluation passes as k_StatusUnfinished is stored as -1.
    EXPECT_EQ(rows[0].status, -1);
    std::string error;
    auto storage = semilla::AssessmentsStorage::FromStoredText(rows[1].assessment, error);
    ASSERT_TRUE(storage) << error;
    // The row was saved from a default AssessmentsStorage, so the sum shows that a new evaluation
    // already has its answer slots laid out across the ten lists.
    int answers = 0;
    for (const auto* list : {&storage->verbal_market, &storage->verbal_underSea, &storage->bw_syllable_segmentation,
                             &storage->verbal_space, &storage->math_market, &storage->bw_patterns,
                             &storage->bw_seriation, &storage->math_underSea, &storage->bw_arithmetic,
                             &storage->math_space})
        answers += static_cast<int>(list->Answers.size());
    EXPECT_EQ(answers, 86);
}

TEST_F(DBHandlerTest, UpdatesThatChangeNoRowAreLoggedAndChangeNothing) {
    Store("A", 7, -1);
    auto before = AllRows();
    // Each case pairs an update aimed at a row id that does not exist with the error it must log.
    // The updates are deferred in functions so that the log can be cleared just before each one
    // runs.
    struct Case {
        std::function<bool()> update;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[this] { return Db().UpdateEvaluationSectionIndex(3, 0); },
         "There was an error trying to Update the Evaluations Section Index. The evaluation RowID that was try was: 0."},
        {[this] { return Db().UpdateEvaluationAssessment(NewEvaluation("Z", 7), 99); },
         "There was an error trying to Update the EvaluationsData from: Niño Z. The evaluation RowID that was try "
         "was: 99."},
        {[this] { return Db().UpdateEvaluationStatus(42, 0); },
         "There was an error trying to Update the EvaluationsData. The evaluation id that was try was: 42."},
    };
    for (const auto& c : cases) {
        Logged().Clear();
        EXPECT_FALSE(c.update()) << c.message;
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, c.message)) << c.message;
    }
    // Compares the whole table, so a write that reported failure but touched row 1 would be
    // caught.
    EXPECT_EQ(AllRows(), before);

    Logged().Clear();
    // Same calls against the existing row: section 5 goes to row 1, then row 1 gets status 0.
    EXPECT_TRUE(Db().UpdateEvaluationSectionIndex(5, 1));
    EXPECT_TRUE(Db().UpdateEvaluationStatus(1, 0));
    EXPECT_TRUE(Db().UpdateEvaluationAssessment(NewEvaluation("A", 7), 1));
    EXPECT_EQ(Logged().Count(LogLevel::Error), 0);
    EXPECT_EQ(AllRows()[0].evaluationSectionIndex, 5);
    EXPECT_EQ(AllRows()[0].status, 0);
}

TEST_F(DBHandlerTest, WaitingRowsAreTheEvaluatorsFinishedOnes) {
    // Status 0 is the one that waits. B with -1 and C with 1 belong to the same evaluator but are
    // left out by status, and D by its user id, which leaves A and E in id order.
    std::int64_t a = Store("A", 7, 0);
    Store("B", 7, -1);
    Store("C", 7, 1);
    Store("D", 8, 0);
    std::int64_t e = Store("E", 7, 0);
    std::vector<std::int64_t> ids;
    for (const auto& row : Db().GetEvaluationsFromUserID(7)) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{a, e}));
    EXPECT_TRUE(Db().GetEvaluationsFromUserID(99).empty());
}

TEST_F(DBHandlerTest, UnfinishedRowIsFoundByCodeForAnyEvaluator) {
    // Three rows share the code: the first is passed over because its status is 0, and of the two
    // unfinished ones the earlier is expected, though it belongs to evaluator 8.
    Store("K", 7, 0);
    std::int64_t other = Store("K", 8, -1);
    Store("K", 7, -1);
    auto [found, row] = Db().GetEvaluationByCodeThatHasntBeenFinished("K");
    ASSERT_TRUE(found);
    EXPECT_EQ(row.id, other);
    EXPECT_EQ(row.user_id, 8);
    // The code is matched with regard to case, and an empty code finds nothing.
    EXPECT_FALSE(Db().GetEvaluationByCodeThatHasntBeenFinished("k").first);
    EXPECT_FALSE(Db().GetEvaluationByCodeThatHasntBeenFinished("").first);
}

TEST_F(DBHandlerTest, RowsWithUnreadableAssessmentsAreReportedAndSkipped) {
    // In both pairs the unreadable row comes before the readable one, so a lookup that stopped at
    // the first match would fail the test.
    std::int64_t bad = Store("K", 7, 0);
    std::int64_t good = Store("K", 7, 0);
    std::int64_t badUnfinished = Store("K", 7, -1);
    std::int64_t goodUnfinished = Store("K", 7, -1);
    // The text is a JSON array without its closing bracket, written by direct SQL because the
    // handler stores assessments it has serialized itself.
    for (std::int64_t id : {bad, badUnfinished})
        Sql().Execute("UPDATE EvaluationsData SET assessment = ? WHERE id = ?", {std::string("[\"oops\""), id});
    auto waiting = Db().GetEvaluationsFromUserID(7);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].id, good);
    auto [found, row] = Db().GetEvaluationByCodeThatHasntBeenFinished("K");
    ASSERT_TRUE(found);
    EXPECT_EQ(row.id, goodUnfinished);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "Evaluation row " + std::to_string(bad) + " (code \"K\") is left untouched"));
    // Skipping a row must not repair or clear it: the stored text stays as it was, so the data can
    // still be recovered.
    EXPECT_EQ(AllRows()[0].assessment, "[\"oops\"");
}

TEST_F(DBHandlerTest, ValuesNeverBecomeSql) {
    // If the code were pasted into a statement, its quote would close the literal and the DROP
    // would follow. Finding the row by the same text shows that both the insert and the lookup
    // treat it as a plain value.
    const std::string code = "x'); DROP TABLE EvaluationsData; --";
    Store(code, 7, -1);
    auto [found, row] = Db().GetEvaluationByCodeThatHasntBeenFinished(code);
    ASSERT_TRUE(found);
    EXPECT_EQ(row.code, code);
    EXPECT_EQ(AllRows().size(), 1u);
}

TEST_F(DBHandlerTest, MissingTableIsAnErrorNotACrash) {
    Store("A", 7, 0);
    Sql().Execute("DROP TABLE EvaluationsData");
    // Clears what the setup logged, so the messages checked below come from the calls that follow.
    Logged().Clear();
    EXPECT_TRUE(Db().GetEvaluationsFromUserID(7).empty());
    EXPECT_FALSE(Db().GetEvaluationByCodeThatHasntBeenFinished("A").first);
    // A failed save returns 0, which no stored row has here, as ids start at 1.
    EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("B", 7)), 0);
    Db().UpdateEvaluationStatus(1, 1);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "no such table: EvaluationsData"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The evaluation id that was try was: 1."));
}

TEST_F(DBHandlerTest, LockedDatabaseIsAnErrorNotACrash) {
    std::int64_t id = Store("A", 7, -1);
    // Locks act between connections, so a second one on the same file has to hold it.
    auto other = engine::SqlDatabase::Open(DatabaseFile());
    ASSERT_TRUE(other);
    // In WAL mode an exclusive transaction still lets others read but keeps them from writing,
    // which is why the checks below are on writes.
    ASSERT_TRUE(other->Execute("BEGIN EXCLUSIVE"));
    Logged().Clear();
    EXPECT_FALSE(Db().UpdateEvaluationStatus(static_cast<int>(id), 0));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "locked"));
    EXPECT_FALSE(Db().CanStoreEvaluations());
    // Ends the transaction and frees the lock; the same update must then work without reopening
    // anything.
    other->Execute("ROLLBACK");
    EXPECT_TRUE(Db().UpdateEvaluationStatus(static_cast<int>(id), 0));  // a later write succeeds
    EXPECT_EQ(AllRows()[0].status, 0);
    EXPECT_TRUE(Db().CanStoreEvaluations());
}

TEST_F(DBHandlerTest, ATableMissingAColumnStoresNoEvaluation) {
    // Reads of the remaining columns would still work, so the missing column shows up when a row
    // is written. That is why the check relies on a trial row rather than on the table merely
    // existing.
    Sql().Execute("ALTER TABLE EvaluationsData DROP COLUMN additionalInfo");
    Logged().Clear();
    EXPECT_FALSE(Db().CanStoreEvaluations());
    EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("A", 7)), 0);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "table EvaluationsData has no column named additionalInfo"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The evaluation of Niño A could not be stored"));
}

// A process that file modes bind (not one with an administrator's rights) cannot write a
// file or folder whose write permissions are taken away.
class ReadOnlyDatabaseTest : public DBHandlerTest {
protected:
    // Gives the write permission back even when the test was skipped or stopped halfway; a folder
    // without it could not have its files removed afterwards.
    void TearDown() override {
        for (const std::string& path : {DataDir().Path().string(), DatabaseFile()}) SetWritable(path, true);
    }
    static void SetWritable(const std::string& path, bool writable) {
        using std::filesystem::perms;
        // Adds or removes the three write bits and leaves the others alone: taking them from 0644
        // gives 0444.
        std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                                     writable ? std::filesystem::perm_options::add
                                              : std::filesystem::perm_options::remove);
    }
};

TEST_F(ReadOnlyDatabaseTest, AReadOnlyFileOrFolderTakesNoWrites) {
    Store("A", 7, -1);
    struct Case {
        const char* label;
        std::string readOnly;
    };
    // The folder first: a read-only file leaves -wal and -shm files behind, through which a
    // read-only folder could still be written.
    const std::vector<Case> cases = {{"folder", DataDir().Path().string()}, {"file", DatabaseFile()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // An open connection keeps its file handles, and permissions are checked on opening.
        // Closing first makes the next operation reopen the database under the changed mode.
        Connection().Close();
        SetWritable(c.readOnly, false);
        // A process with administrator's rights may write despite the mode, and the expectations
        // below would then not hold.
        if (access(c.readOnly.c_str(), W_OK) == 0) GTEST_SKIP() << "file modes do not bind this process";
        Logged().Clear();
        EXPECT_FALSE(Db().CanStoreEvaluations());
        EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("B", 7)), 0);
        EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The local database cannot store evaluations now"));
        // Closed again before the permission returns, so the next case and the final count start
        // from a new connection.
        Connection().Close();
        SetWritable(c.readOnly, true);
    }
    // The row saved beforehand is still there, and neither attempt to save B left one.
    EXPECT_EQ(AllRows().size(), 1u);
}

// Puts 8192 bytes of "x" where the database belongs. The file has to exist before BuildRoot, so
// that start-up itself meets the damage.
class DamagedFileTest : public DBHandlerTest {
protected:
    void SetUp() override {
        std::string junk(8192, 'x');
        std::string error;
        ASSERT_TRUE(engine::Files::WriteAllBytes((DataDir() / "semilla.db").string(), junk.data(), junk.size(), error));
        BuildRoot();
    }
};

TEST_F(DamagedFileTest, DamagedFileIsAnErrorAndStartUpGoesToLogin) {
    EXPECT_FALSE(Db().CheckIfSessionIsSaved());
    EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("A", 7)), 0);
    EXPECT_TRUE(Db().GetEvaluationsFromUserID(7).empty());
    EXPECT_FALSE(Db().CanStoreEvaluations());
    // The reason SQLite gives is on the line that says the database cannot be used.
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "semilla.db cannot be used: file is not a database"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "The local database cannot store evaluations now"));
    // Start-up must get past the unusable database: with no session to read, one frame is enough
    // to load the Login scene and nothing else.
    StepFrames(1);
    EXPECT_EQ(Loads(), std::vector<std::string>{"Login"});
}

TEST_F(DBHandlerTest, WithoutAConnectionEveryOperationIsLoggedAndEmpty) {
    // Unlike Connection().Close(), after which the next operation opens the file again, this
    // leaves the handler with no connection to use.
    Db().CloseAndDispose();
    Logged().Clear();
    EXPECT_FALSE(Db().CheckIfSessionIsSaved());
    EXPECT_EQ(Db().SaveEvaluation(NewEvaluation("A", 7)), 0);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "DBHandler has no database connection set"));
}

// The child process saves an answer, writes the assessment and is killed before it can
// close anything; a fresh connection in the parent must still see the answer.
TEST_F(DBHandlerTest, AnswerWrittenSurvivesTheProcessBeingKilled) {
    SignIn();
    Manager().CreateNewEvaluation("CRASH", "2019-5-1", "Luz", "E", "F", "K");
    Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(semilla::EvaluationType::Math);
    // The id is taken before the fork, so the parent knows which row to look up once the child is
    // gone.
    std::int64_t id = semilla::GlobalData::CurrentEvaluationRowID;
    ASSERT_EQ(id, 1);
    // SQLite does not allow a connection to be carried across a fork, so none may be open at that
    // point.
    Connection().Close();  // the child opens its own connection

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Manager().SaveAnswer(semilla::Sections::Math_Market, 3, "1", "2");
        Manager().UpdateEvaluationAssessment();
        // SIGKILL cannot be caught, so no destructor, exit handler or database close runs in the
        // child. _exit would be reached if the signal failed; it keeps the child from going on
        // with the parent's tests, and the WIFSIGNALED check then fails.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    // Waits for the child to be gone, so the file is opened after its last write and with its
    // locks released.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    auto fresh = engine::SqlDatabase::Open(DatabaseFile());
    ASSERT_TRUE(fresh);
    auto rows = fresh->Query(semilla::DatabaseSchema::EvaluationsTable(), "SELECT * FROM EvaluationsData WHERE id = ?",
                             {id});
    ASSERT_EQ(rows->size(), 1u);
    std::string error;
    auto storage = semilla::AssessmentsStorage::FromStoredText(rows->front().assessment, error);
    ASSERT_TRUE(storage) << error;
    // Question numbers count from 1 and the list from 0, so the answer saved for question 3 is at
    // index 2.
    EXPECT_EQ(storage->math_market.Answers[2].answer, "1");
    EXPECT_EQ(storage->math_market.Answers[2].answer_detail, "2");
}

}  // namespace
