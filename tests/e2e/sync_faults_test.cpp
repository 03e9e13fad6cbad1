// Syncs that go wrong in each way a server or the network can make them go wrong, played
// by the real app against the reference server's injected faults: what the sync panel
// reports, what becomes of each row and its media files, and that the next sync, with the
// server well again, leaves every evaluation synced and stored exactly once.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/sql.hpp"
#include "eval_server.hpp"
#include "flow_fixture.hpp"
#include "model/evaluation.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using evalserver::Fault;
using evalserver::FaultKind;
using nlohmann::json;

// What the headless microphone hears while the story is told.
constexpr const char* k_HeardRecording = SEMILLA_CONTENT_DIR "/audio/narration/media/tell_story.ogg";
const std::vector<std::string> k_Codes = {"FALLA-1", "FALLA-2"};
constexpr const char* k_SyncMessage = "Canvas/SafeArea/SyncPanel/Panel/Message";
constexpr const char* k_SyncProgress = "Canvas/SafeArea/SyncPanel/Panel/Progress";

// How the faulted sync ends: with the closing report, or with the app killed while its
// first upload is under way.
enum class Ending { Report, Killed };

struct SyncFaultCase {
    const char* name;
    std::optional<Fault> fault;  // aimed at the first upload; none: the server answers well
    bool serverUnreachable;      // the app is pointed at a port where nothing listens
    double stallTimeoutSeconds;  // 0: the app's own
    Ending ending;
    std::vector<bool> accepted;  // per evaluation, in the order they are uploaded
    std::size_t copiesStored;    // uploads the server holds after the faulted sync
};
void PrintTo(const SyncFaultCase& c, std::ostream* os) { *os << c.name; }

const SyncFaultCase k_Cases[] = {
    {"JsonAnswer", std::nullopt, false, 0, Ending::Report, {true, true}, 2},
    {"EmptyBody", Fault{FaultKind::EmptyBody}, false, 0, Ending::Report, {false, true}, 1},
    {"NotJson", Fault{FaultKind::NonJsonBody}, false, 0, Ending::Report, {false, true}, 1},
    {"ClientError", Fault{FaultKind::ErrorStatus, 422}, false, 0, Ending::Report, {false, true}, 1},
    {"ServerError", Fault{FaultKind::ErrorStatus, 503}, false, 0, Ending::Report, {false, true}, 1},
    {"ResetMidBody", Fault{FaultKind::Reset}, false, 0, Ending::Report, {false, true}, 1},
    {"ClosedUnanswered", Fault{FaultKind::Drop}, false, 0, Ending::Report, {false, true}, 1},
    {"Stall", Fault{FaultKind::Stall}, false, 3, Ending::Report, {false, true}, 1},
    {"ConnectionRefused", std::nullopt, true, 0, Ending::Report, {false, false}, 0},
    {"KilledWaitingForTheAnswer", Fault{FaultKind::Stall}, false, 0, Ending::Killed, {false, false}, 0},
    {"KilledAfterTheServerStoredIt", Fault{FaultKind::Hold, 0, 3600}, false, 0, Ending::Killed, {false, false}, 1},
};

// The closing report of a sync of `total` evaluations of which `accepted` were accepted.
std::string Report(int accepted, int total) {
    std::string report =
        accepted == 1 ? "Fin de la sincronización.\nSe sincronizó con éxito 1 evaluacion de un total de " +
                            std::to_string(total) + "."
                      : "Fin de la sincronización.\nSe sincronizaron con éxito " + std::to_string(accepted) +
                            " evaluaciones de un total de " + std::to_string(total) + ".";
    const int rejected = total - accepted;
    if (rejected == 1) report += "\n\n1 evaluación no fue sincronizada. Inténtelo más tarde.";
    if (rejected > 1)
        report += "\n\n" + std::to_string(rejected) + " evaluaciones no fueron sincronizadas. Inténtelo más tarde.";
    return report;
}

// Presses sync on the main menu and waits for the panel to show `message`.
std::string SyncShowing(const std::string& message, double timeout) {
    return json::array({
                           {{"type", "waitForScene"}, {"scene", "MainMenu"}, {"timeout", 5}},
                           {{"type", "press"}, {"path", "Canvas/SafeArea/SyncButton"}},
                           {{"type", "waitForText"}, {"path", k_SyncMessage}, {"text", message}, {"timeout", timeout}},
                           {{"type", "expectText"}, {"path", k_SyncProgress}, {"text", ""}},
                       })
        .dump();
}

