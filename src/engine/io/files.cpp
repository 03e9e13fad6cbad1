#include "engine/io/files.hpp"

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
        Container data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

bool Files::CreateDirectories(const std::string& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (fs::is_directory(path, ec)) return true;
    error = ec ? ec.message() : "not a folder: " + path;
    return false;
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
