#pragma once

#include <memory>
#include <string>

#include "engine/render/pending_captures.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class Engine;
class HeadlessPlatform;
class SdlRenderTarget;

// Draws the scene in software onto a surface of the headless platform's screen size, so
// that screen capture works without a window. Nothing is drawn frame by frame, so stepping
// many frames costs nothing: a capture (Platform::CaptureScreen, which this installs)
// asked for while a frame is being made draws that frame at its render stage and writes
// it as a JPEG (PendingCaptures); asked for at any other time, it draws the scene as it
// stands — the frame the engine is showing — and writes it at once. The surface is made
// on first use and remade when the screen size changes.
class SoftwareRenderer {
public:
    explicit SoftwareRenderer(HeadlessPlatform& platform);
    ~SoftwareRenderer();
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Draws the scene now; false (logged) when no surface can be made.
    bool RenderFrame();
    // Writes the screen to a JPEG file, now or once the frame being made is drawn; false
    // (logged) when that fails now.
    bool Capture(const std::string& path);
    // The target of the last frame drawn; null before the first.
    SdlRenderTarget* Target() const { return _target.get(); }

private:
    bool PrepareSurface();
    void Release();
    // Draws the frame at its render stage and writes the captures waiting for it.
    void DrawForCaptures();

    HeadlessPlatform& _platform;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<SdlRenderTarget> _target;
    PendingCaptures _pending;
    Engine* _waitingEngine = nullptr;  // the engine whose render stage will write them
    int _renderToken = 0;
};

}  // namespace engine
