/*
 * Builds a form from JSON and operates it, to show that scene data can set up widgets and bind
 * their events to a component's operations. The fixture writes the scene into a temporary folder,
 * loads it through the scene loader and keeps a pointer to the FormProbe in it. Taps and keys
 * reach the widgets, whose events call the probe by operation name, and the probe logs the calls
 * in order. The tests compare that log, the widgets' fields and the loader's list of issues.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/headless_fixture.hpp"
#include "support/temp_dir.hpp"

namespace ui_scene_test {

// Receives the calls the widgets of the scene are bound to.
class FormProbe : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<FormProbe>& type) {
        // The JSON names operations by these strings, so a name changed here must change there
        // too.
        type.Operation("Continue", &FormProbe::Continue)
            .Operation("CodeEntered", &FormProbe::CodeEntered)
            .Operation("CodeChanged", &FormProbe::CodeChanged)
            .Operation("GenderChosen", &FormProbe::GenderChosen)
            .Operation("Step", &FormProbe::Step);
    }
    // Continue takes no value. The code and gender calls receive the event's own value, while Step
    // gets the fixed argument written in the scene.
    void Continue() { calls.push_back("Continue"); }
    void CodeEntered(std::string code) { calls.push_back("CodeEntered " + code); }
    void CodeChanged(std::string code) { calls.push_back("CodeChanged " + code); }
    void GenderChosen(int index) { calls.push_back("GenderChosen " + std::to_string(index)); }
    void Step(int step) { calls.push_back("Step " + std::to_string(step)); }

    std::vector<std::string> calls;
};

namespace {

using engine::Vec2;

// Rectangles in the scene, in canvas units of 1920x1080 on a 1920x1080 screen.
constexpr const char* k_Scene = R"({"objects": [{
  "name": "Canvas",
  "components": [{"type": "Canvas", "_referenceResolution": [1920, 1080], "_matchWidthOrHeight": 0.5}],
  "children": [
    {"name": "Probe", "components": [{"type": "FormProbe"}]},
    {"name": "Code",
     "components": [
       {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0],
        "_anchoredPosition": [100, 800], "_sizeDelta": [600, 80]},
       {"type": "Image", "_color": "#FFFFFF"},
       {"type": "InputField", "_textComponent": "Canvas/Code/Text", "_placeholder": "Canvas/Code/Placeholder",
        "_characterLimit": 6, "_contentType": "Standard",
        "_onValueChanged": [{"target": "Canvas/Probe", "component": "FormProbe", "operation": "CodeChanged"}],
        "_onEndEdit": [{"target": "Canvas/Probe", "component": "FormProbe", "operation": "CodeEntered"}]}],
     "children": [
       {"name": "Text", "components": [{"type": "Text", "_fontSize": 40, "_color": "#202020"}]},
       {"name": "Placeholder", "components": [{"type": "Text", "_text": "Código", "_alignment": "MiddleLeft"}]}]},
    {"name": "Gender",
     "components": [
       {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0],
        "_anchoredPosition": [100, 600], "_sizeDelta": [600, 80]},
       {"type": "Image"},
       {"type": "Dropdown", "_options": ["Género", "Femenino", "Masculino"], "_value": 0,
        "_captionText": "Canvas/Gender/Label", "_selectedColor": [0.9, 0.9, 0.9],
        "_onValueChanged": [{"target": "Canvas/Probe", "component": "FormProbe", "operation": "GenderChosen"}]}],
     "children": [{"name": "Label", "components": [{"type": "Text", "_richText": false}]}]},
    {"name": "Continue",
     "components": [
       {"type": "RectTransform", "_anchorMin": [1, 0], "_anchorMax": [1, 0], "_pivot": [1, 0],
        "_anchoredPosition": [-100, 100], "_sizeDelta": [400, 120]},
       {"type": "Image", "_fillMethod": "Radial360", "_fillOrigin": "Top", "_fillAmount": 2, "_raycastTarget": true},
       {"type": "Button", "_interactable": true, "_pressedColor": "#C0C0C0",
        "_onClick": [{"target": "Canvas/Probe", "component": "FormProbe", "operation": "Continue"},
                     {"target": "Canvas/Probe", "component": "FormProbe", "operation": "Step", "argument": 7}]}],
     "children": [{"name": "Label", "components": [{"type": "Text", "_text": "<b>Continuar</b>",
                                                     "_alignment": "MiddleCenter"}]}]}]}]})";

class UiSceneDataTest : public testing_support::HeadlessTest {
protected:
    UiSceneDataTest() {
        // The type is registered before the scene that names it is loaded. The fixture is built
        // anew for each test, so registering it repeatedly must stay allowed.
        engine::RegisterComponentType<FormProbe>("FormProbe");
        std::filesystem::create_directories(content / "scenes");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before LoadScene needs it.
        std::ofstream(content / "scenes" / "Form.json") << k_Scene;
        GetEngine().Scenes().SetSource(loader.Source());
        GetEngine().Scenes().LoadScene("Form");
        StepFrames(1);
        probe = ActiveScene().Find("Canvas/Probe")->GetComponent<FormProbe>();
    }
    template <class W>
    W& Widget(const std::string& path) {
        // The path must name an object of the active scene that carries a W.
        return *ActiveScene().Find(path)->GetComponent<W>();
    }
    Vec2 Centre(const std::string& path) { return engine::RectTransform::ScreenRectOf(*ActiveScene().Find(path)).Center(); }

    // Declared before loader, which is built from its path; destruction runs in reverse, so the
    // folder outlives the loader.
    testing_support::TempDir content;
    engine::SceneLoader loader{content.Str()};
    FormProbe* probe = nullptr;
};

TEST_F(UiSceneDataTest, TheSceneBuildsWithoutProblems) {
    engine::ContentIssues issues;
    loader.CheckScene("Form", issues);
    // These failures are not fatal, so one run lists all the issues.
    for (const auto& issue : issues) ADD_FAILURE() << issue.ToString();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(ActiveScene().Name(), "Form");
}

TEST_F(UiSceneDataTest, FieldsFromTheSceneShapeTheWidgets) {
    // Anchor and pivot are both the lower right corner: the right edge is 1920 - 100 = 1820, the
    // left 1820 - 400 = 1420.
    EXPECT_EQ(engine::RectTransform::ScreenRectOf(*ActiveScene().Find("Canvas/Continue")),
              (engine::Rect{1420, 100, 400, 120}));
    EXPECT_FLOAT_EQ(Widget<engine::Image>("Canvas/Continue").FillAmount(), 1.0f) << "clamped";
    // The scene gives this label no text; the dropdown fills it with option 0, its _value.
    EXPECT_EQ(Widget<engine::Text>("Canvas/Gender/Label").GetText(), "Género");
    EXPECT_TRUE(Widget<engine::Text>("Canvas/Code/Placeholder").Enabled());
    // The scene sets no _richText on this object, so the false does not come from its data.
    EXPECT_FALSE(Widget<engine::Text>("Canvas/Code/Text").RichText()) << "typed text is shown as typed";
}

TEST_F(UiSceneDataTest, BoundCallsReceiveTheEventsValues) {
    Tap(Centre("Canvas/Code"));
    // Seven characters against a limit of 6: the last is cut, and the entry is announced as one
    // change.
    engine::UiSystem::TypeText("abc1234");
    engine::UiSystem::KeyPressed(engine::UiSystem::Key::Enter);
    Tap(Centre("Canvas/Gender"));
    // The tap before this one opens the list; options count from 0, so 1 is "Femenino".
    Tap(Widget<engine::Dropdown>("Canvas/Gender").OptionRect(1).Center());
    // The label has no RectTransform and covers its parent, so this is the button's centre. The
    // click's two bindings run in the order of their array.
    Tap(Centre("Canvas/Continue/Label"));

    EXPECT_EQ(probe->calls, (std::vector<std::string>{"CodeChanged abc123", "CodeEntered abc123", "GenderChosen 1",
                                                      "Continue", "Step 7"}));
    EXPECT_FALSE(Logged().Contains(engine::LogLevel::Error, "Cannot call"));
}

// An upper-casing handler rewrites the text while it is announced: the bound calls hear the
// final text once, never the stale one after it.
TEST_F(UiSceneDataTest, BoundCallsEndOnTheTextAHandlerRewroteItTo) {
    auto& field = Widget<engine::InputField>("Canvas/Code");
    // This needs no guard flag: the inner call sets text that is already upper case, and an
    // unchanged text raises no event.
    field.OnValueChanged.Subscribe([&field](const std::string& text) {
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        field.SetText(upper);
    });
    Tap(Centre("Canvas/Code"));
    engine::UiSystem::TypeText("ab");
    EXPECT_EQ(field.GetText(), "AB");
    // The bindings differ here from a handler subscribed earlier in code, which would hear "ab"
    // and then "AB".
    EXPECT_EQ(probe->calls, std::vector<std::string>{"CodeChanged AB"});
}

}  // namespace
}  // namespace ui_scene_test
