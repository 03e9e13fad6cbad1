#include "engine/io/key_store.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// What the key file turned out to be.
enum class KeyRead { Read, Missing, Damaged, Exposed, Unavailable };

bool OpenToOthers(mode_t mode) { return (mode & (S_IRWXG | S_IRWXO)) != 0; }

std::string Mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Reads the key file. Damaged: not a plain file of exactly one key. Exposed: group or
// others have rights on it. Unavailable: the system is short of file handles or memory,
// which may pass, so the file is left alone. `problem` says what was found.
KeyRead ReadKey(const std::string& path, Key& key, std::string& problem) {
    // Not blocking, so that a pipe put in the key's place cannot hold the app up.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        problem = std::strerror(error);
        if (error == ENOENT) return KeyRead::Missing;
        return error == EMFILE || error == ENFILE || error == ENOMEM ? KeyRead::Unavailable : KeyRead::Damaged;
    }
    struct stat info {};
    KeyRead result = KeyRead::Damaged;
    if (::fstat(fd, &info) != 0) {
        problem = LastSystemError();
    } else if (S_ISDIR(info.st_mode)) {
        problem = "it is a folder";
    } else if (!S_ISREG(info.st_mode)) {
        problem = "it is not a plain file";
    } else if (info.st_size != static_cast<off_t>(key.size())) {
        problem = "it holds " + std::to_string(info.st_size) + " bytes instead of " + std::to_string(key.size());
    } else if (OpenToOthers(info.st_mode)) {
        problem = "mode " + Mode(info.st_mode);
        result = KeyRead::Exposed;
    } else if (::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
        problem = LastSystemError();
    } else {
        result = KeyRead::Read;
    }
    ::close(fd);
    return result;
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
    std::string problem;
    if (written && linkError == EEXIST && ReadKey(path, key, problem) == KeyRead::Read)
        return true;  // another process was first
    Log::Error("Cannot store the key file " + path + ": " + std::strerror(written ? linkError : errno));
    return false;
}

// The folder's mode when group or others have rights on it; empty when they have none or
// it does not exist.
std::string ExposedFolderMode(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !OpenToOthers(info.st_mode)) return "";
    return Mode(info.st_mode);
}

// Clears the key's place of whatever stands there (a file, a folder, a link).
bool RemoveKeyFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec) return true;
    Log::Error("Cannot remove the unusable key file " + path + ": " + ec.message());
    return false;
}

// The key of `folder`, read from its key file `path`, or a new one when there is none and
// `createMissing`. A key that cannot be read, or that other users could read in its file
// or folder, is replaced by a new one (logged): what it sealed no longer opens.
bool LoadKey(const std::string& folder, const std::string& path, Key& key, bool createMissing) {
    std::string problem;
    const std::string folderMode = ExposedFolderMode(folder);
    const KeyRead read = ReadKey(path, key, problem);
    if (read == KeyRead::Unavailable) {
        Log::Error("The key file " + path + " cannot be read now: " + problem);
        return false;
    }
    if (read == KeyRead::Missing && !createMissing) return false;
    std::string error;
    if (Files::CreatePrivateFolder(folder, error) == Files::FolderResult::Failed) {
        Log::Error("Cannot prepare the key folder: " + error);
        return false;
    }
    // A key that others could read may have been copied, so it protects nothing any more.
    const bool folderWasOpen = !folderMode.empty();
    if (folderWasOpen)
        Log::Warning("The key folder " + folder + " could be read by other users (mode " + folderMode +
                     "); it is now its owner's only" +
                     (read == KeyRead::Read ? ", and a new key replaces the one in it" : ""));
    if (read == KeyRead::Exposed)
        Log::Warning("The key file " + path + " could be read by other users (" + problem + "); a new key replaces it");
    if (read == KeyRead::Damaged)
        Log::Error("The key file " + path + " is damaged (" + problem + "); a new key replaces it");
    if (read == KeyRead::Read && !folderWasOpen) return true;
    if (read != KeyRead::Missing && !RemoveKeyFile(path)) return false;
    return CreateKey(folder, path, key);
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
    if (!SodiumReady()) return std::nullopt;
    KeyHolder holder;
    if (!LoadKey(_folder, KeyPath(), holder.key, true)) return std::nullopt;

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
    if (!LoadKey(_folder, KeyPath(), holder.key, false)) return std::nullopt;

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
