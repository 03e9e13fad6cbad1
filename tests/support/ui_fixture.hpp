/*
 * Builds a small canvas tree inside a headless test, so that widgets can be laid out and then
 * found by screen position. The constructor makes the canvas, Place and Fill give an object its
 * rectangle, and the Add functions put the widget components on that object. Rectangles go in as
 * canvas units, while Centre gives back a point on the screen.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/headless_fixture.hpp"

namespace ui_testing {

// A 960x540 screen under a canvas of reference 1920x1080 (scale 0.5). Widgets are placed
// by their rectangle in canvas units, measured from the canvas's lower-left corner.
class UiTest : public testing_support::HeadlessTest {
protected:
    static constexpr float k_Scale = 0.5f;

    // Both axes give the same ratio, 960 / 1920 = 540 / 1080 = 0.5. The reference size is the
    // Canvas's own default, since nothing here sets it, so k_Scale has to follow if that default
    // or the screen size changes.
    UiTest() {
        GetPlatform().SetScreenSize({960, 540});
        canvasObject = &CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<engine::Canvas>();
    }

    // Anchors and pivot at (0, 0) make the anchored position the lower-left corner and the size
    // delta the plain size. On the canvas, {100, 200, 300, 50} covers screen x 50 to 200 and y 100
    // to 125. With a `parent`, the rectangle is measured from that parent's corner instead.
    engine::GameObject& Place(const std::string& name, engine::Rect rect, engine::GameObject* parent = nullptr) {
        engine::GameObject& object = CreateObject(name, parent ? parent : canvasObject);
        auto& transform = object.AddComponent<engine::RectTransform>();
        transform.SetAnchorMin({0, 0});
        transform.SetAnchorMax({0, 0});
        transform.SetPivot({0, 0});
        transform.SetAnchoredPosition({rect.x, rect.y});
        transform.SetSizeDelta({rect.width, rect.height});
        return object;
    }

    // A child that covers its parent.
    engine::GameObject& Fill(const std::string& name, engine::GameObject& parent) {
        engine::GameObject& object = CreateObject(name, &parent);
        auto& transform = object.AddComponent<engine::RectTransform>();
        transform.SetAnchorMin({0, 0});
        transform.SetAnchorMax({1, 1});
        // With the anchors at opposite corners the size delta is added to the parent's size, so
        // zero means exactly as large.
        transform.SetSizeDelta({0, 0});
        return object;
    }

    engine::Image& AddPanel(const std::string& name, engine::Rect rect, engine::Color color = engine::Color::White(),
                            engine::GameObject* parent = nullptr) {
        auto& image = Place(name, rect, parent).AddComponent<engine::Image>();
        image.SetColor(color);
        return image;
    }

    engine::Button& AddButton(const std::string& name, engine::Rect rect, engine::GameObject* parent = nullptr) {
        engine::GameObject& object = Place(name, rect, parent);
        object.AddComponent<engine::Image>();
        return object.AddComponent<engine::Button>();
    }

    // The typed text and the placeholder are two children that both cover the field; each must be
    // handed to the field, which is not left to find them by name.
    engine::InputField& AddField(const std::string& name, engine::Rect rect) {
        engine::GameObject& object = Place(name, rect);
        object.AddComponent<engine::Image>();
        auto& field = object.AddComponent<engine::InputField>();
        field.SetTextComponent(&Fill("Text", object).AddComponent<engine::Text>());
        auto& placeholder = Fill("Placeholder", object).AddComponent<engine::Text>();
        placeholder.SetText("Escriba aquí");
        field.SetPlaceholder(&placeholder);
        return field;
    }

    engine::Dropdown& AddDropdown(const std::string& name, engine::Rect rect, std::vector<std::string> options) {
        engine::GameObject& object = Place(name, rect);
        object.AddComponent<engine::Image>();
        auto& dropdown = object.AddComponent<engine::Dropdown>();
        dropdown.SetCaptionText(&Fill("Label", object).AddComponent<engine::Text>());
        dropdown.SetOptions(std::move(options));
        return dropdown;
    }

    // A widget placed on the canvas at {100, 200, 300, 50} has its centre at (125, 112.5).
    static engine::Vec2 Centre(const engine::Component& widget) {
        return engine::RectTransform::ScreenRectOf(widget.GetGameObject()).Center();
    }

    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace ui_testing
