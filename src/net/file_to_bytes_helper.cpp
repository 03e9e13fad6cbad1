/*
 * Loads a media file into memory and turns every failure to do so, exceptions included, into an
 * empty result with a log entry.
 */
#include "net/file_to_bytes_helper.hpp"

#include <exception>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"

namespace semilla {

std::optional<std::vector<std::uint8_t>> FileToBytesHelper::ReadFileAsBytes(const std::string& filePath) {
    if (engine::Files::Exists(filePath)) {
        std::string error;
        // Declared outside the try block, so it is still empty after an exception and takes the
        // same logging path as an ordinary read error.
        std::optional<std::vector<std::uint8_t>> bytes;
        // A read error deep in the stream library can surface as an exception.
        try {
            bytes = engine::Files::ReadAllBytes(filePath, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!bytes) engine::Log::Error("File to Byte Helper: File could not be read: " + filePath + " (" + error + ")");
        return bytes;
    }
    // An empty path is logged as information only, while a path that names no file is an error.
    if (filePath.empty())
        engine::Log::Info("File to Byte Helper: File path is empty");
    else
        engine::Log::Error("File to Byte Helper: File not found: " + filePath);
    return std::nullopt;
}

}  // namespace semilla
