/*
 * Runs a real EvalServer on loopback ports and checks its HTTP answers against what it reports
 * about itself: recorded requests, stored uploads, inbox files and log lines. A test gets its own
 * temporary folder, log and running server, while the hashed accounts are shared by its suite. The
 * usual path is to sign in for a bearer token, send a request through the httplib client, then
 * query the server. Where the timing or shape of the raw bytes matters, socket-level clients take
 * over. Sign-ins are recorded as requests and can use up a token fault, so their place in a test
 * matters.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "eval_server.hpp"
#include "test_helpers.hpp"

namespace evalserver {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogLines;
using testing::PortOf;
using testing::RawClient;
using testing::ReadFile;
using testing::SlowClient;
using testing::TempDir;

// Upper bound for waiting on something the server does in another thread. A passing test goes on
// as soon as the event is seen; only a failing one spends the whole time.
constexpr std::chrono::seconds k_EventWait{30};
const std::string k_Ana = "ana@morvel.test";    // morvel, researcher of tests 1 and 3
const std::string k_Marta = "marta@morvel.test";  // morvel, researcher of test 2
const std::string k_Luis = "luis@palundra.test";  // palundra
// The passwords have to differ from one another: the wrong-password case signs Ana in with
// Marta's.
const std::string k_AnaPassword = "clave-ana";
const std::string k_MartaPassword = "clave-marta";
const std::string k_LuisPassword = "clave-luis";

// Builds a form body by hand. Only the values are escaped, so field names must be plain text
// already. For example {"json", "{}"} and {"userId", "7"} give json=%7B%7D&userId=7. A space
// becomes %20, not a plus sign.
std::string UrlEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // The body is empty only before the first field, so the separator goes between fields and
        // not in front of them.
        if (!body.empty()) body += '&';
        body += name + '=';
        // The bytes must be unsigned: isalnum is undefined for negative values, and a
        // sign-extended byte would print as more than two hex digits. The two UTF-8 bytes of "Ñ"
        // come out as %C3%91.
        for (unsigned char c : value) {
            if (std::isalnum(c)) {
                body += static_cast<char>(c);
            } else {
                // Room for the percent sign, two hex digits and the terminating null.
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", c);
                body += escape;
            }
        }
    }
    return body;
}

httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Base of the suites in this program. googletest builds a new instance for each test, so requests,
// uploads and files seen in one test do not come from another.
class EvalServerTest : public ::testing::Test {
protected:
    // Hashes the passwords once per suite instead of once per test. The derived parameterised
    // fixtures inherit this, so each of those suites makes its own list and frees it again at its
    // end.
    static void SetUpTestSuite() {
        auto account = [](const std::string& email, const std::string& password, int id, const char* name,
                          std::string_view platform, std::vector<int> tests) {
            // The photo address ends in the account id, which is how the user record test can
            // expect one ending in 9 for Luis.
            return Account{email, HashPassword(password), id, name, std::string(platform), "https://fotos.test/" + std::to_string(id),
                           std::move(tests)};
        };
        // Ids 7, 8 and 9 are what uploads must send as userId for Ana, Marta and Luis. Ana and
        // Luis share test 1 on different platforms, while Ana and Marta share a platform but no
        // test, so the researcher check can be caught ignoring either condition.
        s_accounts = new std::vector<Account>{
            account(k_Ana, k_AnaPassword, 7, "Ana Pérez", k_Morvel, {1, 3}),
            account(k_Marta, k_MartaPassword, 8, "Marta Núñez", k_Morvel, {2}),
            account(k_Luis, k_LuisPassword, 9, "Luis Gómez", k_Palundra, {1}),
        };
    }
    static void TearDownTestSuite() {
        delete s_accounts;
        // Cleared so that no stale pointer is left for the next suite, which allocates its own
        // list.
        s_accounts = nullptr;
    }

    // Starting here and not in the constructor lets a failed start end the test, because a fatal
    // assertion can only return from a void function.
    void SetUp() override { ASSERT_TRUE(server->Start()); }

    // Replaces the running server by one with other settings, on the same inbox if the config
    // comes from Config(). Fetch URLs and tokens after this call, not before. A failed assertion
    // here returns from this helper only, and the calling test goes on.
    void Restart(const EvalServerConfig& config) {
        // The old server is destroyed before the new one is built, so the two are not alive
        // together on one inbox and log.
        server.reset();
        server = std::make_unique<EvalServer>(config);
        ASSERT_TRUE(server->Start());
    }

    // Returns a fresh configuration that a test may alter before passing it to Restart(). Fields
    // not set here keep their defaults. It reads dir and log, so both must exist before it is
    // called.
    EvalServerConfig Config() {
        EvalServerConfig config;
        config.accounts = *s_accounts;
        config.inboxDir = dir.Path() / "inbox";
        config.log = log.Sink();
        return config;
    }

    // The request line and headers of a request, up to the blank line that ends them.
    static std::string RequestHead(const std::string& method, std::string_view path,
                                   const std::vector<std::string>& headers) {
        // HTTP/1.1 requires a Host header, so it is put in here and callers pass only the others.
        std::string head = method + " " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // An empty entry is skipped, which lets callers write "" for a header that a case leaves
        // out. Added as it stands, it would form a blank line and end the headers too early.
        for (const auto& header : headers)
            if (!header.empty()) head += header + "\r\n";
        return head + "\r\n";
    }

    static httplib::Result PostJson(const std::string& url, std::string_view path, const json& body) {
        return httplib::Client(url).Post(std::string(path), body.dump(), "application/json");
    }

    // The token is the whole response body. A failure is reported without ending the test, since a
    // function that returns a value cannot use ASSERT; the caller then carries on with an error
    // text or an empty string. The sign-in itself also shows up in server->Requests().
    std::string SignIn(const std::string& url, const std::string& email, const std::string& password) {
        auto res = PostJson(url, k_TokenPath, {{"email", email}, {"password", password}, {"device_name", "tablet-1"}});
        EXPECT_TRUE(res && res->status == 200) << email;
        return res ? res->body : std::string();
    }

    // One complete upload of Ana's, in the order the server must record it. Tests change single
    // parts by index, 1 for the user id and 2 for the image, so keep the order.
    static httplib::MultipartFormDataItems UploadParts() {
        return {{"json", R"({"code":"A-17","name":"Sofía"})", "", ""},
                {"userId", "7", "", ""},
                {"image", std::string("\xff\xd8\xff\x00 jpeg bytes", 15), "A-17_name.jpg", "image/jpeg"},
                {"audio", "OggS audio bytes", "A-17_story.ogg", "audio/ogg"}};
    }

    // Sends the smallest upload that is accepted. The user id is fixed at 7, so the token must be
    // Ana's; another user's token would be refused with 403.
    httplib::Result UploadUrlEncoded(const std::string& url, const std::string& token,
                                     const std::string& code = "B-2") {
        return httplib::Client(url).Post(std::string(k_SyncPath), Bearer(token),
                                         UrlEncode({{"json", json{{"code", code}}.dump()}, {"userId", "7"}}),
                                         "application/x-www-form-urlencoded");
    }

    // Counts files at any depth but not folders, so an empty folder left behind does not count as
    // something stored. The root must exist, or the iterator throws.
    std::size_t FilesUnder(const fs::path& root) {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) ++count;
        return count;
    }

    // Owned by the suite, not by a fixture instance: set before the suite's first test and freed
    // after its last.
    static inline std::vector<Account>* s_accounts = nullptr;
    TempDir dir;
    LogLines log;
    // Must stay the last member. Members are initialised in declaration order, so Config() finds
    // dir and log ready, and destroyed in reverse order, so the server is gone before the folder
    // and the log it writes to.
    std::unique_ptr<EvalServer> server = std::make_unique<EvalServer>(Config());
};

// Researcher check

struct ResearcherCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique among the cases. The other case tables follow the same rule.
    const char* label;
    bool onPalundraPort;
    // Sent as it stands, so that a case can hold a body that is not valid JSON.
    std::string body;
    int status;
};
// googletest finds this through the type's namespace when it prints a parameter. Without it a
// failure would show the raw bytes of the struct. The other case types have one for the same
// reason.
void PrintTo(const ResearcherCase& c, std::ostream* os) { *os << c.label; }

class ResearcherCheck : public EvalServerTest, public ::testing::WithParamInterface<ResearcherCase> {};

// The content type says JSON even for the body that is not, so the 400 there comes from the body
// and not from the header.
TEST_P(ResearcherCheck, SucceedsOnlyForAMorvelResearcherOfTheTest) {
    const auto& check = GetParam();
    std::string url = check.onPalundraPort ? server->PalundraUrl() : server->MorvelUrl();
    auto res = httplib::Client(url).Post(std::string(k_ResearcherPath), check.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, check.status);
}

// A well-formed question with the answer no gives 404, and a malformed one gives 400: test_id 1
// for Marta is 404, but "1" as text is 400 even for Ana. The last case sends the body that
// succeeds on morvel to the other port, where the path is not served.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResearcherCheck,
    ::testing::Values(ResearcherCase{"ResearcherOfTheTest", false, R"({"email":"ana@morvel.test","test_id":1})", 200},
                      ResearcherCase{"ResearcherOfItsOtherTest", false, R"({"email":"ana@morvel.test","test_id":3})", 200},
                      ResearcherCase{"ResearcherOfAnotherTest", false, R"({"email":"marta@morvel.test","test_id":1})", 404},
                      ResearcherCase{"PalundraEvaluator", false, R"({"email":"luis@palundra.test","test_id":1})", 404},
                      ResearcherCase{"UnknownEmail", false, R"({"email":"nadie@morvel.test","test_id":1})", 404},
                      ResearcherCase{"TestIdAsText", false, R"({"email":"ana@morvel.test","test_id":"1"})", 400},
                      ResearcherCase{"NotJson", false, "email=ana@morvel.test", 400},
                      ResearcherCase{"NotServedByPalundra", true, R"({"email":"ana@morvel.test","test_id":1})", 404}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EvalServerTest, ResearcherUrlIsTheCheckOnTheMorvelHost) {
    EXPECT_EQ(server->ResearcherUrl(), server->MorvelUrl() + "/api/v1/researcher");
    EXPECT_NE(server->MorvelUrl(), server->PalundraUrl());
    // rfind with start position 0 can match only at the very beginning, so this checks a prefix;
    // the port number follows it.
    EXPECT_EQ(server->MorvelUrl().rfind("http://127.0.0.1:", 0), 0u);
}

// Token

struct TokenCase {
    const char* label;
    // Runs the opposite way to onPalundraPort in the researcher cases: true selects morvel here.
    bool onMorvelPort;
    std::string email;
    std::string password;
    int status;
};
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.label; }

class TokenRequest : public EvalServerTest, public ::testing::WithParamInterface<TokenCase> {};

// The failing cases share status 401, so the status does not tell an unknown email from a wrong
// password. The form of the token is checked only for the cases that get one.
TEST_P(TokenRequest, IssuesATokenOnlyForTheRightPasswordOnTheAccountsPlatform) {
    const auto& request = GetParam();
    auto res = PostJson(request.onMorvelPort ? server->MorvelUrl() : server->PalundraUrl(), k_TokenPath,
                        {{"email", request.email}, {"password", request.password}, {"device_name", "tablet-1"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, request.status);
    if (request.status == 200) {
        // A token is 64 lower-case hex digits sent as plain text, with no JSON around it; SignIn()
        // relies on that when it returns the body unchanged.
        EXPECT_EQ(res->body.size(), 64u);
        EXPECT_EQ(res->body.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");
    }
}

// An empty password counts as a wrong one and gives 401, unlike a password field that is left out,
// which gives 400. The right password on the other platform's port fails like a wrong one.
INSTANTIATE_TEST_SUITE_P(Cases, TokenRequest,
                         ::testing::Values(TokenCase{"MorvelAccount", true, k_Ana, k_AnaPassword, 200},
                                           TokenCase{"PalundraAccount", false, k_Luis, k_LuisPassword, 200},
                                           TokenCase{"WrongPassword", true, k_Ana, k_MartaPassword, 401},
                                           TokenCase{"EmptyPassword", true, k_Ana, "", 401},
                                           TokenCase{"WrongPlatform", false, k_Ana, k_AnaPassword, 401},
                                           TokenCase{"UnknownEmail", true, "nadie@morvel.test", k_AnaPassword, 401}),
                         [](const auto& info) { return std::string(info.param.label); });

// A second sign-in must not end the first: both tokens are used only after both were issued.
TEST_F(EvalServerTest, EverySignInGetsItsOwnWorkingToken) {
    std::string first = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    std::string second = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    EXPECT_NE(first, second);
    for (const auto& token : {first, second})
        EXPECT_EQ(httplib::Client(server->MorvelUrl()).Get(std::string(k_UserPath), Bearer(token))->status, 200);
}

// Only the email is sent. The missing password makes the request malformed, so the answer is 400
// and not the 401 of a failed sign-in.
TEST_F(EvalServerTest, TokenRequestWithoutCredentialsIsABadRequest) {
    auto res = PostJson(server->MorvelUrl(), k_TokenPath, {{"email", k_Ana}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

// User

TEST_F(EvalServerTest, UserRecordBelongsToTheTokensAccount) {
    std::string token = SignIn(server->PalundraUrl(), k_Luis, k_LuisPassword);
    auto res = httplib::Client(server->PalundraUrl()).Get(std::string(k_UserPath), Bearer(token));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Compared as text and not as parsed JSON, so the order of the keys and the unescaped "ó" are
    // part of what is checked.
    EXPECT_EQ(res->body, R"({"id":9,"name":"Luis Gómez","profile_photo_url":"https://fotos.test/9"})");
}

struct BadAuthorizationCase {
    const char* label;
    bool morvelToken;  // otherwise the header holds `header` as it stands
    // An empty string means that no Authorization header is sent at all, which is a different case
    // from a header with an empty token.
    const char* header;
};
void PrintTo(const BadAuthorizationCase& c, std::ostream* os) { *os << c.label; }

class UserWithBadAuthorization : public EvalServerTest, public ::testing::WithParamInterface<BadAuthorizationCase> {};

// Every request goes to palundra; a morvel token is not valid there.
TEST_P(UserWithBadAuthorization, IsUnauthorised) {
    const auto& bad = GetParam();
    httplib::Headers headers;
    // This token has to be made while the test runs, since only the server under test can issue
    // it. It comes from the morvel port and is then used on palundra.
    if (bad.morvelToken) headers = Bearer(SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword));
    else if (*bad.header) headers = {{"Authorization", bad.header}};
    auto res = httplib::Client(server->PalundraUrl()).Get(std::string(k_UserPath), headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserWithBadAuthorization,
                         ::testing::Values(BadAuthorizationCase{"NoHeader", false, ""},
                                           BadAuthorizationCase{"UnknownToken", false, "Bearer 0123abcd"},
                                           BadAuthorizationCase{"EmptyToken", false, "Bearer "},
                                           BadAuthorizationCase{"OtherScheme", false, "Basic YW5hOmNsYXZl"},
                                           BadAuthorizationCase{"TokenOfTheOtherPlatform", true, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// Sync

TEST_F(EvalServerTest, MultipartUploadIsStoredWithItsFileNamesAndRecordedInOrder) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    // Drops the sign-in from the record, so that the upload is the only request left to check
    // below.
    server->ClearRequests();
    auto res = httplib::Client(server->MorvelUrl()).Post(std::string(k_SyncPath), Bearer(token), UploadParts());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The success value is the text "true", not a JSON boolean, and the comparison tells the two
    // apart.
    EXPECT_EQ(json::parse(res->body), json({{"success", "true"}}));

    auto uploads = server->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const auto& stored = uploads[0];
    EXPECT_EQ(stored.platform, "morvel");
    EXPECT_EQ(stored.userId, 7);
    // An upload's folder lies two levels below the inbox, with the platform's folder in between.
    EXPECT_EQ(stored.folder.parent_path().parent_path(), server->InboxDir());
    EXPECT_EQ(ReadFile(stored.document), R"({"code":"A-17","name":"Sofía"})");
    // A second file beside the document describes the upload. Only the length of the fingerprint
    // is checked, so the test does not depend on how it is computed.
    const json info = json::parse(ReadFile(stored.folder / k_UploadInfoFileName));
    EXPECT_EQ(info.at("user_id"), 7);
    EXPECT_EQ(info.at("fingerprint").get<std::string>().size(), 64u);
    EXPECT_EQ(stored.image.filename(), "A-17_name.jpg");
    EXPECT_EQ(ReadFile(stored.image), std::string("\xff\xd8\xff\x00 jpeg bytes", 15));
    EXPECT_EQ(stored.audio.filename(), "A-17_story.ogg");
    EXPECT_EQ(ReadFile(stored.audio), "OggS audio bytes");

    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, k_SyncPath);
    // Looked up in lower case although the client sent "Authorization", so this also checks that
    // header names match in any case.
    EXPECT_EQ(request.Header("authorization"), "Bearer " + token);
    EXPECT_EQ(request.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    // cpp-httplib adds this entry to a request's headers itself. The client did not send it, so
    // the record must not show it.
    EXPECT_TRUE(request.Header("REMOTE_ADDR").empty());
    auto sent = UploadParts();
    ASSERT_EQ(request.fields.size(), sent.size());
    // Compared position by position, so fields that were regrouped by name or by kind would fail
    // here.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(request.fields[i].name, sent[i].name);
        EXPECT_EQ(request.fields[i].value, sent[i].content);
        EXPECT_EQ(request.fields[i].fileName, sent[i].filename);
        EXPECT_EQ(request.fields[i].contentType, sent[i].content_type);
    }
}

// A whole evaluation document is far above the 8 KB that cpp-httplib allows forms it parses itself.
TEST_F(EvalServerTest, UrlEncodedUploadOfAFullSizeDocumentIsStoredWithoutFiles) {
    std::string token = SignIn(server->PalundraUrl(), k_Luis, k_LuisPassword);
    json answers = json::array();
    // An entry takes about 58 bytes as JSON, so 300 of them give over 17000. The assertion below
    // makes sure that the document really is about twice the 8 KB limit or more.
    for (int item = 1; item <= 300; ++item)
        answers.push_back({{"item", item}, {"state", ""}, {"answer", "N/A"}, {"answer_detail", "N/A"}});
    std::string document = json{{"code", "Ñ-1"}, {"assessment", {{"math_market", answers}}}}.dump();
    ASSERT_GT(document.size(), 16000u);

    std::string body = UrlEncode({{"json", document}, {"userId", "9"}});
    auto res = httplib::Client(server->PalundraUrl())
                   .Post(std::string(k_SyncPath), Bearer(token), body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    auto uploads = server->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].platform, "palundra");
    EXPECT_EQ(uploads[0].userId, 9);
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both documents in
    // full.
    EXPECT_TRUE(ReadFile(uploads[0].document) == document);
    EXPECT_TRUE(uploads[0].image.empty() && uploads[0].audio.empty());
    auto requests = server->Requests();
    ASSERT_FALSE(requests.empty());
    // The sign-in was recorded first and is not cleared here, so the upload is the last entry.
    const auto& request = requests.back();
    // The record keeps the body as it arrived, still escaped, next to the decoded fields.
    EXPECT_TRUE(request.body == body);
    ASSERT_EQ(request.fields.size(), 2u);
    EXPECT_EQ(request.fields[1].name, "userId");
    EXPECT_EQ(request.fields[1].value, "9");
}

enum class Auth { Valid, Missing, Unknown };
// UrlEncoded drops the file names and types of the parts, and RawJson sends the content of the
// first part alone.
enum class Encoding { Multipart, UrlEncoded, RawJson };

struct RejectedSyncCase {
    const char* label;
    Auth auth;
    Encoding encoding;
    httplib::MultipartFormDataItems parts;
    int status;
};
void PrintTo(const RejectedSyncCase& c, std::ostream* os) { *os << c.label; }

class RejectedSync : public EvalServerTest, public ::testing::WithParamInterface<RejectedSyncCase> {};

TEST_P(RejectedSync, StoresNothingAnywhere) {
    const auto& sync = GetParam();
    httplib::Headers headers;
    // A valid token is Ana's, so user id 7 is the one that matches. With Auth::Missing neither
    // line applies and no header is sent.
    if (sync.auth == Auth::Valid) headers = Bearer(SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword));
    if (sync.auth == Auth::Unknown) headers = Bearer("not-a-token");

    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& part : sync.parts) fields.emplace_back(part.name, part.content);
    httplib::Client client(server->MorvelUrl());
    std::string path(k_SyncPath);
    // The last branch takes the first field, so a RawJson case needs at least one part.
    auto res = sync.encoding == Encoding::Multipart  ? client.Post(path, headers, sync.parts)
               : sync.encoding == Encoding::UrlEncoded ? client.Post(path, headers, UrlEncode(fields),
                                                                     "application/x-www-form-urlencoded")
                                                       : client.Post(path, headers, fields.front().second, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, sync.status);
    EXPECT_TRUE(server->Uploads().empty());
    // Counts from the temporary folder and not just from the platform's folder, so a file written
    // outside its place is found too. From an upload's folder "../../evil.jpg" would lead to the
    // inbox itself, which this covers.
    EXPECT_EQ(FilesUnder(dir.Path()), 0u);
}

const httplib::MultipartFormData k_Document{"json", R"({"code":"A-17"})", "", ""};
const httplib::MultipartFormData k_UserId{"userId", "7", "", ""};  // Ana's, whose token the cases use
const httplib::MultipartFormData k_Image{"image", "jpeg", "name.jpg", "image/jpeg"};

// The name goes in as given, path separators included, because the cases are about such names.
httplib::MultipartFormData ImageNamed(const char* name) { return {"image", "jpeg", name, "image/jpeg"}; }
httplib::MultipartFormData AudioNamed(const char* name) { return {"audio", "ogg", name, "audio/ogg"}; }

// A bad token gives 401, another user's id 403 and a malformed form 400. The id "7 " fails because
// of its trailing space, so a number with anything after it is not accepted. Names are refused if
// they hold a folder, are "..", would take the place of the document or the upload info, or are
// shared by image and audio. Nothing may be stored even where the other parts are fine.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedSync,
    ::testing::Values(
        RejectedSyncCase{"NoToken", Auth::Missing, Encoding::Multipart, {k_Document, k_UserId, k_Image}, 401},
        RejectedSyncCase{"UnknownToken", Auth::Unknown, Encoding::UrlEncoded, {k_Document, k_UserId}, 401},
        RejectedSyncCase{"MissingJson", Auth::Valid, Encoding::Multipart, {k_UserId, k_Image}, 400},
        RejectedSyncCase{"MissingJsonUrlEncoded", Auth::Valid, Encoding::UrlEncoded, {k_UserId}, 400},
        RejectedSyncCase{"JsonNotJson", Auth::Valid, Encoding::Multipart,
                         {{"json", "{\"code\":", "", ""}, k_UserId, k_Image}, 400},
        RejectedSyncCase{"JsonNotAnObject", Auth::Valid, Encoding::UrlEncoded, {{"json", "[1,2]", "", ""}, k_UserId}, 400},
        RejectedSyncCase{"NotAForm", Auth::Valid, Encoding::RawJson, {k_Document}, 400},
        RejectedSyncCase{"MissingUserId", Auth::Valid, Encoding::UrlEncoded, {k_Document}, 400},
        RejectedSyncCase{"UserIdNotANumber", Auth::Valid, Encoding::Multipart,
                         {k_Document, {"userId", "7 ", "", ""}}, 400},
        RejectedSyncCase{"UserIdOfAnotherUser", Auth::Valid, Encoding::Multipart,
                         {k_Document, {"userId", "8", "", ""}}, 403},
        RejectedSyncCase{"RepeatedJson", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, {"json", R"({"code":"B-1"})", "", ""}}, 400},
        RejectedSyncCase{"RepeatedUserIdUrlEncoded", Auth::Valid, Encoding::UrlEncoded,
                         {k_Document, k_UserId, k_UserId}, 400},
        RejectedSyncCase{"RepeatedImage", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, k_Image, ImageNamed("otra.jpg")}, 400},
        RejectedSyncCase{"ImageAsText", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, {"image", "jpeg", "", ""}}, 400},
        RejectedSyncCase{"ImageClimbsOut", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, ImageNamed("../../evil.jpg")}, 400},
        RejectedSyncCase{"AudioInASubfolder", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, AudioNamed("sub/story.ogg")}, 400},
        RejectedSyncCase{"AudioIsDotDot", Auth::Valid, Encoding::Multipart, {k_Document, k_UserId, AudioNamed("..")}, 400},
        RejectedSyncCase{"ImageReplacesTheDocument", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, ImageNamed("evaluation.json")}, 400},
        RejectedSyncCase{"ImageReplacesTheUploadInfo", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, ImageNamed("upload.json")}, 400},
        RejectedSyncCase{"OneNameForBothFiles", Auth::Valid, Encoding::Multipart,
                         {k_Document, k_UserId, ImageNamed("a.bin"), AudioNamed("a.bin")}, 400}),
    [](const auto& info) { return std::string(info.param.label); });

// Limits

constexpr std::size_t k_SmallLimit = 4096;

// A request described by its headers alone. The case has no body because the test does not send
// one.
struct HeaderRefusalCase {
    const char* label;
    const char* method;
    std::string_view path;
    Auth auth;
    std::optional<unsigned long long> length;  // the declared body length; none: chunked
    bool awaitContinue;                         // the client holds the body back until "100 Continue"
    int status;
};
void PrintTo(const HeaderRefusalCase& c, std::ostream* os) { *os << c.label; }

class RefusedOnItsHeaders : public EvalServerTest, public ::testing::WithParamInterface<HeaderRefusalCase> {};

// The client sends the headers and holds the body back, so an answer at all shows that the
// server did not wait for the body.
TEST_P(RefusedOnItsHeaders, IsAnsweredWithoutWaitingForTheBody) {
    const auto& refused = GetParam();
    auto config = Config();
    config.maxBodyBytes = k_SmallLimit;
    // Far longer than the test should take, so an answer cannot come from the read limit running
    // out while the server waits for the body.
    config.readTimeout = std::chrono::minutes(10);
    Restart(config);
    std::string authorization;
    if (refused.auth == Auth::Valid)
        authorization = "Authorization: Bearer " + SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    // For Auth::Missing the string stays empty, and RequestHead() then leaves the line out.
    if (refused.auth == Auth::Unknown) authorization = "Authorization: Bearer not-a-token";
    // Removes the sign-in of the valid cases, so that exactly one request is expected in all of
    // them.
    server->ClearRequests();

    RawClient client(PortOf(server->MorvelUrl()));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(RequestHead(
        refused.method, refused.path,
        {authorization, "Content-Type: application/x-www-form-urlencoded",
         refused.length ? "Content-Length: " + std::to_string(*refused.length) : "Transfer-Encoding: chunked",
         refused.awaitContinue ? "Expect: 100-continue" : ""})));
    // Returns only once the server closes, so the test also needs the server to end the connection
    // although the declared body never came.
    std::string answer = client.ReadUntilClosed();
    // "HTTP/1.1 " is 9 characters and the status 3, hence 12. Where the client awaits "100
    // Continue", this also shows that the server did not ask for the body before refusing it.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(refused.status)) << answer;

    EXPECT_TRUE(server->Uploads().empty());
    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, refused.path);
    // The refused request is still recorded, with its path but with no body or fields.
    EXPECT_TRUE(requests[0].body.empty() && requests[0].fields.empty());
    EXPECT_TRUE(log.AnyContains("WARNING morvel " + std::string(refused.method) + " " + std::string(refused.path) +
                                " -> " + std::to_string(refused.status)));
}

// 209715200 bytes, which are only declared in a header and not sent.
constexpr unsigned long long k_200Mb = 200ull * 1024 * 1024;

// The cases fix the order of the checks. On an upload the token comes first: 200 MB without one is
// 401, not 413, and a chunked upload is 401 without a token but 411 with one. The token path needs
// no token, so only the size counts there. An unknown path with 4097 bytes is 413, not 404. One
// byte over the limit is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOnItsHeaders,
    ::testing::Values(
        HeaderRefusalCase{"UploadOf200MbWithoutToken", "POST", k_SyncPath, Auth::Missing, k_200Mb, false, 401},
        HeaderRefusalCase{"UploadWithUnknownTokenAwaitingContinue", "POST", k_SyncPath, Auth::Unknown, k_200Mb, true,
                          401},
        HeaderRefusalCase{"ChunkedUploadWithoutToken", "POST", k_SyncPath, Auth::Missing, std::nullopt, false, 401},
        HeaderRefusalCase{"UploadOverTheLimit", "POST", k_SyncPath, Auth::Valid, k_SmallLimit + 1, false, 413},
        HeaderRefusalCase{"UploadOverTheLimitAwaitingContinue", "POST", k_SyncPath, Auth::Valid, k_SmallLimit + 1, true,
                          413},
        HeaderRefusalCase{"ChunkedUpload", "POST", k_SyncPath, Auth::Valid, std::nullopt, false, 411},
        HeaderRefusalCase{"TokenRequestOverTheLimit", "POST", k_TokenPath, Auth::Missing, k_SmallLimit + 1, false, 413},
        HeaderRefusalCase{"UnknownPathOverTheLimit", "PUT", "/api/v1/upload", Auth::Missing, k_SmallLimit + 1, false, 413}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EvalServerTest, UploadOfExactlyTheLimitIsStoredAfterContinue) {
    // Longer than the sign-in's body, which the same limit applies to.
    const std::string document = json{{"code", "C-3"}, {"notes", std::string(500, 'n')}}.dump();
    std::string body = UrlEncode({{"json", document}, {"userId", "7"}});
    auto config = Config();
    // Sets the limit to the very size of this body. Together with the 413 for one byte more, this
    // shows that the limit itself is still allowed.
    config.maxBodyBytes = body.size();
    Restart(config);
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);

    RawClient client(PortOf(server->MorvelUrl()));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(RequestHead("POST", k_SyncPath,
                                        {"Authorization: Bearer " + token, "Content-Type: application/x-www-form-urlencoded",
                                         "Content-Length: " + std::to_string(body.size()), "Expect: 100-continue"})));
    // The body has not been sent yet, so the interim answer must come from the headers alone, and
    // the final status can follow only after the body.
    EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(client.Send(body));
    EXPECT_EQ(client.ReadUntilClosed().substr(0, 12), "HTTP/1.1 200");
    ASSERT_EQ(server->Uploads().size(), 1u);
    EXPECT_TRUE(ReadFile(server->Uploads()[0].document) == document);
}

struct SlowClientCase {
    const char* label;
    std::string_view path;
    bool signedIn;
    const char* headers;  // after the request line; what the client drips comes after them
};
void PrintTo(const SlowClientCase& c, std::ostream* os) { *os << c.label; }

class SlowClients : public EvalServerTest, public ::testing::WithParamInterface<SlowClientCase> {};

// More slow clients than the port has threads: each is cut off once it has spent the read
// limit, and a request that queued up behind them is served.
TEST_P(SlowClients, AreCutOffAndDoNotHoldThePort) {
    const auto& slow = GetParam();
    auto config = Config();
    // With two threads and four clients, two clients are served at first and two wait. The
    // researcher request queues behind them and is reached only if the server frees its threads.
    config.threadsPerPort = 2;
    config.readTimeout = std::chrono::milliseconds(200);
    Restart(config);
    // Ends after a complete header line but without the blank line. A case with no further headers
    // therefore stays in the header block, and the cases that add the blank line drip into the
    // body.
    std::string start = "POST " + std::string(slow.path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // The sign-in has to happen before the slow clients connect, or it would queue behind them.
    if (slow.signedIn) start += "Authorization: Bearer " + SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword) + "\r\n";
    start += slow.headers;

    std::vector<std::unique_ptr<SlowClient>> clients;
    // The clients keep sending a little at a time, so a limit on the silence between two reads
    // would not stop them; the limit has to cover the request as a whole.
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<SlowClient>(PortOf(server->MorvelUrl()), start, /*drip=*/true));
    auto res = PostJson(server->MorvelUrl(), k_ResearcherPath, {{"email", k_Ana}, {"test_id", 1}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    for (auto& client : clients) EXPECT_TRUE(client->ClosedByServer());
    EXPECT_TRUE(log.AnyContains("WARNING morvel connection from port"));
    EXPECT_TRUE(log.AnyContains("closed: the request did not arrive within the read limit"));
}

// The three cases stall at different points: within the headers, in a body that needs no token,
// and in an upload body whose token was accepted. The 100000 bytes are declared so that the body
// is still incomplete when the limit is reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlowClients,
    ::testing::Values(SlowClientCase{"HeaderLines", k_TokenPath, false, ""},
                      SlowClientCase{"TokenBody", k_TokenPath, false,
                                     "Content-Type: application/json\r\nContent-Length: 100000\r\n\r\n"},
                      SlowClientCase{"UploadBody", k_SyncPath, true,
                                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EvalServerTest, UnknownPathsAreRecordedAndNotFound) {
    auto res = httplib::Client(server->PalundraUrl()).Get("/api/v2/user");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // No sign-in is needed here, so the record holds this request alone.
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].platform, "palundra");
    EXPECT_EQ(server->Requests()[0].path, "/api/v2/user");
    server->ClearRequests();
    EXPECT_TRUE(server->Requests().empty());
}

