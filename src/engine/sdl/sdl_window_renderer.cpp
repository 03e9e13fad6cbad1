/*
 * Draws the scene into the window's renderer at the Render stage and serves screen captures from
 * the same target. DrawFrame leaves the finished picture in the back buffer, and Present, a
 * separate call, has to follow it for the picture to be seen.
 */
#include "engine/sdl/sdl_window_renderer.hpp"

#include <SDL.h>

#include "engine/core/engine.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "engine/sdl/sdl_platform.hpp"
#include "engine/sdl/video_screen.hpp"

namespace engine {

SdlWindowRenderer::SdlWindowRenderer(Engine& engine, SdlPlatform& platform)
    : _engine(engine), _platform(platform), _target(std::make_unique<SdlRenderTarget>(platform.Renderer())) {
    _videoOverlayToken =
        SceneRenderer::AddOverlay([this](RenderTarget& target) { DrawPlayingVideo(target, _engine.Scenes()); });
    _systemToken = _engine.AddSystem(FrameStage::Render, [this] { DrawFrame(); });
    _platform.SetCaptureFunction([this](const std::string& path) { return Capture(path); });
}

SdlWindowRenderer::~SdlWindowRenderer() {
    // Waiting captures are failed while everything still exists. The hooks removed below hold this
    // object's pointer, so none may outlive it.
    _pending.Fail("the window was closed before the frame was drawn");
    _platform.SetCaptureFunction(nullptr);
    _engine.RemoveSystem(_systemToken);
    SceneRenderer::RemoveOverlay(_videoOverlayToken);
}

void SdlWindowRenderer::DrawFrame() {
    SceneRenderer::Render(*_target);
    _target->EndFrame();
    _pending.WriteFrom(*_target);
}

void SdlWindowRenderer::Present() { SDL_RenderPresent(_platform.Renderer()); }

bool SdlWindowRenderer::Capture(const std::string& path) {
    // True here means queued, not written; the file is produced by WriteFrom at the end of
    // DrawFrame.
    if (PendingCaptures::MustWait()) {
        _pending.Add(path);
        return true;
    }
    // After a present the back buffer's content is undefined, so the frame is drawn again.
    DrawFrame();
    return _target->WriteJpeg(path);
}

}  // namespace engine
