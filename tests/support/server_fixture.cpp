/*
 * Adds a WebRequestManager to the persistent root and points it at a server running in the test
 * process. The accounts are hashed once and shared through a static list, while each test gets its
 * own server and inbox. Sign-in results are seen from outside, in the scene load history and the
 * global session.
 */
#include "support/server_fixture.hpp"

#include "accounts.hpp"
#include "support/loopback.hpp"

namespace net_testing {

// Starting a server and stopping it again yields a well-formed local URL whose listener is gone.
std::string ClosedUrl() {
    testing_support::LoopbackServer closed;
    closed.Start();
    std::string url = closed.Url();
    closed.Stop();
    return url;
}

void ServerTest::SetUpTestSuite() {
    // The list is static and this runs for each suite derived from the fixture, so a filled list
    // is kept.
    if (!s_accounts.empty()) return;
    // Hashing is slow on purpose; once per test program is enough.
    s_accounts = {
        {k_ResearcherEmail, evalserver::HashPassword(k_ResearcherPassword), k_ResearcherId, k_ResearcherName,
         "morvel", "https://morvel.example/photos/101.png", {1}},
        {k_EvaluatorEmail, evalserver::HashPassword(k_EvaluatorPassword), k_EvaluatorId, "Luis Evaluador",
         "palundra", "", {}},
    };
}

void ServerTest::SetUp() {
    evalserver::EvalServerConfig config;
    config.accounts = s_accounts;
    config.inboxDir = _inbox.Path() / "inbox";
    config.log = [](evalserver::LogLevel, std::string_view) {};
    _server = std::make_unique<evalserver::EvalServer>(std::move(config));
    ASSERT_TRUE(_server->Start());

    // This takes the place of the base SetUp, which would build a root without the web component.
    // The callback runs while awakening is deferred, so the fields are in place before the
    // components awake. _web is assigned first because SetWebField dereferences it.
    BuildRoot([this](semilla::GameManager& manager) {
        _web = &manager.GetGameObject().AddComponent<semilla::WebRequestManager>();
        core_testing::SetField(manager, "_webRequestManager", k_RootName);
        SetWebField("_researcherAUTH_url", _server->ResearcherUrl());
        SetWebField("_morvelUrl", _server->MorvelUrl());
        SetWebField("_palundraUrl", _server->PalundraUrl());
    });
    StepFrames(1);  // start-up: no session is stored, so the sign-in scene is asked for
}

void ServerTest::TearDown() { _server->Stop(); }

bool ServerTest::StepUntil(const std::function<bool()>& done, double realTimeout) {
    return testing_support::StepUntil(GetEngine(), done, realTimeout);
}

// A refusal is recorded as a failure by the callback, but the wait still runs until its time-out.
// Success shows as a request for MainMenu, and a session must be set as well.
bool ServerTest::SignInThroughServer(const std::string& email, const std::string& password) {
    Manager().TryToLogIn(email, password, [](engine::RequestResult result) {
        ADD_FAILURE() << "sign-in failed: " << engine::RequestResultName(result);
    });
    bool signedIn = StepUntil([&] { return LastLoad() == "MainMenu"; });
    StepFrames(1);
    return signedIn && semilla::GlobalData::Session.has_value();
}

std::vector<evalserver::ReceivedRequest> ServerTest::RequestsTo(std::string_view path) const {
    std::vector<evalserver::ReceivedRequest> found;
    for (auto& request : _server->Requests())
        if (request.path == path) found.push_back(request);
    return found;
}

std::string ServerTest::AllLogged() {
    std::string all;
    for (const auto& entry : Logged().Entries()) all += entry.message + "\n";
    return all;
}

}  // namespace net_testing