// Fault injection

enum class Expect { NormalAnswer, EmptyBody, NonJsonBody, Status };

struct AnsweredFaultCase {
    const char* label;
    Endpoint endpoint;
    // Written as kind, status and duration. Delay and Hold cases put 0 in the status place to get
    // to the duration.
    Fault fault;
    Expect expect;
};
void PrintTo(const AnsweredFaultCase& c, std::ostream* os) { *os << c.label; }

class AnsweredFault : public EvalServerTest, public ::testing::WithParamInterface<AnsweredFaultCase> {
protected:
    // Sends a request that gets 200 if no fault is armed, so a different answer comes from the
    // fault. The token is used only for the user and sync endpoints.
    httplib::Result Send(Endpoint endpoint, const std::string& token) {
        switch (endpoint) {
            case Endpoint::Researcher:
                return PostJson(server->MorvelUrl(), k_ResearcherPath, {{"email", k_Ana}, {"test_id", 1}});
            case Endpoint::Token:
                // Sent without the device_name that SignIn() includes; the server accepts that
                // too.
                return PostJson(server->MorvelUrl(), k_TokenPath, {{"email", k_Ana}, {"password", k_AnaPassword}});
            case Endpoint::User: return httplib::Client(server->MorvelUrl()).Get(std::string(k_UserPath), Bearer(token));
            // Leaves the switch for the return below it, which gives the function a value on every
            // path.
            case Endpoint::Sync: break;
        }
        return UploadUrlEncoded(server->MorvelUrl(), token);
    }
};

