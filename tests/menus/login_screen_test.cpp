#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/platform.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"
#include "menus/log_in_controller.hpp"
#include "model/global_data.hpp"
#include "support/menu_fixture.hpp"

namespace {

using menus_test::k_ResearcherEmail;
using menus_test::k_ResearcherPassword;

const std::string k_Card = "Canvas/SafeArea/Card/";
const std::string k_Email = k_Card + "EmailField";
const std::string k_Password = k_Card + "PasswordField";
const std::string k_EmailWarning = k_Card + "EmailWarning";
const std::string k_PasswordWarning = k_Card + "PasswordWarning";
const std::string k_Message = k_Card + "Message";
const std::string k_LogInButton = k_Card + "LogInButton";

// The texts the Login scene gives its controller.
const std::string k_FieldNeeded = "*Campo requerido";
const std::string k_NoInternet = "No hay conexión a internet.\nConéctese a una red e inténtelo nuevamente.";
const std::string k_Loading = "Iniciando sesión…";
const std::string k_ConnectionError = "No se pudo conectar con el servidor.\nRevise la conexión e inténtelo nuevamente.";
const std::string k_ProtocolError = "Correo o contraseña incorrectos.";

constexpr engine::Color k_Red{1, 0, 0, 1};
constexpr engine::Color k_Black{0, 0, 0, 1};

class LoginScreenTest : public menus_test::MenuTest {
protected:
    void SetUp() override { Boot(); }

    engine::Color MessageColor() {
        auto* message = ComponentAt<engine::Text>(k_Message);
        return message ? message->GetColor() : engine::Color::Clear();
    }
    std::size_t RequestCount() { return Server().Requests().size(); }
    // Waits for the running attempt to end on this screen.
    bool AttemptEnded() {
        auto* controller = ComponentAt<semilla::LogInController>("LogIn");
        return controller && StepUntil([&] { return !controller->InProcess(); });
    }
};

TEST_F(LoginScreenTest, EmptyFieldsWarnItemByItemAndSendNothing) {
    struct Case {
        const char* label;
        const char* email;
        const char* password;
        bool emailWarned;
        bool passwordWarned;
    };
    const std::vector<Case> cases = {
        {"both empty", "", "", true, true},
        {"only the password empty", k_ResearcherEmail, "", false, true},
        {"only the e-mail empty", "", "secreto", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Clear(k_Email);
        Clear(k_Password);
        if (*c.email) Type(k_Email, c.email);
        if (*c.password) Type(k_Password, c.password);
        Press(k_LogInButton);
        StepFrames(2);
        EXPECT_EQ(Read(k_EmailWarning), c.emailWarned ? k_FieldNeeded : "");
        EXPECT_EQ(Read(k_PasswordWarning), c.passwordWarned ? k_FieldNeeded : "");
        EXPECT_EQ(Read(k_Message), "");
        EXPECT_EQ(RequestCount(), 0u);
    }
}

TEST_F(LoginScreenTest, WithoutInternetOnlyTheRedWarningShowsAndTheFieldWarningsStay) {
    Press(k_LogInButton);  // both warnings show
    Type(k_Email, k_ResearcherEmail);
    Type(k_Password, k_ResearcherPassword);
    GetPlatform().SetInternetReachable(false);
    Press(k_LogInButton);
    StepFrames(2);
    EXPECT_EQ(Read(k_Message), k_NoInternet);
    EXPECT_EQ(MessageColor(), k_Red);
    EXPECT_EQ(Read(k_EmailWarning), k_FieldNeeded) << "left as it was";
    EXPECT_EQ(Read(k_PasswordWarning), k_FieldNeeded);
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(LoginScreenTest, RefusedTokenShowsTheProtocolErrorInRedAndARetrySignsIn) {
    Type(k_Email, k_ResearcherEmail);
    Type(k_Password, "wrong password");
    EXPECT_EQ(ComponentAt<engine::Text>(k_Password + "/Text")->GetText(), "**************") << "masked";
    Press(k_LogInButton);
    EXPECT_EQ(Read(k_Message), k_Loading);
    EXPECT_EQ(MessageColor(), k_Black);

    Press(k_LogInButton);  // a second press while the attempt runs
    EXPECT_EQ(Read(k_Message), k_Loading);
    ASSERT_TRUE(AttemptEnded());
    EXPECT_EQ(Read(k_Message), k_ProtocolError);
    EXPECT_EQ(MessageColor(), k_Red);
    EXPECT_EQ(RequestCount(), 2u) << "one researcher check and one token request: the second press was ignored";
    EXPECT_EQ(ActiveScene().Name(), "Login");
    EXPECT_FALSE(semilla::GlobalData::Session);

    Clear(k_Password);
    Type(k_Password, k_ResearcherPassword);
    Press(k_LogInButton);
    ASSERT_TRUE(StepUntil([&] { return ActiveScene().Name() == "MainMenu"; }));
    ASSERT_TRUE(semilla::GlobalData::Session);
    EXPECT_EQ(semilla::GlobalData::Session->name, menus_test::k_ResearcherName);
}

TEST_F(LoginScreenTest, AServerThatCannotBeReachedShowsTheConnectionErrorAndTheScreenIsReadyAgain) {
    Server().Stop();
    Type(k_Email, k_ResearcherEmail);
    Type(k_Password, k_ResearcherPassword);
    Press(k_LogInButton);
    ASSERT_TRUE(AttemptEnded());
    EXPECT_EQ(Read(k_Message), k_ConnectionError);
    EXPECT_EQ(MessageColor(), k_Red);
    EXPECT_EQ(Read(k_EmailWarning), "");
    EXPECT_EQ(Read(k_PasswordWarning), "");
}

TEST_F(LoginScreenTest, TheFieldsAreSentExactlyAsTyped) {
    // Spaces count as text: the e-mail is neither trimmed nor upper-cased.
    Type(k_Email, " Investigadora@Morvel.example ");
    Type(k_Password, " ");
    Press(k_LogInButton);
    ASSERT_TRUE(AttemptEnded());
    auto requests = Server().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.front().body.find("\" Investigadora@Morvel.example \""), std::string::npos)
        << requests.front().body;
}

TEST_F(LoginScreenTest, TheVersionLabelShowsTheApplicationVersion) {
    EXPECT_EQ(Read("Canvas/SafeArea/VersionLabel"), "v" + engine::Platform::Get().ApplicationVersion());
}

}  // namespace
