/*
 * Turns drawing calls with y up into SDL calls with y down, flipping positions with the current
 * output height. Textures are made on first use and kept: a sprite's in the sprite itself, those
 * of text lines and the video frame in Resources, beside the opened fonts. DrawText and
 * MeasureText share their fonts through FontFor, and DrawLine hands its triangles to
 * FillTriangles. Drawing a line of text marks it and EndFrame frees the unmarked ones, so EndFrame
 * belongs after the last draw of a frame.
 */
#include "engine/render/sdl_render_target.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/render/glyph_line.hpp"
#include "engine/render/jpeg_capture.hpp"
#include "engine/render/png.hpp"

namespace engine {
namespace {

// Beyond this many distinct lines of text kept at once, the whole text cache is dropped
// (a caller that never ends its frames must not grow it without bound).
constexpr std::size_t k_MaxCachedTexts = 1024;

// A texture made for a sprite, tied to the target that made it. When that target is
// gone, its renderer frees (or has freed) the texture, so it is not destroyed here.
struct SpriteTexture {
    // Watches Resources::alive without keeping it, so it expires as soon as the target is
    // destroyed, even if the sprite lives on.
    std::weak_ptr<void> owner;
    SDL_Texture* texture = nullptr;  // null: the sprite's pixels could not be uploaded
    ~SpriteTexture() {
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
    }
};

// A rendered line of text with its size in pixels. It starts out marked as drawn, so the EndFrame
// of the frame that made it keeps it.
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool drawnThisFrame = true;
};

// A static RGBA texture of this renderer, of the sprite's size, filled from `pixels`; null
// (logged) when it cannot be made.
SDL_Texture* UploadTexture(SDL_Renderer* renderer, const Sprite& sprite, const void* pixels, int pitch) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, sprite.width, sprite.height);
    if (!texture) {
        Log::Error("Sprite " + sprite.path + " cannot be drawn: " + SDL_GetError());
        return nullptr;
    }
    // The pitch is the byte length of a row in `pixels`, which for a decoded surface may be more
    // than width * 4.
    SDL_UpdateTexture(texture, nullptr, pixels, pitch);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// The sprite's pixels as a texture of this renderer, decoded straight from its file when
// they are there; null (logged) when they cannot be.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, const Sprite& sprite) {
    const std::string cannot = "Sprite " + sprite.path + " cannot be drawn: ";
    if (!sprite.pixelsInFile) {
        // The upload reads width * height * 4 bytes, so a shorter buffer would be read past its
        // end: a 2 by 2 picture needs exactly 16. The cast comes first so that the product is not
        // computed in int.
        if (sprite.width <= 0 || sprite.height <= 0 ||
            sprite.rgba.size() != static_cast<std::size_t>(sprite.width) * sprite.height * 4) {
            Log::Error(cannot + "its pixels do not match its size");
            return nullptr;
        }
        return UploadTexture(renderer, sprite, sprite.rgba.data(), sprite.width * 4);
    }
    std::string error;
    SDL_Surface* decoded = DecodePng(sprite.path, error);
    if (!decoded) {
        Log::Error(cannot + error);
        return nullptr;
    }
    SDL_Texture* texture = nullptr;
    // The texture takes the size noted when the sprite was opened, and the upload reads that many
    // rows and columns. A file since replaced by a smaller picture would be read beyond its
    // pixels.
    if (decoded->w != sprite.width || decoded->h != sprite.height) {
        Log::Error(cannot + "its file has changed size since it was opened");
    } else {
        // SDL allows access to the pixels of some surfaces only between lock and unlock.
        SDL_LockSurface(decoded);
        texture = UploadTexture(renderer, sprite, decoded->pixels, decoded->pitch);
        SDL_UnlockSurface(decoded);
    }
    // Reached whether or not the upload worked; the texture has its own copy of the pixels by now.
    SDL_FreeSurface(decoded);
    return texture;
}

