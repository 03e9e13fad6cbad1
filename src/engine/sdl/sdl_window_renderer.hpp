#pragma once

#include <memory>
#include <string>

#include "engine/render/pending_captures.hpp"

namespace engine {

class Engine;
class SdlPlatform;
class SdlRenderTarget;

// Draws every frame into the window at the engine's render stage: the scene, the
// playing video full screen behind the UI, then the UI. Present() shows the frame.
// The video is a scene-renderer overlay added when this is made; make it before any
// canvas exists (the app does, before the first scene), so that the UI's overlay,
// added with the first canvas, is drawn over it.
// Installs the platform's screen capture: one asked for while a frame is being made is
// read back from the window right after that frame is drawn, before it is shown
// (PendingCaptures); one asked for at any other time draws the scene as it stands again,
// since a shown frame's pixels are gone, and reads that back.
class SdlWindowRenderer {
public:
    SdlWindowRenderer(Engine& engine, SdlPlatform& platform);
    ~SdlWindowRenderer();
    SdlWindowRenderer(const SdlWindowRenderer&) = delete;
    SdlWindowRenderer& operator=(const SdlWindowRenderer&) = delete;

    void DrawFrame();
    void Present();
    bool Capture(const std::string& path);
    SdlRenderTarget& Target() { return *_target; }

private:
    Engine& _engine;
    SdlPlatform& _platform;
    std::unique_ptr<SdlRenderTarget> _target;
    int _systemToken = 0;
    int _videoOverlayToken = 0;
    PendingCaptures _pending;
};

}  // namespace engine
