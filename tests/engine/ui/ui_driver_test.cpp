/*
 * Drives a form by object path and checks that it has the effects of a user's input, and that what
 * a user could not do is refused with a reason. The fixture builds the form and subscribes
 * recorders, so a test acts through the static UiDriver calls and then compares both the widgets
 * and the recorded events. The refusal tests reuse that form: each case alters the scene, lets a
 * frame pass, runs its action and expects a false result, a matching warning and no effect on the
 * form.
 */
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/ui/ui_driver.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::LogLevel;
using engine::UiDriver;

// A small sign-in form: e-mail and password fields, a platform dropdown, a sign-in button.
class UiDriverTest : public ui_testing::UiTest {
protected:
    UiDriverTest()
        : email(AddField("Email", {100, 700, 800, 80})),
          password(AddField("Password", {100, 550, 800, 80})),
          platform(AddDropdown("Platform", {100, 400, 800, 80}, {"Plataforma", "Uno", "Dos"})),
          signIn(AddButton("SignIn", {100, 200, 400, 100})) {
        password.SetContentType(engine::InputContentType::Password);
        auto& label = Place("Title", {100, 900, 800, 80}).AddComponent<engine::Text>();
        label.SetText("Iniciar sesión");
        // Only the e-mail field is recorded, so `changes` and `ends` stay free of whatever is
        // typed into the password field.
        email.OnValueChanged.Subscribe([this](const std::string& text) { changes.push_back(text); });
        email.OnEndEdit.Subscribe([this](const std::string& text) { ends.push_back(text); });
        signIn.Clicked.Subscribe([this] { ++clicks; });
        StepFrames(1);
    }

    // References bound in the initialiser list. The objects are added in this declaration order,
    // whatever order the list is written in.
    engine::InputField& email;
    engine::InputField& password;
    engine::Dropdown& platform;
    engine::Button& signIn;
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    int clicks = 0;
};

TEST_F(UiDriverTest, FillsTheFormAsAUserWould) {
    EXPECT_TRUE(UiDriver::Type("Canvas/Email", "ana@example.org"));
    // The `false` leaves the edit open, so the field keeps the focus and the later EndEdit has
    // something to end.
    EXPECT_TRUE(UiDriver::Type("Canvas/Password", "secreto", false));
    EXPECT_TRUE(password.IsFocused());
    EXPECT_TRUE(UiDriver::EndEdit("Canvas/Password"));
    EXPECT_TRUE(UiDriver::ChooseOption("Canvas/Platform", "Dos"));
    EXPECT_TRUE(UiDriver::Press("Canvas/SignIn"));

    // One entry for the whole address: typing arrives as a single change, not one per character.
    EXPECT_EQ(changes, std::vector<std::string>{"ana@example.org"});
    EXPECT_EQ(ends, std::vector<std::string>{"ana@example.org"});
    EXPECT_FALSE(password.IsFocused());
    // Options count from 0, so "Plataforma" is 0, "Uno" is 1 and "Dos" is 2.
    EXPECT_EQ(platform.Value(), 2);
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(UiDriver::ReadText("Canvas/Email"), "ana@example.org");
    // The field has the Password content type, yet ReadText gives the typed text and not a masked
    // one.
    EXPECT_EQ(UiDriver::ReadText("Canvas/Password"), "secreto");
    EXPECT_EQ(UiDriver::ReadText("Canvas/Platform"), "Dos");
    EXPECT_EQ(UiDriver::ReadText("Canvas/Title"), "Iniciar sesión");
    EXPECT_TRUE(UiDriver::ChooseOption("Canvas/Platform", 1));
    EXPECT_EQ(UiDriver::ReadText("Canvas/Platform"), "Uno");
}

TEST_F(UiDriverTest, TypingIntoAnotherFieldEndsTheEditOfTheFirst) {
    // With the e-mail edit left open, typing into the password field is the only thing that can
    // end it.
    ASSERT_TRUE(UiDriver::Type("Canvas/Email", "ana", false));
    ASSERT_TRUE(UiDriver::Type("Canvas/Password", "x", false));
    EXPECT_EQ(ends, std::vector<std::string>{"ana"});
}

