#pragma once

#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"

namespace engine {

// A choice among option texts. The selected index is Value(); the caption text shows the
// selected option. A tap opens the list of options over everything else: it lies below the
// dropdown, or above it when it does not fit below, or, when it fits neither way, in as
// many columns as it takes to fit the screen's height. The list is a panel with the
// dropdown's own look (its image's sprite and slicing) in the list colour, its rows inset
// from the panel's border, the selected option highlighted. While it is open it takes
// every touch: releasing on an option chooses it, anywhere else just closes the list.
class Dropdown : public Selectable {
public:
    static void Describe(TypeBuilder<Dropdown>& type);

    const std::vector<std::string>& Options() const { return _options; }
    // Replaces the options; the selection is kept where it still exists, else it is the last option.
    void SetOptions(std::vector<std::string> options);
    int Value() const { return _value; }
    // Selects an option (clamped to the options); raises OnValueChanged when it changed.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // The selected option's text; empty without options.
    std::string SelectedText() const;
    Text* CaptionText() const { return _captionText.Get(); }
    void SetCaptionText(Text* caption);

    // Raised with the new index after the selection changed.
    Event<int> OnValueChanged;

    bool IsOpen() const;
    void Open();
    void Close();
    // The opened list and an option's row in it, in screen pixels.
    Rect ListRect() const;
    Rect OptionRect(int index) const;
    // The option whose row holds a screen point; -1 when none does.
    int OptionAt(Vec2 screen) const;
    void DrawList(RenderTarget& target) const;

    void Awake() override;
    void OnDisable() override;

protected:
    void Released(const PointerEvent& event, bool overWidget) override;
    void InteractableChanged() override;

private:
    struct ListLayout {
        Rect list;
        float padding = 0.0f;  // between the list's edge and its rows
        Vec2 row;              // size of one option's row
        int rows = 0;
    };
    ListLayout LayOutList() const;
    // True when the selection changed.
    bool Select(int index);
    void RefreshCaption();

    std::vector<std::string> _options;
    int _value = 0;
    Ref<Text> _captionText;
    std::vector<BoundCall> _onValueChanged;
    Color _listColor = Color::White();
    Color _selectedColor{0.85f, 0.85f, 0.85f, 1.0f};
};

}  // namespace engine
