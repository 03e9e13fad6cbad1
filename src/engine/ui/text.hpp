#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/render/render_target.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {

// A text label: lines broken at '\n' and wrapped to the rectangle's width (unless it is
// kept on one line), aligned in it, with <b>…</b> drawn bold when rich text is on. The font
// size is in canvas units. Labels are not raycast targets unless the scene makes them so,
// so a label on a button leaves the touches to the button.
class Text : public Graphic {
public:
    static void Describe(TypeBuilder<Text>& type);
    Text() : Graphic(Color::Black(), false) {}

    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    const std::shared_ptr<Font>& GetFont() const { return _font; }
    void SetFont(std::shared_ptr<Font> font) { _font = std::move(font); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment) { _alignment = alignment; }
    bool RichText() const { return _richText; }
    void SetRichText(bool richText) { _richText = richText; }
    // Labels wrap; an input field keeps its text on one line.
    void SetOverflow(TextOverflow overflow) { _overflow = overflow; }

    // How the text is drawn at a canvas scale.
    TextLook Look(float scale) const;
    TextLayout Layout(RenderTarget& target, const Rect& screenRect, float scale) const;
    void Draw(RenderTarget& target, const Rect& screenRect, float scale) const override;

private:
    std::string _text;
    std::shared_ptr<Font> _font;
    float _fontSize = 32.0f;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    bool _richText = true;
    TextOverflow _overflow = TextOverflow::Wrap;
};

}  // namespace engine
