#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "eval_server.hpp"

namespace evalserver::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Collects what a server logs; safe to read while the server runs.
class LogLines {
public:
    LogSink Sink();
    std::vector<std::string> Lines() const;
    bool AnyContains(std::string_view text) const;

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

std::string ReadFile(const std::filesystem::path& path);

}  // namespace evalserver::testing
