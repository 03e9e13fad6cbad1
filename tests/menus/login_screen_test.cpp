/*
 * Drives the sign-in screen against a local test server and checks what the user sees and what is
 * sent. A press first checks for empty fields, then for internet access, and only then starts an
 * attempt that runs over several frames and makes a chain of requests. AttemptEnded() steps until
 * the controller is idle again, after which the message and its colour are compared. Expected
 * wording is read from the scene file, so texts can be changed there without touching the tests.
 * Server faults are injected per case to reach each kind of failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/value.hpp"
#include "engine/io/json_value.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"
#include "menus/log_in_controller.hpp"
#include "model/global_data.hpp"
#include "support/menu_fixture.hpp"

namespace {

using menus_test::k_ResearcherEmail;
using menus_test::k_ResearcherPassword;

// The paths below are built from this string during static initialisation, which follows the order
// of definition within a file, so it has to stay above them.
const std::string k_Card = "Canvas/SafeArea/Card/";
const std::string k_Email = k_Card + "EmailField";
const std::string k_Password = k_Card + "PasswordField";
const std::string k_EmailWarning = k_Card + "EmailWarning";
const std::string k_PasswordWarning = k_Card + "PasswordWarning";
const std::string k_Message = k_Card + "Message";
const std::string k_LogInButton = k_Card + "LogInButton";

// The description of a component of a type on a root object of a scene file.
const engine::Value* FindComponent(const engine::Value& scene, const std::string& typeName) {
    const engine::Value* objects = scene.Find("objects");
    // A missing or mistyped list gives null here, while an object without components is just
    // skipped. The pointer returned points into the scene passed in, so that value must outlive
    // it.
    if (!objects || !objects->IsArray()) return nullptr;
    for (const engine::Value& object : objects->AsArray()) {
        const engine::Value* components = object.Find("components");
        if (!components || !components->IsArray()) continue;
        for (const engine::Value& component : components->AsArray()) {
            const engine::Value* type = component.Find("type");
            if (type && type->IsString() && type->AsString() == typeName) return &component;
        }
    }
    return nullptr;
}

// A text that the Login scene gives its controller, read from the scene file: the wording
// is the scene's to choose, and the screen must show the scene's own text for each case.
std::string SceneText(const std::string& field) {
    std::ifstream in(SEMILLA_CONTENT_DIR "/scenes/Login.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const std::optional<engine::Value> scene = engine::ParseJson(text.str(), error);
    // An unreadable file gives empty text, which fails to parse, so a missing file, bad JSON, a
    // missing controller and a missing field all end at the one failure below.
    const engine::Value* controller = scene ? FindComponent(*scene, "LogInController") : nullptr;
    const engine::Value* value = controller ? controller->Find(field) : nullptr;
    if (value && value->IsString()) return value->AsString();
    ADD_FAILURE() << "the Login scene gives its LogInController no text " << field << " " << error;
    // The marker text goes on to the caller, so its comparison with the screen also fails and
    // names the field, instead of matching an empty label by accident.
    return "(missing " + field + ")";
}

constexpr engine::Color k_Red{1, 0, 0, 1};
constexpr engine::Color k_Black{0, 0, 0, 1};

class LoginScreenTest : public menus_test::MenuTest {
protected:
    void SetUp() override { Boot(); }

    engine::Color MessageColor() {
        auto* message = ComponentAt<engine::Text>(k_Message);
        // A missing label gives the clear colour, which equals neither the red nor the black
        // expected by the tests, so it fails the comparison without a null access.
        return message ? message->GetColor() : engine::Color::Clear();
    }
    std::size_t RequestCount() { return Server().Requests().size(); }
    // Waits for the running attempt to end on this screen.
    bool AttemptEnded() {
        // The controller is looked up once, before stepping, so this suits attempts that stay on
        // the Login scene. A successful one leaves the scene, and the test for that waits for the
        // scene name instead.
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
        // An empty entry is not typed at all, so the field stays as Clear() left it.
        if (*c.email) Type(k_Email, c.email);
        if (*c.password) Type(k_Password, c.password);
        Press(k_LogInButton);
        StepFrames(2);
        EXPECT_EQ(Read(k_EmailWarning), c.emailWarned ? SceneText("_fieldNeededMsg") : "");
        EXPECT_EQ(Read(k_PasswordWarning), c.passwordWarned ? SceneText("_fieldNeededMsg") : "");
        EXPECT_EQ(Read(k_Message), "");
        // The server's list is not reset between the cases, so zero here covers the earlier cases
        // too.
        EXPECT_EQ(RequestCount(), 0u);
    }
}

TEST_F(LoginScreenTest, WithoutInternetOnlyTheRedWarningShowsAndTheFieldWarningsStay) {
    Press(k_LogInButton);  // both warnings show
    Type(k_Email, k_ResearcherEmail);
    Type(k_Password, k_ResearcherPassword);
    // Both fields are filled by now, so the missing connection is what stops this press. The old
    // field warnings remain because this path ends before they are cleared.
    GetPlatform().SetInternetReachable(false);
    Press(k_LogInButton);
    StepFrames(2);
    EXPECT_EQ(Read(k_Message), SceneText("_noInternetWarningMsg"));
    EXPECT_EQ(MessageColor(), k_Red);
    EXPECT_EQ(Read(k_EmailWarning), SceneText("_fieldNeededMsg")) << "left as it was";
    EXPECT_EQ(Read(k_PasswordWarning), SceneText("_fieldNeededMsg"));
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(LoginScreenTest, RefusedTokenShowsTheProtocolErrorInRedAndARetrySignsIn) {
    Type(k_Email, k_ResearcherEmail);
    Type(k_Password, "wrong password");
    // "wrong password" has 14 characters, the space included, and shows as 14 asterisks.
    EXPECT_EQ(ComponentAt<engine::Text>(k_Password + "/Text")->GetText(), "**************") << "masked";
    Press(k_LogInButton);
    // Read before any frame is stepped by the test: the loading text has to appear with the press
    // itself, in black, as red is kept for failures.
    EXPECT_EQ(Read(k_Message), SceneText("_loadingMsg"));
    EXPECT_EQ(MessageColor(), k_Black);

    Press(k_LogInButton);  // a second press while the attempt runs
    EXPECT_EQ(Read(k_Message), SceneText("_loadingMsg"));
    ASSERT_TRUE(AttemptEnded());
    EXPECT_EQ(Read(k_Message), SceneText("_protocolError"));
    EXPECT_EQ(MessageColor(), k_Red);
    EXPECT_EQ(RequestCount(), 2u) << "one researcher check and one token request: the second press was ignored";
    EXPECT_EQ(ActiveScene().Name(), "Login");
    EXPECT_FALSE(semilla::GlobalData::Session);

    Clear(k_Password);
    Type(k_Password, k_ResearcherPassword);
    Press(k_LogInButton);
    // Waits for the scene and not for the controller, because a successful attempt replaces the
    // Login scene and the controller with it.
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
    EXPECT_EQ(Read(k_Message), SceneText("_connectionError"));
    EXPECT_EQ(MessageColor(), k_Red);
    EXPECT_EQ(Read(k_EmailWarning), "");
    EXPECT_EQ(Read(k_PasswordWarning), "");
}

// Whichever request of the chain fails and however, the screen shows the scene's text for
// that kind of failure.
TEST_F(LoginScreenTest, EachKindOfFailureShowsTheScenesOwnTextForIt) {
    using evalserver::Endpoint;
    using evalserver::FaultKind;
    ASSERT_NE(SceneText("_protocolError"), SceneText("_dataProcessingError")) << "or the cases could not be told apart";
    ASSERT_NE(SceneText("_protocolError"), SceneText("_connectionError"));
    ASSERT_NE(SceneText("_dataProcessingError"), SceneText("_connectionError"));
    struct Case {
        const char* label;
        std::optional<evalserver::FaultRule> fault;
        const char* password;
        const char* text;  // the field of the scene's controller
    };
    // Refusals by status code, whether 503 on the token or 403 on the user record, share the
    // protocol text. A reply that arrives but cannot be read, being empty or not JSON, gets the
    // data processing text.
    const Case cases[] = {
        {"wrong password", std::nullopt, "wrong password", "_protocolError"},
        {"server error on the token request", evalserver::FaultRule{Endpoint::Token, {FaultKind::ErrorStatus, 503}},
         k_ResearcherPassword, "_protocolError"},
        {"user request refused after a correct password",
         evalserver::FaultRule{Endpoint::User, {FaultKind::ErrorStatus, 403}}, k_ResearcherPassword, "_protocolError"},
        {"user record that is not JSON", evalserver::FaultRule{Endpoint::User, {FaultKind::NonJsonBody}},
         k_ResearcherPassword, "_dataProcessingError"},
        {"empty user record", evalserver::FaultRule{Endpoint::User, {FaultKind::EmptyBody}}, k_ResearcherPassword,
         "_dataProcessingError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Faults are cleared first, so a rule from the previous case cannot fail this one at the
        // wrong request.
        Server().ClearFaults();
        if (c.fault) Server().InjectFault(*c.fault);
        Clear(k_Email);
        Clear(k_Password);
        Type(k_Email, k_ResearcherEmail);
        Type(k_Password, c.password);
        Press(k_LogInButton);
        ASSERT_TRUE(AttemptEnded());
        EXPECT_EQ(Read(k_Message), SceneText(c.text));
        EXPECT_EQ(MessageColor(), k_Red);
        EXPECT_EQ(ActiveScene().Name(), "Login");
        // The token may already have been granted when the user request fails, as in the 403 case;
        // still no session may be left behind.
        EXPECT_FALSE(semilla::GlobalData::Session);
    }
}

TEST_F(LoginScreenTest, TheFieldsAreSentExactlyAsTyped) {
    // Spaces count as text: the e-mail is neither trimmed nor upper-cased.
    Type(k_Email, " Investigadora@Morvel.example ");
    Type(k_Password, " ");
    Press(k_LogInButton);
    ASSERT_TRUE(AttemptEnded());
    auto requests = Server().Requests();
    ASSERT_FALSE(requests.empty());
    // The quotes are part of the searched text, so a trimmed address would not match. The password
    // is a single space, which has to pass the check for empty fields for a request to be sent at
    // all.
    EXPECT_NE(requests.front().body.find("\" Investigadora@Morvel.example \""), std::string::npos)
        << requests.front().body;
}

TEST_F(LoginScreenTest, TheVersionLabelShowsTheApplicationVersion) {
    EXPECT_EQ(Read("Canvas/SafeArea/VersionLabel"), "v" + engine::Platform::Get().ApplicationVersion());
}

}  // namespace
