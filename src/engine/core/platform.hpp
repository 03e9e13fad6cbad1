#pragma once

#include <string>
#include <utility>

#include "engine/core/math.hpp"

namespace engine {

// Services of the device the app runs on; each backend provides them.
class Platform {
public:
    virtual ~Platform() = default;

    static Platform& Get();

    virtual Vec2 ScreenSize() const = 0;  // pixels
    virtual Rect SafeArea() const = 0;    // pixels, origin bottom-left
    virtual void SetKeepAwake(bool keepAwake) = 0;
    virtual bool KeepAwake() const = 0;
    virtual std::string PersistentDataPath() const = 0;
    virtual bool InternetReachable() const = 0;
    // A stable identifier of this device, derived (never the raw machine id).
    virtual std::string DeviceUniqueIdentifier() const = 0;
    // Writes the last rendered frame to a JPEG file; false (logged) when it cannot.
    virtual bool CaptureScreen(const std::string& path) = 0;
    // The version the app announces; the app sets it at start-up.
    const std::string& ApplicationVersion() const { return _applicationVersion; }
    void SetApplicationVersion(std::string version) { _applicationVersion = std::move(version); }

private:
    std::string _applicationVersion;
};

}  // namespace engine
