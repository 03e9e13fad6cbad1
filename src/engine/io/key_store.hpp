#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Keeps the app's secret key and protects small secrets with it (authenticated
// encryption, a fresh random nonce per seal). On the desktop the key is a 32-byte file,
// readable by its owner only, in a folder of its own (0700) apart from the data it
// protects; it is created on first use. A key file that cannot be read (damaged, a
// folder) or that other users could read, in itself or through its folder, is never
// used: it is replaced by a new key (logged), so what it sealed no longer opens. The key
// never leaves this class.
class KeyStore {
public:
    explicit KeyStore(std::string folder);

    // "<persistent data folder>-keys", beside the data folder rather than inside it.
    static std::string DefaultFolder();

    // The secret sealed as base64 text (nonce then ciphertext); empty (logged) when no
    // key can be had.
    std::optional<std::string> Seal(std::string_view secret) const;
    // The secret of a sealed text; empty when the text is damaged or the key is not the
    // one that sealed it. Creates no key where there is none.
    std::optional<std::string> Open(std::string_view sealed) const;

    const std::string& Folder() const { return _folder; }
    std::string KeyPath() const;

private:
    std::string _folder;
};

}  // namespace engine
