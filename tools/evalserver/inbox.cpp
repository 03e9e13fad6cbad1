#include "inbox.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace evalserver {
namespace {

namespace fs = std::filesystem;

bool WriteWholeFile(const fs::path& path, std::string_view bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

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

std::optional<StoredUpload> Inbox::Store(const std::string& platform, std::string_view document,
                                         const std::optional<UploadFile>& image,
                                         const std::optional<UploadFile>& audio, std::string& error) {
    auto folder = CreateUploadFolder(platform, error);
    if (!folder) return std::nullopt;

    StoredUpload stored{platform, *folder, *folder / k_DocumentFileName, {}, {}};
    bool written = WriteWholeFile(stored.document, document, error);
    if (written && image) {
        stored.image = *folder / image->name;
        written = WriteWholeFile(stored.image, image->bytes, error);
    }
    if (written && audio) {
        stored.audio = *folder / audio->name;
        written = WriteWholeFile(stored.audio, audio->bytes, error);
    }
    if (!written) {
        std::error_code ec;
        fs::remove_all(*folder, ec);
        return std::nullopt;
    }
    return stored;
}

}  // namespace evalserver
