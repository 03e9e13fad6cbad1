#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// File-system helpers for the app's data files. Failures never throw: they come back as
// an empty result or a category, with the system's message in `error`.
class Files {
public:
    enum class DeleteResult { Deleted, NotFound, IoError, AccessDenied };

    static bool Exists(const std::string& path);
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path, std::string& error);
    static std::optional<std::string> ReadAllText(const std::string& path, std::string& error);
    // Creates or replaces the file with these bytes.
    static bool WriteAllBytes(const std::string& path, const void* data, std::size_t size, std::string& error);
    static DeleteResult Delete(const std::string& path, std::string& error);
    // Creates the folder and its missing parents; true when it exists afterwards.
    static bool CreateDirectories(const std::string& path, std::string& error);

    // `folder` and `name` joined with one separator.
    static std::string Combine(std::string_view folder, std::string_view name);
    // Everything after the last '/' (or '\\'); the whole text when it has none.
    static std::string FileName(std::string_view path);
};

}  // namespace engine
