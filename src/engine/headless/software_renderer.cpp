/*
 * Draws the scene through an SDL software renderer when a capture asks for it. Capture either
 * draws and writes at once, or queues the path and registers a one-time system at the engine's
 * render stage, where DrawForCaptures serves the whole queue with one drawn frame. Both ways go
 * through RenderFrame, which has PrepareSurface check the surface against the screen size first.
 */
#include "engine/headless/software_renderer.hpp"

#include <SDL.h>

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/sdl_render_target.hpp"

namespace engine {

SoftwareRenderer::SoftwareRenderer(HeadlessPlatform& platform) : _platform(platform) {
    _platform.SetCaptureFunction([this](const std::string& path) { return Capture(path); });
}

SoftwareRenderer::~SoftwareRenderer() {
    // The installed function holds this object's address, so it must be gone before the object is.
    _platform.SetCaptureFunction(nullptr);
    if (_renderToken) {
        // The engine may have been closed or replaced since the capture was queued, so the pointer
        // is compared with the current engine before it is used.
        if (Engine::Exists() && &Engine::Instance() == _waitingEngine) _waitingEngine->RemoveSystem(_renderToken);
        _pending.Fail("the renderer was closed before the frame was drawn");
    }
    Release();
}

// Goes from user to used: the target draws with the renderer, and the renderer draws into the
// surface.
void SoftwareRenderer::Release() {
    _target.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
    _renderer = nullptr;
    _surface = nullptr;
}

bool SoftwareRenderer::PrepareSurface() {
    Vec2 screen = _platform.ScreenSize();
    int width = static_cast<int>(std::lround(screen.x));
    int height = static_cast<int>(std::lround(screen.y));
    if (width <= 0 || height <= 0) {
        Log::Error("The screen cannot be drawn: its size is " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    if (_surface && _surface->w == width && _surface->h == height) return true;
    Release();
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (_surface) _renderer = SDL_CreateSoftwareRenderer(_surface);
    // Release left the renderer null, so this one check also covers a surface that could not be
    // made.
    if (!_renderer) {
        Log::Error(std::string("The screen cannot be drawn: no software renderer: ") + SDL_GetError());
        Release();
        return false;
    }
    _target = std::make_unique<SdlRenderTarget>(_renderer);
    return true;
}

bool SoftwareRenderer::RenderFrame() {
    if (!PrepareSurface()) return false;
    SceneRenderer::Render(*_target);
    _target->EndFrame();
    return true;
}

bool SoftwareRenderer::Capture(const std::string& path) {
    if (PendingCaptures::MustWait()) {
        _pending.Add(path);
        // Further captures in the same frame join the queue without registering a second system.
        if (!_renderToken) {
            _waitingEngine = &Engine::Instance();
            _renderToken = _waitingEngine->AddSystem(FrameStage::Render, [this] { DrawForCaptures(); });
        }
        // True here means queued; a later failure is reported through the queue.
        return true;
    }
    if (!RenderFrame()) {
        Log::Error("Screen capture to " + path + " failed: nothing could be drawn");
        return false;
    }
    return _target->WriteJpeg(path);
}

// Unregisters first, so that it runs once per batch and a later capture can register anew.
void SoftwareRenderer::DrawForCaptures() {
    _waitingEngine->RemoveSystem(_renderToken);
    _renderToken = 0;
    _waitingEngine = nullptr;
    if (RenderFrame())
        _pending.WriteFrom(*_target);
    else
        _pending.Fail("nothing could be drawn");
}

}  // namespace engine
