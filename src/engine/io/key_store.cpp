#include "engine/io/key_store.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/io/files.hpp"

namespace engine {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool SodiumReady() {
    if (sodium_init() >= 0) return true;
    Log::Error("The key store cannot start its cryptography library");
    return false;
}

std::string LastSystemError() { return std::strerror(errno); }

bool ReadKey(const std::string& path, Key& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got = ::read(fd, key.data(), key.size());
    char extra = 0;
    bool exact = got == static_cast<ssize_t>(key.size()) && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    if (!exact) Log::Error("The key file " + path + " is damaged");
    return exact;
}

// Writes a new key to a private temporary file and links it into place, so that a key
// file is never seen half written and two processes never both create one.
bool CreateKey(const std::string& folder, const std::string& path, Key& key) {
    std::string tmp = Files::Combine(folder, ".key-XXXXXX");
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Log::Error("Cannot create a key file in " + folder + ": " + LastSystemError());
        return false;
    }
    randombytes_buf(key.data(), key.size());
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                   ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    bool linked = written && ::link(name.data(), path.c_str()) == 0;
    int linkError = errno;
    ::unlink(name.data());
    if (linked) return true;
    if (written && linkError == EEXIST) return ReadKey(path, key);  // another process was first
    Log::Error("Cannot store the key file " + path + ": " + std::strerror(written ? linkError : errno));
    return false;
}

bool EnsureFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST) return true;
    std::string error;
    if (Files::CreateDirectories(folder, error) && ::chmod(folder.c_str(), S_IRWXU) == 0) return true;
    Log::Error("Cannot create the key folder " + folder + ": " + (error.empty() ? LastSystemError() : error));
    return false;
}

}  // namespace

KeyStore::KeyStore(std::string folder) : _folder(std::move(folder)) {}

std::string KeyStore::DefaultFolder() {
    std::string data = Platform::Get().PersistentDataPath();
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    return data + "-keys";
}

std::string KeyStore::KeyPath() const { return Files::Combine(_folder, "session.key"); }

std::optional<std::string> KeyStore::Seal(std::string_view secret) const {
    if (!SodiumReady() || !EnsureFolder(_folder)) return std::nullopt;
    KeyHolder holder;
    if (!ReadKey(KeyPath(), holder.key) && !CreateKey(_folder, KeyPath(), holder.key)) return std::nullopt;

    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                          secret.size(), nonce, holder.key.data());
    std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<std::string> KeyStore::Open(std::string_view sealed) const {
    if (sealed.empty() || !SodiumReady()) return std::nullopt;
    std::vector<unsigned char> box(sealed.size());
    std::size_t length = 0;
    if (sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    KeyHolder holder;
    if (!Files::Exists(KeyPath()) || !ReadKey(KeyPath(), holder.key)) return std::nullopt;

    const unsigned char* nonce = box.data();
    const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
    std::size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
    std::string secret(cipherLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()), cipher, cipherLength, nonce,
                                   holder.key.data()) != 0)
        return std::nullopt;
    return secret;
}

}  // namespace engine
