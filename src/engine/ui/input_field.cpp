/*
 * Holds one line of UTF-8 text and keeps a text component and a placeholder in step with it.
 * Typing, deleting and the setters all go through Assign, which applies the character limit,
 * stores the text and refreshes the display; its result decides whether NotifyChanged runs. Focus
 * is kept in UiSystem, so the field asks for it when pressed and compares itself with the focused
 * widget when it needs to know. The caret is drawn apart from the text, over the children.
 */
#include "engine/ui/input_field.hpp"

#include <algorithm>

#include "engine/render/render_target.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

const std::vector<std::pair<InputContentType, std::string_view>>& EnumTraits<InputContentType>::Entries() {
    static const std::vector<std::pair<InputContentType, std::string_view>> entries{
        {InputContentType::Standard, "Standard"}, {InputContentType::Password, "Password"}};
    return entries;
}

void InputField::Describe(TypeBuilder<InputField>& type) {
    DescribeSelectable(type);
    type.Field("_text", &InputField::_text)
        .Field("_textComponent", &InputField::_textComponent)
        .Field("_placeholder", &InputField::_placeholder)
        .Field("_contentType", &InputField::_contentType)
        .Field("_characterLimit", &InputField::_characterLimit)
        .Field("_onValueChanged", &InputField::_onValueChanged)
        .Field("_onEndEdit", &InputField::_onEndEdit);
}

namespace {

constexpr float k_CaretWidth = 2.0f;  // canvas units

// In UTF-8 each byte after a character's first has 10 as its top bits, so counting the other bytes
// counts characters: a two-byte "é" counts once.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t CharacterCount(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); }));
}

// The first `count` characters of well-formed UTF-8.
std::string FirstCharacters(const std::string& utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(utf8[i]))) continue;
        // The cut falls at the first byte of the character after the last one kept, so no sequence
        // is split. For "aéb" and a count of 2 that is byte 3, leaving "aé".
        if (seen++ == count) return utf8.substr(0, i);
    }
    return utf8;
}

// The length of the well-formed sequence starting at text[i], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0 for one byte, 110 for two, 1110 for three, 11110
    // for four. Other leads, a stray continuation byte among them, give 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The end is checked first, so the loop below cannot read past the text when a sequence is cut
    // short.
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
    return length;
}

// Keeps the printable characters of typed text; control characters and broken bytes go.
std::string Printable(std::string_view typed) {
    std::string kept;
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t length = SequenceLength(typed, i);
        if (length == 0) {
            // Skips a single byte, not the length the lead announced, so an intact character right
            // after a broken lead is kept.
            ++i;
            continue;
        }
        auto first = static_cast<unsigned char>(typed[i]);
        // Among single bytes this drops those below 0x20, newline and tab included, and 0x7F.
        if (length > 1 || (first >= 0x20 && first != 0x7F)) kept.append(typed.substr(i, length));
        i += length;
    }
    return kept;
}

}  // namespace

void InputField::SetText(std::string text) {
    if (Assign(std::move(text))) NotifyChanged();
}

void InputField::SetTextWithoutNotify(std::string text) { Assign(std::move(text)); }

std::string InputField::DisplayText() const {
    if (_contentType == InputContentType::Password) return std::string(CharacterCount(_text), '*');
    return _text;
}

void InputField::SetContentType(InputContentType type) {
    _contentType = type;
    RefreshDisplay();
}

void InputField::SetCharacterLimit(int limit) {
    _characterLimit = std::max(limit, 0);
    // Assigning the text to itself applies the new limit: a limit of 3 turns "abcde" into "abc"
    // and notifies, while a wider one changes nothing and stays silent.
    if (Assign(_text)) NotifyChanged();
}

void InputField::SetTextComponent(Text* text) {
    _textComponent = Ref<Text>(text);
    // Repeated from Awake, because a component can be attached after Awake has run.
    if (text) text->SetRichText(false);
    RefreshDisplay();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    _placeholder = Ref<Graphic>(placeholder);
    RefreshDisplay();
}