enum class Arrange { Nothing, LockButton, DisableButton, HideEmail, CoverEverything };

struct RefusalCase {
    std::string label;
    Arrange arrange;
    // Deferred in a function because the table is built before a fixture or scene exists; it must
    // run only after Prepare.
    std::function<engine::UiActionResult()> act;
    // A part of the message, looked for both in the returned result and in the logged warning.
    std::string problem;
};

class UiDriverRefusalTest : public UiDriverTest, public testing::WithParamInterface<RefusalCase> {
protected:
    void Prepare(Arrange arrange) {
        switch (arrange) {
            case Arrange::Nothing: break;
            case Arrange::LockButton: signIn.SetInteractable(false); break;
            case Arrange::DisableButton: signIn.SetEnabled(false); break;
            case Arrange::HideEmail: email.GetGameObject().SetActive(false); break;
            // The panel spans 1920 × 1080 from the origin and so takes in the button at x 100 to
            // 500, y 200 to 300.
            case Arrange::CoverEverything: AddPanel("Loading", {0, 0, 1920, 1080}); break;
        }
    }
};

TEST_P(UiDriverRefusalTest, RefusesWhatAUserCouldNotDoAndSaysWhy) {
    const RefusalCase& c = GetParam();
    Prepare(c.arrange);
    // Lets the changed scene go through a frame before the action is tried on it.
    StepFrames(1);
    engine::UiActionResult result = c.act();
    EXPECT_FALSE(result);
    EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, c.problem));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(changes.empty());
    // 0 is the dropdown's starting value, so a refused choice must not have moved it.
    EXPECT_EQ(platform.Value(), 0);
}

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

// Labels become test names and must therefore be unique and alphanumeric. Index 3 is the first one
// past the end of three options (0 to 2).
INSTANTIATE_TEST_SUITE_P(
    Refusals, UiDriverRefusalTest,
    testing::Values(
        RefusalCase{"MissingObject", Arrange::Nothing, [] { return UiDriver::Press("Canvas/Nowhere"); }, "no such object"},
        RefusalCase{"WrongWidget", Arrange::Nothing, [] { return UiDriver::Press("Canvas/Email"); }, "it is not a button"},
        RefusalCase{"NotInteractable", Arrange::LockButton,
                    [] { return UiDriver::Press("Canvas/SignIn"); }, "it is not interactable"},
        RefusalCase{"Hidden", Arrange::HideEmail,
                    [] { return UiDriver::Type("Canvas/Email", "x"); }, "it is hidden"},
        RefusalCase{"Disabled", Arrange::DisableButton,
                    [] { return UiDriver::Press("Canvas/SignIn"); }, "it is disabled"},
        RefusalCase{"Covered", Arrange::CoverEverything,
                    [] { return UiDriver::Press("Canvas/SignIn"); }, "it is covered by Canvas/Loading"},
        RefusalCase{"UnknownOption", Arrange::Nothing, [] { return UiDriver::ChooseOption("Canvas/Platform", "Tres"); },
                    "no such option"},
        RefusalCase{"IndexOutOfRange", Arrange::Nothing, [] { return UiDriver::ChooseOption("Canvas/Platform", 3); },
                    "it has 3 options"},
        RefusalCase{"EndEditWithoutEditing", Arrange::Nothing, [] { return UiDriver::EndEdit("Canvas/Email"); },
                    "it is not being edited"}),
    [](const auto& info) { return info.param.label; });

// A missing object and an existing one without text both give nullopt, which a caller can tell
// apart from an empty string.
TEST_F(UiDriverTest, ReadingAnObjectWithoutTextIsLogged) {
    EXPECT_EQ(UiDriver::ReadText("Canvas/Nowhere"), std::nullopt);
    EXPECT_EQ(UiDriver::ReadText("Canvas"), std::nullopt);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "it shows no text"));
}

}  // namespace
