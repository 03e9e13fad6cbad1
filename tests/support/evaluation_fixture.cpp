/*
 * Drives an evaluation from the first scene to a chosen section and reads its answers back from
 * disk. StartEvaluationAt comes first: it loads the scene that provides the GameManager, fills the
 * global session, creates the evaluation and keeps its row id, which StoredAnswers needs for its
 * query. Progress is held in GlobalData, which WalkTo checks after each step. WriteBootScene and
 * SetFieldFromJson are free functions that work without a started evaluation.
 */
#include "support/evaluation_fixture.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/io/json_value.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "engine/ui/ui_driver.hpp"
#include "flow/game_manager.hpp"
#include "flow/section_order.hpp"
#include "model/assessments_storage.hpp"
#include "model/global_data.hpp"

namespace testing_support {
namespace {

using semilla::GlobalData;

// These values are static and outlive the engine of a single test, so without this a session or
// evaluation would leak into the next test in the same process.
void ResetGlobals() {
    GlobalData::Session.reset();
    GlobalData::ClearEvaluation();
}

// Resolves object paths at once in the running scenes and loads assets through the cache.
class ImmediateContext : public engine::FieldContext {
public:
    explicit ImmediateContext(engine::AssetCache& assets) : _assets(assets) {}

    // Nothing is deferred here: the target must already exist in a running scene, and `assign`
    // runs before this returns. `why` starts as the not-found message, and `assign` can replace it
    // with its own reason.
    void DeferReference(const std::string& path,
                        std::function<bool(engine::GameObject&, std::string&)> assign) override {
        engine::GameObject* target = engine::Engine::Instance().Scenes().Find(path);
        std::string why = "no object " + path;
        if (!target || !assign(*target, why)) ADD_FAILURE() << "reference " << path << ": " << why;
    }
    std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path, std::string& error) override {
        return _assets.Load(type, path, error);
    }

private:
    engine::AssetCache& _assets;
};

}  // namespace

void WriteBootScene(const std::filesystem::path& contentDir, const std::string& tapClip,
                    const std::string& bellClip) {
    using Json = nlohmann::ordered_json;
    // In nlohmann's brace syntax a list made up only of pairs that start with a string becomes an
    // object, and other lists become arrays. The ordered type keeps the keys as written, so "type"
    // stays first in each component. `_dbManager` and `_dbHandler` name the same object that
    // carries them.
    const Json root = {{"name", "PersistentManagers"},
                       {"components",
                        {{{"type", "PersistentManagers"}},
                         {{"type", "SqlConnection"}, {"_databaseName", "semilla.db"}},
                         {{"type", "DBHandler"}, {"_dbManager", "PersistentManagers"}},
                         {{"type", "GameManager"}, {"_dbHandler", "PersistentManagers"}},
                         {{"type", "AudioSource"}, {"_playOnAwake", false}},
                         {{"type", "InteractionSoundManager"},
                          {"_interactionClip", tapClip},
                          {"_cowBellClip", bellClip}}}}};
    const std::filesystem::path path = contentDir / "scenes/Boot.json";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << Json{{"objects", {root}}}.dump(2);
}

// The ASSERT macros only leave this function, so the caller runs on after a failure. They also
// guard the dereferences that follow them, so their order matters.
void SetFieldFromJson(engine::Component& component, const std::string& field, std::string_view json,
                      engine::AssetCache& assets) {
    const engine::ComponentType* type = engine::ComponentRegistry::Get().Find(std::type_index(typeid(component)));
    ASSERT_NE(type, nullptr);
    const engine::FieldInfo* info = type->FindField(field);
    ASSERT_NE(info, nullptr) << type->name << " has no field " << field;
    std::string error;
    std::optional<engine::Value> value = engine::ParseJson(json, error);
    ASSERT_TRUE(value) << json << ": " << error;
    // Can live on the stack because its references are resolved during the decode call, not later.
    ImmediateContext context(assets);
    ASSERT_TRUE(info->decode(component, *value, context, error)) << field << ": " << error;
}

