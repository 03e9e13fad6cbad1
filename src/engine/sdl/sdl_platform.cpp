/*
 * Brings up an SDL window, renderer and data folder for the engine, and translates SDL's event
 * queue into engine input. SdlPlatform::Create builds the object in steps, and the destructor
 * releases however much of it was made. SdlEventPump registers itself as a system at the
 * PlatformEvents stage, and each run of that stage empties the queue. Both classes convert between
 * two coordinate systems: SDL's window points from the top left, and the engine's pixels from the
 * bottom left.
 */
#include "engine/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/sdl/device_info.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlOptions& options) {
    // Touches must not also arrive as synthetic mouse clicks (they would tap twice).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The reverse is switched off too: a mouse press that also arrived as a touch would count as
    // two fingers. Both hints are set before the video and event subsystems start.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // No platform object exists yet at this point, so a failure here does not run the destructor's
    // matching SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("The window system could not be started: ") + SDL_GetError());
        return nullptr;
    }
    // From here on an early return destroys the object, which closes the window if there is one
    // and shuts the subsystems down again.
    std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
    platform->_options = options;
    // With high DPI allowed, the drawable can have more pixels than the window has points, so the
    // two sizes must not be mixed.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    platform->_window = SDL_CreateWindow("Semilla", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                         options.height, flags);
    if (!platform->_window) {
        Log::Error(std::string("The window could not be created: ") + SDL_GetError());
        return nullptr;
    }
    platform->_renderer =
        SDL_CreateRenderer(platform->_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!platform->_renderer) {
        Log::Info(std::string("No accelerated renderer (") + SDL_GetError() + "); drawing in software");
        platform->_renderer = SDL_CreateRenderer(platform->_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!platform->_renderer) {
        Log::Error(std::string("No renderer could be created: ") + SDL_GetError());
        return nullptr;
    }
    // Without this, filled rectangles would overwrite what is below them instead of blending by
    // their alpha.
    SDL_SetRenderDrawBlendMode(platform->_renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(platform->_renderer, &info);
    Log::Info(std::string("Window renderer: ") + info.name + " (" + SDL_GetCurrentVideoDriver() + ")");

    // A path given in the options wins over SDL's preference folder. SDL hands over ownership of
    // its string, so it is copied and then freed.
    if (!options.dataPath.empty()) {
        platform->_dataPath = options.dataPath;
    } else if (char* pref = SDL_GetPrefPath("Semilla", "semilla")) {
        platform->_dataPath = pref;
        SDL_free(pref);
    }
    // The data folder holds children's names and birth dates: its owner's only.
    if (std::string error; Files::CreatePrivateFolder(platform->_dataPath, error) == Files::FolderResult::Failed)
        Log::Error("The data folder cannot be used: " + error);
    // The path passed here lies inside the data folder, so the folder has to be prepared first.
    platform->_deviceId = DerivedDeviceIdentifier((std::filesystem::path(platform->_dataPath) / "device-id").string());
    // SDL starts text input with the window on a desktop; it waits for a focused field.
    SDL_StopTextInput();
    return platform;
}

SdlPlatform::~SdlPlatform() {
    // The renderer goes before the window it draws into. Either can be null when Create stopped
    // early.
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 SdlPlatform::ScreenSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Rect SdlPlatform::SafeArea() const {
    // Insets larger than a (resized) window leave an empty area, never a negative one.
    Vec2 size = ScreenSize();
    // In a window 100 pixels wide, a left inset of 150 becomes 100 and leaves a width of 0; insets
    // of 20 and 30 leave 50.
    float left = std::min(_options.insetLeft, size.x);
    float bottom = std::min(_options.insetBottom, size.y);
    return {left, bottom, std::max(size.x - left - _options.insetRight, 0.0f),
            std::max(size.y - bottom - _options.insetTop, 0.0f)};
}

void SdlPlatform::SetKeepAwake(bool keepAwake) {
    _keepAwake = keepAwake;
    if (keepAwake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool SdlPlatform::InternetReachable() const { return AnyNetworkInterfaceUp(); }

void SdlPlatform::StartTextInput(const Rect& field) {
    // The rectangle is in window points, top-left origin.
    Vec2 screen = ScreenSize();
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(_window, &windowW, &windowH);
    // Points per pixel: a window 1280 points wide with 2560 pixels of output gives 0.5. An output
    // size of zero falls back to 1 rather than dividing by it.
    float toPointsX = screen.x > 0 ? windowW / screen.x : 1.0f;
    float toPointsY = screen.y > 0 ? windowH / screen.y : 1.0f;
    // The y axis is flipped at the field's top edge: with 1600 pixels of height and YMax 400, the
    // top lies 1200 pixels down, which is 600 points at a scale of 0.5.
    SDL_Rect area{static_cast<int>(std::lround(field.x * toPointsX)),
                  static_cast<int>(std::lround((screen.y - field.YMax()) * toPointsY)),
                  static_cast<int>(std::lround(field.width * toPointsX)),
                  static_cast<int>(std::lround(field.height * toPointsY))};
    SDL_SetTextInputRect(&area);
    SDL_StartTextInput();
}

void SdlPlatform::StopTextInput() { SDL_StopTextInput(); }

bool SdlPlatform::CaptureScreen(const std::string& path) {
    if (!_capture) {
        Log::Error("Screen capture to " + path + " failed: no renderer is attached");
        return false;
    }
    // The function SdlWindowRenderer installs can return true for a capture that is only queued,
    // so the file may not exist yet.
    return _capture(path);
}

SdlEventPump::SdlEventPump(Engine& engine, SdlPlatform& platform)
    : _engine(engine), _platform(platform),
      _systemToken(engine.AddSystem(FrameStage::PlatformEvents, [this] { Pump(); })) {}

// The registered system holds a pointer to this object, so it must be removed before the object
// goes.
SdlEventPump::~SdlEventPump() { _engine.RemoveSystem(_systemToken); }

// Maps SDL's touch id to a small engine id that stays the same until the finger lifts. Without
// create, an unknown touch gives -1, so callers can drop events whose press was not seen.
int SdlEventPump::FingerFor(long long touchFinger, bool create) {
    auto it = _fingers.find(touchFinger);
    if (it != _fingers.end()) return it->second;
    if (!create) return -1;
    // The mouse holds finger 0 while pressed; fingers take the lowest free id.
    int id = 0;
    // Each pass tests one candidate id against the mouse and all held fingers. With the mouse down
    // and a touch on 1, ids 0 and 1 are taken and 2 is returned.
    for (bool taken = true; taken; ) {
        taken = _mouseDown && id == 0;
        for (auto& [k, v] : _fingers) taken = taken || v == id;
        if (taken) ++id;
    }
    _fingers[touchFinger] = id;
    return id;
}

void SdlEventPump::Pump() {
    Input& input = _engine.GetInput();
    Vec2 screen = _platform.ScreenSize();
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(_platform.Window(), &windowW, &windowH);
    // Mouse coordinates are in window points, top-left origin; the screen is in pixels, bottom-left.
    auto fromWindow = [&](int x, int y) {
        // In a window of 1280 × 800 points with 2560 × 1600 pixels, the point (320, 200) becomes
        // the pixel (640, 1200).
        return Vec2{x * screen.x / windowW, screen.y - y * screen.y / windowH};
    };
    // Touch positions are fractions of the window, so its size in points is not needed; y 0.25
    // lands at three quarters of the height.
    auto fromNormalized = [&](float x, float y) { return Vec2{x * screen.x, screen.y - y * screen.y}; };

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: _engine.RequestQuit(); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) _engine.NotifyApplicationFocus(true);
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _engine.NotifyApplicationFocus(false);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                    _mouseDown = true;
                    input.FingerDown(0, fromWindow(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Movement counts only during a press, because a hovering mouse is not a finger.
                if (_mouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
                    input.FingerMove(0, fromWindow(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                    _mouseDown = false;
                    input.FingerUp(0, fromWindow(event.button.x, event.button.y));
                }
                break;
            case SDL_FINGERDOWN:
                input.FingerDown(FingerFor(event.tfinger.fingerId, true), fromNormalized(event.tfinger.x, event.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                if (int id = FingerFor(event.tfinger.fingerId, false); id >= 0)
                    input.FingerMove(id, fromNormalized(event.tfinger.x, event.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (int id = FingerFor(event.tfinger.fingerId, false); id >= 0) {
                    // The finger is lifted before its entry is erased; erasing frees the id for
                    // the next touch.
                    input.FingerUp(id, fromNormalized(event.tfinger.x, event.tfinger.y));
                    _fingers.erase(event.tfinger.fingerId);
                }
                break;
            case SDL_TEXTINPUT: UiSystem::TypeText(event.text.text); break;
            case SDL_KEYDOWN:
                // Only editing keys are handled here, as characters arrive through SDL_TEXTINPUT.
                // SDL repeats this event while a key is held, so holding Backspace keeps deleting.
                switch (event.key.keysym.sym) {
                    case SDLK_BACKSPACE: UiSystem::KeyPressed(UiSystem::Key::Backspace); break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: UiSystem::KeyPressed(UiSystem::Key::Enter); break;
                    case SDLK_TAB: UiSystem::KeyPressed(UiSystem::Key::Tab); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

}  // namespace engine
