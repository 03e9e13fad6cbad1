#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class Engine;
class SdlAudioOutput;
class SdlEventPump;
class SdlMicrophone;
class SdlPlatform;
class SdlWindowRenderer;

// Everything the desktop adds to a running engine: window events and text input, drawing
// into the window, sound out and the microphone (either may be missing: the app then runs
// silent or without devices). Run() is the window's frame loop.
class SdlDesktop {
public:
    SdlDesktop(Engine& engine, SdlPlatform& platform);
    ~SdlDesktop();
    SdlDesktop(const SdlDesktop&) = delete;
    SdlDesktop& operator=(const SdlDesktop&) = delete;

    // Steps the engine with the real time each frame took (at most k_MaxFrameSeconds, so a
    // stall does not make everything jump) and shows the frame, until the engine is asked
    // to quit (the window was closed) or, when `frameLimit` is not 0, that many frames ran.
    void Run(std::uint64_t frameLimit = 0);

    static constexpr double k_MaxFrameSeconds = 0.1;

    SdlEventPump& Events() { return *_events; }
    SdlWindowRenderer& Renderer() { return *_renderer; }

private:
    Engine& _engine;
    SdlPlatform& _platform;
    std::unique_ptr<SdlEventPump> _events;
    std::unique_ptr<SdlWindowRenderer> _renderer;
    std::unique_ptr<SdlAudioOutput> _audio;
    SdlMicrophone* _microphone = nullptr;  // owned by the Microphone front
    int _microphoneToken = 0;
};

}  // namespace engine
