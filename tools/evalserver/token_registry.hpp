#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace evalserver {

// Bearer tokens handed out at sign-in, each naming the account it was issued to.
// Not thread-safe; its owner serialises calls.
class TokenRegistry {
public:
    // A fresh random opaque token (64 hex digits from libsodium's randombytes); empty if
    // libsodium cannot be initialised.
    std::string Issue(std::size_t accountIndex);
    std::optional<std::size_t> Find(std::string_view token) const;

private:
    std::unordered_map<std::string, std::size_t> _accountByToken;
};

}  // namespace evalserver
