#include "engine/io/files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

namespace {
template <class Container>
std::optional<Container> ReadAll(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        error = fs::exists(path, ec) ? "cannot open " + path : "file not found: " + path;
        return std::nullopt;
    }
    // The stream library reports some read errors (an I/O error from the disk) by throwing.
    try {
        // The size the file announces is read in one call (through stream iterators each
        // byte costs a call); whatever it did not announce, a file that grew or a special
        // file without a size, follows byte by byte.
        Container data;
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        if (!ec && size > 0) {
            data.resize(static_cast<std::size_t>(size));
            in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
            data.resize(static_cast<std::size_t>(in.gcount()));
        }
        if (in.good()) data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            error = "cannot read " + path;
            return std::nullopt;
        }
        return data;
    } catch (const std::ios_base::failure& e) {
        error = "cannot read " + path + ": " + e.what();
        return std::nullopt;
    }
}
}  // namespace

std::optional<std::vector<std::uint8_t>> Files::ReadAllBytes(const std::string& path, std::string& error) {
    return ReadAll<std::vector<std::uint8_t>>(path, error);
}

std::optional<std::string> Files::ReadAllText(const std::string& path, std::string& error) {
    return ReadAll<std::string>(path, error);
}

bool Files::WriteAllBytes(const std::string& path, const void* data, std::size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return (error = "cannot create " + path, false);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.flush();
    if (!out) return (error = "cannot write " + path, false);
    return true;
}

Files::DeleteResult Files::Delete(const std::string& path, std::string& error) {
    std::error_code ec;
    if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return DeleteResult::NotFound;
    if (fs::remove(path, ec)) return DeleteResult::Deleted;
    error = ec ? ec.message() : "the file could not be removed";
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return DeleteResult::AccessDenied;
    return DeleteResult::IoError;
}

namespace {

constexpr fs::perms k_OthersRights = fs::perms::group_all | fs::perms::others_all;

// Takes the rights of group and others away from a file or folder: whether it had any, or
// nothing (with the reason in `error`) when they cannot be read or taken.
std::optional<bool> TakeOthersRights(const std::string& path, std::string& error) {
    std::error_code ec;
    const bool had = (fs::status(path, ec).permissions() & k_OthersRights) != fs::perms::none;
    if (!ec && had) fs::permissions(path, k_OthersRights, fs::perm_options::remove, ec);
    if (!ec) return had;
    error = "cannot make " + path + " private: " + ec.message();
    return std::nullopt;
}

}  // namespace

Files::FolderResult Files::CreatePrivateFolder(const std::string& path, std::string& error) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
    if (fs::path(folder).has_parent_path()) fs::create_directories(fs::path(folder).parent_path(), ec);
    // Made with its final mode, so that no other user can open it before it is private.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        error = "cannot create the folder " + folder + ": " + std::strerror(errno);
        return FolderResult::Failed;
    }
    if (!fs::is_directory(folder, ec)) {
        error = "not a folder: " + folder;
        return FolderResult::Failed;
    }
    const std::optional<bool> wasOpen = TakeOthersRights(folder, error);
    if (!wasOpen) return FolderResult::Failed;
    return *wasOpen ? FolderResult::Tightened : FolderResult::Ready;
}

bool Files::MakePrivate(const std::string& path, std::string& error) {
    return TakeOthersRights(path, error).has_value();
}

std::string Files::Combine(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string joined(folder);
    if (joined.back() != '/') joined += '/';
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    joined += name;
    return joined;
}

std::string Files::FileName(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace engine
