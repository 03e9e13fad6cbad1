#pragma once

// A headless engine playing the activities from a scratch content folder: the small scenes
// of tests/activities/fixtures/scenes (a first scene "Boot" with the real persistent
// managers, and one scene per activity) with narrated clips of known lengths made for the
// test. The screen is 1600 × 1000 pixels seen by a camera of orthographic size 5, so 100
// pixels to the world unit. Evaluations are created and walked through the real flow, and
// answers are read back from the database file itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "model/answer.hpp"
#include "model/sections.hpp"
#include "support/headless_fixture.hpp"
#include "support/temp_dir.hpp"

namespace engine {
class AudioClip;
}  // namespace engine

namespace semilla {
class GameManager;
}  // namespace semilla

namespace activities_test {

// Clips of the test content and their lengths, in seconds.
struct TestClip {
    const char* path;
    float seconds;
};
inline constexpr TestClip k_FirstInstruction{"audio/instruction_1.ogg", 1.0f};
inline constexpr TestClip k_SecondInstruction{"audio/instruction_2.ogg", 1.5f};
inline constexpr TestClip k_Words[] = {{"audio/word_1.ogg", 0.5f},
                                       {"audio/word_2.ogg", 0.6f},
                                       {"audio/word_3.ogg", 0.7f},
                                       {"audio/word_4.ogg", 0.8f},
                                       {"audio/word_5.ogg", 0.9f}};

class ActivityTest : public testing_support::HeadlessTest {
protected:
    ActivityTest();
    ~ActivityTest() override;

    // Opens the first scene, signs an evaluator in and starts an evaluation of the type (its
    // row is inserted), then walks the flow until `section` is the current one.
    void StartEvaluationAt(semilla::EvaluationType type, semilla::Sections section);
    // From now on only these scenes open; requests for the others stay plain requests.
    void OnlyOpen(std::vector<std::string> scenes) { _openable = std::move(scenes); }
    // Requests the scene and steps the frame that loads it (its behaviours have awoken, none
    // has started yet).
    void Open(const std::string& scene);
    // As after the app was closed: the evaluation is forgotten, found again by its child code
    // and continued through the flow, which opens the section it stopped in.
    void ResumeFromTheDatabase();

    semilla::GameManager& Manager();
    // An object of the running scenes by path; a test failure (and null) when missing.
    engine::GameObject* Find(const std::string& path);
    template <class T>
    T* ComponentAt(const std::string& path) {
        engine::GameObject* object = Find(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (object && !component) ADD_FAILURE() << path << " has no component of the expected type";
        return component;
    }
    bool Shown(const std::string& path);
    // Clicks a button as a finger would (a test failure when it cannot be clicked).
    void Press(const std::string& path);
    // Sets a registered field from JSON text, as a scene file would.
    void SetField(engine::Component& component, const std::string& field, std::string_view json);
    std::shared_ptr<engine::AudioClip> Clip(const TestClip& clip);

    // Steps frames until `done` holds, for at most `seconds`; whether it came to hold.
    bool StepUntil(const std::function<bool()>& done, double seconds);

    // The answers of a section as the database file holds them now.
    std::vector<semilla::Answer> StoredAnswers(semilla::Sections section);
    // The answers of a section in the running evaluation.
    std::vector<semilla::Answer> LiveAnswers(semilla::Sections section);

    const std::vector<std::string>& Loads() { return GetEngine().Scenes().LoadHistory(); }
    std::string LastLoad() { return Loads().empty() ? std::string() : Loads().back(); }
    const std::string& ContentDir() const { return _contentDir; }

private:
    void WriteContent() const;

    testing_support::TempDir _content;
    std::string _contentDir;
    engine::SceneLoader _loader;
    std::int64_t _rowId = 0;
    std::vector<std::string> _openable{"Boot", "Seriation", "Patterns", "SyllableSegmentation", "Arithmetic"};
};

// The answer and detail texts of an item, for comparisons.
std::pair<std::string, std::string> Texts(const semilla::Answer& answer);

}  // namespace activities_test
