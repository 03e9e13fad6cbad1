/*
 * Runs the upload of finished evaluations from the local database to the test server and checks
 * both ends. A test adds rows and media files, starts SyncEvaluations, steps the engine while rows
 * go out one at a time, then compares the results called back with the requests received, the
 * status stored in each row and the files left on disk. The rule behind most checks is that a row
 * becomes synced and loses its files only after an accepted upload whose status could be written;
 * otherwise it stays finished and goes again at the next sync. SetUp signs in first, since without
 * a session nothing is sent.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "model/evaluation.hpp"
#include "model/global_data.hpp"
#include "net/evaluation_to_json.hpp"
#include "storage/database_schema.hpp"
#include "support/server_fixture.hpp"

namespace {

using engine::LogLevel;
using evalserver::Endpoint;
using evalserver::FaultKind;
using semilla::EvaluationsData;
using semilla::GlobalData;
using namespace std::chrono_literals;

// What a test remembers of a row it added: the key to look it up again, the code used in its file
// names, and the media paths stored in its assessment, whether or not those files exist.
struct WaitingRow {
    int id = 0;
    std::string code;
    std::string image;
    std::string audio;
};

class SyncTest : public net_testing::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Signing in as the researcher fixes the platform to morvel and the user id whose rows are
        // counted. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(SignInThroughServer(net_testing::k_ResearcherEmail, net_testing::k_ResearcherPassword));
    }

    // A finished evaluation in the database, with the media files asked for written next
    // to it. A path is stored even for a file that is not written.
    WaitingRow AddWaitingEvaluation(const std::string& code, bool writeImage = true, bool writeAudio = true,
                                    int userId = net_testing::k_ResearcherId, int status = semilla::k_StatusFinished) {
        // The code is part of both file names, so rows with different codes do not share files; a
        // test must not use the same code twice.
        WaitingRow row{0, code, (DataDir() / ("Screenshot_" + code + ".jpeg")).string(),
                       (DataDir() / ("Audio_" + code + ".ogg")).string()};
        if (writeImage) Write(row.image, ImageBytes(code));
        if (writeAudio) Write(row.audio, AudioBytes(code));
        semilla::AssessmentsStorage storage;
        storage.WriteNameImagePath = row.image;
        storage.StoryAudioPath = row.audio;
        storage.bw_arithmetic.Answers[0].answer = "1";
        // The accented letter, the quotes and the backslash make the document pass through UTF-8
        // and JSON escaping on its way to the server.
        semilla::Evaluation evaluation(code, std::chrono::local_days{2024y / 5 / 6} + 9h, "2019-2-3",
                                       "Ni\xC3\xB1o \"" + code + "\"", "Escuela\\Sur", "Masculino", "Kinder", userId,
                                       std::move(storage), semilla::k_StatusUnfinished);
        row.id = static_cast<int>(Db().SaveEvaluation(evaluation));
        // The row is saved as unfinished and then moved to the wanted status, so a caller can also
        // get rows that are still unfinished or already synced.
        Db().UpdateEvaluationStatus(row.id, status);
        return row;
    }

    // The code is part of the bytes, so a file sent with the wrong row shows up when the contents
    // are compared.
    static std::string ImageBytes(const std::string& code) { return "\xFF\xD8image of " + code; }
    static std::string AudioBytes(const std::string& code) { return "OggS\0audio of " + code; }
    // Returns void because ASSERT_TRUE needs that. A failed write ends this helper only, and the
    // calling test goes on with the failure recorded.
    void Write(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(engine::Files::WriteAllBytes(path, bytes.data(), bytes.size(), error)) << error;
    }

    // Reads the row afresh on each call, so the result shows the database as it is now. A missing
    // row makes at(0) throw.
    EvaluationsData RowOf(const WaitingRow& row) {
        auto rows = *Sql().Query(semilla::DatabaseSchema::EvaluationsTable(),
                                 "SELECT * FROM EvaluationsData WHERE id = ?", {std::int64_t{row.id}});
        return rows.at(0);
    }

    // Rewrites the media paths stored in the row's assessment.
    void StoreMediaPaths(WaitingRow& row, const std::string& image, const std::string& audio) {
        // The paths live inside the stored assessment text, so it is parsed, changed and written
        // back whole. The WaitingRow is changed along with it, so that later checks look at the
        // new paths. Call this before the sync starts, since a row is read when its turn comes.
        auto storage = *semilla::AssessmentsStorage::FromStoredText(RowOf(row).assessment, error);
        storage.WriteNameImagePath = row.image = image;
        storage.StoryAudioPath = row.audio = audio;
        Sql().Execute("UPDATE EvaluationsData SET assessment = ? WHERE id = ?",
                      {storage.ToStoredText(), std::int64_t{row.id}});
    }

    int StatusOf(const WaitingRow& row) {
        auto rows = Sql().Query("SELECT status FROM EvaluationsData WHERE id = ?", {std::int64_t{row.id}});
        return static_cast<int>(std::get<std::int64_t>(rows->at(0).Values()[0]));
    }

    // Builds the expected document from the stored row with the same serializer. Comparing with it
    // shows that the right row was sent whole; it says nothing on whether the format itself is
    // right.
    std::string DocumentOf(const WaitingRow& row) {
        return semilla::EvaluationToJson::SerializeToJson(*semilla::Evaluation::FromData(RowOf(row)));
    }

    // The count of active transfers is sampled each time the condition is tested, so an overlap is
    // noticed only if it lasts until a sample. Tests that check mostInFlight delay the server's
    // answers for that reason.
    bool StepUntilNoted(const std::function<bool()>& done) {
        return StepUntil([&] {
            mostInFlight = std::max(mostInFlight, engine::HttpClient::Get().ActiveCount());
            return done();
        });
    }

    // Runs a sync and steps until `expected` results are in, noting the most transfers
    // that were ever under way at once.
    std::vector<bool> Sync(std::size_t expected) {
        std::vector<bool> results;
        Manager().SyncEvaluations([&results](bool accepted) { results.push_back(accepted); });
        // A timeout is recorded as a failure, yet the results so far are still returned, so the
        // caller's comparison shows which ones are missing.
        EXPECT_TRUE(StepUntilNoted([&] { return results.size() >= expected; })) << "results: " << results.size();
        // Leaves time for surplus results, which would make the returned vector longer than the
        // expected one.
        StepFrames(3);
        return results;
    }

    std::vector<std::string> FieldNames(const evalserver::ReceivedRequest& request) {
        std::vector<std::string> names;
        for (const auto& field : request.fields) names.push_back(field.name);
        return names;
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Receives the reason from the file and parsing helpers; it matters only after one of them has
    // failed.
    std::string error;
    // Not reset between syncs, so it covers the whole test. Each test gets a fresh fixture and
    // starts from 0.
    std::size_t mostInFlight = 0;
};

// A refusal in the middle must neither stop the queue nor shift the results: they come in row
// order, one for each row, and only the refused row keeps its status and files.
TEST_F(SyncTest, ThreeRowsWithTheSecondRefusedReportTrueFalseTrue) {
    WaitingRow first = AddWaitingEvaluation("A-1");
    WaitingRow second = AddWaitingEvaluation("B-2");
    WaitingRow third = AddWaitingEvaluation("C-3");
    EXPECT_EQ(Manager().AreThereEvaluationsToUpload(), std::make_pair(true, 3));
    // The last number picks the request that is hit, here the second upload, while the 0 in the
    // rule below applies the delay without picking one.
    Server().InjectFault({Endpoint::Sync, {FaultKind::ErrorStatus, 500}, 2});
    Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.05}, 0});

    EXPECT_EQ(Sync(3), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(mostInFlight, 1u);

    EXPECT_EQ(StatusOf(first), semilla::k_StatusSynced);
    EXPECT_EQ(StatusOf(second), semilla::k_StatusFinished);
    EXPECT_EQ(StatusOf(third), semilla::k_StatusSynced);
    // The negated chain holds only when all four files of the two accepted rows are gone.
    EXPECT_FALSE(Exists(first.image) || Exists(first.audio) || Exists(third.image) || Exists(third.audio));
    EXPECT_TRUE(Exists(second.image) && Exists(second.audio));
    EXPECT_EQ(Manager().AreThereEvaluationsToUpload(), std::make_pair(true, 1));
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "WebRequest error: HTTP/1.1 500"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "Request failed: HTTP/1.1 500"));

    auto uploads = RequestsTo(evalserver::k_SyncPath);
    ASSERT_EQ(uploads.size(), 3u);
    // Uploads arrive in the order in which the rows were added, so request i belongs to rows[i].
    const WaitingRow* rows[] = {&first, &second, &third};
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        SCOPED_TRACE(rows[i]->code);
        const auto& upload = uploads[i];
        EXPECT_EQ(upload.platform, "morvel");
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.Header("Authorization"), "Bearer " + GlobalData::Session->token);
        // The boundary after the equals sign is free to vary, so only the start of the header is
        // compared.
        EXPECT_EQ(upload.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
        // Fatal on a mismatch, because the checks below index the fields 0 to 3.
        ASSERT_EQ(FieldNames(upload), (std::vector<std::string>{"json", "userId", "image", "audio"}));
        // The expected document is built after the sync, when accepted rows already have another
        // status, so the status must not show in the document.
        EXPECT_EQ(upload.fields[0].value, DocumentOf(*rows[i]));
        EXPECT_EQ(upload.fields[0].fileName, "");
        EXPECT_EQ(upload.fields[1].value, "101");
        EXPECT_EQ(upload.fields[2].fileName, "Screenshot_" + rows[i]->code + ".jpeg");
        EXPECT_EQ(upload.fields[2].contentType, "image/jpeg");
        EXPECT_EQ(upload.fields[2].value, ImageBytes(rows[i]->code));
        EXPECT_EQ(upload.fields[3].fileName, "Audio_" + rows[i]->code + ".ogg");
        EXPECT_EQ(upload.fields[3].contentType, "audio/ogg");
        EXPECT_EQ(upload.fields[3].value, AudioBytes(rows[i]->code));
    }
    // Three requests arrived but only two were kept: the server stores no upload for the one it
    // answered with 500.
    ASSERT_EQ(Server().Uploads().size(), 2u);
    EXPECT_EQ(engine::Files::ReadAllText(Server().Uploads()[0].document.string(), error), uploads[0].fields[0].value);
}

// Empty paths mean that there are no media at all: no file part is sent, the form is no longer
// multipart, and the document carries empty names. The row still counts as synced, and the
// deletion afterwards just logs that the path was empty.
TEST_F(SyncTest, UploadWithoutMediaIsAUrlEncodedFormOfTwoFields) {
    WaitingRow row = AddWaitingEvaluation("D-4", false, false);
    StoreMediaPaths(row, "", "");
    EXPECT_EQ(Sync(1), (std::vector<bool>{true}));
    auto uploads = RequestsTo(evalserver::k_SyncPath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_EQ(FieldNames(uploads[0]), (std::vector<std::string>{"json", "userId"}));
    EXPECT_EQ(uploads[0].fields[0].value, DocumentOf(row));
    EXPECT_EQ(uploads[0].fields[1].value, "101");
    EXPECT_NE(uploads[0].fields[0].value.find("\"imageName\":\"\",\"audioName\":\"\""), std::string::npos);
    EXPECT_EQ(StatusOf(row), semilla::k_StatusSynced);
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "Delete Files: File Path was empty."));
}

// A stored path without a file does not hold the row back. The image part is left out and an error
// logged, while the document still names the image because the name comes from the path.
TEST_F(SyncTest, DrawingNeverWrittenGoesWithTheAudioOnlyAndStillNamesTheImage) {
    WaitingRow row = AddWaitingEvaluation("E-5", false, true);
    EXPECT_EQ(Sync(1), (std::vector<bool>{true}));
    auto uploads = RequestsTo(evalserver::k_SyncPath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(FieldNames(uploads[0]), (std::vector<std::string>{"json", "userId", "audio"}));
    EXPECT_NE(uploads[0].fields[0].value.find("\"imageName\":\"Screenshot_E-5.jpeg\""), std::string::npos);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "File to Byte Helper: File not found: " + row.image));
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "Delete Files: File does not exist."));
    EXPECT_FALSE(Exists(row.audio));
}

TEST_F(SyncTest, AnswersThatAreNotAcceptancesLeaveEveryRowWaiting) {
    struct Case {
        const char* name;
        evalserver::Fault fault;
        const char* warning;  // null: no warning about the answer
    };
    const std::vector<Case> cases = {
        {"empty body", {FaultKind::EmptyBody}, nullptr},
        {"not JSON", {FaultKind::NonJsonBody}, "Failed to parse JSON: "},
        {"refused", {FaultKind::ErrorStatus, 401}, "WebRequest error: HTTP/1.1 401"},
        {"dropped", {FaultKind::Drop}, "WebRequest error: "},
        {"stalled", {FaultKind::Stall}, "WebRequest error: No data moved"},
    };
    WaitingRow first = AddWaitingEvaluation("F-6");
    WaitingRow second = AddWaitingEvaluation("G-7");
    // The same two rows serve all rounds. That works only because each round leaves both waiting;
    // a row accepted by mistake would be missing from the next round, which then could not collect
    // its two results.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().ClearFaults();
        Server().InjectFault({Endpoint::Sync, c.fault, 0});
        ExpectStalls(c.fault.kind == FaultKind::Stall);
        Logged().Clear();
        EXPECT_EQ(Sync(2), (std::vector<bool>{false, false}));
        for (const WaitingRow* row : {&first, &second}) {
            EXPECT_EQ(StatusOf(*row), semilla::k_StatusFinished);
            EXPECT_TRUE(Exists(row->image) && Exists(row->audio));
        }
        if (c.warning) EXPECT_TRUE(Logged().Contains(LogLevel::Warning, c.warning));
        else EXPECT_FALSE(Logged().Contains(LogLevel::Warning, "Failed to parse JSON"));
    }
    // Still waiting, they go at the next sync that the server accepts.
    Server().ClearFaults();
    EXPECT_EQ(Sync(2), (std::vector<bool>{true, true}));
}

// A file that exists but cannot be read differs from one that is absent: the row is not sent
// without it. It gets false, keeps its status and its audio, and the next row still goes, so the
// server sees one request for two results.
TEST_F(SyncTest, RowThatCannotBePreparedIsNotAcceptedAndTheQueueGoesOn) {
    WaitingRow unreadable = AddWaitingEvaluation("H-8", false, true);
    WaitingRow fine = AddWaitingEvaluation("I-9");
    std::string audio = unreadable.audio;
    StoreMediaPaths(unreadable, "/proc/self/mem", audio);  // a regular file that exists and cannot be read

    EXPECT_EQ(Sync(2), (std::vector<bool>{false, true}));
    EXPECT_EQ(StatusOf(unreadable), semilla::k_StatusFinished);
    EXPECT_TRUE(Exists(unreadable.audio));
    EXPECT_EQ(StatusOf(fine), semilla::k_StatusSynced);
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 1u);
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "a media file exists but cannot be read"));
}

// Each queued row is read when its turn comes: one that is no longer waiting by then is
// not sent, gets its one result, and the rows after it still go.
TEST_F(SyncTest, AQueuedRowNoLongerWaitingAtItsTurnIsNotSentAndTheQueueGoesOn) {
    WaitingRow first = AddWaitingEvaluation("N-1");
    WaitingRow gone = AddWaitingEvaluation("N-2");
    WaitingRow last = AddWaitingEvaluation("N-3");
    // Holds back the answer to the first upload, which leaves time to change the second row while
    // it is still queued.
    Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.2}, 1});
    std::vector<bool> results;
    Manager().SyncEvaluations([&](bool accepted) { results.push_back(accepted); });
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(evalserver::k_SyncPath).size() == 1; }));
    // Written straight to the database, past the manager, so nothing deletes the row's files; they
    // must still be there at the end.
    Sql().Execute("UPDATE EvaluationsData SET status = ? WHERE id = ?",
                  {std::int64_t{semilla::k_StatusSynced}, std::int64_t{gone.id}});
    ASSERT_TRUE(StepUntil([&] { return results.size() == 3; }));

    // Three results for two requests: the row that was not sent still reports once, as false, so a
    // screen counting results reaches its total.
    EXPECT_EQ(std::count(results.begin(), results.end(), false), 1);
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 2u);
    EXPECT_EQ(StatusOf(first), semilla::k_StatusSynced);
    EXPECT_EQ(StatusOf(last), semilla::k_StatusSynced);
    EXPECT_TRUE(Exists(gone.image) && Exists(gone.audio));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "it is no longer waiting in the database"));
}

// Of five rows two count: J-3 is unfinished, J-4 is already synced and J-5 belongs to user 999.
TEST_F(SyncTest, CountingTakesOnlyTheEvaluatorsFinishedRows) {
    AddWaitingEvaluation("J-1");
    AddWaitingEvaluation("J-2");
    AddWaitingEvaluation("J-3", true, true, net_testing::k_ResearcherId, semilla::k_StatusUnfinished);
    AddWaitingEvaluation("J-4", true, true, net_testing::k_ResearcherId, semilla::k_StatusSynced);
    AddWaitingEvaluation("J-5", true, true, 999);
    EXPECT_EQ(Manager().AreThereEvaluationsToUpload(), std::make_pair(true, 2));
}

TEST_F(SyncTest, WithoutASessionNothingIsCountedOrSent) {
    AddWaitingEvaluation("K-1");
    GlobalData::Session.reset();
    // SetUp's sign-in left its own requests on the server, which would spoil the check for an
    // empty list.
    Server().ClearRequests();
    EXPECT_EQ(Manager().AreThereEvaluationsToUpload(), std::make_pair(false, 0));
    bool called = false;
    Manager().SyncEvaluations([&](bool) { called = true; });
    StepFrames(10);
    EXPECT_FALSE(called);
    EXPECT_TRUE(Server().Requests().empty());
}

// Closing the session must end both the transfer under way and the rest of the queue. The rows
// stay finished with their files, so they can go after a later sign-in, and the callback of the
// screen left behind is not called.
TEST_F(SyncTest, SigningOutDuringASyncSendsNothingMoreAndCallsNoScreen) {
    WaitingRow rows[] = {AddWaitingEvaluation("L-1"), AddWaitingEvaluation("L-2"), AddWaitingEvaluation("L-3")};
    Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.3}, 0});
    std::vector<bool> results;
    Manager().SyncEvaluations([&](bool accepted) { results.push_back(accepted); });
    // Waits until the first upload has reached the server, so that the session is closed in the
    // middle of a transfer and not before one.
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(evalserver::k_SyncPath).size() == 1; }));

    Manager().CloseSession();
    // The condition is false on purpose, so stepping lasts the full 0.6 seconds against a delay of
    // 0.3. An answer still being listened for would arrive in that time.
    StepUntil([] { return false; }, 0.6);  // longer than the server takes to answer

    EXPECT_TRUE(results.empty());
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 1u);
    EXPECT_EQ(engine::HttpClient::Get().ActiveCount(), 0u);
    EXPECT_FALSE(GlobalData::Session.has_value());
    EXPECT_FALSE(Db().CheckIfSessionIsSaved());
    EXPECT_EQ(LastLoad(), "Login");
    for (const WaitingRow& row : rows) {
        EXPECT_EQ(StatusOf(row), semilla::k_StatusFinished);
        EXPECT_TRUE(Exists(row.image) && Exists(row.audio));
    }
}

// The second call adds no rows but takes over the callback. Two rows thus give two requests, not
// four, and both results go to the second caller.
TEST_F(SyncTest, SecondSyncWhileOneRunsQueuesNoRowTwice) {
    WaitingRow first = AddWaitingEvaluation("M-1");
    WaitingRow second = AddWaitingEvaluation("M-2");
    Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.05}, 0});
    std::vector<bool> firstResults;
    std::vector<bool> secondResults;
    Manager().SyncEvaluations([&](bool accepted) { firstResults.push_back(accepted); });
    Manager().SyncEvaluations([&](bool accepted) { secondResults.push_back(accepted); });
    ASSERT_TRUE(StepUntilNoted([&] { return secondResults.size() == 2; }));
    StepFrames(3);

    EXPECT_TRUE(firstResults.empty());  // the screen that asked last hears every result
    EXPECT_EQ(secondResults, (std::vector<bool>{true, true}));
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 2u);
    EXPECT_EQ(mostInFlight, 1u);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "A sync is already under way"));
    EXPECT_EQ(StatusOf(first), semilla::k_StatusSynced);
    EXPECT_EQ(StatusOf(second), semilla::k_StatusSynced);
}

TEST_F(SyncTest, ResultsAfterTheScreensSceneIsLeftAreRecordedButNotDelivered) {
    // Gives a scene for each name but one, so loading "Nowhere" fails while "VideoScene" loads.
    GetEngine().Scenes().SetSource([](const std::string& name) {
        return name == "Nowhere" ? nullptr : std::make_unique<engine::Scene>(name);
    });
    struct Case {
        const char* scene;
        std::vector<bool> delivered;
    };
    // A load that fails leaves the screen where it was, still waiting for its results.
    const std::vector<Case> cases = {{"VideoScene", {}}, {"Nowhere", {true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        WaitingRow row = AddWaitingEvaluation(std::string("N-") + c.scene);
        // The delay keeps the answer away until the scene change requested below has been dealt
        // with.
        Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.1}, 0});
        std::vector<bool> results;
        Manager().SyncEvaluations([&](bool accepted) { results.push_back(accepted); });
        GetEngine().Scenes().LoadScene(c.scene);
        // Waits on the stored status and not on the results, because after a successful scene
        // change no result is delivered.
        ASSERT_TRUE(StepUntil([&] { return StatusOf(row) == semilla::k_StatusSynced; }));
        StepFrames(3);
        EXPECT_EQ(results, c.delivered);
    }
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "Scene \"Nowhere\" could not be loaded"));
}

// A main menu entered while a sync runs asks for the sync again: from then on it hears
// every result, as many as the waiting evaluations it counted.
TEST_F(SyncTest, AScreenEnteredDuringASyncHearsEveryResultItCounted) {
    WaitingRow rows[] = {AddWaitingEvaluation("Q-1"), AddWaitingEvaluation("Q-2"), AddWaitingEvaluation("Q-3")};
    Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.2}, 0});
    std::vector<bool> firstScreen;
    std::vector<bool> secondScreen;
    Manager().SyncEvaluations([&](bool accepted) { firstScreen.push_back(accepted); });
    // After one result Q-1 is done, and Q-2 and Q-3 still wait in the database.
    ASSERT_TRUE(StepUntil([&] { return firstScreen.size() == 1; }));
    GetEngine().Scenes().LoadScene("MainMenu");
    StepFrames(1);

    // A row counts as waiting until its status is written, so one already on its way is included.
    // The count is 2, which is also the number of results the new screen must get.
    const auto [any, counted] = Manager().AreThereEvaluationsToUpload();
    Manager().SyncEvaluations([&](bool accepted) { secondScreen.push_back(accepted); });
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(std::begin(rows), std::end(rows),
                           [&](const WaitingRow& row) { return StatusOf(row) == semilla::k_StatusSynced; });
    }));
    StepFrames(3);

    EXPECT_EQ(firstScreen, (std::vector<bool>{true}));
    EXPECT_TRUE(any);
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(secondScreen, std::vector<bool>(static_cast<std::size_t>(counted), true));
    // One request for each row: asking again during the sync sends nothing a second time.
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 3u);
}

// The status write fails while another connection holds the write lock: the accepted
// upload is not reported as synced, and the row keeps its files for the next sync.
TEST_F(SyncTest, AnAcceptedUploadWhoseStatusCannotBeWrittenKeepsItsFiles) {
    WaitingRow row = AddWaitingEvaluation("P-1");
    auto other = engine::SqlDatabase::Open(Connection().DatabasePath());
    ASSERT_TRUE(other);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. The sync can
    // still read the row and upload it, but its status update fails.
    ASSERT_TRUE(other->Execute("BEGIN IMMEDIATE"));
    Logged().Clear();

    EXPECT_EQ(Sync(1), (std::vector<bool>{false}));
    EXPECT_EQ(Server().Uploads().size(), 1u) << "the server took the upload";
    EXPECT_TRUE(Exists(row.image) && Exists(row.audio));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "database is locked"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "Evaluation row " + std::to_string(row.id) +
                                                       " was accepted but its status could not be written"));
    // Frees the write lock; the second sync below could not record its status without this.
    ASSERT_TRUE(other->Execute("ROLLBACK"));
    EXPECT_EQ(StatusOf(row), semilla::k_StatusFinished);

    EXPECT_EQ(Sync(1), (std::vector<bool>{true}));
    auto uploads = RequestsTo(evalserver::k_SyncPath);
    // The server gets the same evaluation twice, since the row still counted as waiting. The
    // second upload must again hold both files, which is why they may not be deleted before the
    // status is written.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(FieldNames(uploads[1]), (std::vector<std::string>{"json", "userId", "image", "audio"}));
    EXPECT_EQ(StatusOf(row), semilla::k_StatusSynced);
    EXPECT_FALSE(Exists(row.image) || Exists(row.audio));
}

// The app stopped after writing a row synced and before deleting its files: the next sync
// removes them, and only those of the evaluator's accepted rows.
TEST_F(SyncTest, FilesLeftByAnAcceptedRowGoAtTheNextSync) {
    // Already synced but with its files still on disk, the state that a stop between the two steps
    // leaves behind.
    WaitingRow accepted = AddWaitingEvaluation("S-1", true, true, net_testing::k_ResearcherId, semilla::k_StatusSynced);
    WaitingRow othersAccepted = AddWaitingEvaluation("S-2", true, true, 999, semilla::k_StatusSynced);
    WaitingRow waiting = AddWaitingEvaluation("S-3");
    // The only upload is refused, so the removal of the old files cannot depend on a row being
    // accepted in this sync.
    Server().InjectFault({Endpoint::Sync, {FaultKind::ErrorStatus, 503}, 0});

    // One result for three rows: cleaning up after an accepted row is not reported to the screen.
    EXPECT_EQ(Sync(1), (std::vector<bool>{false}));
    EXPECT_FALSE(Exists(accepted.image) || Exists(accepted.audio));
    EXPECT_TRUE(Exists(othersAccepted.image) && Exists(othersAccepted.audio));
    EXPECT_TRUE(Exists(waiting.image) && Exists(waiting.audio));
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), 1u) << "an accepted row is not sent again";
}

TEST_F(SyncTest, APalundraEvaluatorsUploadGoesToPalundra) {
    // SetUp signed in the researcher; that session has to go before the evaluator can sign in.
    Manager().CloseSession();
    ASSERT_TRUE(SignInThroughServer(net_testing::k_EvaluatorEmail, net_testing::k_EvaluatorPassword));
    ASSERT_EQ(GlobalData::Session->platform, "palundra");
    Server().ClearRequests();
    // The row must carry the evaluator's own id, because rows of other users are not taken up.
    AddWaitingEvaluation("T-1", true, true, net_testing::k_EvaluatorId);
    EXPECT_EQ(Sync(1), (std::vector<bool>{true}));
    auto uploads = RequestsTo(evalserver::k_SyncPath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].platform, "palundra");
    EXPECT_EQ(uploads[0].Header("Authorization"), "Bearer " + GlobalData::Session->token);
    ASSERT_EQ(FieldNames(uploads[0]), (std::vector<std::string>{"json", "userId", "image", "audio"}));
    EXPECT_EQ(uploads[0].fields[1].value, std::to_string(net_testing::k_EvaluatorId));
}

// The platform is looked up before a request is made, so an unknown one sends nothing. The row
// must still give its single result, or the screen would wait for it forever.
TEST_F(SyncTest, UnknownPlatformFailsTheUploadAndReportsOnce) {
    WaitingRow row = AddWaitingEvaluation("O-1");
    GlobalData::Session->platform = "elsewhere";
    Server().ClearRequests();
    EXPECT_EQ(Sync(1), (std::vector<bool>{false}));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "New Platform added but hasn't been set in WebRequestManager"));
    EXPECT_TRUE(Logged().Contains(LogLevel::Error, "Request failed: "));
    EXPECT_TRUE(Server().Requests().empty());
    EXPECT_EQ(StatusOf(row), semilla::k_StatusFinished);
}

// Four outcomes: a deleted file logs nothing, an empty path is information, a missing file a
// warning, and a file that exists but cannot be removed an error.
TEST_F(SyncTest, DeleteFileReportsEachOutcome) {
    std::string present = (DataDir() / "present.jpeg").string();
    engine::Files::WriteAllBytes(present, "x", 1, error);
    struct Case {
        std::string path;
        LogLevel level;
        std::string message;  // empty: nothing logged
    };
    const std::vector<Case> cases = {
        {present, LogLevel::Info, ""},
        {"", LogLevel::Info, "Delete Files: File Path was empty."},
        {(DataDir() / "absent.ogg").string(), LogLevel::Warning, "Delete Files: File does not exist."},
        {"/proc/self/mem", LogLevel::Error, "Unauthorized Access Exception while deleting file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Logged().Clear();
        Manager().DeleteFile(c.path);
        // An empty message demands an empty log, so the level given in that row is not looked at.
        if (c.message.empty()) EXPECT_TRUE(Logged().Entries().empty());
        else EXPECT_TRUE(Logged().Contains(c.level, c.message));
    }
    // A silent log alone would not prove the deletion, so the file itself is checked as well.
    EXPECT_FALSE(Exists(present));
}

}  // namespace
