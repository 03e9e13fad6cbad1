/*
 * Drives the app's menus against an evaluation server running in the test process. The constructor
 * starts the server, feeds its URLs to the scene loader as field overrides and installs that
 * loader as the scene source, so it all has to happen before the first scene opens. Boot then
 * brings up the persistent root, which the database helpers look up by name, while the widget
 * helpers go through the UI driver and turn its problems into test failures. Session and
 * evaluation are static state shared by the whole process, so they are cleared at both ends of a
 * test.
 */
#include "support/menu_fixture.hpp"

#include <ctime>
#include <filesystem>

#include "accounts.hpp"
#include "engine/core/engine.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/ui_driver.hpp"
#include "engine/ui/ui_system.hpp"
#include "model/global_data.hpp"
#include "storage/database_schema.hpp"
#include "storage/db_handler.hpp"
#include "support/loopback.hpp"

namespace menus_test {
namespace {

constexpr const char* k_Root = "PersistentManagers";

void ResetGlobals() {
    semilla::GlobalData::Session.reset();
    semilla::GlobalData::ClearEvaluation();
}

// A rejected assignment is a non-fatal failure, which also works inside the constructor, where
// ASSERT macros can't be used.
void AddOverride(engine::FieldOverrides& overrides, const std::string& assignment) {
    std::string error;
    if (!overrides.Add(assignment, error)) ADD_FAILURE() << assignment << ": " << error;
}

}  // namespace

MenuTest::MenuTest(const std::vector<std::string>& fieldOverrides) {
    ResetGlobals();
    std::string error;
    auto accounts = evalserver::LoadAccounts(EVALSERVER_EXAMPLE_ACCOUNTS, error);
    if (!accounts) ADD_FAILURE() << "demo accounts: " << error;
    evalserver::EvalServerConfig config;
    // If the accounts can't be loaded, the failure is already recorded and the server still
    // starts, with an empty list.
    config.accounts = accounts.value_or(std::vector<evalserver::Account>{});
    config.inboxDir = _inbox.Path() / "inbox";
    config.log = [](evalserver::LogLevel, std::string_view) {};
    _server = std::make_unique<evalserver::EvalServer>(std::move(config));
    // The server starts before its URLs are read for the overrides below.
    EXPECT_TRUE(_server->Start());

    engine::FieldOverrides overrides;
    AddOverride(overrides, "WebRequestManager._researcherAUTH_url=" + _server->ResearcherUrl());
    AddOverride(overrides, "WebRequestManager._morvelUrl=" + _server->MorvelUrl());
    AddOverride(overrides, "WebRequestManager._palundraUrl=" + _server->PalundraUrl());
    // The test's own assignments go in after the three server URLs and before the loader takes the
    // whole set.
    for (const std::string& assignment : fieldOverrides) AddOverride(overrides, assignment);
    _loader = std::make_unique<engine::SceneLoader>(SEMILLA_CONTENT_DIR, std::move(overrides));
    GetEngine().Scenes().SetSource(_loader->Source());
}

// The key store folder lies outside the fixture's own temporary folder, so it is removed here to
// keep stored values from reaching the next test. The error_code overload reports a failed removal
// without throwing, which matters in a destructor.
MenuTest::~MenuTest() {
    _server->Stop();
    ResetGlobals();
    std::error_code ec;
    std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
}

// Open has already stepped twice, once to load the scene and once to start its behaviours. The two
// further frames let the managers' request for a screen be carried out. The expected screen
// follows the session: MainMenu if one is set by then, Login otherwise.
void MenuTest::Boot() {
    Open("Boot");
    StepFrames(1);  // the managers start and ask for their first screen
    StepFrames(1);
    ASSERT_EQ(ActiveScene().Name(), semilla::GlobalData::Session ? "MainMenu" : "Login");
}

void MenuTest::OpenMainMenuSignedIn() {
    // The persistent root outlives scene changes, so finding it means that Boot has run. The
    // session is set after Boot because the screen Boot expects depends on it.
    if (!GetEngine().Scenes().PersistentScene().Find(k_Root)) Boot();
    semilla::GlobalData::Session = semilla::SessionData(k_ResearcherId, k_ResearcherName, k_ResearcherEmail,
                                                        "morvel", "no-server-token");
    Open("MainMenu");
}

void MenuTest::SignInThroughLoginScreen() {
    Boot();
    Type("Canvas/SafeArea/Card/EmailField", k_ResearcherEmail);
    Type("Canvas/SafeArea/Card/PasswordField", k_ResearcherPassword);
    Press("Canvas/SafeArea/Card/LogInButton");
    // The answer comes from a real server, so the wait is for a condition and not a fixed number
    // of frames. On a time-out the failure prints the message shown on the card, which may tell
    // why.
    ASSERT_TRUE(StepUntil([&] { return ActiveScene().Name() == "MainMenu"; })) << Read("Canvas/SafeArea/Card/Message");
    StepFrames(1);  // the menu starts
}

void MenuTest::Open(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(1);
    // The name is checked between the two steps, before the new scene's behaviours have started
    // and could ask for another scene.
    ASSERT_EQ(ActiveScene().Name(), scene);
    StepFrames(1);  // its behaviours start
}

// An unusable widget gives a non-fatal failure with the driver's reason, so the test carries on
// after it.
void MenuTest::Type(const std::string& path, std::string_view text, bool endEdit) {
    auto result = engine::UiDriver::Type(path, text, endEdit);
    EXPECT_TRUE(result) << result.problem;
}

void MenuTest::Choose(const std::string& path, const std::string& option) {
    auto result = engine::UiDriver::ChooseOption(path, option);
    EXPECT_TRUE(result) << result.problem;
}

void MenuTest::Press(const std::string& path) {
    auto result = engine::UiDriver::Press(path);
    EXPECT_TRUE(result) << result.problem;
}

std::string MenuTest::Read(const std::string& path) { return engine::UiDriver::ReadText(path).value_or("<no text>"); }

// Key presses name no field, so the empty Type with endEdit false comes first to leave this field
// in edit. Backspace is then sent until the text is empty: "abc" takes three presses. Enter ends
// the edit.
void MenuTest::Clear(const std::string& path) {
    Type(path, "", false);
    auto* field = ComponentAt<engine::InputField>(path);
    while (field && !field->GetText().empty()) engine::UiSystem::KeyPressed(engine::UiSystem::Key::Backspace);
    engine::UiSystem::KeyPressed(engine::UiSystem::Key::Enter);
}

// A hidden object gives false quietly, but a missing one also fails the test through Find. A check
// that something is hidden therefore still needs a path that exists.
bool MenuTest::Shown(const std::string& path) {
    engine::GameObject* object = Find(path);
    return object && object->ActiveInHierarchy();
}

engine::GameObject* MenuTest::Find(const std::string& path) {
    engine::GameObject* object = GetEngine().Scenes().Find(path);
    if (!object) ADD_FAILURE() << "no object " << path;
    return object;
}

bool MenuTest::StepUntil(const std::function<bool()>& done) { return testing_support::StepUntil(GetEngine(), done); }

semilla::DBHandler* MenuTest::Db() {
    engine::GameObject* root = GetEngine().Scenes().PersistentScene().Find(k_Root);
    semilla::DBHandler* db = root ? root->GetComponent<semilla::DBHandler>() : nullptr;
    if (!db) ADD_FAILURE() << "the persistent root is not running";
    return db;
}

// The row belongs to k_ResearcherId, whoever is signed in. An id of 0 stands for failure: without
// a running root, Db records one failure, the id stays 0 and the check below records a second.
std::int64_t MenuTest::StoreEvaluation(const std::string& code, std::int32_t status, semilla::EvaluationType type,
                                       int sectionIndex, const std::string& birthDate) {
    semilla::Evaluation evaluation(code, semilla::Evaluation::LocalNow(), birthDate, "SOFÍA PEÑA", "Escuela Los Aromos",
                                   "Femenino", "Kínder", k_ResearcherId, semilla::AssessmentsStorage{}, status);
    evaluation.EvaluationType = type;
    evaluation.EvaluationSectionIndex = sectionIndex;
    semilla::DBHandler* db = Db();
    std::int64_t id = db ? db->SaveEvaluation(evaluation) : 0;
    EXPECT_NE(id, 0);
    return id;
}

engine::SqlConnection* MenuTest::Connection() {
    engine::GameObject* root = GetEngine().Scenes().PersistentScene().Find(k_Root);
    engine::SqlConnection* connection = root ? root->GetComponent<engine::SqlConnection>() : nullptr;
    if (!connection) ADD_FAILURE() << "the persistent root is not running";
    return connection;
}

// Exactly one row must match. With none, the test fails and a default-constructed row is returned,
// so later checks compare against default values.
semilla::EvaluationsData MenuTest::Row(std::int64_t id) {
    engine::SqlConnection* connection = Connection();
    engine::SqlDatabase* db = connection ? connection->Database() : nullptr;
    if (!db) {
        ADD_FAILURE() << "no database";
        return {};
    }
    auto rows = db->Query(semilla::DatabaseSchema::EvaluationsTable(), "SELECT * FROM EvaluationsData WHERE id = ?", {id});
    EXPECT_TRUE(rows && rows->size() == 1) << "row " << id;
    return rows && !rows->empty() ? rows->front() : semilla::EvaluationsData{};
}

// Gives an empty string before the first load, so a comparison with a scene name just fails.
std::string MenuTest::LastLoad() {
    const auto& loads = GetEngine().Scenes().LoadHistory();
    return loads.empty() ? std::string() : loads.back();
}

int MenuTest::CurrentLocalYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 124 means 2024.
    return local.tm_year + 1900;
}

}  // namespace menus_test
