#pragma once

// A headless evaluation playing the question worlds from a scratch content folder that the
// test writes: the first scene "Boot" and a scene "Worlds" whose questions the test
// describes. Clips are WAV files of known lengths, so waits can be told apart.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene_data/scene_loader.hpp"
#include "model/answer.hpp"
#include "model/sections.hpp"
#include "support/evaluation_fixture.hpp"
#include "support/temp_dir.hpp"

namespace semilla {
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

class WorldsTest : public testing_support::EvaluationTest {
protected:
    WorldsTest();

    void WriteWorldsScene(const SceneSpec& scene);

    // Requests the scene "Worlds" and steps the frame that loads it.
    void OpenWorlds();
    // Writes a Worlds scene whose Verbal_Market holds `first` as its first question (waiting,
    // single-answer questions after it), starts a verbal evaluation there and opens the scene.
    void OpenVerbalMarketWithFirst(const QuestionSpec& first);

    semilla::QuestionSpawner& Spawner();
    // The live question; null when there is none.
    semilla::Question* Live();
    semilla::QuestionOption* OptionOf(semilla::Question& question, int number);
    // Taps the centre of an option of the live question.
    void TouchOption(int number);

    // Steps until the live question is centred, waiting with its options open.
    bool StepUntilOpen(double seconds = 15.0);
    // Steps until a new live question is created.
    bool StepUntilNextQuestion(double seconds = 20.0);

    // The row's stored section index and status.
    std::pair<int, int> StoredIndexAndStatus();

    const std::vector<std::string>& Loads() { return GetEngine().Scenes().LoadHistory(); }
    const std::string& ContentDir() const { return _contentDir; }

private:
    void WriteClips() const;

    testing_support::TempDir _content;
    std::string _contentDir;
    engine::SceneLoader _loader;
};

}  // namespace worlds_test
