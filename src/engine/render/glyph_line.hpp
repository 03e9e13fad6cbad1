#pragma once

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace engine {

// One line of text put together from a font's glyph pictures, for SdlRenderTarget. The
// glyphs sit where SDL_ttf puts them on a line (each at the pen, the pen moved on by the
// glyph's advance), but where two neighbouring pictures share pixels their coverages add
// up: SDL_ttf's own line keeps only the stronger of the two, so a pixel that two glyphs
// each half cover shows as a pale nick through the letters.
class GlyphLine {
public:
    // Lays the line out; text that is not UTF-8 shows U+FFFD in place of the broken bytes.
    GlyphLine(TTF_Font* font, std::string_view utf8);

    int Width() const { return _width; }
    int Height() const { return _height; }
    // The line as white pixels whose alpha is the glyphs' coverage (ARGB8888, to be freed
    // by the caller); null with the reason in `error` when it cannot be made.
    SDL_Surface* Render(std::string& error) const;

private:
    struct Glyph {
        char32_t code;
        bool inked;    // false: nothing to draw (a space)
        int pictureX;  // where the glyph's own picture starts, from the line's left edge
        int pictureY;  // and from the line's top
    };

    TTF_Font* _font;
    std::vector<Glyph> _glyphs;
    int _width = 0;
    int _height = 0;
};

}  // namespace engine
