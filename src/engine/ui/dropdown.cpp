/*
 * Keeps a chosen option, shows it in a caption and lays out and draws the list it is picked from.
 * Every change of value goes through Select, which clamps it and refreshes the caption; only
 * SetValue also notifies. Whether the list is open is not stored here: the UI system holds the
 * open dropdown, so there is one at a time. Drawing and hit testing share LayOutList, so a tap
 * lands on the row that is seen.
 */
#include "engine/ui/dropdown.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/platform.hpp"
#include "engine/render/render_target.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

void Dropdown::Describe(TypeBuilder<Dropdown>& type) {
    DescribeSelectable(type);
    type.Field("_options", &Dropdown::_options)
        .Field("_value", &Dropdown::_value)
        .Field("_captionText", &Dropdown::_captionText)
        .Field("_onValueChanged", &Dropdown::_onValueChanged)
        .Field("_listColor", &Dropdown::_listColor)
        .Field("_selectedColor", &Dropdown::_selectedColor);
}

namespace {

constexpr float k_OptionPadding = 12.0f;  // canvas units left of an option's text
// Canvas units between the list's edge and its rows, so that a highlighted row stays
// clear of the list's rounded border.
constexpr float k_ListPadding = 12.0f;

}  // namespace

void Dropdown::SetOptions(std::vector<std::string> options) {
    _options = std::move(options);
    // A shorter list can leave the old index out of range, so it is clamped again, without a
    // notification.
    Select(_value);
}

void Dropdown::SetValue(int index) {
    if (!Select(index)) return;
    // Both notifications get this copy, even if a handler of the first changes the value.
    const int value = _value;
    OnValueChanged.Raise(value);
    InvokeAll(_onValueChanged, engine::Value(value));
}

void Dropdown::SetValueWithoutNotify(int index) { Select(index); }

bool Dropdown::Select(int index) {
    // With three options, index 7 becomes 2. An empty list gives 0, which SelectedText then shows
    // as an empty string.
    int last = std::max(0, static_cast<int>(_options.size()) - 1);
    int clamped = std::clamp(index, 0, last);
    bool changed = clamped != _value;
    _value = clamped;
    RefreshCaption();
    return changed;
}

std::string Dropdown::SelectedText() const {
    return _value < static_cast<int>(_options.size()) ? _options[_value] : std::string();
}

void Dropdown::SetCaptionText(Text* caption) {
    _captionText = Ref<Text>(caption);
    RefreshCaption();
}

void Dropdown::RefreshCaption() {
    if (Text* caption = _captionText.Get()) caption->SetText(SelectedText());
}

bool Dropdown::IsOpen() const {
    UiSystem* system = UiSystem::Current();
    return system && system->OpenDropdown() == this;
}

void Dropdown::Open() {
    UiSystem* system = UiSystem::Current();
    if (!system || !Interactable() || !IsActiveAndEnabled() || _options.empty()) return;
    system->SetOpenDropdown(this);
}

void Dropdown::Close() {
    if (IsOpen()) UiSystem::Current()->SetOpenDropdown(nullptr);
}

// Brings a value loaded from scene data into range and fills the caption, without notifying.
void Dropdown::Awake() { Select(_value); }

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Close();
}

void Dropdown::InteractableChanged() {
    if (!Interactable()) Close();
}

void Dropdown::Released(const PointerEvent& event, bool overWidget) {
    if (IsOpen()) {
        int option = OptionAt(event.position);
        // The list is closed before the value changes, so handlers see it closed and a dropdown
        // they open stays open. A release outside the rows just closes it.
        Close();
        if (option >= 0) SetValue(option);
    } else if (overWidget) {
        Open();
    }
}

