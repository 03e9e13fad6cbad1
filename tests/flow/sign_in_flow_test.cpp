/*
 * Signs in against local test servers and checks the whole exchange: a researcher check, a token
 * request, then a user request that carries the token. The outcome of the first decides whether
 * the other two go to morvel or palundra. On success a session appears in GlobalData; on failure
 * the caller's callback gets the category of the request that failed and no session is set.
 * SignInTest uses the fixture's server with injected faults, while TokenBodyTest puts a small
 * server in place of morvel so that a test can choose the exact token body. The tests step the
 * engine until an outcome shows and only then look at it.
 */
#include <optional>
#include <string>
#include <vector>

#include "model/global_data.hpp"
#include "support/loopback.hpp"
#include "support/server_fixture.hpp"

namespace {

using engine::LogLevel;
using engine::RequestResult;
using evalserver::Endpoint;
using evalserver::FaultKind;
using net_testing::ServerTest;
using semilla::GlobalData;

// Returns the token part of an Authorization header. A header without the prefix comes back inside
// a marker text, so a comparison with a real token fails and the message shows what was sent.
std::string AfterBearer(const std::string& header) {
    const std::string prefix = "Bearer ";
    return header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string("<no bearer: " + header + ">");
}

class SignInTest : public ServerTest {
protected:
    // Starts an attempt and steps until the screen's callback has been called.
    std::optional<RequestResult> FailedAttempt(const std::string& email, const std::string& password) {
        // Results of an earlier attempt in the same test would otherwise end the wait at once and
        // be returned as this attempt's result.
        callbacks.clear();
        Manager().TryToLogIn(email, password, [this](RequestResult result) { callbacks.push_back(result); });
        // An attempt that succeeds by mistake loads MainMenu and calls nothing back, so that load
        // ends the wait too. The count below then fails and nullopt is returned, which equals none
        // of the expected results.
        if (!StepUntil([&] { return !callbacks.empty() || LastLoad() == "MainMenu"; })) return std::nullopt;
        // The extra frames give a second callback time to arrive, so that the count of one also
        // rules out a double report.
        StepFrames(3);
        EXPECT_EQ(callbacks.size(), 1u);
        return callbacks.empty() ? std::nullopt : std::optional(callbacks.front());
    }

    // Belongs to the fixture rather than to FailedAttempt, so a callback that comes after the
    // helper has returned still finds a live vector.
    std::vector<RequestResult> callbacks;
};

TEST_F(SignInTest, ResearcherSignsInOnMorvelWithTheExactRequests) {
    ASSERT_TRUE(SignInThroughServer(net_testing::k_ResearcherEmail, net_testing::k_ResearcherPassword));

    const semilla::SessionData& session = *GlobalData::Session;
    EXPECT_EQ(session.id, 1);
    EXPECT_EQ(session.user_id, net_testing::k_ResearcherId);
    EXPECT_EQ(session.name, net_testing::k_ResearcherName);
    EXPECT_EQ(session.email, net_testing::k_ResearcherEmail);
    EXPECT_EQ(session.platform, "morvel");
    // The saved session must equal the one in memory field for field, as far as its equality
    // operator compares them.
    EXPECT_EQ(Db().GetSavedSession(), session);

    auto researcher = RequestsTo(evalserver::k_ResearcherPath);
    ASSERT_EQ(researcher.size(), 1u);
    EXPECT_EQ(researcher[0].method, "POST");
    EXPECT_EQ(researcher[0].Header("Content-Type"), "application/json");
    // The body is compared as a whole string, which fixes the field order and the absence of
    // spaces, not just the values.
    EXPECT_EQ(researcher[0].body, "{\"email\":\"investigadora@morvel.example\",\"test_id\":1}");

    auto token = RequestsTo(evalserver::k_TokenPath);
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].platform, "morvel");
    EXPECT_EQ(token[0].method, "POST");
    EXPECT_EQ(token[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(token[0].body,
              "{\"email\":\"investigadora@morvel.example\",\"password\":\"clave de Ana\",\"device_name\":"
              "\"headless-device\"}");

    auto user = RequestsTo(evalserver::k_UserPath);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].platform, "morvel");
    EXPECT_EQ(user[0].method, "GET");
    EXPECT_EQ(user[0].body, "");
    // Checked before the header, since an empty token would match a bare "Bearer " and prove
    // nothing.
    EXPECT_FALSE(session.token.empty());
    EXPECT_EQ(user[0].Header("Authorization"), "Bearer " + session.token);

    // The token and the password are secrets: only the token's length is logged.
    std::string logged = AllLogged();
    EXPECT_EQ(logged.find(session.token), std::string::npos);
    EXPECT_EQ(logged.find(net_testing::k_ResearcherPassword), std::string::npos);
    EXPECT_TRUE(Logged().Contains(LogLevel::Info, "Token received from morvel (" +
                                                      std::to_string(session.token.size()) + " characters)"));
}

