#include "inbox.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>
#include <vector>

namespace evalserver {
namespace {

namespace fs = std::filesystem;

bool Fail(std::string& error, const std::string& what, const fs::path& path, int failure) {
    error = what + " " + path.string() + ": " + std::strerror(failure);
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes the file under a temporary name in the same folder, flushes it to disk and only
// then renames it, so that a process killed on the way leaves no short file under `name`.
// A temporary file left by a failure goes with the folder, which the caller removes.
bool WriteFileAtomically(const fs::path& folder, std::string_view name, std::string_view bytes,
                         std::string& error) {
    const fs::path target = folder / name;
    std::string temporary = (folder / ".incoming-XXXXXX").string();
    int fd = mkstemp(temporary.data());
    if (fd < 0) return Fail(error, "cannot create a file for", target, errno);
    // mkstemp gives the owner alone access; an upload is as readable as the other files.
    bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    return written || Fail(error, "cannot write", target, failure);
}

// A SHA-256 over every part of an upload, each preceded by its length so that different
// parts cannot run together into the same bytes, and an absent file told from an empty one.
std::string Fingerprint(const std::string& platform, int userId, std::string_view document,
                        const std::optional<UploadFile>& image, const std::optional<UploadFile>& audio) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    auto add = [&state](std::string_view bytes) {
        std::array<unsigned char, 8> length{};
        for (std::size_t i = 0; i < length.size(); ++i)
            length[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(bytes.size()) >> (8 * i));
        crypto_hash_sha256_update(&state, length.data(), length.size());
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    add(platform);
    add(std::to_string(userId));
    add(document);
    for (const auto* file : {&image, &audio}) {
        add(*file ? "file" : "none");
        if (*file) {
            add((*file)->name);
            add((*file)->bytes);
        }
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

// Makes the renames in the folder last, so an upload that was answered is on the disk.
bool FlushFolder(const fs::path& folder, std::string& error) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool flushed = fd >= 0 && fsync(fd) == 0;
    int failure = errno;
    if (fd >= 0) close(fd);
    return flushed || Fail(error, "cannot flush", folder, failure);
}

}  // namespace

bool IsReservedFileName(std::string_view name) { return name == k_DocumentFileName || name == k_UploadInfoFileName; }

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

Inbox::Inbox(fs::path root) : _root(std::move(root)) {}

bool Inbox::Prepare(std::string& error) {
    if (_root.empty()) {
        error = "no inbox folder was given";
        return false;
    }
    if (sodium_init() < 0) {
        error = "libsodium cannot be initialised";
        return false;
    }
    std::error_code ec;
    fs::create_directories(_root, ec);
    if (ec || !fs::is_directory(_root, ec)) {
        error = "cannot create inbox folder " + _root.string() + ": " + ec.message();
        return false;
    }
    LearnStoredFingerprints();
    return true;
}

// Folders it cannot read, and uploads without a fingerprint, are not learnt: an upload
// identical to one of them is stored again.
void Inbox::LearnStoredFingerprints() {
    std::error_code ec;
    for (const auto& platform : fs::directory_iterator(_root, ec)) {
        std::error_code inner;
        for (const auto& upload : fs::directory_iterator(platform.path(), inner)) {
            std::ifstream in(upload.path() / k_UploadInfoFileName);
            auto info = nlohmann::json::parse(in, nullptr, false);
            auto fingerprint = info.is_object() ? info.find("fingerprint") : info.end();
            if (fingerprint != info.end() && fingerprint->is_string())
                _byFingerprint[fingerprint->get<std::string>()] = upload.path();
        }
    }
}

std::optional<fs::path> Inbox::CreateUploadFolder(const std::string& platform, std::string& error) {
    std::error_code ec;
    fs::path platformFolder = _root / platform;
    fs::create_directories(platformFolder, ec);
    if (ec) {
        error = "cannot create " + platformFolder.string() + ": " + ec.message();
        return std::nullopt;
    }
    int& number = _nextNumber.try_emplace(platform, 1).first->second;
    for (;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", number);
        fs::path folder = platformFolder / name;
        if (fs::create_directory(folder, ec)) {
            ++number;
            return folder;
        }
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
}

std::optional<StoredUpload> Inbox::Store(const std::string& platform, int userId, std::string_view document,
                                         const std::optional<UploadFile>& image,
                                         const std::optional<UploadFile>& audio, std::string& error) {
    auto folder = CreateUploadFolder(platform, error);
    if (!folder) return std::nullopt;

    StoredUpload stored{platform, userId, *folder, *folder / k_DocumentFileName, {}, {}};
    std::vector<std::pair<std::string_view, std::string_view>> files{{k_DocumentFileName, document}};
    if (image) {
        stored.image = *folder / image->name;
        files.emplace_back(image->name, image->bytes);
    }
    if (audio) {
        stored.audio = *folder / audio->name;
        files.emplace_back(audio->name, audio->bytes);
    }
    const std::string fingerprint = Fingerprint(platform, userId, document, image, audio);
    const std::string info =
        "{\"user_id\":" + std::to_string(userId) + ",\"fingerprint\":\"" + fingerprint + "\"}";
    files.emplace_back(k_UploadInfoFileName, info);  // last: it marks the upload complete

    bool written = std::all_of(files.begin(), files.end(),
                               [&](const auto& file) {
                                   return WriteFileAtomically(*folder, file.first, file.second, error);
                               }) &&
                   FlushFolder(*folder, error);
    if (!written) {
        std::error_code ec;
        fs::remove_all(*folder, ec);
        return std::nullopt;
    }
    _byFingerprint[fingerprint] = *folder;
    return stored;
}

std::optional<fs::path> Inbox::FindIdentical(const std::string& platform, int userId, std::string_view document,
                                             const std::optional<UploadFile>& image,
                                             const std::optional<UploadFile>& audio) const {
    auto found = _byFingerprint.find(Fingerprint(platform, userId, document, image, audio));
    // An upload taken out of the inbox since is no longer held; the content is stored anew.
    std::error_code ec;
    if (found == _byFingerprint.end() || !fs::exists(found->second / k_UploadInfoFileName, ec)) return std::nullopt;
    return found->second;
}

}  // namespace evalserver
