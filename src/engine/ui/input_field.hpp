#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"

namespace engine {

enum class InputContentType { Standard, Password };

template <>
struct EnumTraits<InputContentType> {
    static const std::vector<std::pair<InputContentType, std::string_view>>& Entries();
};

// A one-line text field. A tap focuses it; typed text and Backspace (fed through
// UiSystem) edit it at its end, one value-changed event per change; Enter, a tap
// elsewhere or the field becoming non-interactable end the edit (the end-of-edit event).
// A field that is disabled or hidden while focused just loses the focus. Its text
// component shows the text (masked with '*' for passwords) on one line: a text too long
// for the field shows its start, and while the field is focused it scrolls so that its
// end stays in view, where a caret marks it. The placeholder shows while the text is
// empty. The character limit (0: none) counts characters, not bytes.
class InputField : public Selectable {
public:
    static void Describe(TypeBuilder<InputField>& type);

    const std::string& GetText() const { return _text; }
    // Sets the text (cut to the character limit); raises the value-changed event when it changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // The text as the text component shows it.
    std::string DisplayText() const;

    InputContentType ContentType() const { return _contentType; }
    void SetContentType(InputContentType type);
    int CharacterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);
    Text* TextComponent() const { return _textComponent.Get(); }
    void SetTextComponent(Text* text);
    Graphic* Placeholder() const { return _placeholder.Get(); }
    void SetPlaceholder(Graphic* placeholder);

    bool IsFocused() const;

    // Raised with the new text after every change, and with the final text when an edit ends.
    Event<const std::string&> OnValueChanged;
    Event<const std::string&> OnEndEdit;

    void Awake() override;
    void OnDisable() override;
    void DrawOverChildren(RenderTarget& target, const Rect& screenRect, float scale) const override;

protected:
    void Pressed() override;
    void InteractableChanged() override;

private:
    friend class UiSystem;
    // Keyboard entry while focused: control characters and broken UTF-8 are dropped.
    void Type(std::string_view utf8);
    void Backspace();
    void EndEdit();

    // Applies the limit and shows the text; true when the text changed.
    bool Assign(std::string text);
    void NotifyChanged();
    void RefreshDisplay();

    std::string _text;
    Ref<Text> _textComponent;
    Ref<Graphic> _placeholder;
    InputContentType _contentType = InputContentType::Standard;
    int _characterLimit = 0;
    std::vector<BoundCall> _onValueChanged;
    std::vector<BoundCall> _onEndEdit;
};

}  // namespace engine
