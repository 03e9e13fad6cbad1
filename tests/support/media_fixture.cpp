/*
 * Runs the app's media scenes without a screen, on a fake microphone put into the static backend
 * slot and a scene source that opens three names. A test first starts a section or opens a scene,
 * and both step two frames; the component lookups search the active scene, so they need that
 * first. Results are read from outside the running app, through a separate database connection and
 * a listing of the data folder.
 */
#include "support/media_fixture.hpp"

#include <filesystem>
#include <memory>

#include "engine/audio/microphone.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/io/sql.hpp"
#include "media/draw_manager.hpp"
#include "media/recording_manager.hpp"
#include "storage/database_schema.hpp"

namespace media_test {
namespace {

// A missing object and a missing component end the same way: a failed expectation that names the
// path, and null.
template <class T>
T* ComponentIn(engine::Scene& scene, const std::string& path) {
    engine::GameObject* object = scene.Find(path);
    T* component = object ? object->GetComponent<T>() : nullptr;
    EXPECT_NE(component, nullptr) << "no " << path << " with the expected component";
    return component;
}

}  // namespace

MediaSceneTest::MediaSceneTest() {
    auto microphone = std::make_unique<engine::FakeMicrophone>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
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

// The backend slot is static, so the fake is taken out here or the next test would inherit it.
MediaSceneTest::~MediaSceneTest() { engine::Microphone::SetBackend(nullptr); }

void MediaSceneTest::StartEvaluationAt(semilla::Sections section) {
    EvaluationTest::StartEvaluationAt(semilla::EvaluationType::Verbal, section);
    StepFrames(2);  // the section's scene loads, then starts
}

void MediaSceneTest::OpenWithoutEvaluation(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(2);  // loaded, then started
    // A scene that the source refuses leaves another one active, which this name check catches.
    ASSERT_EQ(ActiveScene().Name(), scene);
}

semilla::DrawManager& MediaSceneTest::Drawing() {
    return *ComponentIn<semilla::DrawManager>(ActiveScene(), "DrawManager");
}

semilla::RecordingManager& MediaSceneTest::Recorder() {
    return *ComponentIn<semilla::RecordingManager>(ActiveScene(), "Recorder");
}

engine::Vec2 MediaSceneTest::ScreenOf(engine::Vec2 world) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        // ASSERT macros need a void function, so the failure is added by hand and a default point
        // returned.
        ADD_FAILURE() << "no main camera";
        return {};
    }
    return camera->WorldToScreen(world);
}

// Each call opens the file anew, so the result does not depend on the app's own connection. A file
// that won't open, a failed query and a missing row all give nullopt.
std::optional<semilla::EvaluationsData> MediaSceneTest::StoredRow() {
    auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
    if (!database) return std::nullopt;
    auto rows = database->Query(semilla::DatabaseSchema::EvaluationsTable(),
                                "SELECT * FROM EvaluationsData WHERE id = ?", {engine::SqlValue(RowId())});
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

// The names come in directory order, which is unspecified, so a test should not rely on it. An
// empty prefix matches every entry.
std::vector<std::string> MediaSceneTest::DataFiles(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir().Path()))
        if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace media_test
