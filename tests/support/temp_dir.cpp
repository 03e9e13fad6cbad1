/*
 * Gives a test its own folder under the system's temporary directory and removes it with its
 * contents at the end.
 */
#include "support/temp_dir.hpp"

#include <atomic>
#include <random>
#include <system_error>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    do {
        // The process id separates programs running in parallel, and the counter separates folders
        // within one program.
        _path = base / ("semilla-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                        std::to_string(random() % 100000));
    } while (std::filesystem::exists(_path));
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
    // A failed removal is ignored, since a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace testing_support
