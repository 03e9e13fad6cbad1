/*
 * Writes to a partial file through a descriptor and renames it into place on commit. An open `_fd`
 * means there is a partial file to remove, and a non-empty `_error` makes later writes and commits
 * fail at once, so a caller may write several times and check just the commit.
 */
#include "engine/core/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace engine {
namespace {

// The folder a path lies in; "." for a bare name.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : _path(std::move(path)), _partial(_path + ".part") {
    // O_TRUNC empties a partial file left by an earlier crash; O_NOFOLLOW refuses a symbolic link
    // in its place.
    _fd = ::open(_partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0) {
        const int code = errno;
        Fail("cannot create " + _partial, code);
    }
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const std::string& what, int code) {
    if (_error.empty())
        _error = what + ": " + std::strerror(code) + " (error code " + std::to_string(code) + ")";
    Discard();
    return false;
}

void AtomicFile::Discard() {
    // After a successful commit the descriptor is -1, so the destructor removes nothing.
    if (_fd < 0) return;
    ::close(_fd);
    _fd = -1;
    ::unlink(_partial.c_str());
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (Failed()) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(_fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so a full disk is reported in its place.
            const int code = written < 0 ? errno : ENOSPC;
            return Fail("cannot write " + _partial, code);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::Commit() {
    if (Failed()) return false;
    // The bytes must reach the disk before the rename, or a power cut could leave the final name
    // on incomplete data.
    if (::fsync(_fd) != 0) {
        const int code = errno;
        return Fail("cannot flush " + _partial + " to the disk", code);
    }
    // The descriptor is given up even when close fails, so Discard() will not close it twice; the
    // failure paths below therefore unlink the file themselves.
    if (::close(std::exchange(_fd, -1)) != 0) {
        const int code = errno;
        ::unlink(_partial.c_str());
        return Fail("cannot write " + _partial, code);
    }
    if (std::rename(_partial.c_str(), _path.c_str()) != 0) {
        const int code = errno;
        ::unlink(_partial.c_str());
        return Fail("cannot replace " + _path, code);
    }
    // The rename is an entry of the folder: flushing the folder makes it last. A folder
    // that cannot be flushed still holds the complete file under one of its two names.
    const int folder = ::open(FolderOf(_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace engine