TEST_P(AnsweredFault, ReplacesOnlyTheNextAnswerOfItsEndpoint) {
    const auto& injected = GetParam();
    // Must come before the fault is injected. In the token cases the sign-in would otherwise be
    // the request that gets the faulty answer.
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    // The last value says which request is hit, counted from now: 1 is the next one, 2 the one
    // after it, and 0 means all of them until the faults are cleared.
    server->InjectFault({injected.endpoint, injected.fault, 1});

    auto faulted = Send(injected.endpoint, token);
    ASSERT_TRUE(faulted);
    switch (injected.expect) {
        case Expect::NormalAnswer: EXPECT_EQ(faulted->status, 200); break;
        case Expect::Status: EXPECT_EQ(faulted->status, injected.fault.status); break;
        case Expect::EmptyBody:
            EXPECT_EQ(faulted->status, 200);
            EXPECT_TRUE(faulted->body.empty());
            break;
        case Expect::NonJsonBody:
            EXPECT_EQ(faulted->status, 200);
            // With exceptions switched off, parse returns a discarded value for text that is not
            // JSON instead of throwing.
            EXPECT_TRUE(json::parse(faulted->body, nullptr, false).is_discarded());
            break;
    }
    if (injected.endpoint == Endpoint::Sync) {
        // A fault that replaces the answer also keeps the upload from being stored, while a
        // delayed or held answer belongs to an upload that is stored as usual.
        EXPECT_EQ(server->Uploads().size(), injected.expect == Expect::NormalAnswer ? 1u : 0u);
    }

    // The same request again, with the fault used up. After a delay or a hold it repeats an upload
    // that is already stored, which is answered with 200 as well.
    auto after = Send(injected.endpoint, token);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_FALSE(after->body.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsweredFault,
    ::testing::Values(AnsweredFaultCase{"SyncStatus", Endpoint::Sync, {FaultKind::ErrorStatus, 503}, Expect::Status},
                      AnsweredFaultCase{"SyncEmpty", Endpoint::Sync, {FaultKind::EmptyBody}, Expect::EmptyBody},
                      AnsweredFaultCase{"SyncNonJson", Endpoint::Sync, {FaultKind::NonJsonBody}, Expect::NonJsonBody},
                      AnsweredFaultCase{"SyncDelay", Endpoint::Sync, {FaultKind::Delay, 0, 0.05}, Expect::NormalAnswer},
                      AnsweredFaultCase{"SyncHold", Endpoint::Sync, {FaultKind::Hold, 0, 0.05}, Expect::NormalAnswer},
                      AnsweredFaultCase{"ResearcherStatus", Endpoint::Researcher, {FaultKind::ErrorStatus, 500}, Expect::Status},
                      AnsweredFaultCase{"TokenEmpty", Endpoint::Token, {FaultKind::EmptyBody}, Expect::EmptyBody},
                      AnsweredFaultCase{"UserNonJson", Endpoint::User, {FaultKind::NonJsonBody}, Expect::NonJsonBody},
                      AnsweredFaultCase{"UserDelay", Endpoint::User, {FaultKind::Delay, 0, 0.05}, Expect::NormalAnswer}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EvalServerTest, ErrorStatusHitsTheNthUploadOnly) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    server->InjectFault({Endpoint::Sync, {FaultKind::ErrorStatus, 500}, 2});
    std::vector<int> statuses;
    // The codes have to differ. Identical uploads are stored once, so B-1 and B-3 would otherwise
    // count as one and the expected 2 would not be reached.
    for (const char* code : {"B-1", "B-2", "B-3"})
        statuses.push_back(UploadUrlEncoded(server->MorvelUrl(), token, code)->status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 500, 200}));
    EXPECT_EQ(server->Uploads().size(), 2u);
}