// A main-menu script of tests/e2e/scripts with another child code typed into the code field.
std::string WithCode(const std::string& script, const std::string& code) {
    json steps = json::parse(ReadFile(SEMILLA_E2E_SCRIPTS "/" + script));
    for (auto& step : steps)
        if (step.value("type", "") == "type" && step.value("path", "").ends_with("CodeField")) step["text"] = code;
    return steps.dump();
}

// Where the verbal order of the content reaches the story.
int StorySectionIndex() {
    const json boot = json::parse(ReadFile(SEMILLA_CONTENT_DIR "/scenes/Boot.json"));
    for (const auto& object : boot.at("objects"))
        for (const auto& component : object.value("components", json::array()))
            if (component.contains("_verbalEvaluationSectionsOrder")) {
                const auto& order = component.at("_verbalEvaluationSectionsOrder");
                auto story = std::find(order.begin(), order.end(), "BW_Oral_Communication");
                if (story != order.end()) return static_cast<int>(story - order.begin());
            }
    ADD_FAILURE() << "the verbal order has no story";
    return 0;
}

// A TCP port on loopback that refuses connections: bound, so nobody else takes it, but not
// listening.
class ClosedPort {
public:
    ClosedPort() : _fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_fd >= 0 && bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
    }
    ~ClosedPort() {
        if (_fd >= 0) close(_fd);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    int _fd;
    int _port = 0;
};

bool WaitUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The media of one evaluation as the app made them.
struct Media {
    fs::path image;
    fs::path audio;
    std::string imageBytes;
    std::string audioBytes;
};

class SyncFaultsTest : public AppFlowTest, public ::testing::WithParamInterface<SyncFaultCase> {
protected:
    void SetUp() override {
        AppFlowTest::SetUp();
        SignInResearcher();
        for (const auto& code : k_Codes) {
            ASSERT_NO_FATAL_FAILURE(PlayEvaluation(code));
            // The media are named after their evaluation's creation second, so the next one
            // begins in a later second.
            const std::time_t finished = std::time(nullptr);
            while (std::time(nullptr) == finished) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const auto& row : EvaluationRows()) {
            ASSERT_EQ(row.status, semilla::k_StatusFinished) << row.code;
            const semilla::Evaluation evaluation(row);
            Media media{evaluation.Assessment.WriteNameImagePath, evaluation.Assessment.StoryAudioPath, {}, {}};
            media.imageBytes = ReadFile(media.image);
            media.audioBytes = ReadFile(media.audio);
            ASSERT_FALSE(media.imageBytes.empty() || media.audioBytes.empty()) << row.code;
            _media[row.code] = std::move(media);
        }
        ASSERT_EQ(_media.size(), k_Codes.size());
    }

