#pragma once

#include <cstddef>
#include <string>

namespace engine {

// A file written whole or not at all. The bytes go to a file beside the final one (its
// name with ".part" added, in the same folder, so that the rename never crosses file
// systems); Commit() flushes it to the disk, renames it over the final name and flushes
// the folder, so that the rename itself survives a power cut. Whenever the process dies,
// the final name holds the earlier file or the new one, never part of one. The file is
// its owner's only (0600). An uncommitted file is removed when this goes.
class AtomicFile {
public:
    // Opens the partial file; when it cannot, Failed() is true and Error() says why.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& Path() const { return _path; }
    bool Failed() const { return !_error.empty(); }
    // Why the file could not be written, with the system's error code; empty until then.
    const std::string& Error() const { return _error; }

    // Appends the bytes; false (with the error kept) on any failure now or before.
    bool Write(const void* data, std::size_t size);
    // Puts the complete file under its final name; false (with the error kept, and the
    // partial file removed) when any step fails.
    bool Commit();

private:
    // Keeps the first failure (the system's error `code` of what failed) and drops the partial file.
    bool Fail(const std::string& what, int code);
    void Discard();

    std::string _path;
    std::string _partial;
    int _fd = -1;
    std::string _error;
};

}  // namespace engine
