/*
 * Drives text fields as a user would, through taps, typed text and key presses, and compares the
 * field's state and events with what is expected. Scenarios that fit a list of steps are rows of a
 * table: Run turns each step into a call, and one test body checks the outcome. Meanwhile the
 * fixture's subscriptions fill two logs, changes and ends. The separate tests cover what a row
 * cannot state, such as the second field's text, the platform's text input and the loss of the
 * canvas.
 */
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "support/ui_fixture.hpp"

namespace {

using engine::InputContentType;
using engine::InputField;
using engine::UiSystem;

enum class Act { TapField, TapOtherField, TapEmptySpace, Type, Backspace, Enter, Tab, SetText, SetSilently, Hide, Lock };

struct Step {
    Act act;
    // Read only by Type, SetText and SetSilently.
    std::string text = {};
};

struct FieldCase {
    std::string label;
    std::vector<Step> steps;
    std::string text;
    std::string shown;  // what the text component shows
    // Whole texts as announced, not the typed pieces: "ab" then "c" gives "ab", "abc".
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    bool focused;
    InputContentType contentType = InputContentType::Standard;
    // 0 means no limit.
    int characterLimit = 0;
    bool interactable = true;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

// Two fields side by side and empty space above them.
class InputFieldTest : public ui_testing::UiTest, public testing::WithParamInterface<FieldCase> {
protected:
    // Only field is logged; what happens in other must be read from other itself.
    InputFieldTest()
        : field(AddField("Code", {100, 100, 600, 80})), other(AddField("Names", {800, 100, 600, 80})) {
        field.OnValueChanged.Subscribe([this](const std::string& text) { changes.push_back(text); });
        field.OnEndEdit.Subscribe([this](const std::string& text) { ends.push_back(text); });
    }

    void Run(const Step& step) {
        switch (step.act) {
            case Act::TapField: Tap(Centre(field)); break;
            case Act::TapOtherField: Tap(Centre(other)); break;
            case Act::TapEmptySpace: Tap({480, 400}); break;
            case Act::Type: UiSystem::TypeText(step.text); break;
            case Act::Backspace: UiSystem::KeyPressed(UiSystem::Key::Backspace); break;
            case Act::Enter: UiSystem::KeyPressed(UiSystem::Key::Enter); break;
            case Act::Tab: UiSystem::KeyPressed(UiSystem::Key::Tab); break;
            case Act::SetText: field.SetText(step.text); break;
            case Act::SetSilently: field.SetTextWithoutNotify(step.text); break;
            case Act::Hide: field.GetGameObject().SetActive(false); break;
            case Act::Lock: field.SetInteractable(false); break;
        }
    }