TEST_F(EvalServerTest, EveryRequestFaultLastsUntilCleared) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    server->InjectFault({Endpoint::Sync, {FaultKind::EmptyBody}, 0});
    // Two uploads in a row show that a fault given with 0 is not used up by the first.
    for (int upload = 0; upload < 2; ++upload) EXPECT_TRUE(UploadUrlEncoded(server->MorvelUrl(), token)->body.empty());
    server->ClearFaults();
    EXPECT_FALSE(UploadUrlEncoded(server->MorvelUrl(), token)->body.empty());
}

TEST_F(EvalServerTest, FaultsOfTheConfigurationAreArmedFromTheStart) {
    auto config = Config();
    // Armed for the first token request, so the test asks for the token directly after the restart
    // and does not sign in beforehand.
    config.faults = {{Endpoint::Token, {FaultKind::ErrorStatus, 502}, 1}};
    Restart(config);
    auto res = PostJson(server->MorvelUrl(), k_TokenPath, {{"email", k_Ana}, {"password", k_AnaPassword}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 502);
}

TEST_F(EvalServerTest, DroppedConnectionGetsNoAnswerAndTheServerGoesOn) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    server->InjectFault({Endpoint::Sync, {FaultKind::Drop}, 1});
    auto dropped = UploadUrlEncoded(server->MorvelUrl(), token);
    // A result that converts to false means that no HTTP response came back, as opposed to one
    // with an error status.
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(server->Uploads().empty());
    auto next = UploadUrlEncoded(server->MorvelUrl(), token);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

// The client is still sending a large body when the server reads half of it and aborts.
TEST_F(EvalServerTest, ResetCutsTheUploadOffHalfwayWithoutAnAnswerAndStoresNothing) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    server->InjectFault({Endpoint::Sync, {FaultKind::Reset}, 1});
    const std::string body =
        UrlEncode({{"json", json{{"code", "R-1"}, {"padding", std::string(8 << 20, 'x')}}.dump()}, {"userId", "7"}});
    const std::string head = RequestHead("POST", k_SyncPath,
                                         {"Authorization: Bearer " + token,
                                          "Content-Type: application/x-www-form-urlencoded",
                                          "Content-Length: " + std::to_string(body.size())});
    RawClient client(PortOf(server->MorvelUrl()));
    ASSERT_TRUE(client.Connected());
    EXPECT_TRUE(client.SendAndSeeReset(head + body));

    EXPECT_TRUE(server->Uploads().empty());
    EXPECT_EQ(FilesUnder(server->InboxDir()), 0u);
    auto requests = server->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, k_SyncPath);
    // At least half of the body must have been read and not all of it, which places the reset in
    // the middle of the upload.
    EXPECT_GE(requests.back().body.size(), body.size() / 2) << "recorded as far as it was read";
    EXPECT_LT(requests.back().body.size(), body.size());
    EXPECT_TRUE(log.AnyContains("morvel POST /api/v1/app/sync -> closed without answer (injected reset)"));

    auto next = UploadUrlEncoded(server->MorvelUrl(), token);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

