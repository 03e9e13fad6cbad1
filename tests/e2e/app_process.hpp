#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// What a run of the `semilla` executable gave.
struct AppRun {
    int exitCode = -1;   // -1 when it did not exit normally
    std::string output;  // standard output and error together
};

// Runs the built executable with these arguments (no shell in between) and waits for it.
AppRun RunSemilla(const std::vector<std::string>& arguments);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

}  // namespace e2e
