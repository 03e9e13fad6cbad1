/*
 * Keeps one UiSystem alive while canvases are attached and hooks it into the engine as raycaster,
 * network-stage system and render overlay. Drawing, hit testing and Tab order share one flat list
 * of elements, rebuilt from the object tree on each call: Draw walks it forwards, Raycast
 * backwards. Focus and DropFocus are the places where the focused field changes, and both go
 * through FocusChanged, which keeps the platform's text input in step.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/core/platform.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace engine {
namespace {

// Owns the system. The local static is created on first use, so no order of static initialisation
// matters.
std::unique_ptr<UiSystem>& CurrentSystem() {
    static std::unique_ptr<UiSystem> system;
    return system;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : _engine(engine) {
    // The three callbacks registered here capture `this`, so the destructor has to take back each
    // one.
    _engine.SetUiRaycaster([this](Vec2 screen) { return Raycast(screen); });
    // The network stage runs right after pointer routing, so a touch that began on another
    // widget has already reached it.
    _systemToken = _engine.AddSystem(FrameStage::Network, [this] { EndEditOnTouchesElsewhere(); });
    _overlayToken = SceneRenderer::AddOverlay([this](RenderTarget& target) { Draw(target); });
}

UiSystem::~UiSystem() {
    SceneRenderer::RemoveOverlay(_overlayToken);
    // The overlay list belongs to no engine and is always cleaned up, but _engine is a plain
    // reference: it is touched only while that same engine is still the running one.
    if (Engine::Exists() && &Engine::Instance() == &_engine) {
        _engine.SetUiRaycaster(nullptr);
        _engine.RemoveSystem(_systemToken);
        if (Focused()) _engine.GetPlatform().StopTextInput();
    }
}

UiSystem* UiSystem::Current() { return CurrentSystem().get(); }

void UiSystem::Attach(Canvas& canvas) {
    auto& system = CurrentSystem();
    // The constructor is private, which rules out make_unique.
    if (!system) system.reset(new UiSystem(Engine::Instance()));
    system->_canvases.push_back(&canvas);
}

void UiSystem::Detach(Canvas& canvas) {
    auto& system = CurrentSystem();
    if (!system) return;
    std::erase(system->_canvases, &canvas);
    // The last canvas takes the system with it, along with the focus and the open dropdown, so a
    // pointer from Current() must not be kept across a Detach.
    if (system->_canvases.empty()) system.reset();
}

void UiSystem::TypeText(std::string_view utf8) {
    if (UiSystem* system = Current())
        if (InputField* field = system->Focused()) field->Type(utf8);
}

void UiSystem::KeyPressed(Key key) {
    UiSystem* system = Current();
    InputField* field = system ? system->Focused() : nullptr;
    if (!field) return;
    switch (key) {
        case Key::Backspace: field->Backspace(); break;
        case Key::Enter: system->Focus(nullptr); break;
        case Key::Tab: system->FocusNextField(); break;
    }
}

std::vector<const Canvas*> UiSystem::CanvasesInDrawOrder() const {
    std::vector<const Canvas*> canvases;
    for (const Canvas* canvas : _canvases)
        if (canvas->IsActiveAndEnabled()) canvases.push_back(canvas);
    // The stable sort keeps the order of joining for equal values: canvases A, B, C with orders 1,
    // 0, 1 draw as B, A, C.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
    return canvases;
}

std::vector<UiSystem::Element> UiSystem::ElementsInDrawOrder() const {
    std::vector<Element> elements;
    for (const Canvas* canvas : CanvasesInDrawOrder()) {
        Vec2 size = canvas->Size();
        // A canvas's root rectangle starts at 0, 0 in canvas units; the scale factor is passed
        // along beside it.
        Collect(canvas->GetGameObject(), {0, 0, size.x, size.y}, canvas->ScaleFactor(), true, elements);
    }
    return elements;
}

void UiSystem::Collect(const GameObject& object, const Rect& parentRect, float scale, bool isCanvas,
                       std::vector<Element>& elements) const {
    if (!object.ActiveSelf()) return;
    // Without this its elements would be listed twice, as it has its own turn in
    // ElementsInDrawOrder.
    if (!isCanvas && object.GetComponent<Canvas>()) return;  // a nested canvas draws on its own
    const RectTransform* transform = isCanvas ? nullptr : object.GetComponent<RectTransform>();
    // An object without a RectTransform hands its parent's rectangle on to its children.
    Rect rect = transform ? transform->PlaceIn(parentRect) : parentRect;
    // Only the listed rectangle is in pixels; the recursion stays in canvas units, or the scale
    // would be applied again at each level. At scale 2, x 10 and width 100 become 20 and 200.
    Rect screenRect{rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
    for (Graphic* graphic : object.GetComponents<Graphic>())
        if (graphic->Enabled()) elements.push_back({graphic, nullptr, screenRect, scale});
    for (const auto& node : object.Children()) Collect(*node, rect, scale, false, elements);
    // Listed after the children so that DrawOverChildren paints on top of them. Raycast skips
    // these entries because they have no graphic.
    for (Selectable* selectable : object.GetComponents<Selectable>())
        if (selectable->Enabled()) elements.push_back({nullptr, selectable, screenRect, scale});
}

GameObject* UiSystem::Raycast(Vec2 screen) const {
    // An open list takes the touch wherever it lands, even outside every canvas element.
    if (Dropdown* dropdown = OpenDropdown(); dropdown && dropdown->IsActiveAndEnabled())
        return &dropdown->GetGameObject();
    std::vector<Element> elements = ElementsInDrawOrder();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->graphic || !it->graphic->RaycastTarget() || !it->screenRect.Contains(screen)) continue;
        // The widget that holds the graphic takes the touch (a button's icon or label).
        GameObject* hit = &it->graphic->GetGameObject();
        // Climbs from the graphic up to and including its canvas object. A disabled widget is
        // passed over; if no enabled one is found, the graphic's own object takes the touch, so a
        // plain panel still blocks what lies behind it.
        for (GameObject* o = hit; o; o = o->Parent()) {
            Selectable* widget = o->GetComponent<Selectable>();
            if (widget && widget->Enabled()) return o;
            if (o->GetComponent<Canvas>()) break;
        }
        return hit;
    }
    return nullptr;
}

void UiSystem::Draw(RenderTarget& target) const {
    for (const Element& element : ElementsInDrawOrder()) {
        if (element.graphic)
            element.graphic->Draw(target, element.screenRect, element.scale);
        else
            element.selectable->DrawOverChildren(target, element.screenRect, element.scale);
    }
    // Drawn last, so the list lies over all canvases whatever their sorting order.
    if (Dropdown* dropdown = OpenDropdown(); dropdown && dropdown->IsActiveAndEnabled()) dropdown->DrawList(target);
}

InputField* UiSystem::Focused() const { return _focused.Get(); }
Dropdown* UiSystem::OpenDropdown() const { return _openDropdown.Get(); }
// There is a single slot, so storing one dropdown is what closes another.
void UiSystem::SetOpenDropdown(Dropdown* dropdown) { _openDropdown = Ref<Dropdown>(dropdown); }

void UiSystem::Focus(InputField* field) {
    InputField* previous = Focused();
    // Focusing the same field again must not end its edit.
    if (previous == field) return;
    // Set before FocusChanged, which reads the new field through Focused(); the old one then
    // refreshes as an unfocused field.
    _focused = Ref<InputField>(field);
    FocusChanged(previous);
    // Last: a handler of the end of the edit may move the focus again.
    if (previous) previous->EndEdit();
}

void UiSystem::DropFocus(InputField& field) {
    if (Focused() != &field) return;
    _focused.Reset();
    FocusChanged(&field);
}

// Going from one field to another starts text input again at the new field's rectangle, without a
// stop in between.
void UiSystem::FocusChanged(InputField* previous) {
    InputField* field = Focused();
    if (previous) previous->RefreshDisplay();
    if (field) {
        field->RefreshDisplay();
        _engine.GetPlatform().StartTextInput(RectTransform::ScreenRectOf(field->GetGameObject()));
    } else {
        _engine.GetPlatform().StopTextInput();
    }
}

void UiSystem::EndEditOnTouchesElsewhere() {
    InputField* field = Focused();
    if (!field) return;
    for (const Touch& touch : _engine.GetInput().FrameTouches()) {
        // A touch that began on the field itself keeps the edit going; moved or ended touches are
        // ignored.
        if (touch.phase == TouchPhase::Began && Raycast(touch.position) != &field->GetGameObject()) {
            Focus(nullptr);
            return;
        }
    }
}

void UiSystem::FocusNextField() {
    std::vector<InputField*> fields;
    // Gathers fields across all canvases in draw order. Entries for graphics hold a null
    // selectable, which dynamic_cast passes through as null.
    for (const Element& element : ElementsInDrawOrder())
        if (auto* field = dynamic_cast<InputField*>(element.selectable); field && field->Interactable())
            fields.push_back(field);
    auto current = std::find(fields.begin(), fields.end(), Focused());
    // Tab does nothing when the focused field is hidden, disabled or not interactable. This also
    // covers an empty list, so the dereference below has an element.
    if (current == fields.end()) return;
    // Wraps around: from the last of three fields Tab goes to the first. With a single field Focus
    // gets the same one and returns at once.
    Focus(*(++current == fields.end() ? fields.begin() : current));
}

}  // namespace engine
