#pragma once

// A headless engine playing the question worlds from a scratch content folder that the
// test writes: a first scene "Boot" with the real persistent managers (database,
// GameManager, interaction sounds) and a scene "Worlds" whose questions the test
// describes. Clips are WAV files of known lengths, so waits can be told apart. Evaluations
// are created and walked through the real flow, and answers are read back from the
// database file itself.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "model/answer.hpp"
#include "model/sections.hpp"
#include "support/headless_fixture.hpp"

namespace semilla {
class GameManager;
class Question;
class QuestionOption;
class QuestionSpawner;
}  // namespace semilla

namespace worlds_test {

enum class OptionKind { Plain, Animated, Presenting };

// Lengths of the clips of the test content, in seconds.
constexpr float k_MarketIntro = 1.0f;
constexpr float k_UnderSeaIntro = 1.5f;
constexpr float k_SpaceIntro = 2.0f;
constexpr float k_SkipWarning = 0.5f;
constexpr float k_Instruction = 1.5f;
constexpr float k_LongInstruction = 12.0f;
constexpr float k_Word = 0.4f;

// The screen: 1600 × 1000 pixels seen by a camera of orthographic size 5, so the view is
// 16 world units wide and 10 high, 100 pixels to the unit.
constexpr float k_ScreenWidth = 16.0f;

// Clip paths of the test content.
inline constexpr const char* k_InstructionClip = "audio/instruction.wav";
inline constexpr const char* k_LongInstructionClip = "audio/long_instruction.wav";

// One question of the test scene: options numbered 1..options, laid left to right 3 units
// apart below a drawing `width` units wide.
struct QuestionSpec {
    semilla::Sections section = semilla::Sections::Verbal_Market;
    int number = 1;
    std::vector<int> correct{1};
    bool waits = true;
    bool several = false;
    bool presents = false;
    OptionKind kind = OptionKind::Plain;
    int options = 3;
    float width = 10.0f;
    std::string instruction = k_InstructionClip;  // empty: no clip
};

// Every item of a section as a waiting, single-answer question with option 1 correct.
std::vector<QuestionSpec> WholeSection(semilla::Sections section);

// What else the Worlds scene holds.
struct SceneSpec {
    std::vector<QuestionSpec> questions;
    bool introClips = true;  // false: the three introduction clips are not set
};

class WorldsTest : public testing_support::HeadlessTest {
protected:
    WorldsTest();
    ~WorldsTest() override;

    void WriteWorldsScene(const SceneSpec& scene);

    // Opens the first scene, signs an evaluator in and starts an evaluation of the type
    // (its row is inserted), then walks the flow until `section` is the current one.
    void StartEvaluationAt(semilla::EvaluationType type, semilla::Sections section);
    // Ends the sections of the flow, as each would, until `section` is the current one.
    void WalkTo(semilla::Sections section);
    // Requests the scene "Worlds" and steps the frame that loads it.
    void OpenWorlds();
    semilla::GameManager& Manager();

    semilla::QuestionSpawner& Spawner();
    // The live question; null when there is none.
    semilla::Question* Live();
    semilla::QuestionOption* OptionOf(semilla::Question& question, int number);
    // Taps the centre of an option of the live question.
    void TouchOption(int number);

    // Steps frames until `done` holds, for at most `seconds`; whether it came to hold.
    bool StepUntil(const std::function<bool()>& done, double seconds);
    // Steps until the live question is centred, waiting with its options open.
    bool StepUntilOpen(double seconds = 15.0);
    // Steps until a new live question is created.
    bool StepUntilNextQuestion(double seconds = 20.0);

    // The answers of a section as the database file holds them now.
    std::vector<semilla::Answer> StoredAnswers(semilla::Sections section);
    // The row's stored section index and status.
    std::pair<int, int> StoredIndexAndStatus();
    std::int64_t RowId() const { return _rowId; }

    const std::vector<std::string>& Loads() { return GetEngine().Scenes().LoadHistory(); }
    const std::string& ContentDir() const { return _contentDir; }

private:
    void WriteClips() const;
    void WriteBootScene() const;

    testing_support::TempDir _content;
    std::string _contentDir;
    engine::SceneLoader _loader;
    std::int64_t _rowId = 0;
};

}  // namespace worlds_test
