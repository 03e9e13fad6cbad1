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
    // Writes the screen to a JPEG file. Asked for while a frame is being made (before its
    // render stage), the capture is of that frame as it is drawn and shown, written right
    // after the drawing, before the routines waiting for the end of the frame resume; a
    // failure to write it is logged then. At any other time the screen as it stands is
    // written at once. False (logged) when it cannot be done.
    virtual bool CaptureScreen(const std::string& path) = 0;
    // Text input, and on a tablet its on-screen keyboard: the UI starts it when an input
    // field takes the focus, with the field's screen rectangle (pixels, origin
    // bottom-left) so that the keyboard keeps the field in view, and stops it when no
    // field has the focus.
    virtual void StartTextInput(const Rect& field) = 0;
    virtual void StopTextInput() = 0;
    // The version the app announces; the app sets it at start-up.
    const std::string& ApplicationVersion() const { return _applicationVersion; }
    void SetApplicationVersion(std::string version) { _applicationVersion = std::move(version); }

private:
    std::string _applicationVersion;
};

}  // namespace engine
