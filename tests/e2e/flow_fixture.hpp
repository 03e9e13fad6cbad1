#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_process.hpp"
#include "eval_server.hpp"
#include "model/evaluations_data.hpp"
#include "model/session_data.hpp"
#include "support/app_process.hpp"
#include "support/temp_dir.hpp"

namespace e2e {

// Demo accounts of tools/evalserver/accounts.example.json, as the scripts type them.
inline constexpr const char* k_ResearcherEmail = "investigadora@morvel.example";
inline constexpr const char* k_ResearcherPassword = "morvel-demo-1";
inline constexpr int k_ResearcherId = 101;
inline constexpr const char* k_EvaluatorEmail = "evaluador@palundra.example";
inline constexpr const char* k_EvaluatorPassword = "palundra-demo-1";
// The device name a headless run signs in with.
inline constexpr const char* k_HeadlessDevice = "headless-device";

// The app as a child process against the reference server, started in-process on free
// loopback ports with the demo accounts. Each test has its own data folder and inbox.
class AppFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Plays scripts of tests/e2e/scripts (a name such as "sign_in/researcher.json") or
    // steps given as JSON text (starting with '['), one after another in one headless run
    // with the app's content and the server's URLs.
    AppRun Play(const std::vector<std::string>& scripts, const std::vector<std::string>& extraArguments = {});
    // Starts the same run without waiting for it, its output going to `output`, so that a
    // test can stop or kill the app in the middle.
    std::unique_ptr<testing_support::AppProcess> Launch(const std::vector<std::string>& scripts,
                                                        const std::vector<std::string>& extraArguments,
                                                        const std::filesystem::path& output);
    // Signs the researcher in, as a script does; a test failure when it does not succeed.
    void SignInResearcher();

    evalserver::EvalServer& Server() { return *_server; }
    std::vector<evalserver::ReceivedRequest> RequestsTo(std::string_view path) const;

    std::filesystem::path DataDir() const { return _root / "data"; }
    // What the app has logged into its data folder so far.
    std::string AppLog() const { return ReadFile(DataDir() / "semilla.log"); }
    // The rows of the app's database, read with its own table mapping.
    std::vector<semilla::EvaluationsData> EvaluationRows() const;
    std::vector<semilla::SessionData> SessionRows() const;

private:
    // The command line of a headless run of those scripts, written into one script file.
    std::vector<std::string> RunArguments(const std::vector<std::string>& scripts,
                                          const std::vector<std::string>& extraArguments);

    static inline std::vector<evalserver::Account> s_accounts;
    testing_support::TempDir _root;
    std::unique_ptr<evalserver::EvalServer> _server;
};

// True when `later` is logged after `earlier` (both found).
bool LoggedInOrder(const std::string& log, std::string_view earlier, std::string_view later);

}  // namespace e2e
