#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evalserver {

inline constexpr std::string_view k_Morvel = "morvel";
inline constexpr std::string_view k_Palundra = "palundra";

// One evaluator known to one platform. The password is kept only as a libsodium
// crypto_pwhash_str hash.
struct Account {
    std::string email;
    std::string passwordHash;
    int userId = 0;
    std::string name;
    std::string platform;  // "morvel" or "palundra"
    std::string profilePhotoUrl;
    std::vector<int> researcherOf;  // test ids; only meaningful on morvel

    bool IsResearcherOf(long long testId) const;
};

// Reads an accounts document (see README.md). Gives nothing and fills `error` when the
// text is not valid, an entry lacks a field, a hash is not a crypto_pwhash_str hash or
// an e-mail appears twice on one platform.
std::optional<std::vector<Account>> ParseAccounts(std::string_view jsonText, std::string& error);
std::optional<std::vector<Account>> LoadAccounts(const std::filesystem::path& file, std::string& error);

// crypto_pwhash_str with the interactive limits; empty on failure (out of memory).
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& passwordHash, std::string_view password);

}  // namespace evalserver