// The upload is in the inbox while its answer is still held back; a stop then closes the
// connection unanswered and the upload stays.
TEST_F(EvalServerTest, HeldUploadIsStoredBeforeItsAnswerLeaves) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    server->InjectFault({Endpoint::Sync, {FaultKind::Hold, 0, 3600}, 1});
    // The address is copied into the lambda, so the request thread does not use the server object
    // while this thread stops it.
    auto pending = std::async(std::launch::async, [url = server->MorvelUrl(), token] {
        httplib::Client client(url);
        // Longer than the waits in this test, so that the missing answer comes from the server
        // closing the connection and not from the client giving up.
        client.set_read_timeout(std::chrono::minutes(5));
        return client.Post(std::string(k_SyncPath), Bearer(token), UploadParts());
    });
    // The answer is held back, so it cannot signal that the upload was stored. The test looks for
    // the upload itself, up to a deadline.
    const auto giveUp = std::chrono::steady_clock::now() + k_EventWait;
    while (server->Uploads().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server->Uploads().size(), 1u);
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "answered at once";

    // The hold would last for an hour, so the request can end in time only because the stop breaks
    // it off.
    server->Stop();
    EXPECT_FALSE(pending.get());
    EXPECT_TRUE(fs::exists(server->Uploads()[0].folder / k_UploadInfoFileName));
}

