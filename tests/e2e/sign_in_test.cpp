// Signing in through the sign-in screen against the reference server: what reaches the
// screen, what is stored and what goes over the wire.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "eval_server.hpp"
#include "flow_fixture.hpp"

namespace e2e {
namespace {

using evalserver::k_ResearcherPath;
using evalserver::k_TokenPath;
using evalserver::k_UserPath;

// Plays sign-in scripts in the app and then compares what the reference server recorded with what
// the app kept. A successful sign-in leaves three requests: the researcher check, the token
// request and the user request that carries the token. The tests read them back with RequestsTo,
// and look at SessionRows and AppLog for what was stored or written down. The first test also
// starts the app a second time on the same data, to show that a stored session needs no further
// request.
class SignInTest : public AppFlowTest {};

bool IsBearerToken(const std::string& header) {
    const std::string prefix = "Bearer ";
    // The length is tested exactly: 7 characters of prefix and 64 of token make 71, so a shorter
    // or longer token fails.
    if (!header.starts_with(prefix) || header.size() != prefix.size() + 64) return false;
    // The search starts behind the prefix, whose own letters are not all hexadecimal digits;
    // capital digits are refused too.
    return header.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

TEST_F(SignInTest, AResearcherSignsInOnMorvelWithTheExactRequests) {
    AppRun run = Play({"sign_in/researcher.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto researcher = RequestsTo(k_ResearcherPath);
    // An assertion that ends the test, because the lines below index the first element; the same
    // holds for the other size checks.
    ASSERT_EQ(researcher.size(), 1u);
    EXPECT_EQ(researcher[0].method, "POST");
    EXPECT_EQ(researcher[0].Header("Content-Type"), "application/json");
    // The body is compared as text, so the order of the members and the absence of spaces count as
    // well as the values.
    EXPECT_EQ(researcher[0].body, R"({"email":"investigadora@morvel.example","test_id":1})");

    auto token = RequestsTo(k_TokenPath);
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].platform, "morvel");
    EXPECT_EQ(token[0].method, "POST");
    EXPECT_EQ(token[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(token[0].body, std::string(R"({"email":"investigadora@morvel.example","password":"morvel-demo-1",)") +
                                 R"("device_name":")" + k_HeadlessDevice + R"("})");

    auto user = RequestsTo(k_UserPath);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].platform, "morvel");
    EXPECT_EQ(user[0].method, "GET");
    EXPECT_TRUE(user[0].body.empty());
    const std::string bearer = user[0].Header("Authorization");
    EXPECT_TRUE(IsBearerToken(bearer)) << bearer;

    auto sessions = SessionRows();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].user_id, k_ResearcherId);
    EXPECT_EQ(sessions[0].name, "Ana Investigadora");
    EXPECT_EQ(sessions[0].email, k_ResearcherEmail);
    EXPECT_EQ(sessions[0].platform, "morvel");
    // Skips the 7 characters of "Bearer " to get the bare token, which is then searched for in the
    // database row and the log.
    const std::string token64 = bearer.substr(7);
    // An empty column would pass the next check without proving anything, so the stored token must
    // first be shown to exist.
    EXPECT_FALSE(sessions[0].token.empty());
    EXPECT_EQ(sessions[0].token.find(token64), std::string::npos) << "the token is stored in clear";
    EXPECT_EQ(AppLog().find(token64), std::string::npos) << "the token reached the log";
    EXPECT_EQ(AppLog().find(k_ResearcherPassword), std::string::npos) << "the password reached the log";

    // The stored session opens the main menu at the next start, without a server.
    AppRun again = Play({R"([{"type": "waitForScene", "scene": "MainMenu", "timeout": 5},
        {"type": "expectText", "path": "Canvas/SafeArea/SessionText", "contains": "Ana Investigadora"}])"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    // The three requests are those of the first run; the second start must add none.
    EXPECT_EQ(Server().Requests().size(), 3u);
}

TEST_F(SignInTest, AnEvaluatorWhoIsNoResearcherSignsInOnPalundraAndSignsOut) {
    AppRun run = Play({"sign_in/evaluator_and_sign_out.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto researcher = RequestsTo(k_ResearcherPath);
    ASSERT_EQ(researcher.size(), 1u);
    EXPECT_EQ(researcher[0].body, R"({"email":"evaluador@palundra.example","test_id":1})");
    auto token = RequestsTo(k_TokenPath);
    auto user = RequestsTo(k_UserPath);
    ASSERT_EQ(token.size(), 1u);
    ASSERT_EQ(user.size(), 1u);
    // Both requests must reach the same platform, since the token is issued by one and used on the
    // other.
    EXPECT_EQ(token[0].platform, "palundra");
    EXPECT_EQ(user[0].platform, "palundra");
    EXPECT_TRUE(IsBearerToken(user[0].Header("Authorization")));
    EXPECT_TRUE(SessionRows().empty()) << "signing out keeps the session";
}

TEST_F(SignInTest, AWrongPasswordShowsTheProtocolErrorAndAllowsAnotherAttempt) {
    AppRun run = Play({"sign_in/wrong_password.json"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Only the two complete attempts reached the server; the user was never asked for.
    EXPECT_EQ(RequestsTo(k_ResearcherPath).size(), 2u);
    // Each attempt gets as far as asking for a token. With no token granted there is nothing to
    // authorise a user request with, so that list stays empty.
    EXPECT_EQ(RequestsTo(k_TokenPath).size(), 2u);
    EXPECT_TRUE(RequestsTo(k_UserPath).empty());
    EXPECT_TRUE(SessionRows().empty());
    // The log writes the platform and the email in capitals, so the searched text does too.
    EXPECT_NE(AppLog().find("There was a problem when requesting the Token from MORVEL using the email: "
                            "INVESTIGADORA@MORVEL.EXAMPLE"),
              std::string::npos);
}

TEST_F(SignInTest, WithoutInternetOnlyTheNoInternetWarningShowsAndNothingIsSent) {
    AppRun run = Play({"sign_in/offline.json"}, {"--offline"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Looks at the requests to all paths, so even the researcher check, the first step of a
    // sign-in, must not be sent.
    EXPECT_TRUE(Server().Requests().empty());
    EXPECT_TRUE(SessionRows().empty());
}

}  // namespace
}  // namespace e2e
