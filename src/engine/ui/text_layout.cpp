/*
 * Turns a string into runs of one boldness with screen positions, then draws them. Build splits
 * the text at bold tags, cuts it into words, spaces and breaks, lets LineBreaker fill the lines
 * and places them by the anchor; Draw replays the stored positions. All widths come from the
 * target's MeasureText, so a layout suits the target, font and size it was built with. Y grows
 * upwards: the first line has the highest bottom.
 */
#include "engine/ui/text_layout.hpp"

#include <algorithm>

#include "engine/render/render_target.hpp"

namespace engine {

const std::vector<std::pair<TextAnchor, std::string_view>>& EnumTraits<TextAnchor>::Entries() {
    static const std::vector<std::pair<TextAnchor, std::string_view>> entries{
        {TextAnchor::UpperLeft, "UpperLeft"},   {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"}, {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},   {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
    return entries;
}

// Scans once, gathering characters until a tag ends the run. Bold is a flag, not a depth: one
// closing tag ends any number of opened ones, and a stray closing tag vanishes from the text.
// Neighbouring runs can therefore have the same boldness; Line::Add joins them again.
std::vector<TextRun> ParseBoldTags(std::string_view text) {
    constexpr std::string_view k_Open = "<b>";
    constexpr std::string_view k_Close = "</b>";
    std::vector<TextRun> runs;
    bool bold = false;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) runs.push_back({std::move(current), bold});
        // A moved-from string has no specified content, so it is cleared before it gathers the
        // next run.
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        // Near the end substr returns fewer characters, so a cut-off tag does not match and stays
        // as text.
        if (text.substr(i, k_Open.size()) == k_Open) {
            flush();
            bold = true;
            i += k_Open.size();
        } else if (text.substr(i, k_Close.size()) == k_Close) {
            flush();
            bold = false;
            i += k_Close.size();
        } else {
            current += text[i++];
        }
    }
    flush();
    return runs;
}

namespace {

enum class PieceKind { Word, Spaces, LineBreak };

// A stretch of one kind and one boldness; for a LineBreak the text is empty.
struct Piece {
    PieceKind kind;
    std::string text;
    bool bold;
};

// Cuts runs into words, space stretches and line breaks; a word may span runs.
std::vector<Piece> Cut(const std::vector<TextRun>& runs) {
    std::vector<Piece> pieces;
    for (const TextRun& run : runs) {
        for (char c : run.text) {
            // Only ' ' separates words; a tab counts as part of one. Each '\n' gets a piece of its
            // own, so two in a row make an empty line.
            PieceKind kind = c == '\n' ? PieceKind::LineBreak : c == ' ' ? PieceKind::Spaces : PieceKind::Word;
            bool extends = kind != PieceKind::LineBreak && !pieces.empty() && pieces.back().kind == kind &&
                           pieces.back().bold == run.bold;
            if (extends)
                pieces.back().text += c;
            else
                pieces.push_back({kind, kind == PieceKind::LineBreak ? std::string() : std::string(1, c), run.bold});
        }
    }
    return pieces;
}

// A finished or growing line; width is the sum of its pieces' widths, each measured apart.
struct Line {
    std::vector<TextRun> runs;
    float width = 0.0f;

    void Add(const Piece& piece, float pieceWidth) {
        if (!runs.empty() && runs.back().bold == piece.bold)
            runs.back().text += piece.text;
        else
            runs.push_back({piece.text, piece.bold});
        width += pieceWidth;
    }
};

// Fills lines greedily. Spaces wait in _spaces until the next piece shows whether they stay or
// give way to a wrap. There is one line from the start, so _lines.back() is valid and empty text
// still counts as one line.
class LineBreaker {
public:
    LineBreaker(RenderTarget& target, const TextLook& look, float maxWidth)
        : _target(target), _look(look), _maxWidth(maxWidth), _lines(1) {}

    std::vector<Line> Break(const std::vector<Piece>& pieces) {
        for (std::size_t i = 0; i < pieces.size();) {
            const Piece& piece = pieces[i];
            if (piece.kind == PieceKind::LineBreak) {
                // Spaces before a forced break stay on the line they end and count in its width.
                FlushSpaces();
                _lines.emplace_back();
                ++i;
            } else if (piece.kind == PieceKind::Spaces) {
                _spaces.push_back(piece);
                ++i;
            } else {
                i = PlaceWord(pieces, i);
            }
        }
        FlushSpaces();  // trailing spaces stay: a caret goes after them
        // The lines are moved out, so one LineBreaker serves for one text.
        return std::move(_lines);
    }

private:
    float Width(const Piece& piece) {
        TextStyle style{_look.font, _look.pixelSize, piece.bold, _look.color};
        return _target.MeasureText(piece.text, style).x;
    }