// Repeated uploads

std::size_t UploadFolders(const fs::path& platformFolder) {
    std::size_t count = 0;
    // Adds 1 for a folder and 0 for anything else, without going deeper. An upload has one folder,
    // so under a platform's folder this is the number of uploads on disk.
    for (const auto& entry : fs::directory_iterator(platformFolder)) count += entry.is_directory();
    return count;
}

TEST_F(EvalServerTest, IdenticalUploadOfTheSameUserIsAcceptedAgainWithoutASecondCopy) {
    const std::string anaToken = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    // Requires the ordinary success answer, so a client cannot tell from it whether its upload was
    // new or a repeat.
    auto upload = [&](const std::string& token, httplib::MultipartFormDataItems parts) {
        auto res = httplib::Client(server->MorvelUrl()).Post(std::string(k_SyncPath), Bearer(token), parts);
        EXPECT_TRUE(res && res->status == 200 && json::parse(res->body) == json({{"success", "true"}}));
    };
    upload(anaToken, UploadParts());
    upload(anaToken, UploadParts());
    ASSERT_EQ(server->Uploads().size(), 1u);
    EXPECT_TRUE(log.AnyContains("morvel POST /api/v1/app/sync -> 200 (repeated upload of " + k_Ana +
                                ", already stored in " + server->Uploads()[0].folder.string() + ")"));

    auto otherImage = UploadParts();
    // Part 2 is the image. One byte more makes it a different upload although the document is
    // unchanged.
    otherImage[2].content += "!";
    upload(anaToken, otherImage);
    auto otherUser = UploadParts();
    // The id must change along with the token, since an id that is not the token's user is
    // refused. The content stays the same, so the user alone makes this upload new.
    otherUser[1].content = "8";
    upload(SignIn(server->MorvelUrl(), k_Marta, k_MartaPassword), otherUser);
    EXPECT_EQ(server->Uploads().size(), 3u) << "a change in any part is another upload";

    // The new server's list of uploads starts empty, but it works on the same inbox. The upload
    // that follows is recognised from there, so the list stays empty and the folder count stays at
    // 3.
    Restart(Config());
    upload(SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword), UploadParts());
    EXPECT_TRUE(server->Uploads().empty()) << "known from the inbox after a restart";
    EXPECT_EQ(UploadFolders(server->InboxDir() / k_Morvel), 3u);
}