EvaluationTest::EvaluationTest() { ResetGlobals(); }

// The engine still exists while this body runs, as the base destructor drops it afterwards. The
// error code form of remove_all reports a file system failure through `ec`, where throwing from a
// destructor would end the process.
EvaluationTest::~EvaluationTest() {
    ResetGlobals();
    std::error_code ec;
    std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
}

void EvaluationTest::StartEvaluationAt(semilla::EvaluationType type, semilla::Sections section) {
    GetEngine().Scenes().LoadScene("Boot");
    StepFrames(2);  // loaded, then started (it asks for the sign-in screen)
    GlobalData::Session = semilla::SessionData(7, "Eva", "eva@example.org", "morvel", "tok");
    Manager().CreateNewEvaluation(k_ChildCode, "2019-5-1", "Luz", "Escuela", "Femenino", "Kinder");
    ASSERT_TRUE(Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(type));
    // Copied while this evaluation is the current one, so StoredAnswers can still find the row
    // after the global value changes. An id of 0 counts as no row.
    _rowId = GlobalData::CurrentEvaluationRowID;
    ASSERT_NE(_rowId, 0);
    WalkTo(section);
}

void EvaluationTest::WalkTo(semilla::Sections section) {
    // Makes no step when `section` is already current. The guard stops after 20 steps, so a
    // section the flow does not reach fails the assertion below and does not hang the test.
    for (int guard = 0; GlobalData::CurrentSection != section && guard < 20; ++guard) {
        if (semilla::IsVideoStep(GlobalData::CurrentSection))
            Manager().VideoHasEnded();
        else
            Manager().CurrentSectionHasEnded();
    }
    ASSERT_EQ(GlobalData::CurrentSection, section);
}

semilla::GameManager& EvaluationTest::Manager() {
    semilla::GameManager* manager = semilla::GameManager::Instance();
    EXPECT_NE(manager, nullptr) << "the first scene makes the GameManager";
    return *manager;
}

engine::GameObject* EvaluationTest::Find(const std::string& path) {
    engine::GameObject* object = GetEngine().Scenes().Find(path);
    if (!object) ADD_FAILURE() << "no object " << path;
    return object;
}

// A missing object is recorded as a failure besides giving false, so a mistyped path cannot pass
// as a hidden object.
bool EvaluationTest::Shown(const std::string& path) {
    engine::GameObject* object = Find(path);
    return object && object->ActiveInHierarchy();
}

void EvaluationTest::Press(const std::string& path) {
    const engine::UiActionResult result = engine::UiDriver::Press(path);
    EXPECT_TRUE(result) << path << ": " << result.problem;
}

// Counts simulated time, not wall time. `done` is checked before the first frame, so a condition
// that already holds steps nothing. The limit is checked before stepping, so with 0 seconds one
// frame still runs before the result is false.
bool EvaluationTest::StepUntil(const std::function<bool()>& done, double seconds) {
    for (double waited = 0; !done(); waited += k_Step) {
        if (waited > seconds) return false;
        StepFrames(1);
    }
    return true;
}

// Each error path returns an empty list, which looks the same as a section without answers; the
// recorded failure is what tells them apart.
std::vector<semilla::Answer> EvaluationTest::StoredAnswers(semilla::Sections section) {
    auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
    if (!database) {
        ADD_FAILURE() << "the database cannot be opened";
        return {};
    }
    auto rows = database->Query("SELECT assessment FROM EvaluationsData WHERE id = ?", {engine::SqlValue(_rowId)});
    if (!rows || rows->size() != 1) {
        ADD_FAILURE() << "the evaluation's row cannot be read";
        return {};
    }
    std::string text;
    engine::detail::FromSqlValue(*rows->front().Find("assessment"), text);
    std::string error;
    std::optional<semilla::AssessmentsStorage> storage = semilla::AssessmentsStorage::FromStoredText(text, error);
    if (!storage) {
        ADD_FAILURE() << "the stored assessment cannot be read: " << error;
        return {};
    }
    return storage->ListOf(section)->Answers;
}

}  // namespace testing_support
