// Synchronising finished evaluations from the main menu against the reference server:
// progress and report on the screen, rows and media files afterwards, uploads on the wire.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/io/sql.hpp"
#include "eval_server.hpp"
#include "flow_fixture.hpp"
#include "model/evaluation.hpp"
#include "storage/database_schema.hpp"

namespace e2e {
namespace {

using evalserver::k_SyncPath;
using evalserver::k_UserPath;

// A finished evaluation waiting for upload, with its two media files.
struct WaitingEvaluation {
    // Ties an upload or a database row back to its files; the tests look evaluations up by it and
    // do not rely on their order.
    std::string code;
    std::filesystem::path image;
    std::filesystem::path audio;
};

// A small real JPEG picture.
std::string JpegBytes() {
    constexpr int k_Side = 16;
    // Three bytes per pixel, so 16 x 16 x 3 = 768 bytes.
    std::vector<unsigned char> pixels(k_Side * k_Side * 3);
    // The pattern wraps at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3. It is the same on
    // each call, so a test can call the function again to get the bytes it expects in an upload.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The 0 after the width means rows without padding, here 48 bytes each. Because jpeg starts as
    // null, the library allocates the output itself, and tjFree must release it.
    tjCompress2(compressor, pixels.data(), k_Side, 0, k_Side, TJPF_RGB, &jpeg, &size, TJSAMP_444, 90, 0);
    // Copied with its length, since JPEG data can contain zero bytes, and before the buffer is
    // freed.
    std::string bytes(reinterpret_cast<char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

class SyncTest : public AppFlowTest {
protected:
    void SetUp() override {
        // The base set-up comes first; the sign-in then leaves exactly one user request, whose
        // Authorization header each upload is expected to repeat.
        AppFlowTest::SetUp();
        SignInResearcher();
        auto user = RequestsTo(k_UserPath);
        ASSERT_EQ(user.size(), 1u);
        _bearer = user[0].Header("Authorization");
    }

    // Writes finished rows of the signed-in researcher with the app's own table mapping, as
    // the end of an evaluation leaves them, each with a drawing and a story recording.
    void StoreFinishedEvaluations(int count) {
        auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
        ASSERT_TRUE(database);
        ASSERT_TRUE(semilla::DatabaseSchema::CreateTables(*database));
        // The number is appended to "SYNC-0" and "2019-05-0", so count must stay below 10: 3 gives
        // 2019-05-03, while 10 would give 2019-05-010.
        for (int i = 1; i <= count; ++i) {
            WaitingEvaluation waiting{"SYNC-0" + std::to_string(i), DataDir() / ("name_" + std::to_string(i) + ".jpg"),
                                      DataDir() / ("story_" + std::to_string(i) + ".ogg")};
            WriteFile(waiting.image, JpegBytes());
            // copy_file throws if the target exists, and the names start again at 1 on each call,
            // so a test can call this function only once.
            std::filesystem::copy_file(SEMILLA_CONTENT_DIR "/audio/sfx/tap.ogg", waiting.audio);
            semilla::Evaluation evaluation(waiting.code, semilla::Evaluation::LocalNow(), "2019-05-0" + std::to_string(i),
                                           "NIÑO " + std::to_string(i), "Escuela Los Aromos", "Femenino", "Kínder",
                                           k_ResearcherId, semilla::AssessmentsStorage{}, semilla::k_StatusFinished);
            // The row holds only the paths of the media, so both must be set before the record is
            // created from the evaluation.
            evaluation.Assessment.WriteNameImagePath = waiting.image.string();
            evaluation.Assessment.StoryAudioPath = waiting.audio.string();
            ASSERT_TRUE(database->InsertRecord(semilla::DatabaseSchema::EvaluationsTable(),
                                               evaluation.CreateEvaluationData(), true));
            // Moved from last, as the lines above still read its code and paths.
            _waiting.push_back(std::move(waiting));
        }
    }

    // Returns null for an unknown code. The pointer leads into _waiting and is valid only until
    // another evaluation is added.
    const WaitingEvaluation* WaitingWithCode(const std::string& code) const {
        for (const auto& waiting : _waiting)
            if (waiting.code == code) return &waiting;
        return nullptr;
    }

    std::string _bearer;
    std::vector<WaitingEvaluation> _waiting;
};

TEST_F(SyncTest, ThreeFinishedEvaluationsWithOneRefusedShowProgressAndTheReportAndLeaveTheRefusedOneWaiting) {
    StoreFinishedEvaluations(3);
    // The final 2 aims the error at the second upload, which is why the loop below takes the
    // refused code from index 1.
    Server().InjectFault({evalserver::Endpoint::Sync, {evalserver::FaultKind::ErrorStatus, 500}, 2});

    AppRun run = Play({"sync/three_evaluations.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto uploads = RequestsTo(k_SyncPath);
    // Three requests for three evaluations: the refused one is not sent again in the same sync,
    // and it does not keep the third from being sent.
    ASSERT_EQ(uploads.size(), 3u);
    std::string refusedCode;
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        const auto& upload = uploads[i];
        SCOPED_TRACE("upload " + std::to_string(i + 1));
        EXPECT_EQ(upload.platform, "morvel");
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.Header("Authorization"), _bearer);
        EXPECT_TRUE(upload.Header("Content-Type").starts_with("multipart/form-data; boundary="));
        ASSERT_EQ(upload.fields.size(), 4u);
        const char* names[] = {"json", "userId", "image", "audio"};
        for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(upload.fields[f].name, names[f]);
        EXPECT_EQ(upload.fields[1].value, std::to_string(k_ResearcherId));

        // With exceptions turned off, broken JSON gives a discarded value, which is not an object
        // and so fails the next check with the text shown.
        auto document = nlohmann::json::parse(upload.fields[0].value, nullptr, false);
        ASSERT_TRUE(document.is_object()) << upload.fields[0].value;
        const std::string code = document.value("code", "");
        const WaitingEvaluation* waiting = WaitingWithCode(code);
        ASSERT_NE(waiting, nullptr) << "the document names no waiting evaluation: " << upload.fields[0].value;
        if (i == 1) refusedCode = code;
        EXPECT_EQ(upload.fields[2].fileName, waiting->image.filename().string());
        EXPECT_EQ(upload.fields[2].contentType, "image/jpeg");
        EXPECT_EQ(upload.fields[2].value, JpegBytes());
        EXPECT_EQ(upload.fields[3].fileName, waiting->audio.filename().string());
        EXPECT_EQ(upload.fields[3].contentType, "audio/ogg");
        EXPECT_EQ(upload.fields[3].value, ReadFile(SEMILLA_CONTENT_DIR "/audio/sfx/tap.ogg"));
    }
    // The server recorded three requests but keeps only the two uploads it accepted.
    EXPECT_EQ(Server().Uploads().size(), 2u);

    for (const auto& row : EvaluationRows()) {
        SCOPED_TRACE(row.code);
        const WaitingEvaluation* waiting = WaitingWithCode(row.code);
        ASSERT_NE(waiting, nullptr);
        const bool refused = row.code == refusedCode;
        EXPECT_EQ(row.status, refused ? semilla::k_StatusFinished : semilla::k_StatusSynced);
        // The files must exist exactly when the evaluation was refused: an accepted one loses
        // both, a refused one keeps both for the next sync.
        EXPECT_EQ(std::filesystem::exists(waiting->image), refused);
        EXPECT_EQ(std::filesystem::exists(waiting->audio), refused);
    }
}

TEST_F(SyncTest, WithoutInternetOrWithoutFinishedEvaluationsTheSyncPanelSaysSoAndNothingIsSent) {
    struct Case {
        int waiting;
        std::vector<std::string> arguments;
        const char* message;
    };
    // The order matters, because both cases run on the same app data: the case with no evaluations
    // must come before the one that stores some.
    const Case cases[] = {
        {0, {}, "No hay evaluaciones en esta sesión para sincronizar"},
        {1, {"--offline"}, "No hay conexión a internet.\nUna vez conectado, inténtelo nuevamente."},
    };
    for (const auto& [waiting, arguments, message] : cases) {
        SCOPED_TRACE(message);
        if (waiting) StoreFinishedEvaluations(waiting);
        // nlohmann turns a braced list of name and value pairs into an object, and the outer list
        // of objects into an array, which is the shape a script needs.
        const nlohmann::json steps = {
            {{"type", "waitForScene"}, {"scene", "MainMenu"}},
            {{"type", "press"}, {"path", "Canvas/SafeArea/SyncButton"}},
            {{"type", "expectText"}, {"path", "Canvas/SafeArea/SyncPanel/Panel/Message"}, {"text", message}},
            {{"type", "expectText"}, {"path", "Canvas/SafeArea/SyncPanel/Panel/Progress"}, {"text", ""}},
        };
        AppRun run = Play({steps.dump()}, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(RequestsTo(k_SyncPath).empty());
    }
    // Only the evaluation of the offline case is there, and it must still be waiting for upload.
    for (const auto& row : EvaluationRows()) EXPECT_EQ(row.status, semilla::k_StatusFinished);
}

}  // namespace
}  // namespace e2e
