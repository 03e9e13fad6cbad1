/*
 * Packs a label's fields into a TextLook and leaves breaking, placing and drawing to TextLayout,
 * which is built afresh on each call, so a setter needs no invalidation.
 */
#include "engine/ui/text.hpp"

namespace engine {

void Text::Describe(TypeBuilder<Text>& type) {
    DescribeGraphic(type);
    type.Field("_text", &Text::_text)
        .Field("_font", &Text::_font)
        .Field("_fontSize", &Text::_fontSize)
        .Field("_alignment", &Text::_alignment)
        .Field("_richText", &Text::_richText);
}

// Canvas units become pixels here: size 32 at scale 1.5 gives 48.
TextLook Text::Look(float scale) const {
    return TextLook{_font.get(), _fontSize * scale, DrawColor(), _alignment, _richText, _overflow};
}

TextLayout Text::Layout(RenderTarget& target, const Rect& screenRect, float scale) const {
    return TextLayout::Build(target, _text, Look(scale), screenRect);
}

void Text::Draw(RenderTarget& target, const Rect& screenRect, float scale) const {
    if (_text.empty() || _fontSize <= 0) return;
    TextLook look = Look(scale);
    TextLayout::Build(target, _text, look, screenRect).Draw(target, look);
}

}  // namespace engine
