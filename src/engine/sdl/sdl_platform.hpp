#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/platform.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Engine;

struct SdlOptions {
    int width = 1280;
    int height = 800;
    bool fullscreen = false;
    std::string dataPath;  // empty: SDL's per-user preference folder
    // Simulated insets of the safe area, in pixels (a notch or rounded corners).
    float insetLeft = 0, insetRight = 0, insetTop = 0, insetBottom = 0;
};

// The desktop platform: a resizable window with a renderer (accelerated when there is
// one), and the device services. Screen size is the window's drawable size.
class SdlPlatform : public Platform {
public:
    // Null (logged) when SDL or the window cannot be started.
    static std::unique_ptr<SdlPlatform> Create(const SdlOptions& options);
    ~SdlPlatform() override;

    Vec2 ScreenSize() const override;
    Rect SafeArea() const override;
    void SetKeepAwake(bool keepAwake) override;
    bool KeepAwake() const override { return _keepAwake; }
    std::string PersistentDataPath() const override { return _dataPath; }
    bool InternetReachable() const override;
    std::string DeviceUniqueIdentifier() const override { return _deviceId; }
    bool CaptureScreen(const std::string& path) override;
    // SDL's text input: the on-screen keyboard on a tablet, typed text on a desktop.
    void StartTextInput(const Rect& field) override;
    void StopTextInput() override;

    SDL_Window* Window() const { return _window; }
    SDL_Renderer* Renderer() const { return _renderer; }
    using CaptureFunction = std::function<bool(const std::string& path)>;
    void SetCaptureFunction(CaptureFunction capture) { _capture = std::move(capture); }

private:
    SdlPlatform() = default;

    SdlOptions _options;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::string _dataPath;
    std::string _deviceId;
    bool _keepAwake = false;
    CaptureFunction _capture;
};

// Turns SDL events into engine input: the left mouse button is finger 0, touch fingers
// take the lowest free ids; focus and quit reach the engine; typed text and the editing
// keys (Backspace, Enter, Tab) go to the UI's keyboard entry.
class SdlEventPump {
public:
    SdlEventPump(Engine& engine, SdlPlatform& platform);
    ~SdlEventPump();
    SdlEventPump(const SdlEventPump&) = delete;
    SdlEventPump& operator=(const SdlEventPump&) = delete;

private:
    void Pump();
    int FingerFor(long long touchFinger, bool create);

    Engine& _engine;
    SdlPlatform& _platform;
    int _systemToken;
    std::map<long long, int> _fingers;
    bool _mouseDown = false;
};

}  // namespace engine