// One token request in total, and that one on palundra, shows that a refused researcher check
// leads straight there without a try on morvel first.
TEST_F(SignInTest, EvaluatorWhomTheResearcherCheckRefusesSignsInOnPalundra) {
    ASSERT_TRUE(SignInThroughServer(net_testing::k_EvaluatorEmail, net_testing::k_EvaluatorPassword));
    EXPECT_EQ(GlobalData::Session->platform, "palundra");
    EXPECT_EQ(GlobalData::Session->user_id, net_testing::k_EvaluatorId);
    auto token = RequestsTo(evalserver::k_TokenPath);
    auto user = RequestsTo(evalserver::k_UserPath);
    ASSERT_EQ(token.size(), 1u);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(token[0].platform, "palundra");
    EXPECT_EQ(user[0].platform, "palundra");
}

// Each row makes one request fail and names both the result the screen gets and the warning
// logged. The same kind of failure gives the same category at either request: a stall or a drop is
// a ConnectionError, an error status a ProtocolError, an empty body a DataProcessingError.
TEST_F(SignInTest, FailedAttemptsReachTheScreenWithTheCategoryOfTheFailedRequest) {
    struct Case {
        const char* name;
        // Without a fault the server answers normally, so the wrong password alone has to cause
        // the refusal.
        std::optional<evalserver::FaultRule> fault;
        const char* password;
        RequestResult expected;
        const char* warning;
    };
    // The warnings show the platform and the email in capitals, although the requests carry the
    // email as typed.
    const char* tokenProblem =
        "There was a problem when requesting the Token from MORVEL using the email: INVESTIGADORA@MORVEL.EXAMPLE";
    const char* userProblem =
        "There was a problem when trying to get the User from MORVEL using the email: INVESTIGADORA@MORVEL.EXAMPLE";
    const std::vector<Case> cases = {
        {"wrong password", std::nullopt, "not the password", RequestResult::ProtocolError, tokenProblem},
        {"token stalls", evalserver::FaultRule{Endpoint::Token, {FaultKind::Stall}, 0},
         net_testing::k_ResearcherPassword, RequestResult::ConnectionError, tokenProblem},
        {"token body empty", evalserver::FaultRule{Endpoint::Token, {FaultKind::EmptyBody}, 0},
         net_testing::k_ResearcherPassword, RequestResult::DataProcessingError, tokenProblem},
        {"user refused", evalserver::FaultRule{Endpoint::User, {FaultKind::ErrorStatus, 401}, 0},
         net_testing::k_ResearcherPassword, RequestResult::ProtocolError, userProblem},
        {"user dropped", evalserver::FaultRule{Endpoint::User, {FaultKind::Drop}, 0},
         net_testing::k_ResearcherPassword, RequestResult::ConnectionError, userProblem},
        {"user body empty", evalserver::FaultRule{Endpoint::User, {FaultKind::EmptyBody}, 0},
         net_testing::k_ResearcherPassword, RequestResult::DataProcessingError, userProblem},
        {"user body not JSON", evalserver::FaultRule{Endpoint::User, {FaultKind::NonJsonBody}, 0},
         net_testing::k_ResearcherPassword, RequestResult::DataProcessingError, "Failed to parse JSON: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server outlives each round, so a rule left from the previous row would spoil the
        // next one.
        Server().ClearFaults();
        if (c.fault) Server().InjectFault(*c.fault);
        // Stalls are announced to the fixture for the stalling row alone and withdrawn again for
        // the rows after it.
        ExpectStalls(c.fault && c.fault->fault.kind == FaultKind::Stall);
        // Several rows expect the same warning text, so an entry from an earlier row must not
        // satisfy a later one.
        Logged().Clear();
        EXPECT_EQ(FailedAttempt(net_testing::k_ResearcherEmail, c.password), c.expected);
        EXPECT_TRUE(Logged().Contains(LogLevel::Warning, c.warning));
        EXPECT_FALSE(GlobalData::Session.has_value());
        EXPECT_FALSE(Db().CheckIfSessionIsSaved());
        EXPECT_NE(LastLoad(), "MainMenu");
    }
}

// The researcher check cannot be reached here, and that counts as not being a researcher: the
// token is then asked of palundra, whose failure is what the screen hears.
TEST_F(SignInTest, NoConnectionAtAllSendsTheAttemptToPalundraWhereTheTokenFails) {
    std::string nowhere = net_testing::ClosedUrl();
    SetWebField("_researcherAUTH_url", nowhere + "/api/v1/researcher");
    SetWebField("_palundraUrl", nowhere);
    EXPECT_EQ(FailedAttempt(net_testing::k_ResearcherEmail, net_testing::k_ResearcherPassword),
              RequestResult::ConnectionError);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "There was a problem when requesting the Token from PALUNDRA"));
    // The morvel address still points to the running server, so an attempt sent there by mistake
    // would leave a request in this list.
    EXPECT_TRUE(Server().Requests().empty());
}