    // Places the word starting at pieces[first] (its parts of differing boldness together).
    std::size_t PlaceWord(const std::vector<Piece>& pieces, std::size_t first) {
        // A word with a bold middle arrives as several adjacent Word pieces; they are measured as
        // one so that a wrap cannot split it.
        std::size_t last = first;
        float wordWidth = 0.0f;
        std::vector<float> widths;
        for (; last < pieces.size() && pieces[last].kind == PieceKind::Word; ++last) {
            widths.push_back(Width(pieces[last]));
            wordWidth += widths.back();
        }
        float spacesWidth = 0.0f;
        for (const Piece& space : _spaces) spacesWidth += Width(space);
        Line& line = _lines.back();
        // A limit of 0 turns wrapping off. With a limit of 100, a line of 60, spaces of 10 and a
        // word of 40 make 110, so the word wraps.
        bool overflows = _maxWidth > 0 && line.width + spacesWidth + wordWidth > _maxWidth;
        // A line without runs takes the word however wide it is, since a break would only leave an
        // empty line. After emplace_back the reference `line` may dangle, which is why the loop
        // below asks for _lines.back() again.
        if (!line.runs.empty() && overflows) {
            _spaces.clear();  // the break replaces them
            _lines.emplace_back();
        } else {
            FlushSpaces();
        }
        for (std::size_t i = first; i < last; ++i) _lines.back().Add(pieces[i], widths[i - first]);
        return last;
    }

    void FlushSpaces() {
        for (const Piece& space : _spaces) _lines.back().Add(space, Width(space));
        _spaces.clear();
    }

    RenderTarget& _target;
    const TextLook& _look;
    float _maxWidth;
    std::vector<Line> _lines;
    std::vector<Piece> _spaces;
};

}  // namespace

TextLayout TextLayout::Build(RenderTarget& target, std::string_view text, const TextLook& look, const Rect& rect) {
    std::vector<TextRun> runs = look.richText ? ParseBoldTags(text) : std::vector<TextRun>{{std::string(text), false}};
    float wrapWidth = look.overflow == TextOverflow::Wrap ? rect.width : 0.0f;
    std::vector<Line> lines = LineBreaker(target, look, wrapWidth).Break(Cut(runs));

    TextLayout layout;
    layout.lineCount = static_cast<int>(lines.size());
    // One sample sets the height for all lines, so empty lines and lines without tall letters keep
    // the same spacing.
    layout.lineHeight = target.MeasureText("Ag", TextStyle{look.font, look.pixelSize, false, look.color}).y;
    // Without this fallback a measured height of 0 would stack all lines on one another.
    if (layout.lineHeight <= 0) layout.lineHeight = look.pixelSize;
    float blockHeight = layout.lineHeight * layout.lineCount;

    // Relies on the order of TextAnchor, three columns to a row: MiddleRight is 5, which gives
    // column 2 and row 1.
    int column = static_cast<int>(look.alignment) % 3;  // left, centre, right
    int row = static_cast<int>(look.alignment) / 3;     // upper, middle, lower
    // The top edge of the whole block. For a rectangle from y 100 to 300 and a block 60 high it is
    // 300, 230 or 160.
    float top = row == 0 ? rect.YMax() : row == 1 ? rect.Center().y + blockHeight / 2 : rect.y + blockHeight;

    bool overflows = false;
    for (int i = 0; i < layout.lineCount; ++i) {
        const Line& line = lines[i];
        float x = column == 0 ? rect.x : column == 1 ? rect.Center().x - line.width / 2 : rect.XMax() - line.width;
        // Replaces the anchor's x for this line only; lines that fit keep their alignment.
        if (look.overflow != TextOverflow::Wrap && line.width > rect.width) {
            overflows = true;
            x = look.overflow == TextOverflow::ShowStart ? rect.x : rect.XMax() - line.width;
        }
        float bottom = top - layout.lineHeight * (i + 1);
        for (const TextRun& run : line.runs) {
            layout.runs.push_back({run.text, run.bold, {x, bottom}});
            x += target.MeasureText(run.text, TextStyle{look.font, look.pixelSize, run.bold, look.color}).x;
        }
        // Overwritten on each pass, so the last line's end remains; if that line is empty, it is
        // the line's aligned start.
        layout.end = {x, bottom};
    }
    if (overflows) {
        // Cut at the sides only: the lines keep their whole height.
        float low = std::min(rect.y, top - blockHeight);
        layout.clip = Rect{rect.x, low, rect.width, std::max(rect.YMax(), top) - low};
    }
    return layout;
}

// Reads only font, size and colour from the look, as alignment and overflow are already in the
// origins and the clip. A different colour is fine here, but another font or size would no longer
// match the measured positions.
void TextLayout::Draw(RenderTarget& target, const TextLook& look) const {
    if (clip) target.SetClip(*clip);
    for (const Placed& run : runs)
        target.DrawText(run.text, TextStyle{look.font, look.pixelSize, run.bold, look.color}, run.origin);
    if (clip) target.ClearClip();
}

}  // namespace engine
