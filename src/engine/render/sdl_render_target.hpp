#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_target.hpp"

struct SDL_Renderer;

namespace engine {

// Draws through an SDL renderer: a window's renderer on the desktop, a software renderer
// on a surface in headless runs. The renderer stays the caller's; destroy this target
// before it (the target frees the textures it made).
//
// Sprites become textures cached in Sprite::backendTexture (remade when the sprite is
// drawn by another target); a sprite whose pixels are still in its file is decoded then.
// A negative width or height of a sprite's source rectangle mirrors the picture. Text uses
// DejaVu Sans (the copy in the font folder when present, else the system's) unless the style
// names a font, with the bold face for bold text. A line of text is put together from its
// glyphs (GlyphLine); rendered lines are kept while they are drawn on consecutive frames.
class SdlRenderTarget : public RenderTarget {
public:
    explicit SdlRenderTarget(SDL_Renderer* renderer);
    // Where the default faces are looked for first (the app's content fonts).
    static void SetFontFolder(const std::string& folder);
    ~SdlRenderTarget() override;
    SdlRenderTarget(const SdlRenderTarget&) = delete;
    SdlRenderTarget& operator=(const SdlRenderTarget&) = delete;

    Vec2 Size() const override;
    void Clear(Color color) override;
    void FillRect(const Rect& rect, Color color) override;
    void DrawSprite(const Sprite& sprite, const Rect& rect, Color tint, float rotationDegrees = 0.0f,
                    Rect source = {0, 0, 1, 1}) override;
    void FillTriangles(const std::vector<Vec2>& vertices, Color color) override;
    void DrawLine(const std::vector<Vec2>& points, float width, Color color) override;
    void DrawText(std::string_view utf8, const TextStyle& style, Vec2 origin) override;
    Vec2 MeasureText(std::string_view utf8, const TextStyle& style) override;
    void DrawFrame(const std::uint8_t* rgba, int width, int height, const Rect& rect) override;
    void SetClip(const Rect& area) override;
    void ClearClip() override;

    // Call once a frame is complete: frees the text that frame did not draw.
    void EndFrame();

    // The pixels drawn so far, RGB, top row first; false (logged) when they cannot be read.
    bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height);
    // Writes the pixels drawn so far as a JPEG file (replacing it only once the new one is
    // complete); false (logged) on failure.
    bool WriteJpeg(const std::string& path);

private:
    struct Resources;

    SDL_Renderer* _renderer;
    std::unique_ptr<Resources> _resources;
};

}  // namespace engine
