#pragma once

// A headless evaluation playing the two media sections from the app's own content: the
// first scene "Boot", the scenes "WriteName" and "OralCommunication", and a fake microphone
// whose devices and signal a test sets. Requests for any other scene are refused, so the
// flow's hand-backs stay plain requests. The evaluation's row is read back from the
// database file.

#include <optional>
#include <string>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "model/evaluations_data.hpp"
#include "model/sections.hpp"
#include "support/evaluation_fixture.hpp"

namespace engine {
class FakeMicrophone;
}  // namespace engine

namespace semilla {
class DrawManager;
class RecordingManager;
}  // namespace semilla

namespace media_test {

class MediaSceneTest : public testing_support::EvaluationTest {
protected:
    MediaSceneTest();
    ~MediaSceneTest() override;

    // Opens the first scene, signs an evaluator in, starts a verbal evaluation (its row is
    // inserted) and walks the flow to `section`, whose scene is then open and started.
    void StartEvaluationAt(semilla::Sections section);
    // Opens a media scene without an evaluation, as `--scene` does, and starts it.
    void OpenWithoutEvaluation(const std::string& scene);

    semilla::DrawManager& Drawing();
    semilla::RecordingManager& Recorder();
    engine::FakeMicrophone& Microphone() { return *_microphone; }

    // The screen point of a world point through the main camera.
    engine::Vec2 ScreenOf(engine::Vec2 world);

    // The current evaluation's row as the database file holds it now.
    std::optional<semilla::EvaluationsData> StoredRow();
    // Files of the data folder whose names start with `prefix`.
    std::vector<std::string> DataFiles(const std::string& prefix) const;

    const std::vector<std::string>& Loads() { return GetEngine().Scenes().LoadHistory(); }

private:
    engine::SceneLoader _loader{SEMILLA_CONTENT_DIR};
    engine::FakeMicrophone* _microphone = nullptr;  // owned by the Microphone front
};

}  // namespace media_test