    // Both refer to components in the scene, so they dangle once the canvas is destroyed.
    InputField& field;
    InputField& other;
    std::vector<std::string> changes;
    std::vector<std::string> ends;
};

TEST_P(InputFieldTest, EditsAndReportsAsTheUserDoes) {
    const FieldCase& c = GetParam();
    // The settings go in before the steps, and none of them may leave an entry in changes or ends.
    field.SetContentType(c.contentType);
    field.SetCharacterLimit(c.characterLimit);
    field.SetInteractable(c.interactable);
    StepFrames(1);
    for (const Step& step : c.steps) Run(step);

    EXPECT_EQ(field.GetText(), c.text);
    EXPECT_EQ(field.TextComponent()->GetText(), c.shown);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(field.IsFocused(), c.focused);
    // The placeholder depends on the text alone: it also shows in a focused field that is empty.
    EXPECT_EQ(field.Placeholder()->Enabled(), c.text.empty());
    // Compared with the focus of the whole UI, not of field: after a tap on the other field, field
    // has lost the focus but text input still runs.
    EXPECT_EQ(GetPlatform().TextInputActive(), UiSystem::Current()->Focused() != nullptr)
        << "text input (the on-screen keyboard) runs exactly while a field has the focus";
}

using V = std::vector<std::string>;

// The limit row types "ñandú", 5 characters in 7 UTF-8 bytes, against a limit of 4: "ñand" stays,
// and the later "x" changes nothing, so nothing is announced. In the backspace row the third press
// meets empty text and is silent too. The password row has 6 characters in 7 bytes, hence 6 stars,
// while the text keeps its real value. The lone \xC3 begins a two-byte character that never ends,
// so it is dropped like the tab, the newline and \x01. Locking reports the end of the edit; hiding
// does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputFieldTest,
    testing::Values(
        FieldCase{"TypingAppendsOneChangePerEntry", {{Act::TapField}, {Act::Type, "ab"}, {Act::Type, "c"}}, "abc", "abc",
                  V{"ab", "abc"}, V{}, true},
        FieldCase{"TypingWithoutFocusGoesNowhere", {{Act::Type, "ab"}}, "", "", V{}, V{}, false},
        FieldCase{"LimitCountsCharactersNotBytes", {{Act::TapField}, {Act::Type, "ñandú"}, {Act::Type, "x"}}, "ñand",
                  "ñand", V{"ñand"}, V{}, true, InputContentType::Standard, 4},
        FieldCase{"PasswordShowsOneStarPerCharacter", {{Act::TapField}, {Act::Type, "sé<b>1"}}, "sé<b>1", "******",
                  V{"sé<b>1"}, V{}, true, InputContentType::Password},
        FieldCase{"BackspaceRemovesAWholeCharacter",
                  {{Act::TapField}, {Act::Type, "añ"}, {Act::Backspace}, {Act::Backspace}, {Act::Backspace}}, "", "",
                  V{"añ", "a", ""}, V{}, true},
        FieldCase{"ControlCharactersAndBrokenBytesAreDropped", {{Act::TapField}, {Act::Type, "a\tb\nc\x01\xC3"}},
                  "abc", "abc", V{"abc"}, V{}, true},
        FieldCase{"EnterEndsTheEditAndTheFocus", {{Act::TapField}, {Act::Type, "x"}, {Act::Enter}, {Act::Type, "y"}},
                  "x", "x", V{"x"}, V{"x"}, false},
        FieldCase{"TapOnEmptySpaceEndsTheEdit", {{Act::TapField}, {Act::Type, "x"}, {Act::TapEmptySpace}}, "x", "x",
                  V{"x"}, V{"x"}, false},
        FieldCase{"TapOnAnotherFieldEndsTheEditAndMovesTheFocus",
                  {{Act::TapField}, {Act::Type, "x"}, {Act::TapOtherField}, {Act::Type, "y"}}, "x", "x", V{"x"},
                  V{"x"}, false},
        FieldCase{"TapOnTheFocusedFieldKeepsEditing", {{Act::TapField}, {Act::Type, "x"}, {Act::TapField}}, "x", "x",
                  V{"x"}, V{}, true},
        FieldCase{"TabEndsTheEditAndMovesToTheNextField", {{Act::TapField}, {Act::Type, "x"}, {Act::Tab}}, "x", "x",
                  V{"x"}, V{"x"}, false},
        FieldCase{"BecomingNonInteractableEndsTheEdit", {{Act::TapField}, {Act::Type, "x"}, {Act::Lock}}, "x", "x",
                  V{"x"}, V{"x"}, false},
        FieldCase{"HidingDropsTheFocusWithoutEndingTheEdit", {{Act::TapField}, {Act::Type, "x"}, {Act::Hide}}, "x",
                  "x", V{"x"}, V{}, false},
        FieldCase{"NonInteractableFieldIgnoresTaps", {{Act::TapField}, {Act::Type, "x"}}, "", "", V{}, V{}, false,
                  InputContentType::Standard, 0, false},
        FieldCase{"SetTextNotifiesOnlyRealChanges", {{Act::SetText, "a"}, {Act::SetText, "a"}}, "a", "a", V{"a"}, V{},
                  false},
        FieldCase{"SetTextWithoutNotifyIsSilent", {{Act::SetSilently, "abc"}}, "abc", "abc", V{}, V{}, false},
        FieldCase{"SetTextIsCutToTheLimit", {{Act::SetText, "abcdef"}}, "abc", "abc", V{"abc"}, V{}, false,
                  InputContentType::Standard, 3}),
    [](const auto& info) { return info.param.label; });

// A TEST_F may use a fixture with parameters, but must not call GetParam, as no row is set here.
TEST_F(InputFieldTest, TypedTextAfterTabGoesToTheNextField) {
    StepFrames(1);
    Tap(Centre(field));
    UiSystem::KeyPressed(UiSystem::Key::Tab);
    UiSystem::TypeText("Ana");
    EXPECT_TRUE(other.IsFocused());
    EXPECT_EQ(other.GetText(), "Ana");
    EXPECT_EQ(field.GetText(), "");
}

TEST_F(InputFieldTest, TextInputFollowsTheFocusedField) {
    StepFrames(1);
    EXPECT_FALSE(GetPlatform().TextInputActive());
    Tap(Centre(field));
    EXPECT_TRUE(GetPlatform().TextInputActive());
    EXPECT_EQ(GetPlatform().TextInputField(), engine::RectTransform::ScreenRectOf(field.GetGameObject()));
    Tap(Centre(other));
    EXPECT_TRUE(GetPlatform().TextInputActive());
    // Being active is not enough: the rectangle must move along with the focus.
    EXPECT_EQ(GetPlatform().TextInputField(), engine::RectTransform::ScreenRectOf(other.GetGameObject()))
        << "the keyboard keeps the newly focused field in view";
}

TEST_F(InputFieldTest, TextInputStopsWhenTheUiGoesAwayWithAFocusedField) {
    StepFrames(1);
    Tap(Centre(field));
    ASSERT_TRUE(GetPlatform().TextInputActive());
    // The checks after this touch neither field nor other, which go with the canvas.
    GetEngine().Destroy(*canvasObject);
    StepFrames(1);
    EXPECT_EQ(UiSystem::Current(), nullptr);
    EXPECT_FALSE(GetPlatform().TextInputActive());
}

// A handler that rewrites the text (as an upper-casing helper does) is told about its own
// change once more, with the new text, and nothing loops.
TEST_F(InputFieldTest, AHandlerMayRewriteTheTextWhileBeingNotified) {
    StepFrames(1);
    bool rewriting = false;
    // Subscribed after the fixture's handler, hence the expected order: that one logs "ana" first,
    // then "ANA" when SetText below notifies it again.
    field.OnValueChanged.Subscribe([&](const std::string& text) {
        // SetText calls this handler again before it returns; the flag ends that inner call at
        // once.
        if (rewriting) return;
        rewriting = true;
        std::string upper = text;
        // toupper is undefined for negative values other than EOF, hence the unsigned char. It
        // works byte by byte, which suits ASCII letters.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        field.SetText(upper);
        rewriting = false;
    });
    Tap(Centre(field));
    UiSystem::TypeText("ana");
    EXPECT_EQ(field.GetText(), "ANA");
    EXPECT_EQ(changes, (V{"ana", "ANA"}));
}

TEST_F(InputFieldTest, AFocusedFieldShowsTheInputAsOverTheUi) {
    StepFrames(1);
    TouchDown(Centre(field));
    StepFrames(1);
    // Asked while the finger is still down, one frame after the touch; the finger is lifted before
    // the next touch begins.
    EXPECT_TRUE(engine::Input::IsPointerOverUI(0));
    TouchUp(Centre(field));
    StepFrames(1);
    TouchDown({480, 400});
    StepFrames(1);
    EXPECT_FALSE(engine::Input::IsPointerOverUI(0));
    TouchUp({480, 400});
    StepFrames(1);
}

}  // namespace
