/*
 * Checks how account documents are parsed and how passwords are hashed and verified. Document()
 * and Entry() assemble the JSON text, so a parsing test spells out only what matters to it; the
 * parser gives either a list or a failure with its reason in `error`. The password test makes real
 * hashes, and the last test joins both halves by loading the example file and verifying a password
 * for each account.
 */
#include <gtest/gtest.h>

#include <map>

#include "accounts.hpp"

namespace evalserver {
namespace {

// Parsing checks only the hash's form; these tests need no real hash.
constexpr const char* k_FakeHash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";

// Inserts the entries unchecked, so a case can also pass something that is not an object, such as
// "1".
std::string Document(const std::string& entries) { return R"({"accounts":[)" + entries + "]}"; }

// `extra` lands inside the object after the platform, so it has to begin with a comma. Nothing is
// escaped: a quote in an argument would break the JSON.
std::string Entry(const std::string& email, const std::string& platform, const std::string& extra = "") {
    return R"({"email":")" + email + R"(","password_hash":")" + k_FakeHash + R"(","user_id":7,"name":"Ana Pérez","platform":")" +
           platform + "\"" + extra + "}";
}

TEST(ParseAccounts, ReadsEveryFieldAndDefaultsTheOptionalOnes) {
    std::string error;
    // The same e-mail appears twice but on different platforms, which is allowed; only a repeat on
    // one platform is refused, as the TwiceOnOnePlatform case shows.
    auto accounts = ParseAccounts(
        Document(Entry("ana@morvel.test", "morvel", R"(,"researcher_of":[1,3],"profile_photo_url":"https://p/7.png")") +
                 "," + Entry("ana@morvel.test", "palundra")),
        error);
    ASSERT_TRUE(accounts) << error;
    ASSERT_EQ(accounts->size(), 2u);
    const Account& morvel = (*accounts)[0];
    EXPECT_EQ(morvel.email, "ana@morvel.test");
    EXPECT_EQ(morvel.passwordHash, k_FakeHash);
    EXPECT_EQ(morvel.userId, 7);
    EXPECT_EQ(morvel.name, "Ana Pérez");
    EXPECT_EQ(morvel.platform, "morvel");
    EXPECT_EQ(morvel.profilePhotoUrl, "https://p/7.png");
    // The list [1,3] names single ids and is not a range, so 3 counts and 2 does not.
    EXPECT_TRUE(morvel.IsResearcherOf(3));
    EXPECT_FALSE(morvel.IsResearcherOf(2));
    // The second entry leaves out both optional fields, which must come back empty and not as an
    // error.
    const Account& palundra = (*accounts)[1];
    EXPECT_TRUE(palundra.researcherOf.empty());
    EXPECT_TRUE(palundra.profilePhotoUrl.empty());
}

// The list is accepted when parsed, but IsResearcherOf answers false even for the listed id 1
// because the platform is another one.
TEST(ParseAccounts, ResearcherOnlyCountsOnMorvel) {
    std::string error;
    auto accounts = ParseAccounts(Document(Entry("luis@palundra.test", "palundra", R"(,"researcher_of":[1])")), error);
    ASSERT_TRUE(accounts) << error;
    EXPECT_FALSE((*accounts)[0].IsResearcherOf(1));
}

// The label doubles as the test's name, so it must be unique and alphanumeric.
struct InvalidAccountsCase {
    const char* label;
    std::string text;
};
void PrintTo(const InvalidAccountsCase& c, std::ostream* os) { *os << c.label; }

class InvalidAccounts : public ::testing::TestWithParam<InvalidAccountsCase> {};

TEST_P(InvalidAccounts, AreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(ParseAccounts(GetParam().text, error));
    // `error` starts empty, so any text in it was written by the parser. The wording is left open.
    EXPECT_FALSE(error.empty());
}

// 4294967296 is 2^32, one more than an unsigned 32-bit id can hold. UserIdText and
// ResearcherOfNotIds give ids as strings, which must not be converted silently.
INSTANTIATE_TEST_SUITE_P(
    Documents, InvalidAccounts,
    ::testing::Values(
        InvalidAccountsCase{"NotJson", "{accounts"},
        InvalidAccountsCase{"NoList", R"({"users":[]})"},
        InvalidAccountsCase{"EntryNotObject", Document("1")},
        InvalidAccountsCase{"NoEmail", Document(R"({"password_hash":"$argon2id$x","user_id":1,"name":"A","platform":"morvel"})")},
        InvalidAccountsCase{"UserIdText", Document(R"({"email":"a@b","password_hash":"$argon2id$x","user_id":"1","name":"A","platform":"morvel"})")},
        InvalidAccountsCase{"UserIdTooBig", Document(R"({"email":"a@b","password_hash":"$argon2id$x","user_id":4294967296,"name":"A","platform":"morvel"})")},
        InvalidAccountsCase{"UnknownPlatform", Document(Entry("a@b", "other"))},
        InvalidAccountsCase{"PlainPassword", Document(R"({"email":"a@b","password_hash":"secreto","user_id":1,"name":"A","platform":"morvel"})")},
        InvalidAccountsCase{"ResearcherOfNotIds", Document(Entry("a@b", "morvel", R"(,"researcher_of":["1"])"))},
        InvalidAccountsCase{"PhotoNotText", Document(Entry("a@b", "morvel", R"(,"profile_photo_url":5)"))},
        InvalidAccountsCase{"TwiceOnOnePlatform", Document(Entry("a@b", "morvel") + "," + Entry("a@b", "morvel"))}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LoadAccounts, NamesTheFileItCannotRead) {
    std::string error;
    EXPECT_FALSE(LoadAccounts("/nonexistent/accounts.json", error));
    EXPECT_NE(error.find("/nonexistent/accounts.json"), std::string::npos);
}

TEST(PasswordHash, VerifiesOnlyTheHashedPasswordAndIsSalted) {
    std::string hash = HashPassword("clave correcta");
    ASSERT_FALSE(hash.empty());
    // The stored string must not contain the password's own text.
    EXPECT_EQ(hash.find("clave"), std::string::npos);
    EXPECT_TRUE(VerifyPassword(hash, "clave correcta"));
    EXPECT_FALSE(VerifyPassword(hash, "clave incorrecta"));
    EXPECT_FALSE(VerifyPassword(hash, ""));
    // A fresh salt makes each hash of the same password different, so hashes have to be checked
    // with VerifyPassword and never compared as strings.
    EXPECT_NE(HashPassword("clave correcta"), hash);
}

// The demo passwords documented in README.md must open the shipped example accounts.
TEST(ExampleAccounts, OpenWithTheDocumentedDemoPasswords) {
    // Keyed by e-mail alone, so each example account needs an address of its own.
    const std::map<std::string, std::string> demoPasswords{
        {"investigadora@morvel.example", "morvel-demo-1"},
        {"evaluador@palundra.example", "palundra-demo-1"},
        {"otro.estudio@morvel.example", "morvel-demo-2"},
    };
    std::string error;
    auto accounts = LoadAccounts(EVALSERVER_EXAMPLE_ACCOUNTS, error);
    ASSERT_TRUE(accounts) << error;
    // An account added to the example file needs its password added here, or the counts differ.
    ASSERT_EQ(accounts->size(), demoPasswords.size());
    for (const auto& account : *accounts) {
        auto password = demoPasswords.find(account.email);
        // Must stop the test on a miss, since the next line dereferences the iterator.
        ASSERT_NE(password, demoPasswords.end()) << account.email;
        EXPECT_TRUE(VerifyPassword(account.passwordHash, password->second)) << account.email;
    }
}

}  // namespace
}  // namespace evalserver
