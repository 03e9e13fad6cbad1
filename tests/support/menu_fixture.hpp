#pragma once

// The app's own Boot, Login and MainMenu scenes from content/ on a headless engine, with
// the WebRequestManager of the persistent root pointed (by launch overrides, as a run
// would set them) at an in-process reference evaluation server holding the demo
// accounts. Widgets are driven through the UI driver, as a user at the screen would.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "eval_server.hpp"
#include "model/evaluation.hpp"
#include "support/headless_fixture.hpp"
#include "support/temp_dir.hpp"

namespace engine {
class SqlConnection;
}  // namespace engine

namespace semilla {
class DBHandler;
}  // namespace semilla

namespace menus_test {

// Demo accounts of tools/evalserver/accounts.example.json.
inline constexpr const char* k_ResearcherEmail = "investigadora@morvel.example";
inline constexpr const char* k_ResearcherPassword = "morvel-demo-1";
inline constexpr const char* k_ResearcherName = "Ana Investigadora";
inline constexpr int k_ResearcherId = 101;

class MenuTest : public testing_support::HeadlessTest {
protected:
    // `fieldOverrides` ("Component.field=value") replace what the scenes set, as at launch.
    explicit MenuTest(const std::vector<std::string>& fieldOverrides = {});
    ~MenuTest() override;

    // Opens the first scene, which starts the persistent managers, and steps until the
    // scene they choose (Login without a stored session) is running.
    void Boot();
    // Boot (unless done), then a signed-in evaluator (no server token) and the main menu.
    void OpenMainMenuSignedIn();
    // Signs in through the sign-in screen against the server; the main menu is then running.
    void SignInThroughLoginScreen();
    void Open(const std::string& scene);

    // Widget actions that a user could do; a test failure when the widget is not usable.
    void Type(const std::string& path, std::string_view text, bool endEdit = true);
    void Choose(const std::string& path, const std::string& option);
    void Press(const std::string& path);
    std::string Read(const std::string& path);
    // Empties an input field as the evaluator would, by deleting its characters.
    void Clear(const std::string& path);
    bool Shown(const std::string& path);
    engine::GameObject* Find(const std::string& path);
    template <class T>
    T* ComponentAt(const std::string& path) {
        engine::GameObject* object = Find(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (object && !component) ADD_FAILURE() << path << " lacks the expected component";
        return component;
    }

    // Steps frames (letting real time pass for the server) until `done`; false on time-out.
    bool StepUntil(const std::function<bool()>& done);

    // The database component of the persistent root (a test failure and null before Boot).
    semilla::DBHandler* Db();
    // The database connection of the persistent root (a test failure and null before Boot).
    engine::SqlConnection* Connection();
    // Stores an evaluation row of the signed-in researcher; returns its id.
    std::int64_t StoreEvaluation(const std::string& code, std::int32_t status,
                                 semilla::EvaluationType type = semilla::EvaluationType::Complete, int sectionIndex = 0,
                                 const std::string& birthDate = "2019-05-01");
    semilla::EvaluationsData Row(std::int64_t id);

    evalserver::EvalServer& Server() { return *_server; }
    std::string LastLoad();

    static int CurrentLocalYear();

private:
    testing_support::TempDir _inbox;
    std::unique_ptr<evalserver::EvalServer> _server;
    std::unique_ptr<engine::SceneLoader> _loader;
};

}  // namespace menus_test
