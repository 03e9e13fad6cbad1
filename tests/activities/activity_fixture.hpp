#pragma once

// A headless evaluation playing the activities from a scratch content folder: the first
// scene "Boot" and the small scenes of tests/activities/fixtures/scenes (one per activity)
// with narrated clips of known lengths made for the test. The screen is 1600 × 1000 pixels
// seen by a camera of orthographic size 5, so 100 pixels to the world unit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "model/answer.hpp"
#include "model/sections.hpp"
#include "support/evaluation_fixture.hpp"
#include "support/temp_dir.hpp"

namespace engine {
class AudioClip;
}  // namespace engine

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

class ActivityTest : public testing_support::EvaluationTest {
protected:
    ActivityTest();

    // From now on only these scenes open; requests for the others stay plain requests.
    void OnlyOpen(std::vector<std::string> scenes) { _openable = std::move(scenes); }
    // Requests the scene and steps the frame that loads it (its behaviours have awoken, none
    // has started yet).
    void Open(const std::string& scene);
    // As after the app was closed: the evaluation is forgotten, found again by its child code
    // and continued through the flow, which opens the section it stopped in.
    void ResumeFromTheDatabase();

    // Sets a registered field from JSON text, as a scene file would.
    void SetField(engine::Component& component, const std::string& field, std::string_view json);
    std::shared_ptr<engine::AudioClip> Clip(const TestClip& clip);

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
    std::vector<std::string> _openable{"Boot", "Seriation", "Patterns", "SyllableSegmentation", "Arithmetic"};
};

// The answer and detail texts of an item, for comparisons.
std::pair<std::string, std::string> Texts(const semilla::Answer& answer);

}  // namespace activities_test
