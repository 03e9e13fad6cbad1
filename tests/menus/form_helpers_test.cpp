/*
 * Checks the small helpers of the main menu's form through the real scene: upper-casing while
 * typing, the version label and the evaluation type buttons. Text goes in through the field and is
 * read back after the upper-casing behaviour has answered the field's change event, and some tests
 * also listen to that event to count or order the changes. The form is switched off and on to show
 * that the behaviour stops and resumes without disturbing other listeners. The last cases take
 * away a needed widget or the GameManager and expect a logged error or no effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/ui_system.hpp"
#include "menus/select_evaluation_type_controller.hpp"
#include "menus/uppercase_input_field.hpp"
#include "menus/version_announcer.hpp"
#include "model/global_data.hpp"
#include "support/menu_fixture.hpp"

namespace {

const std::string k_Names = "Canvas/SafeArea/Form/NamesField";
const std::string k_School = "Canvas/SafeArea/Form/SchoolField";

// The UTF-8 characters of a text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a character. For "é", C3 starts a new string and A9
        // joins it. The text must not begin with a continuation byte, because back() needs an
        // existing string.
        if ((c & 0xC0) == 0x80)
            characters.back() += static_cast<char>(c);
        else
            characters.emplace_back(1, static_cast<char>(c));
    }
    return characters;
}

class FormHelpersTest : public menus_test::MenuTest {
protected:
    void SetUp() override { OpenMainMenuSignedIn(); }

    engine::InputField* Names() { return ComponentAt<engine::InputField>(k_Names); }
};

TEST_F(FormHelpersTest, TypingLowerCaseLettersLeavesTheirCapitalsWithoutLooping) {
    engine::InputField* names = Names();
    ASSERT_NE(names, nullptr);
    std::vector<std::string> changes;
    names->OnValueChanged.Subscribe([&](const std::string& text) { changes.push_back(text); });

    // Ten characters, counted by character and not by byte, give 2 * 10 - 1 = 19 changes. More
    // than that would mean the behaviour reacts to its own change.
    const std::vector<std::string> typed = Characters("josé núñez");
    for (const std::string& character : typed) Type(k_Names, character, false);
    EXPECT_EQ(names->GetText(), "JOSÉ NÚÑEZ");
    // Each key: the typed change, then the behaviour's own change, which it does not handle again.
    // The space has no capital, so it makes one change only.
    EXPECT_EQ(changes.size(), 2 * typed.size() - 1);
}

TEST_F(FormHelpersTest, PastedMixedCaseTextIsUpperCasedInOneStep) {
    Type(k_Names, "María de los Ángeles Ñuñoa");
    EXPECT_EQ(Read(k_Names), "MARÍA DE LOS ÁNGELES ÑUÑOA");
    Type("Canvas/SafeArea/Form/CodeField", "ab-12ç");
    EXPECT_EQ(Read("Canvas/SafeArea/Form/CodeField"), "AB-12Ç");
    Type(k_School, "Escuela Nº 5");
    EXPECT_EQ(Read(k_School), "Escuela Nº 5") << "the school field keeps its case";
}

TEST_F(FormHelpersTest, AFieldHiddenAndShownAgainKeepsUpperCasing) {
    engine::GameObject* form = Find("Canvas/SafeArea/Form");
    ASSERT_NE(form, nullptr);
    form->SetActive(false);
    // The text is set while the form is inactive, so it stays in lower case. The next key typed
    // after reactivation capitalises the whole text and not just the new letter.
    Names()->SetText("oculto");
    EXPECT_EQ(Read(k_Names), "oculto") << "a disabled behaviour does nothing";
    form->SetActive(true);
    Type(k_Names, "a");
    EXPECT_EQ(Read(k_Names), "OCULTOA");
}

TEST_F(FormHelpersTest, UpperCasingThatStopsAndStartsLeavesOtherListenersOfTheField) {
    engine::InputField* names = Names();
    ASSERT_NE(names, nullptr);
    std::vector<std::string> heard;  // another component listening to the same field
    names->OnValueChanged.Subscribe([&](const std::string& text) { heard.push_back(text); });
    engine::GameObject* form = Find("Canvas/SafeArea/Form");
    ASSERT_NE(form, nullptr);
    form->SetActive(false);
    // The listener must hear this change although the form is off: the behaviour may remove its
    // own subscription but not those of others.
    names->SetText("oculto");
    form->SetActive(true);
    Type(k_Names, "a");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "oculto");
    EXPECT_EQ(heard.back(), "OCULTOA");
}

TEST_F(FormHelpersTest, TheVersionLabelReadsVAndTheApplicationVersion) {
    EXPECT_EQ(Read("Canvas/SafeArea/VersionLabel"), "v" + engine::Platform::Get().ApplicationVersion());
}

TEST_F(FormHelpersTest, HelpersWithoutTheirWidgetLogAndStayQuiet) {
    engine::GameObject& bare = CreateObject("Bare");
    bare.AddComponent<semilla::UppercaseInputField>();
    bare.AddComponent<semilla::VersionAnnouncer>();
    StepFrames(1);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "UppercaseInputField on \"Bare\" needs an InputField"));
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "VersionAnnouncer on \"Bare\" needs a Text"));
}

class TypePageWithoutManagersTest : public menus_test::MenuTest {};

TEST_F(TypePageWithoutManagersTest, TheTypeButtonsDoNothingWithoutGameManager) {
    Open("MainMenu");
    auto* page = ComponentAt<semilla::SelectEvaluationTypeController>("Canvas/SafeArea/EvaluationTypePage");
    ASSERT_NE(page, nullptr);
    // Called directly and not through buttons, so that the controller's own handling of a missing
    // GameManager is what gets tested.
    page->StartFullEvaluation();
    page->StartVerbalEvaluation();
    page->StartMathEvaluation();
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    EXPECT_FALSE(semilla::GlobalData::CurrentEvaluation);
}

}  // namespace
