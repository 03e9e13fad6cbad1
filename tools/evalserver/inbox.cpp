#include "inbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::error_code ec;
    fs::create_directories(_root, ec);
    if (ec || !fs::is_directory(_root, ec)) {
        error = "cannot create inbox folder " + _root.string() + ": " + ec.message();
        return false;
    }
    return true;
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
    const std::string info = "{\"user_id\":" + std::to_string(userId) + "}";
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
    return stored;
}

}  // namespace evalserver
