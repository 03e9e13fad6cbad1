#include "support/media_fixture.hpp"

#include <filesystem>
#include <memory>

#include "engine/audio/microphone.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "engine/ui/ui_driver.hpp"
#include "flow/game_manager.hpp"
#include "flow/section_order.hpp"
#include "media/draw_manager.hpp"
#include "media/recording_manager.hpp"
#include "model/global_data.hpp"
#include "storage/database_schema.hpp"

namespace media_test {
namespace {

using semilla::GlobalData;

void ResetGlobals() {
    GlobalData::Session.reset();
    GlobalData::ClearEvaluation();
}

template <class T>
T* ComponentIn(engine::Scene& scene, const std::string& path) {
    engine::GameObject* object = scene.Find(path);
    T* component = object ? object->GetComponent<T>() : nullptr;
    EXPECT_NE(component, nullptr) << "no " << path << " with the expected component";
    return component;
}

}  // namespace

MediaSceneTest::MediaSceneTest() {
    ResetGlobals();
    auto microphone = std::make_unique<engine::FakeMicrophone>();
    _microphone = microphone.get();
    engine::Microphone::SetBackend(std::move(microphone));
    GetEngine().Scenes().SetSource([this](const std::string& name) -> std::unique_ptr<engine::Scene> {
        if (name != "Boot" && name != "WriteName" && name != "OralCommunication") {
            engine::Log::Info("Scene \"" + name + "\" is not opened in these tests");
            return nullptr;
        }
        return _loader.Load(name);
    });
}

MediaSceneTest::~MediaSceneTest() {
    ResetGlobals();
    engine::Microphone::SetBackend(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
}

void MediaSceneTest::StartEvaluationAt(semilla::Sections section) {
    GetEngine().Scenes().LoadScene("Boot");
    StepFrames(2);  // loaded, then started (it asks for the sign-in screen)
    GlobalData::Session = semilla::SessionData(7, "Eva", "eva@example.org", "morvel", "tok");
    Manager().CreateNewEvaluation("K7", "2019-5-1", "Luz", "Escuela", "Femenino", "Kinder");
    ASSERT_TRUE(Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(semilla::EvaluationType::Verbal));
    _rowId = GlobalData::CurrentEvaluationRowID;
    ASSERT_NE(_rowId, 0);
    for (int guard = 0; GlobalData::CurrentSection != section && guard < 20; ++guard) {
        if (semilla::IsVideoStep(GlobalData::CurrentSection))
            Manager().VideoHasEnded();
        else
            Manager().CurrentSectionHasEnded();
    }
    ASSERT_EQ(GlobalData::CurrentSection, section);
    StepFrames(2);  // the section's scene loads, then starts
}

void MediaSceneTest::OpenWithoutEvaluation(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(2);  // loaded, then started
    ASSERT_EQ(ActiveScene().Name(), scene);
}

semilla::GameManager& MediaSceneTest::Manager() {
    semilla::GameManager* manager = semilla::GameManager::Instance();
    EXPECT_NE(manager, nullptr) << "the first scene was not opened";
    return *manager;
}

semilla::DrawManager& MediaSceneTest::Drawing() {
    return *ComponentIn<semilla::DrawManager>(ActiveScene(), "DrawManager");
}

semilla::RecordingManager& MediaSceneTest::Recorder() {
    return *ComponentIn<semilla::RecordingManager>(ActiveScene(), "Recorder");
}

engine::GameObject* MediaSceneTest::Find(const std::string& path) {
    engine::GameObject* object = GetEngine().Scenes().Find(path);
    if (!object) ADD_FAILURE() << "no object " << path;
    return object;
}

bool MediaSceneTest::Shown(const std::string& path) {
    engine::GameObject* object = Find(path);
    return object && object->ActiveInHierarchy();
}

void MediaSceneTest::Press(const std::string& path) {
    const engine::UiActionResult result = engine::UiDriver::Press(path);
    EXPECT_TRUE(result) << result.problem;
}

engine::Vec2 MediaSceneTest::ScreenOf(engine::Vec2 world) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        ADD_FAILURE() << "no main camera";
        return {};
    }
    return camera->WorldToScreen(world);
}

std::optional<semilla::EvaluationsData> MediaSceneTest::StoredRow() {
    auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
    if (!database) return std::nullopt;
    auto rows = database->Query(semilla::DatabaseSchema::EvaluationsTable(),
                                "SELECT * FROM EvaluationsData WHERE id = ?", {engine::SqlValue(_rowId)});
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

std::vector<std::string> MediaSceneTest::DataFiles(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir().Path()))
        if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace media_test