bool InputField::IsFocused() const {
    UiSystem* system = UiSystem::Current();
    return system && system->Focused() == this;
}

void InputField::Awake() {
    // Typed text is shown as it is, tags included.
    if (Text* text = _textComponent.Get()) text->SetRichText(false);
    // Cuts the initial text to the limit and shows it; the result is ignored, so no event is
    // raised.
    Assign(_text);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    if (UiSystem* system = UiSystem::Current()) system->DropFocus(*this);
}

void InputField::Pressed() {
    if (UiSystem* system = UiSystem::Current()) system->Focus(this);
}

void InputField::InteractableChanged() {
    // IsFocused is true only when a current UiSystem exists, so the pointer needs no check of its
    // own.
    if (!Interactable() && IsFocused()) UiSystem::Current()->Focus(nullptr);
}

void InputField::Type(std::string_view utf8) {
    std::string typed = Printable(utf8);
    if (typed.empty()) return;
    // With a limit of 3, typing "d" after "abc" is cut back to "abc" in Assign, so no event
    // follows.
    SetText(_text + typed);
}

void InputField::Backspace() {
    if (_text.empty()) return;
    // Continuation bytes are removed first and then the lead byte, so one whole character goes:
    // "aé" loses two bytes and becomes "a".
    std::string shorter = _text;
    while (!shorter.empty() && IsContinuation(static_cast<unsigned char>(shorter.back()))) shorter.pop_back();
    if (!shorter.empty()) shorter.pop_back();
    SetText(std::move(shorter));
}

void InputField::EndEdit() {
    // The copy gives the bound calls the same final text as the event's handlers, even if one of
    // those sets another.
    const std::string text = _text;
    OnEndEdit.Raise(text);
    InvokeAll(_onEndEdit, Value(text));
}

bool InputField::Assign(std::string text) {
    if (_characterLimit > 0 && CharacterCount(text) > static_cast<std::size_t>(_characterLimit))
        text = FirstCharacters(text, static_cast<std::size_t>(_characterLimit));
    // Compared after the cut and before the move, so only a difference in the stored text counts
    // as a change.
    bool changed = text != _text;
    _text = std::move(text);
    // Runs even for an unchanged text, which Awake relies on to show the initial one.
    RefreshDisplay();
    return changed;
}

void InputField::NotifyChanged() {
    // A copy: a handler may change the text while others still read this value.
    const std::string text = _text;
    OnValueChanged.Raise(text);
    // A handler that replaced the text (upper-casing it) has had the new text announced
    // already; the scene's calls must not end on the stale one.
    if (_text != text) return;
    InvokeAll(_onValueChanged, Value(text));
}

void InputField::RefreshDisplay() {
    if (Text* text = _textComponent.Get()) {
        text->SetText(DisplayText());
        // One line, scrolled to the caret while editing, else showing the start.
        text->SetOverflow(IsFocused() ? TextOverflow::ShowEnd : TextOverflow::ShowStart);
    }
    if (Graphic* placeholder = _placeholder.Get()) placeholder->SetEnabled(_text.empty());
}

void InputField::DrawOverChildren(RenderTarget& target, const Rect& /*screenRect*/, float /*scale*/) const {
    Text* text = _textComponent.Get();
    if (!IsFocused() || !text || !text->GetGameObject().ActiveInHierarchy()) return;
    const GameObject& textObject = text->GetGameObject();
    // Scale and rectangle come from the text's own object, since the widget's, passed in as
    // parameters, may differ.
    float textScale = Canvas::ScaleOf(textObject);
    Rect textRect = RectTransform::ScreenRectOf(textObject);
    TextLayout layout = text->Layout(target, textRect, textScale);
    // At least one pixel, so the caret does not vanish at small scales: at 0.25 the product is
    // only 0.5.
    float width = std::max(1.0f, k_CaretWidth * textScale);
    // A text scrolled to its end ends at the rectangle's edge; the caret stays inside it.
    float x = std::min(layout.end.x, textRect.XMax() - width);
    target.FillRect({x, layout.end.y, width, layout.lineHeight}, text->DrawColor());
}

}  // namespace engine
