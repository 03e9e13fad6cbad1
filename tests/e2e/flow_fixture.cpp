/*
 * Runs the app as a child process against an in-process evaluation server and reads back what the
 * run left behind. SetUp starts a server for the test, RunArguments joins the scripts and the
 * server's URLs into a command line, and Play or Launch runs it. Afterwards RequestsTo filters
 * what the server received, while EvaluationRows and SessionRows read the database in the data
 * folder. Runs of one test share that folder and server, so a later run can build on what an
 * earlier one stored.
 */
#include "flow_fixture.hpp"

#include <nlohmann/json.hpp>

#include "accounts.hpp"
#include "engine/io/sql.hpp"
#include "storage/database_schema.hpp"

namespace e2e {

void AppFlowTest::SetUpTestSuite() {
    // The accounts are static, so suites of derived fixtures in one process share them and only
    // the first loads the file.
    if (!s_accounts.empty()) return;
    std::string error;
    auto accounts = evalserver::LoadAccounts(EVALSERVER_EXAMPLE_ACCOUNTS, error);
    ASSERT_TRUE(accounts) << error;
    s_accounts = std::move(*accounts);
}

void AppFlowTest::SetUp() {
    evalserver::EvalServerConfig config;
    config.accounts = s_accounts;
    config.inboxDir = _root / "inbox";
    config.log = [](evalserver::LogLevel, std::string_view) {};
    _server = std::make_unique<evalserver::EvalServer>(std::move(config));
    ASSERT_TRUE(_server->Start());
}

// GoogleTest calls this even after a failed Start, so _server has to exist by then.
void AppFlowTest::TearDown() { _server->Stop(); }

AppRun AppFlowTest::Play(const std::vector<std::string>& scripts, const std::vector<std::string>& extraArguments) {
    return RunSemilla(RunArguments(scripts, extraArguments));
}

std::unique_ptr<testing_support::AppProcess> AppFlowTest::Launch(const std::vector<std::string>& scripts,
                                                                 const std::vector<std::string>& extraArguments,
                                                                 const std::filesystem::path& output) {
    return std::make_unique<testing_support::AppProcess>(RunArguments(scripts, extraArguments), output);
}

std::vector<std::string> AppFlowTest::RunArguments(const std::vector<std::string>& scripts,
                                                   const std::vector<std::string>& extraArguments) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const auto& script : scripts) {
        const std::string text = script.starts_with('[') ? script : ReadFile(SEMILLA_E2E_SCRIPTS "/" + script);
        // With exceptions off, text that does not parse gives a discarded value, which is not an
        // array: the test fails, but the other scripts are still joined. Scripts of 3 and 2 steps
        // give one array of 5.
        auto part = nlohmann::ordered_json::parse(text, nullptr, false);
        EXPECT_TRUE(part.is_array()) << script << " is not a list of steps";
        if (part.is_array()) steps.insert(steps.end(), part.begin(), part.end());
    }
    const auto scriptFile = _root / "script.json";
    WriteFile(scriptFile, steps.dump(2));
    std::vector<std::string> arguments{
        "--headless",
        "--script",
        scriptFile.string(),
        "--data-dir",
        DataDir().string(),
        "--set",
        "WebRequestManager._researcherAUTH_url=" + _server->ResearcherUrl(),
        "--set",
        "WebRequestManager._morvelUrl=" + _server->MorvelUrl(),
        "--set",
        "WebRequestManager._palundraUrl=" + _server->PalundraUrl(),
    };
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return arguments;
}

void AppFlowTest::SignInResearcher() {
    AppRun run = Play({"sign_in/researcher.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

std::vector<evalserver::ReceivedRequest> AppFlowTest::RequestsTo(std::string_view path) const {
    std::vector<evalserver::ReceivedRequest> found;
    for (auto& request : _server->Requests())
        if (request.path == path) found.push_back(std::move(request));
    return found;
}

namespace {

// Rows come in id order, so tests can index them. A missing file, a failed open and a failed query
// all give an empty list, just as an empty table does.
template <class T>
std::vector<T> ReadTable(const std::filesystem::path& file, const engine::SqlTable<T>& table) {
    if (!std::filesystem::exists(file)) return {};
    auto database = engine::SqlDatabase::Open(file.string());
    if (!database) return {};
    auto rows = database->Query(table, "SELECT * FROM " + table.Name() + " ORDER BY id");
    return rows ? std::move(*rows) : std::vector<T>{};
}

}  // namespace

std::vector<semilla::EvaluationsData> AppFlowTest::EvaluationRows() const {
    return ReadTable(DataDir() / "semilla.db", semilla::DatabaseSchema::EvaluationsTable());
}

std::vector<semilla::SessionData> AppFlowTest::SessionRows() const {
    return ReadTable(DataDir() / "semilla.db", semilla::DatabaseSchema::SessionTable());
}

bool LoggedInOrder(const std::string& log, std::string_view earlier, std::string_view later) {
    // Only the first occurrence of the earlier text counts, and the second search starts past its
    // end: in "abcb", "b" after "ab" is found at 3, not at 1.
    const auto first = log.find(earlier);
    return first != std::string::npos && log.find(later, first + earlier.size()) != std::string::npos;
}

}  // namespace e2e
