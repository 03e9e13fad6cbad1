#pragma once

#include <memory>
#include <string>

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class HeadlessPlatform;
class SdlRenderTarget;

// Draws the scene in software onto a surface of the headless platform's screen size, so
// that screen capture works without a window. Nothing is drawn frame by frame: a capture
// (Platform::CaptureScreen, which this installs) draws the scene as it stands at that
// moment — the frame the engine is showing — and writes it as a JPEG, so stepping many
// frames costs nothing. The surface is made on first use and remade when the screen
// size changes.
class SoftwareRenderer {
public:
    explicit SoftwareRenderer(HeadlessPlatform& platform);
    ~SoftwareRenderer();
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Draws the scene now; false (logged) when no surface can be made.
    bool RenderFrame();
    // Draws the scene now and writes it to a JPEG file; false (logged) on failure.
    bool Capture(const std::string& path);
    // The target of the last frame drawn; null before the first.
    SdlRenderTarget* Target() const { return _target.get(); }

private:
    bool PrepareSurface();
    void Release();

    HeadlessPlatform& _platform;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<SdlRenderTarget> _target;
};

}  // namespace engine
