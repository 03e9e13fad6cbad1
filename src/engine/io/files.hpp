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
    // Ready: the folder is its owner's only. Tightened: so it is now, but other users could
    // read or enter it before.
    enum class FolderResult { Ready, Tightened, Failed };

    static bool Exists(const std::string& path);
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path, std::string& error);
    static std::optional<std::string> ReadAllText(const std::string& path, std::string& error);
    // Creates or replaces the file with these bytes.
    static bool WriteAllBytes(const std::string& path, const void* data, std::size_t size, std::string& error);
    static DeleteResult Delete(const std::string& path, std::string& error);
    // Creates the folder (mode 0700) and its missing parents, or takes the rights of group
    // and others away from an existing folder, which puts what it holds out of their reach.
    // Failed when it is no folder afterwards.
    static FolderResult CreatePrivateFolder(const std::string& path, std::string& error);
    // Takes the rights of group and others away from the file: 0600 for the app's files.
    static bool MakePrivate(const std::string& path, std::string& error);

    // `folder` and `name` joined with one separator.
    static std::string Combine(std::string_view folder, std::string_view name);
    // Everything after the last '/' (or '\\'); the whole text when it has none.
    static std::string FileName(std::string_view path);
};

}  // namespace engine