Uint8 ToByte(float component) { return static_cast<Uint8>(std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(Color color) { return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)}; }

// Returns the first path that exists, or an empty string when none does. The error_code form of
// exists makes an unreadable folder count as absent instead of throwing.
std::string FirstExisting(std::initializer_list<std::string> paths) {
    for (const auto& path : paths)
        if (std::error_code error; std::filesystem::exists(path, error)) return path;
    return {};
}

struct DefaultFonts {
    std::string regular;
    std::string bold;  // empty: the regular face is emboldened
};

constexpr const char* k_SystemFontFolder = "/usr/share/fonts/truetype/dejavu";

// Regular and bold are looked up separately, so a folder holding just one of them still supplies
// it while the other comes from the system folder.
DefaultFonts FontsIn(const std::string& folder) {
    return {FirstExisting({folder + "/DejaVuSans.ttf", std::string(k_SystemFontFolder) + "/DejaVuSans.ttf"}),
            FirstExisting({folder + "/DejaVuSans-Bold.ttf", std::string(k_SystemFontFolder) + "/DejaVuSans-Bold.ttf"})};
}

// Shared by all targets and filled on first use. SetFontFolder replaces the contents; text drawn
// afterwards then asks for the new path, which is a different key in the font cache.
DefaultFonts& Defaults() {
    static DefaultFonts fonts = FontsIn(k_SystemFontFolder);
    return fonts;
}

// Adds a disc as a fan of triangles.
void AddDisc(std::vector<Vec2>& out, Vec2 center, float radius) {
    // More segments for bigger discs, within 8 to 32: radius 4 gives 3 + 8 = 11, and from radius
    // 32 on it stays at 32.
    int segments = std::clamp(static_cast<int>(radius * 0.75f) + 8, 8, 32);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * std::numbers::pi_v<float> * i / segments;
        float a1 = 2 * std::numbers::pi_v<float> * (i + 1) / segments;
        out.push_back(center);
        out.push_back(center + Vec2{std::cos(a0), std::sin(a0)} * radius);
        out.push_back(center + Vec2{std::cos(a1), std::sin(a1)} * radius);
    }
}

}  // namespace

// What a target owns besides the borrowed renderer. The maps hold raw SDL pointers, so whoever
// erases an entry has to destroy its texture or close its font first.
struct SdlRenderTarget::Resources {
    std::shared_ptr<void> alive = std::make_shared<int>(0);  // sprite textures watch it
    bool ttfStarted = false;
    std::map<std::string, TTF_Font*> fonts;  // null: could not be opened (reported once)
    std::unordered_map<std::string, TextTexture> texts;
    SDL_Texture* frame = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
};

void SdlRenderTarget::SetFontFolder(const std::string& folder) { Defaults() = FontsIn(folder); }

// A font library that fails to start is not fatal: ttfStarted stays false, text calls return early
// and everything else still draws.
SdlRenderTarget::SdlRenderTarget(SDL_Renderer* renderer) : _renderer(renderer), _resources(std::make_unique<Resources>()) {
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    if (TTF_Init() == 0)
        _resources->ttfStarted = true;
    else
        Log::Error(std::string("Text cannot be drawn: the font library did not start: ") + TTF_GetError());
}

// Fonts are closed before TTF_Quit, which must not come first, and TTF_Quit runs only to match a
// successful TTF_Init. Sprite textures are not destroyed here: `alive` goes with Resources, and
// they are left to the renderer.
SdlRenderTarget::~SdlRenderTarget() {
    for (auto& [key, text] : _resources->texts) SDL_DestroyTexture(text.texture);
    if (_resources->frame) SDL_DestroyTexture(_resources->frame);
    for (auto& [key, font] : _resources->fonts)
        if (font) TTF_CloseFont(font);
    if (_resources->ttfStarted) TTF_Quit();
}

