#pragma once

// The persistent manager root with a WebRequestManager pointed at an in-process reference
// evaluation server, for the sign-in and sync tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eval_server.hpp"
#include "net/web_request_manager.hpp"
#include "support/persistent_root_fixture.hpp"
#include "support/temp_dir.hpp"

namespace net_testing {

inline constexpr const char* k_ResearcherEmail = "investigadora@morvel.example";
inline constexpr const char* k_ResearcherPassword = "clave de Ana";
inline constexpr int k_ResearcherId = 101;
inline constexpr const char* k_ResearcherName = "Ana Investigadora";
inline constexpr const char* k_EvaluatorEmail = "evaluador@palundra.example";
inline constexpr const char* k_EvaluatorPassword = "clave de Luis";
inline constexpr int k_EvaluatorId = 201;

// A URL where nothing listens.
std::string ClosedUrl();

class ServerTest : public core_testing::PersistentRootTest {
protected:
    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    evalserver::EvalServer& Server() { return *_server; }
    semilla::WebRequestManager& Web() { return *_web; }
    // Sets a WebRequestManager setting as scene data does.
    void SetWebField(const std::string& field, const engine::Value& value) {
        core_testing::SetField(*_web, field, value);
    }

    // A stall timeout short enough for a test that waits for one; a server doing real work
    // (a password hash) keeps the default.
    void ExpectStalls(bool expected) { SetWebField("_stallTimeoutSeconds", expected ? 1.0 : 60.0); }

    bool StepUntil(const std::function<bool()>& done, double realTimeout = 10.0);
    // Signs in through the server; true once the main menu has been asked for.
    bool SignInThroughServer(const std::string& email, const std::string& password);
    std::vector<evalserver::ReceivedRequest> RequestsTo(std::string_view path) const;
    // The text of every log entry, for checks that a secret never reached it.
    std::string AllLogged();

private:
    static inline std::vector<evalserver::Account> s_accounts;
    testing_support::TempDir _inbox;
    std::unique_ptr<evalserver::EvalServer> _server;
    semilla::WebRequestManager* _web = nullptr;
};

}  // namespace net_testing
