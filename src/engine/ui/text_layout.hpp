#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class RenderTarget;
struct Font;

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

template <>
struct EnumTraits<TextAnchor> {
    static const std::vector<std::pair<TextAnchor, std::string_view>>& Entries();
};

struct TextRun {
    std::string text;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// Splits text at the bold tags <b> and </b> (an unclosed <b> lasts to the end). Other
// text, other tags included, stays as it is; runs are never empty.
std::vector<TextRun> ParseBoldTags(std::string_view text);

// What becomes of a line wider than its rectangle: it wraps before the word that does not
// fit, or it stays whole, cut at the rectangle's sides, showing its start or its end (a
// one-line field scrolled to its caret).
enum class TextOverflow { Wrap, ShowStart, ShowEnd };

// How a block of text is drawn, in screen pixels.
struct TextLook {
    const Font* font = nullptr;  // nullptr: the backend's default font
    float pixelSize = 32.0f;
    Color color = Color::Black();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    TextOverflow overflow = TextOverflow::Wrap;
};

// A block of text broken into lines at line breaks ('\n') and, when it wraps, where a line
// grows too wide for the rectangle, before the word that does not fit (a word wider than
// the rectangle stands alone on its line). Lines are aligned in the rectangle as the look
// says; a line that overflows without wrapping is aligned to the side it shows and is cut
// at the rectangle's sides when drawn.
struct TextLayout {
    struct Placed {
        std::string text;
        bool bold = false;
        Vec2 origin;  // left end, bottom of the line
    };
    std::vector<Placed> runs;
    int lineCount = 0;
    float lineHeight = 0.0f;
    // Where the text ends: the bottom of the last line, after its last character.
    Vec2 end;
    // The area drawing is limited to, when a line overflows.
    std::optional<Rect> clip;

    static TextLayout Build(RenderTarget& target, std::string_view text, const TextLook& look, const Rect& rect);
    void Draw(RenderTarget& target, const TextLook& look) const;
};

}  // namespace engine