TEST_F(EvalServerTest, IdenticalUploadsAtOnceStoreOneCopy) {
    const std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    constexpr int k_Clients = 8;
    std::promise<void> go;
    // Holds all the clients back until the promise is set, so their uploads overlap as far as
    // possible. Run one after another, they would only repeat the test above.
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<int>> answers;
    for (int i = 0; i < k_Clients; ++i)
        answers.push_back(std::async(std::launch::async, [&, start] {
            start.wait();
            auto res = httplib::Client(server->MorvelUrl()).Post(std::string(k_SyncPath), Bearer(token), UploadParts());
            // Stands for no answer at all and cannot be mistaken for an HTTP status.
            return res ? res->status : -1;
        }));
    go.set_value();
    for (auto& answer : answers) EXPECT_EQ(answer.get(), 200);
    EXPECT_EQ(server->Uploads().size(), 1u);
    EXPECT_EQ(UploadFolders(server->InboxDir() / k_Morvel), 1u);
}

}  // namespace

// A fault prints as its kind ("stall"); it has to be found beside Fault itself.
static void PrintTo(const Fault& fault, std::ostream* os) { *os << FaultKindName(fault.kind); }

namespace {

// The parameter is the fault itself, without a case struct around it.
class UnansweredUntilStop : public EvalServerTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(UnansweredUntilStop, StopClosesTheWaitingConnectionPromptly) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    // The sign-in is already in the record, so the count is taken here and the test waits for one
    // more.
    std::size_t before = server->Requests().size();
    server->InjectFault({Endpoint::User, GetParam(), 1});
    auto pending = std::async(std::launch::async, [url = server->MorvelUrl(), token] {
        httplib::Client client(url);
        client.set_read_timeout(std::chrono::minutes(5));
        return client.Get(std::string(k_UserPath), Bearer(token));
    });
    // Makes sure that the request has reached the server before the stop. Otherwise the client
    // might just fail to connect, and the test would pass without a waiting connection.
    ASSERT_TRUE(server->WaitForRequests(before + 1, k_EventWait));
    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(pending.get());
}

