#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "scenes/section_hand_back.hpp"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace semilla {

class SeriationDraggablesContainer;

// Runs the seriation activity (section BW_Seriation): its tests one after another, each with
// its narrated instruction, the first expecting the boxes in descending order and the second
// in ascending order. The continue control (NextTest) scores the boxes on the table, saves
// them as the test's answer and writes the record at once; after the last test the activity
// hands back to the flow. A resumed evaluation goes on with its first unanswered test.
class SeriationController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<SeriationController>& type);

    void Awake() override;
    void Start() override;

    void NextTest();
    void ReplayInstructions();

    int CurrentTestIndex() const { return _currentSeriationTestIndex; }

    // The content check: one clip per test, one test per item of the section, and two
    // correct orders that name every box of the scene once.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    void CheckIfThisIsAReconnectionAndAdjustToIt();
    void SetInstructions();
    void PlayInstruction();
    void SaveAnswer();
    bool CheckIfAnswerIsCorrect(const std::vector<std::string>& answersList) const;
    void CheckCorrectOrder(const char* field, const std::vector<std::string>& order,
                           const std::vector<std::string>& boxes, std::vector<std::string>& problems) const;

    std::vector<std::shared_ptr<engine::AudioClip>> _instructionsClips;
    int _amountOfSeriationTests = 2;
    engine::Ref<SeriationDraggablesContainer> _draggablesContainer;
    std::vector<std::string> _descendingCorrectOrder;
    std::vector<std::string> _ascendingCorrectOrder;
    engine::Ref<engine::GameObject> _replayButton;
    int _currentSeriationTestIndex = 0;
    engine::RoutineHandle _instructionRoutine;
    engine::Ref<engine::AudioSource> _audioSource;

    SectionHandBack _handBack{"The seriation activity"};
};

}  // namespace semilla