// Asked of the renderer on each call, so a resized window is followed at once. If the query fails,
// the zeros stay.
Vec2 SdlRenderTarget::Size() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(_renderer, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void SdlRenderTarget::Clear(Color color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_renderer);
}

void SdlRenderTarget::FillRect(const Rect& rect, Color color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    // SDL wants the top edge measured from the top: on a target 100 high, a rect from y 10 to 30
    // starts at 100 - 30 = 70.
    SDL_FRect area{rect.x, Size().y - rect.YMax(), rect.width, rect.height};
    SDL_RenderFillRectF(_renderer, &area);
}

void SdlRenderTarget::DrawSprite(const Sprite& sprite, const Rect& rect, Color tint, float rotationDegrees,
                                 Rect source) {
    auto* cached = static_cast<SpriteTexture*>(sprite.backendTexture.get());
    // Makes the texture on the first draw, or again when another target made the cached one. A
    // failed attempt is cached too, with a null texture, so it is logged once and not retried on
    // every frame.
    if (!cached || cached->owner.lock() != _resources->alive) {
        auto made = std::make_shared<SpriteTexture>();
        made->owner = _resources->alive;
        made->texture = MakeTexture(_renderer, sprite);
        cached = made.get();
        sprite.backendTexture = std::move(made);
    }
    if (!cached->texture) return;

    SDL_Color c = ToSdl(tint);
    // The tint is stored in the texture and would carry over to the next draw, so it is set each
    // time.
    SDL_SetTextureColorMod(cached->texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(cached->texture, c.a);
    int flip = SDL_FLIP_NONE;
    // SDL takes no negative sizes, so the source is turned into the same area with a flip flag: x
    // 1 and width -1 become x 0 and width 1, flipped.
    if (source.width < 0) {
        flip |= SDL_FLIP_HORIZONTAL;
        source.x += source.width;
        source.width = -source.width;
    }
    if (source.height < 0) {
        flip |= SDL_FLIP_VERTICAL;
        source.y += source.height;
        source.height = -source.height;
    }
    // From 0-1 coordinates to whole texels: x 0.25 of a sprite 64 wide is texel 16.
    SDL_Rect from{static_cast<int>(std::lround(source.x * sprite.width)),
                  static_cast<int>(std::lround(source.y * sprite.height)),
                  static_cast<int>(std::lround(source.width * sprite.width)),
                  static_cast<int>(std::lround(source.height * sprite.height))};
    SDL_FRect to{rect.x, Size().y - rect.YMax(), rect.width, rect.height};
    // SDL turns clockwise on a y-down screen; our angles turn counter-clockwise, y up.
    SDL_RenderCopyExF(_renderer, cached->texture, &from, &to, -rotationDegrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

// Vertices beyond the last full triangle are ignored: of 7, the first 6 are drawn.
void SdlRenderTarget::FillTriangles(const std::vector<Vec2>& vertices, Color color) {
    if (vertices.size() < 3) return;
    float height = Size().y;
    SDL_Color c = ToSdl(color);
    std::vector<SDL_Vertex> points;
    points.reserve(vertices.size() - vertices.size() % 3);
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        for (std::size_t k = i; k < i + 3; ++k) points.push_back({{vertices[k].x, height - vertices[k].y}, c, {0, 0}});
    SDL_RenderGeometry(_renderer, nullptr, points.data(), static_cast<int>(points.size()), nullptr, 0);
}

// Builds a rectangle of two triangles for each segment and a disc on each point. Widths below 1
// count as 1, so a thin line keeps a radius of half a pixel.
void SdlRenderTarget::DrawLine(const std::vector<Vec2>& points, float width, Color color) {
    if (points.empty()) return;
    float radius = std::max(width, 1.0f) / 2;
    std::vector<Vec2> triangles;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Vec2 a = points[i];
        Vec2 b = points[i + 1];
        float length = Vec2::Distance(a, b);
        // Repeated points have no direction, and dividing by their length would give no usable
        // offset; their discs are still drawn.
        if (length == 0) continue;
        // The segment turned by a quarter and scaled to the radius: from (0,0) to (10,0) at width
        // 4 it is (0,10) * 0.2 = (0,2), so the band runs from y -2 to 2.
        Vec2 side = Vec2{a.y - b.y, b.x - a.x} * (radius / length);
        triangles.insert(triangles.end(), {a + side, b + side, b - side, a + side, b - side, a - side});
    }
    // Round joints and ends; they also make a single point a dot.
    for (Vec2 point : points) AddDisc(triangles, point, radius);
    FillTriangles(triangles, color);
}

namespace {

struct FontChoice {
    std::string path;
    bool emboldened;
};

// A font named by the style is emboldened for bold text. Among the defaults the real bold face is
// preferred, and the regular one is emboldened only when no bold face was found.
FontChoice ChooseFont(const TextStyle& style) {
    if (style.font) return {style.font->path, style.bold};
    const DefaultFonts& defaults = Defaults();
    if (style.bold && !defaults.bold.empty()) return {defaults.bold, false};
    return {defaults.regular, style.bold};
}

// The font of a style at its size, opened once; null when it cannot be opened.
TTF_Font* FontFor(std::map<std::string, TTF_Font*>& fonts, const TextStyle& style, std::string& key) {
    FontChoice choice = ChooseFont(style);
    int size = std::max(1, static_cast<int>(std::lround(style.pixelSize)));
    // The bold mark is part of the key because the style is set on the opened font itself: plain
    // and emboldened text need separate ones. A size of 31.6 rounds to 32 and ends the key in
    // "#32", or "#32b" when emboldened.
    key = choice.path + "#" + std::to_string(size) + (choice.emboldened ? "b" : "");
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    TTF_Font* font = choice.path.empty() ? nullptr : TTF_OpenFont(choice.path.c_str(), size);
    if (!font)
        Log::Error("Text cannot be drawn: font \"" + choice.path + "\" could not be opened at size " +
                   std::to_string(size) + (choice.path.empty() ? "" : std::string(": ") + TTF_GetError()));
    else if (choice.emboldened)
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    // Stored even when null, so a font that cannot be opened is reported once and later lookups
    // return null quietly.
    fonts[key] = font;
    return font;
}

}  // namespace

// Looks the line up by font key and text, rendering it only when it is not cached, then copies it
// tinted to the target.
void SdlRenderTarget::DrawText(std::string_view utf8, const TextStyle& style, Vec2 origin) {
    if (utf8.empty() || !_resources->ttfStarted) return;
    std::string fontKey;
    TTF_Font* font = FontFor(_resources->fonts, style, fontKey);
    if (!font) return;
    std::string key = fontKey + "\n" + std::string(utf8);
    auto found = _resources->texts.find(key);
    if (found == _resources->texts.end()) {
        // The textures are destroyed before the map is cleared, since clearing alone would drop
        // the only pointers to them.
        if (_resources->texts.size() >= k_MaxCachedTexts) {
            for (auto& [k, text] : _resources->texts) SDL_DestroyTexture(text.texture);
            _resources->texts.clear();
        }
        // Drawn white and tinted when copied, so one picture serves every colour.
        std::string error;
        SDL_Surface* surface = GlyphLine(font, utf8).Render(error);
        if (!surface) {
            Log::Warning("A line of text could not be drawn: " + error);
            return;
        }
        TextTexture text{SDL_CreateTextureFromSurface(_renderer, surface), surface->w, surface->h, true};
        SDL_FreeSurface(surface);
        // Failures are not cached, so the same line is tried, and warned about, again on its next
        // draw.
        if (!text.texture) {
            Log::Warning(std::string("A line of text could not be drawn: ") + SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(text.texture, SDL_BLENDMODE_BLEND);
        found = _resources->texts.emplace(std::move(key), text).first;
    }
    TextTexture& text = found->second;
    text.drawnThisFrame = true;
    SDL_Color c = ToSdl(style.color);
    SDL_SetTextureColorMod(text.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(text.texture, c.a);
    // On whole pixels: a renderer that samples a picture placed between pixels takes some
    // of its columns twice and drops others, which shows as pale nicks in the letters.
    SDL_FRect to{std::round(origin.x), Size().y - std::round(origin.y) - text.height, static_cast<float>(text.width),
                 static_cast<float>(text.height)};
    SDL_RenderCopyF(_renderer, text.texture, nullptr, &to);
}

// Lays the line out with the font DrawText would use, without rendering it or touching the text
// cache, so measuring does not keep a line alive past EndFrame.
Vec2 SdlRenderTarget::MeasureText(std::string_view utf8, const TextStyle& style) {
    if (!_resources->ttfStarted) return {};
    std::string fontKey;
    TTF_Font* font = FontFor(_resources->fonts, style, fontKey);
    if (!font) return {};
    GlyphLine line(font, utf8);
    return {static_cast<float>(line.Width()), static_cast<float>(line.Height())};
}

void SdlRenderTarget::DrawFrame(const std::uint8_t* rgba, int width, int height, const Rect& rect) {
    if (!rgba || width <= 0 || height <= 0) return;
    Resources& res = *_resources;
    // One streaming texture serves successive frames and is replaced only when the frame size
    // changes. If that fails, it stays null and the next call tries again.
    if (!res.frame || res.frameWidth != width || res.frameHeight != height) {
        if (res.frame) SDL_DestroyTexture(res.frame);
        res.frame = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        res.frameWidth = res.frame ? width : 0;
        res.frameHeight = res.frame ? height : 0;
        if (!res.frame) {
            Log::Error(std::string("A video frame cannot be drawn: ") + SDL_GetError());
            return;
        }
        SDL_SetTextureScaleMode(res.frame, SDL_ScaleModeLinear);
    }
    // Rows are taken as tightly packed, four bytes a pixel: 2560 bytes for a frame 640 wide.
    SDL_UpdateTexture(res.frame, nullptr, rgba, width * 4);
    SDL_FRect to{rect.x, Size().y - rect.YMax(), rect.width, rect.height};
    SDL_RenderCopyF(_renderer, res.frame, nullptr, &to);
}

void SdlRenderTarget::SetClip(const Rect& area) {
    SDL_Rect clip{static_cast<int>(std::lround(area.x)), static_cast<int>(std::lround(Size().y - area.YMax())),
                  static_cast<int>(std::lround(area.width)), static_cast<int>(std::lround(area.height))};
    SDL_RenderSetClipRect(_renderer, &clip);
}

void SdlRenderTarget::ClearClip() { SDL_RenderSetClipRect(_renderer, nullptr); }

// Frees the lines not drawn since the last call and clears the mark on the others, so each must be
// drawn again before the next call to stay cached.
void SdlRenderTarget::EndFrame() {
    auto& texts = _resources->texts;
    for (auto it = texts.begin(); it != texts.end();) {
        if (it->second.drawnThisFrame) {
            it->second.drawnThisFrame = false;
            ++it;
        } else {
            SDL_DestroyTexture(it->second.texture);
            // erase returns the entry after the removed one, which keeps the loop valid.
            it = texts.erase(it);
        }
    }
}

bool SdlRenderTarget::ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) {
    if (SDL_GetRendererOutputSize(_renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        Log::Error(std::string("The screen cannot be read: ") + SDL_GetError());
        return false;
    }
    // Three bytes a pixel without row padding, matching the pitch passed below: 4 by 2 pixels take
    // 24 bytes in rows of 12.
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) != 0) {
        Log::Error(std::string("The screen cannot be read: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlRenderTarget::WriteJpeg(const std::string& path) {
    std::string error;
    if (WriteRendererJpeg(_renderer, path, error)) return true;
    Log::Error("Screen capture to " + path + " failed: " + error);
    return false;
}

}  // namespace engine