    // A verbal evaluation through the app: the name written, the question worlds and the
    // drum passed over (they are played by tests of their own), the story told, the
    // closing video, back on the main menu with the evaluation finished.
    void PlayEvaluation(const std::string& code) {
        AppRun run = Play({WithCode("main_menu/fill_form.json", code), "sync/write_name.json"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
        ASSERT_TRUE(database);
        ASSERT_EQ(database->Execute("UPDATE EvaluationsData SET evaluationSectionIndex = ? WHERE code = ?",
                                    {std::int64_t{StorySectionIndex()}, code}),
                  1);
        run = Play({WithCode("main_menu/resume.json", code), "sync/tell_story.json"},
                   {"--microphone", k_HeardRecording});
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    // Makes the first sync under the fault: played to its report, or killed in the middle.
    void SyncUnderTheFault(const SyncFaultCase& c) {
        std::vector<std::string> arguments;
        std::optional<ClosedPort> closedPort;
        if (c.serverUnreachable) {
            closedPort.emplace();
            arguments = {"--set", "WebRequestManager._morvelUrl=" + closedPort->Url()};
        }
        if (c.stallTimeoutSeconds > 0)
            arguments.insert(arguments.end(), {"--set", "WebRequestManager._stallTimeoutSeconds=" +
                                                            std::to_string(c.stallTimeoutSeconds)});
        const int accepted = static_cast<int>(std::count(c.accepted.begin(), c.accepted.end(), true));
        const int total = static_cast<int>(k_Codes.size());
        if (c.ending == Ending::Report) {
            AppRun run = Play({SyncShowing(Report(accepted, total), 30)}, arguments);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            return;
        }
        // Killed once the server holds the first upload as far as this fault lets it.
        auto app =
            Launch({SyncShowing(Report(accepted, total), 600)}, arguments, DataDir().parent_path() / "killed.txt");
        ASSERT_TRUE(app->Started());
        const bool reached = WaitUntil([&] {
            return RequestsTo(evalserver::k_SyncPath).size() == 1 && Server().Uploads().size() == c.copiesStored;
        });
        kill(app->Pid(), SIGKILL);
        EXPECT_EQ(app->Wait(), -1) << "the app ended before it was killed";
        ASSERT_TRUE(reached) << "the upload did not reach the server";
    }

    // The codes of the evaluations in the order of their first upload.
    std::vector<std::string> UploadOrder() const {
        std::vector<std::string> order;
        for (const auto& request : RequestsTo(evalserver::k_SyncPath)) {
            const evalserver::FormField* document = request.Field("json");
            const std::string code =
                document ? json::parse(document->value, nullptr, false).value("code", std::string()) : std::string();
            if (std::find(order.begin(), order.end(), code) == order.end()) order.push_back(code);
        }
        return order;
    }

    // Accepted: synced and its files gone; otherwise waiting with its files as they were.
    void ExpectRows(const std::function<bool(const std::string& code)>& accepted) {
        for (const auto& row : EvaluationRows()) {
            SCOPED_TRACE(row.code);
            const Media& media = _media.at(row.code);
            if (accepted(row.code)) {
                EXPECT_EQ(row.status, semilla::k_StatusSynced);
                EXPECT_FALSE(fs::exists(media.image));
                EXPECT_FALSE(fs::exists(media.audio));
            } else {
                EXPECT_EQ(row.status, semilla::k_StatusFinished);
                EXPECT_EQ(ReadFile(media.image), media.imageBytes);
                EXPECT_EQ(ReadFile(media.audio), media.audioBytes);
            }
        }
    }

    std::map<std::string, Media> _media;
};

TEST_P(SyncFaultsTest, EachEvaluationGetsOneResultKeepsItsFilesUnlessAcceptedAndTheNextSyncTakesTheRestOnce) {
    const SyncFaultCase& c = GetParam();
    if (c.fault) Server().InjectFault({evalserver::Endpoint::Sync, *c.fault, 1});

    ASSERT_NO_FATAL_FAILURE(SyncUnderTheFault(c));
    const std::vector<std::string> order = UploadOrder();
    EXPECT_EQ(RequestsTo(evalserver::k_SyncPath).size(), order.size()) << "an evaluation was sent twice";
    ExpectRows([&](const std::string& code) {
        auto sent = std::find(order.begin(), order.end(), code);
        return sent != order.end() && c.accepted.at(static_cast<std::size_t>(sent - order.begin()));
    });
    EXPECT_EQ(Server().Uploads().size(), c.copiesStored);
    EXPECT_EQ(AppLog().find("an upload result arrived outside a sync"), std::string::npos)
        << "a row was reported twice";

    Server().ClearFaults();
    const int waiting = static_cast<int>(std::count(c.accepted.begin(), c.accepted.end(), false));
    const std::string nextMessage =
        waiting ? Report(waiting, waiting) : "No hay evaluaciones en esta sesión para sincronizar";
    AppRun next = Play({SyncShowing(nextMessage, 30)});
    ASSERT_EQ(next.exitCode, 0) << next.output;
    ExpectRows([](const std::string&) { return true; });

    // Each evaluation stored once, with the files the app made.
    std::set<std::string> storedCodes;
    for (const auto& stored : Server().Uploads()) {
        const std::string code = json::parse(ReadFile(stored.document)).value("code", std::string());
        SCOPED_TRACE(code);
        EXPECT_TRUE(storedCodes.insert(code).second) << "stored twice";
        ASSERT_TRUE(_media.count(code));
        EXPECT_EQ(ReadFile(stored.image), _media.at(code).imageBytes);
        EXPECT_EQ(ReadFile(stored.audio), _media.at(code).audioBytes);
    }
    EXPECT_EQ(storedCodes, std::set<std::string>(k_Codes.begin(), k_Codes.end()));
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncFaultsTest, ::testing::ValuesIn(k_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
