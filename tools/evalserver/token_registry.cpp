/*
 * Issues random tokens and finds the account index each stands for. The pairs live only in memory,
 * so a new registry knows no earlier token.
 */
#include "token_registry.hpp"

#include <sodium.h>

namespace evalserver {

std::string TokenRegistry::Issue(std::size_t accountIndex) {
    // Repeated calls are harmless: sodium_init returns 1 once the library is initialised.
    if (sodium_init() < 0) return {};
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string token(hex);
    _accountByToken[token] = accountIndex;
    return token;
}

std::optional<std::size_t> TokenRegistry::Find(std::string_view token) const {
    auto it = _accountByToken.find(std::string(token));
    if (it == _accountByToken.end()) return std::nullopt;
    return it->second;
}

}  // namespace evalserver
