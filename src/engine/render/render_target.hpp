#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

// A picture loaded from a PNG: RGBA pixels, top row first.
struct Sprite {
    std::string path;
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 100.0f;
    std::vector<std::uint8_t> rgba;
    // Set for a picture opened from its file (OpenSprite): `rgba` stays empty, and a target
    // decodes the file when it first draws the picture, keeping the pixels in its texture only.
    bool pixelsInFile = false;
    // Size in world units.
    Vec2 WorldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    // A backend's cached texture for these pixels.
    mutable std::shared_ptr<void> backendTexture;
};

// A TrueType font file; backends open it at the sizes they need.
struct Font {
    std::string path;
};

struct TextStyle {
    const Font* font = nullptr;  // nullptr: the backend's default font
    float pixelSize = 32.0f;
    bool bold = false;
    Color color = Color::Black();
};

// Where the scene and the UI are drawn: a window or an offscreen surface. Coordinates
// are screen pixels, origin bottom-left, y up.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;

    virtual Vec2 Size() const = 0;
    virtual void Clear(Color color) = 0;
    virtual void FillRect(const Rect& rect, Color color) = 0;
    // Draws `source` (in 0-1 texture coordinates, origin top-left) of the sprite into `rect`,
    // rotated about the rect's centre. A negative source width or height mirrors the picture.
    virtual void DrawSprite(const Sprite& sprite, const Rect& rect, Color tint, float rotationDegrees = 0.0f,
                            Rect source = {0, 0, 1, 1}) = 0;
    // Filled triangles, three vertices each (radial fills, rings).
    virtual void FillTriangles(const std::vector<Vec2>& vertices, Color color) = 0;
    // A polyline of the given width in pixels.
    virtual void DrawLine(const std::vector<Vec2>& points, float width, Color color) = 0;
    // Draws one line of text with its left end at `origin.x` and its bottom at `origin.y`.
    virtual void DrawText(std::string_view utf8, const TextStyle& style, Vec2 origin) = 0;
    // Width and height of one line of text in pixels.
    virtual Vec2 MeasureText(std::string_view utf8, const TextStyle& style) = 0;
    // Draws an RGBA frame (a video frame) into `rect`.
    virtual void DrawFrame(const std::uint8_t* rgba, int width, int height, const Rect& rect) = 0;
    // Limits what is drawn to `area` until the clip is cleared.
    virtual void SetClip(const Rect& area) = 0;
    virtual void ClearClip() = 0;
};

}  // namespace engine
