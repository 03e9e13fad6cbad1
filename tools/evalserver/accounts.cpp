/*
 * Turns a JSON accounts document into checked Account values and wraps libsodium's password
 * hashing. LoadAccounts reads the file and hands its text to ParseAccounts, which passes the
 * entries to ReadAccount one by one and stops at the first that fails, so a caller gets the whole
 * list or nothing plus a message in `error`. HashPassword and VerifyPassword stand apart from the
 * parsing and start libsodium on first use, so callers need no set-up call.
 */
#include "accounts.hpp"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace evalserver {
namespace {

using nlohmann::json;

// sodium_init() gives 1 when the library was already initialised, so only a negative result is a
// failure. The static local runs it once, even when several threads arrive together, and keeps the
// outcome for the life of the process.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<int> ToInt(const json& value) {
    // Unsigned values are compared before any signed read: taken as signed, 18446744073709551615
    // would become -1 and pass the range check below. 2147483648 gives nothing here, and 3.0 gives
    // nothing further down because JSON holds it as a float.
    if (value.is_number_unsigned()) {
        auto number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(number);
    }
    if (!value.is_number_integer()) return std::nullopt;
    auto number = value.get<long long>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(number);
}

std::optional<std::string> RequiredString(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<Account> ReadAccount(const json& entry, std::string& error) {
    if (!entry.is_object()) {
        error = "every account must be an object";
        return std::nullopt;
    }
    Account account;
    auto email = RequiredString(entry, "email");
    auto hash = RequiredString(entry, "password_hash");
    auto name = RequiredString(entry, "name");
    auto platform = RequiredString(entry, "platform");
    auto userId = entry.find("user_id");
    // Only the type of user_id is settled here. Its range is checked once the e-mail is known, so
    // that message can name the account. An empty name passes, an empty e-mail does not.
    if (!email || email->empty() || !hash || !name || !platform || userId == entry.end() ||
        !userId->is_number_integer()) {
        error = "an account needs \"email\", \"password_hash\", \"user_id\" (integer), \"name\" and \"platform\"";
        return std::nullopt;
    }
    account.email = *email;
    if (*platform != k_Morvel && *platform != k_Palundra) {
        error = "account " + account.email + ": platform must be \"morvel\" or \"palundra\"";
        return std::nullopt;
    }
    // A search that may start only at position 0 is a prefix test. The rest of the hash is not
    // parsed until VerifyPassword uses it.
    if (hash->rfind("$argon2", 0) != 0) {
        error = "account " + account.email +
                ": password_hash is not a crypto_pwhash_str hash (make one with evalserver --hash-password)";
        return std::nullopt;
    }
    account.passwordHash = *hash;
    account.name = *name;
    account.platform = *platform;
    auto id = ToInt(*userId);
    if (!id) {
        error = "account " + account.email + ": user_id is out of range";
        return std::nullopt;
    }
    account.userId = *id;
    if (auto photo = entry.find("profile_photo_url"); photo != entry.end()) {
        if (!photo->is_string()) {
            error = "account " + account.email + ": profile_photo_url must be a string";
            return std::nullopt;
        }
        account.profilePhotoUrl = photo->get<std::string>();
    }
    if (auto tests = entry.find("researcher_of"); tests != entry.end()) {
        // The whole list is checked before the first id is added, which is what makes the
        // dereference of ToInt() in the loop below valid.
        bool valid = tests->is_array() &&
                     std::all_of(tests->begin(), tests->end(), [](const json& id) { return ToInt(id).has_value(); });
        if (!valid) {
            error = "account " + account.email + ": researcher_of must be a list of test ids";
            return std::nullopt;
        }
        for (const auto& id : *tests) account.researcherOf.push_back(*ToInt(id));
    }
    return account;
}

}  // namespace

// The stored ids are widened to long long for the comparison, so a testId beyond the range of int
// matches nothing instead of wrapping onto a real id.
bool Account::IsResearcherOf(long long testId) const {
    return platform == k_Morvel &&
           std::find(researcherOf.begin(), researcherOf.end(), testId) != researcherOf.end();
}

std::optional<std::vector<Account>> ParseAccounts(std::string_view jsonText, std::string& error) {
    // With exceptions turned off, bad text comes back as a discarded value. The tests below run in
    // order, so operator[] is reached only on an object that has the key and never inserts one.
    json document = json::parse(jsonText, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("accounts") ||
        !document["accounts"].is_array()) {
        error = "the accounts file must be a JSON object with an \"accounts\" list";
        return std::nullopt;
    }
    std::vector<Account> accounts;
    // Keyed by e-mail and platform together: one address may appear once on morvel and once on
    // palundra. The text is compared exactly, so a difference in case makes a different key.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& entry : document["accounts"]) {
        auto account = ReadAccount(entry, error);
        if (!account) return std::nullopt;
        if (!seen.emplace(account->email, account->platform).second) {
            error = "account " + account->email + " appears twice on " + account->platform;
            return std::nullopt;
        }
        accounts.push_back(std::move(*account));
    }
    return accounts;
}

std::optional<std::vector<Account>> LoadAccounts(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open accounts file " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read accounts file " + file.string();
        return std::nullopt;
    }
    auto accounts = ParseAccounts(text.str(), error);
    if (!accounts) error = file.string() + ": " + error;
    return accounts;
}

std::string HashPassword(std::string_view password) {
    if (!SodiumReady()) return {};
    char hash[crypto_pwhash_STRBYTES];
    // The result is a null-terminated string that carries its own random salt and limits, so
    // hashing one password twice gives two different strings.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return hash;
}

bool VerifyPassword(const std::string& passwordHash, std::string_view password) {
    if (!SodiumReady()) return false;
    // The salt and limits are read from the hash itself, so hashes made with other limits than
    // HashPassword's still verify.
    return crypto_pwhash_str_verify(passwordHash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace evalserver
