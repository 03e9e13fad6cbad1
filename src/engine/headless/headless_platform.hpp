#pragma once

#include <functional>
#include <string>

#include "engine/core/platform.hpp"

namespace engine {

// Platform services for deterministic runs without a window: everything is settable.
class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(std::string dataPath);

    Vec2 ScreenSize() const override { return _screenSize; }
    Rect SafeArea() const override { return _safeAreaSet ? _safeArea : Rect{0, 0, _screenSize.x, _screenSize.y}; }
    void SetKeepAwake(bool keepAwake) override { _keepAwake = keepAwake; }
    bool KeepAwake() const override { return _keepAwake; }
    std::string PersistentDataPath() const override { return _dataPath; }
    bool InternetReachable() const override { return _reachable; }
    std::string DeviceUniqueIdentifier() const override { return _deviceId; }
    bool CaptureScreen(const std::string& path) override;
    // Text input is only recorded, so a test can see whether a keyboard would show.
    void StartTextInput(const Rect& field) override {
        _textInputField = field;
        _textInputActive = true;
    }
    void StopTextInput() override { _textInputActive = false; }
    bool TextInputActive() const { return _textInputActive; }
    // The field of the last start.
    Rect TextInputField() const { return _textInputField; }

    void SetScreenSize(Vec2 size) { _screenSize = size; }
    void SetSafeArea(Rect area) { _safeArea = area; _safeAreaSet = true; }
    void SetInternetReachable(bool reachable) { _reachable = reachable; }
    void SetDeviceUniqueIdentifier(std::string id) { _deviceId = std::move(id); }
    void SetDataPath(std::string path) { _dataPath = std::move(path); }

    // Set by the software renderer: writes its last frame to a JPEG file.
    using CaptureFunction = std::function<bool(const std::string& path)>;
    void SetCaptureFunction(CaptureFunction capture) { _capture = std::move(capture); }

private:
    std::string _dataPath;
    Vec2 _screenSize{1920, 1080};
    Rect _safeArea{};
    bool _safeAreaSet = false;
    bool _keepAwake = false;
    bool _reachable = true;
    std::string _deviceId = "headless-device";
    bool _textInputActive = false;
    Rect _textInputField{};
    CaptureFunction _capture;
};

}  // namespace engine
