#include "engine/sdl/sdl_desktop.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/microphone.hpp"
#include "engine/core/engine.hpp"
#include "engine/sdl/sdl_audio_output.hpp"
#include "engine/sdl/sdl_microphone.hpp"
#include "engine/sdl/sdl_platform.hpp"
#include "engine/sdl/sdl_window_renderer.hpp"

namespace engine {
namespace {
// Frames come at most this often.
constexpr double k_PacedFrameSeconds = 1.0 / 60.0;
}  // namespace

SdlDesktop::SdlDesktop(Engine& engine, SdlPlatform& platform)
    : _engine(engine),
      _events(std::make_unique<SdlEventPump>(engine, platform)),
      _renderer(std::make_unique<SdlWindowRenderer>(engine, platform)),
      _audio(SdlAudioOutput::Open()),
      _lastCounter(SDL_GetPerformanceCounter()),
      _delta(k_PacedFrameSeconds) {
    if (auto microphone = SdlMicrophone::Create()) {
        _microphone = microphone.get();
        Microphone::SetBackend(std::move(microphone));
        _microphoneToken = _engine.AddSystem(FrameStage::PlatformEvents, [this] { _microphone->Drain(); });
    }
}

SdlDesktop::~SdlDesktop() {
    if (_microphone) {
        _engine.RemoveSystem(_microphoneToken);
        Microphone::SetBackend(nullptr);
    }
}

void SdlDesktop::StepFrame() {
    _engine.Step(_delta);
    _renderer->Present();
    const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // A present asked to wait for the display may not (offscreen, a virtual display), so
    // frames are always paced: the app needs no more than this, and the CPU stays free.
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - _lastCounter) / frequency;
    if (spent < k_PacedFrameSeconds) SDL_Delay(static_cast<Uint32>((k_PacedFrameSeconds - spent) * 1000));
    Uint64 now = SDL_GetPerformanceCounter();
    _delta = std::min(static_cast<double>(now - _lastCounter) / frequency, k_MaxFrameSeconds);
    _lastCounter = now;
}

void SdlDesktop::Run(std::uint64_t frames) {
    for (std::uint64_t frame = 0; frame < frames && !_engine.QuitRequested(); ++frame) StepFrame();
}

}  // namespace engine