// The test names come from the kind alone, so a kind can appear only once in this list. The
// durations of an hour are there to outlast the test unless the stop ends them.
INSTANTIATE_TEST_SUITE_P(Faults, UnansweredUntilStop,
                         ::testing::Values(Fault{FaultKind::Stall}, Fault{FaultKind::Delay, 0, 3600},
                                           Fault{FaultKind::Hold, 0, 3600}),
                         [](const auto& info) { return std::string(FaultKindName(info.param.kind)); });

// Logging and lifecycle

TEST_F(EvalServerTest, LogNamesRequestsButNeverPasswordsOrTokens) {
    std::string token = SignIn(server->MorvelUrl(), k_Ana, k_AnaPassword);
    // A failed sign-in is included because its password must stay out of the log too, although the
    // log names the email.
    PostJson(server->PalundraUrl(), k_TokenPath, {{"email", k_Luis}, {"password", "clave-equivocada"}});
    httplib::Client(server->MorvelUrl()).Get(std::string(k_UserPath), Bearer(token));
    httplib::Client(server->MorvelUrl()).Post(std::string(k_SyncPath), Bearer(token), UploadParts());

    EXPECT_TRUE(log.AnyContains("morvel POST /api/v1/sanctum/token -> 200"));
    EXPECT_TRUE(log.AnyContains("WARNING palundra POST /api/v1/sanctum/token -> 401 (wrong credentials for " + k_Luis));
    EXPECT_TRUE(log.AnyContains("morvel POST /api/v1/app/sync -> 200"));
    // The token of the session is searched for as well as the passwords, since it was sent in the
    // headers of two requests above.
    for (const std::string& secret : {token, k_AnaPassword, std::string("clave-equivocada")})
        EXPECT_FALSE(log.AnyContains(secret)) << secret;
}

TEST_F(EvalServerTest, PortInUseFailsToStartAndIsLogged) {
    auto config = Config();
    // Takes the port from behind the last colon of the running server's address, so the second
    // server is sure to ask for a port that is in use.
    config.morvelPort = std::stoi(server->MorvelUrl().substr(server->MorvelUrl().rfind(':') + 1));
    // A separate log, so that the error line found below can only come from the second server.
    LogLines secondLog;
    config.log = secondLog.Sink();
    EvalServer second(config);
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.IsRunning());
    EXPECT_TRUE(secondLog.AnyContains("ERROR cannot listen"));

    // The failed start must not disturb the server that already holds the port.
    auto res = PostJson(server->MorvelUrl(), k_ResearcherPath, {{"email", k_Ana}, {"test_id", 1}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(EvalServerTest, StopCutsOffClientsThatAreStillSendingTheirRequest) {
    auto config = Config();
    // Ten minutes rule out the read limit as the reason why the clients are cut off; only the stop
    // is left.
    config.readTimeout = std::chrono::minutes(10);
    Restart(config);
    const int port = PortOf(server->MorvelUrl());
    const std::string start = "POST " + std::string(k_TokenPath) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    SlowClient dripping(port, start, /*drip=*/true);
    // Sends 9 of the 100 declared bytes and then nothing more, so the server is waiting for data
    // when it is stopped. The other client keeps it reading header lines instead.
    SlowClient silent(port, start + "Content-Length: 100\r\n\r\n{\"email\":", /*drip=*/false);
    // Served after both, so both are in the server's hands by then.
    auto res = PostJson(server->MorvelUrl(), k_ResearcherPath, {{"email", k_Ana}, {"test_id", 1}});
    ASSERT_TRUE(res);

    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_TRUE(dripping.ClosedByServer());
    EXPECT_TRUE(silent.ClosedByServer());
}

TEST_F(EvalServerTest, StartsOnceAndStopsIdempotently) {
    EXPECT_TRUE(server->IsRunning());
    // A second start is refused with false, and the server can still be stopped normally
    // afterwards.
    EXPECT_FALSE(server->Start());
    server->Stop();
    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    // The address can still be asked for after the stop, but nothing answers there.
    EXPECT_FALSE(httplib::Client(server->MorvelUrl()).Get(std::string(k_UserPath)));
}

TEST_F(EvalServerTest, MissingInboxFolderFailsToStart) {
    auto config = Config();
    // An empty path means that no inbox was configured. The server can still be constructed, and
    // the error shows only when it is started.
    config.inboxDir.clear();
    EvalServer unboxed(config);
    EXPECT_FALSE(unboxed.Start());
}

}  // namespace
}  // namespace evalserver
