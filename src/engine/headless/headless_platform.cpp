/*
 * Forwards screen captures to whichever function has been installed.
 */
#include "engine/headless/headless_platform.hpp"

#include "engine/core/log.hpp"

namespace engine {

HeadlessPlatform::HeadlessPlatform(std::string dataPath) : _dataPath(std::move(dataPath)) {}

// The result is the installed function's own; without one the call fails.
bool HeadlessPlatform::CaptureScreen(const std::string& path) {
    if (!_capture) {
        Log::Error("Screen capture to " + path + " failed: no renderer is attached");
        return false;
    }
    return _capture(path);
}

}  // namespace engine