Dropdown::ListLayout Dropdown::LayOutList() const {
    Rect own = RectTransform::ScreenRectOf(GetGameObject());
    Vec2 screen = Platform::Get().ScreenSize();
    ListLayout layout;
    layout.padding = k_ListPadding * Canvas::ScaleOf(GetGameObject());
    float edges = 2 * layout.padding;
    // One column is as wide as the dropdown.
    layout.row = {std::max(own.width - edges, 1.0f), std::max(own.height, 1.0f)};
    int count = static_cast<int>(_options.size());
    // The row height is at least 1, so the division is defined. A height smaller than the padding
    // gives a negative count, so nothing fits there.
    auto rowsIn = [&](float height) { return static_cast<int>(std::floor((height - edges) / layout.row.y)); };
    int columns = 1;
    layout.rows = count;
    float top = own.y;
    // The list hangs below the dropdown when it fits there, stands on its top edge when it fits
    // only above, and otherwise is split into columns centred on the screen's height.
    if (count > rowsIn(own.y) && count <= rowsIn(screen.y - own.YMax())) {
        top = own.YMax() + count * layout.row.y + edges;
    } else if (count > rowsIn(own.y)) {
        int fitScreen = std::max(1, rowsIn(screen.y));
        // Both divisions round up. Ten options with rows of 100, edges of 20 and a screen height
        // of 800 fit 7 to a column, so there are 2 columns of 5 rows, and the list spans 140 to
        // 660.
        columns = (count + fitScreen - 1) / fitScreen;
        layout.rows = (count + columns - 1) / columns;
        top = (screen.y + layout.rows * layout.row.y + edges) / 2;
    }
    Vec2 size{columns * layout.row.x + edges, layout.rows * layout.row.y + edges};
    // A list that would pass the right edge is moved left; one wider than the screen starts at 0.
    float x = std::clamp(own.x, 0.0f, std::max(0.0f, screen.x - size.x));
    layout.list = {x, top - size.y, size.x, size.y};
    return layout;
}

Rect Dropdown::ListRect() const { return LayOutList().list; }

Rect Dropdown::OptionRect(int index) const {
    ListLayout layout = LayOutList();
    if (index < 0 || index >= static_cast<int>(_options.size()) || layout.rows == 0) return {};
    // Options run down each column before the next: with 5 rows, index 7 is column 1, row 2.
    int column = index / layout.rows;
    int row = index % layout.rows;
    return {layout.list.x + layout.padding + column * layout.row.x,
            layout.list.YMax() - layout.padding - (row + 1) * layout.row.y, layout.row.x, layout.row.y};
}

int Dropdown::OptionAt(Vec2 screen) const {
    // The padding around the rows belongs to no option, so a point there gives -1.
    for (int i = 0; i < static_cast<int>(_options.size()); ++i)
        if (OptionRect(i).Contains(screen)) return i;
    return -1;
}

void Dropdown::DrawList(RenderTarget& target) const {
    float scale = Canvas::ScaleOf(GetGameObject());
    Rect list = ListRect();
    // The list wears the dropdown's own look: its image's sprite, sliced as the image slices it.
    if (const auto* image = dynamic_cast<const Image*>(TargetGraphic()))
        image->DrawShape(target, list, scale, _listColor);
    else
        target.FillRect(list, _listColor);
    TextLook look;
    look.alignment = TextAnchor::MiddleLeft;
    look.richText = false;
    // Options copy the caption's font, size and colour. Sizes are in canvas units, so both
    // branches multiply by the scale.
    if (const Text* caption = _captionText.Get()) {
        look.font = caption->GetFont().get();
        look.pixelSize = caption->FontSize() * scale;
        look.color = caption->GetColor();
    } else {
        look.pixelSize *= scale;
    }
    float padding = k_OptionPadding * scale;
    for (int i = 0; i < static_cast<int>(_options.size()); ++i) {
        Rect row = OptionRect(i);
        if (i == _value) target.FillRect(row, _selectedColor);
        Rect textRect{row.x + padding, row.y, std::max(0.0f, row.width - 2 * padding), row.height};
        TextLayout::Build(target, _options[i], look, textRect).Draw(target, look);
    }
}

}  // namespace engine
