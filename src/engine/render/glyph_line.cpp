/*
 * Lays out a line of text glyph by glyph and draws it by adding up the glyphs' coverage. The
 * constructor decodes the UTF-8, walks a pen along the baseline and records where each picture
 * goes, along with the box that holds them all. Render then makes a surface of that size and
 * blends the pictures in at the recorded places. The font is kept by pointer and used again in
 * Render, so it must stay open until then.
 */
#include "engine/render/glyph_line.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

constexpr char32_t k_Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code points of UTF-8 text; a byte that starts no well-formed sequence becomes U+FFFD.
std::u32string Decode(std::string_view utf8) {
    std::u32string codes;
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length: 0xE2 shifted right by 4 is 0xE, so 3
        // bytes.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        bool whole = length > 0 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = IsContinuation(static_cast<unsigned char>(utf8[i + k]));
        if (!whole) {
            codes.push_back(k_Replacement);
            // Skips just the one byte, so a good character right after a broken one is still read.
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte, and each further byte adds 6 bits:
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

std::string CodeName(char32_t code) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// Adds a glyph picture's coverage into the line at (x, y), its top-left corner.
void AddCoverage(SDL_Surface* line, const SDL_Surface* picture, int x, int y) {
    // Rows and columns outside the line are clipped on every side. Both surfaces must be ARGB8888,
    // since the alpha is taken from the top byte.
    for (int row = std::max(0, -y); row < picture->h && y + row < line->h; ++row) {
        const auto* from =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + row * picture->pitch);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(line->pixels) + (y + row) * line->pitch);
        for (int column = std::max(0, -x); column < picture->w && x + column < line->w; ++column) {
            // Two halves of 128 add up to 256 and are capped at 255, as more would spill out of
            // the alpha byte.
            Uint32 sum = std::min<Uint32>(255, (to[x + column] >> 24) + (from[column] >> 24));
            to[x + column] = (sum << 24) | 0x00FFFFFF;
        }
    }
}

}  // namespace

GlyphLine::GlyphLine(TTF_Font* font, std::string_view utf8) : _font(font) {
    const int ascent = TTF_FontAscent(font);
    int pen = 0, left = 0, right = 0, top = 0, bottom = TTF_FontHeight(font);
    for (char32_t code : Decode(utf8)) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        // A glyph the font cannot load takes no room; drawing it then reports why.
        bool loaded = TTF_GlyphMetrics32(font, code, &minX, &maxX, &minY, &maxY, &advance) == 0;
        bool inked = !loaded || (maxX > minX && maxY > minY);
        // A glyph's own picture spans its ink and its advance, with its baseline at the
        // font's ascent unless the ink reaches higher.
        _glyphs.push_back({code, inked, pen + std::min(0, minX), -std::max(0, maxY - ascent)});
        // The box grows to hold ink beyond the pen's path. A first glyph with minX = -2 makes left
        // -2, which later shifts every picture right by 2.
        left = std::min(left, pen + minX);
        right = std::max(right, pen + maxX);
        top = std::min(top, ascent - maxY);
        bottom = std::max(bottom, ascent - minY);
        pen += advance;
        // Counting the pen as well gives trailing spaces their width.
        right = std::max(right, pen);
    }
    for (Glyph& glyph : _glyphs) {
        glyph.pictureX -= left;
        glyph.pictureY -= top;
    }
    _width = right - left;
    _height = bottom - top;
}

SDL_Surface* GlyphLine::Render(std::string& error) const {
    // Empty text has width 0, so at least one pixel is asked for each way.
    SDL_Surface* line = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, _width), std::max(1, _height), 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (!line) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_FillRect(line, nullptr, 0x00FFFFFF);
    for (const Glyph& glyph : _glyphs) {
        if (!glyph.inked) continue;
        SDL_Surface* picture = TTF_RenderGlyph32_Blended(_font, glyph.code, SDL_Color{255, 255, 255, 255});
        if (picture && picture->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(picture);
            picture = converted;
        }
        // Catches both a failed drawing and a failed conversion; the unfinished line is freed here
        // because the caller gets only null.
        if (!picture) {
            error = "glyph " + CodeName(glyph.code) + ": " + TTF_GetError();
            SDL_FreeSurface(line);
            return nullptr;
        }
        AddCoverage(line, picture, glyph.pictureX, glyph.pictureY);
        SDL_FreeSurface(picture);
    }
    return line;
}

}  // namespace engine