// Drives the web layer directly, without the manager, to see everything it hands back. The token
// and the platform were obtained before the user request failed, so they must be filled in even
// though the result is an error.
TEST_F(SignInTest, FailedUserRequestStillReportsTheRealTokenAndPlatform) {
    Server().InjectFault({Endpoint::User, {FaultKind::ErrorStatus, 500}, 1});
    std::optional<semilla::RequestedInformation> info;
    Web().StartRoutine(Web().StartLoginWebRequest(net_testing::k_ResearcherEmail, net_testing::k_ResearcherPassword,
                                                  "tablet-7", [&](semilla::RequestedInformation i) {
                                                      // A second call would overwrite the first
                                                      // information unnoticed, hence the check before
                                                      // emplace.
                                                      EXPECT_FALSE(info.has_value()) << "called twice";
                                                      info.emplace(std::move(i));
                                                  }));
    ASSERT_TRUE(StepUntil([&] { return info.has_value(); }));
    auto user = RequestsTo(evalserver::k_UserPath);
    ASSERT_EQ(user.size(), 1u);
    // The reported token is compared with the one the server received, so neither a placeholder
    // nor an empty value can pass.
    EXPECT_EQ(info->token, AfterBearer(user[0].Header("Authorization")));
    EXPECT_EQ(info->platform, "morvel");
    EXPECT_EQ(info->email, net_testing::k_ResearcherEmail);
    EXPECT_EQ(info->request->Url(), Server().MorvelUrl() + "/api/v1/user");
    EXPECT_EQ(info->request->Result(), RequestResult::ProtocolError);
    EXPECT_NE(RequestsTo(evalserver::k_TokenPath).at(0).body.find("\"device_name\":\"tablet-7\""), std::string::npos);
}

