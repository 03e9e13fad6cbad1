#pragma once

#include <cstdint>
#include <limits>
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

    static constexpr double k_MaxFrameSeconds = 0.1;
    static constexpr std::uint64_t k_UntilClosed = std::numeric_limits<std::uint64_t>::max();

    // Runs one frame: steps the engine by the real time the last frame took (at most
    // k_MaxFrameSeconds, so a stall does not make everything jump) and shows it.
    void StepFrame();
    // Runs frames until the engine is asked to quit (the window was closed) or `frames`
    // frames ran.
    void Run(std::uint64_t frames);

    SdlWindowRenderer& Renderer() { return *_renderer; }

private:
    Engine& _engine;
    std::unique_ptr<SdlEventPump> _events;
    std::unique_ptr<SdlWindowRenderer> _renderer;
    std::unique_ptr<SdlAudioOutput> _audio;
    SdlMicrophone* _microphone = nullptr;  // owned by the Microphone front
    int _microphoneToken = 0;
    std::uint64_t _lastCounter = 0;
    double _delta;
};

}  // namespace engine
