#include "test_helpers.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace evalserver::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "evalserver-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

LogSink LogLines::Sink() {
    return [this](LogLevel level, std::string_view line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(std::string(LogLevelName(level)) + " " + std::string(line));
    };
}

std::vector<std::string> LogLines::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

bool LogLines::AnyContains(std::string_view text) const {
    std::lock_guard lock(_mutex);
    for (const auto& line : _lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace evalserver::testing