// A platform whose token endpoint answers with a given body; it records what the user
// request carried.
class TokenBodyTest : public ServerTest {
protected:
    // Only the researcher and morvel addresses are redirected, and the researcher route answers
    // with success, so a sign-in goes to morvel's token route on this server.
    void SetUp() override {
        ServerTest::SetUp();
        auto& routes = platform.Routes();
        routes.Post("/api/v1/researcher", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        routes.Post("/api/v1/sanctum/token", [this](const httplib::Request&, httplib::Response& res) {
            // The member is read when the request arrives, so a test must set tokenBody before it
            // starts the attempt.
            res.set_content(tokenBody, "text/plain");
        });
        routes.Get("/api/v1/user", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's own threads while the tests read the vector, so both
            // sides take the mutex.
            std::lock_guard lock(mutex);
            authorizations.push_back(req.get_header_value("Authorization"));
            // The extra array is a field the session has no place for; the sign-in must succeed in
            // spite of it.
            res.set_content("{\"id\":9,\"name\":\"Eva\",\"extra\":[1,2]}", "application/json");
        });
        ASSERT_TRUE(platform.Start());
        SetWebField("_researcherAUTH_url", platform.Url() + "/api/v1/researcher");
        SetWebField("_morvelUrl", platform.Url());
    }

    testing_support::LoopbackServer platform;
    std::string tokenBody;
    std::mutex mutex;
    std::vector<std::string> authorizations;
};

// The token is taken as it stands, neither trimmed nor parsed: the session and the Authorization
// header must both hold the two leading spaces, the tab and the JSON text.
TEST_F(TokenBodyTest, WholeBodyIsTheTokenWhateverItHolds) {
    // Leading spaces, a tab and JSON inside; HTTP itself drops whitespace at a header's end.
    tokenBody = "  12|tok\ten {\"token\":\"x\"}";
    // A successful sign-in does not call back, so a call of any kind counts as a failure.
    Manager().TryToLogIn("eva@example.org", "pw", [](RequestResult r) { ADD_FAILURE() << RequestResultName(r); });
    ASSERT_TRUE(StepUntil([&] { return GlobalData::Session.has_value(); }));
    EXPECT_EQ(GlobalData::Session->token, tokenBody);
    EXPECT_EQ(GlobalData::Session->user_id, 9);
    std::lock_guard lock(mutex);
    ASSERT_EQ(authorizations.size(), 1u);
    EXPECT_EQ(authorizations[0], "Bearer " + tokenBody);
}

TEST_F(TokenBodyTest, TokenRequestThatSucceedsWithoutABodyIsADataProcessingErrorNeverAnEmptyBearer) {
    // A body of blanks counts as no token, just like an empty one.
    for (const char* body : {"", " \t "}) {
        SCOPED_TRACE(std::string("body \"") + body + "\"");
        tokenBody = body;
        Logged().Clear();
        std::vector<RequestResult> results;
        Manager().TryToLogIn("eva@example.org", "pw", [&](RequestResult r) { results.push_back(r); });
        ASSERT_TRUE(StepUntil([&] { return !results.empty(); }));
        StepFrames(3);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), RequestResult::DataProcessingError);
        EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "There was a problem when requesting the Token from MORVEL"));
        EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "without a token"));
        EXPECT_FALSE(GlobalData::Session.has_value());
        std::lock_guard lock(mutex);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(authorizations.empty()) << "the user request was sent with \"" << authorizations.front() << "\"";
    }
}

// A CR LF inside the value would end the Authorization line and turn the rest, "X-Injected: yes",
// into a header of its own. The attempt therefore has to stop before the user request, with the
// same category as a missing token.
TEST_F(TokenBodyTest, TokenThatWouldBreakTheHeaderLineIsNeverSent) {
    tokenBody = "abc\r\nX-Injected: yes";
    std::vector<RequestResult> results;
    Manager().TryToLogIn("eva@example.org", "pw", [&](RequestResult r) { results.push_back(r); });
    ASSERT_TRUE(StepUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results.front(), RequestResult::DataProcessingError);
    EXPECT_FALSE(GlobalData::Session.has_value());
    std::lock_guard lock(mutex);
    EXPECT_TRUE(authorizations.empty());
}

}  // namespace
