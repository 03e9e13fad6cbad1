#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace semilla {

// Reads the media files of an upload.
class FileToBytesHelper {
public:
    // All bytes of the file; none (logged) when the path is empty, the file is missing or
    // it cannot be read.
    static std::optional<std::vector<std::uint8_t>> ReadFileAsBytes(const std::string& filePath);
};

}  // namespace semilla
