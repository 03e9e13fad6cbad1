/*
 * Runs the seriation tests on one shared set of boxes, which go back to their places between
 * tests. Awake works out the test to begin with and Start plays its instruction; after that
 * NextTest saves the order on the table, advances the index and either prepares the next test or
 * hands back. The index counts from 0 and names the test in progress, and reaching the number of
 * tests means that all are done. It selects the clip and the expected order, and the answer is
 * saved under the index plus one.
 */
#include "activities/seriation_controller.hpp"

#include <algorithm>

#include "activities/resumption.hpp"
#include "activities/seriation_draggable_component.hpp"
#include "activities/seriation_draggables_container.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "flow/game_manager.hpp"
#include "scenes/instruction_playback.hpp"

namespace semilla {

namespace {

// Builds the detail text of an answer: "A", "B", "C" become "A|B|C", and an empty table gives an
// empty text.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i == 0 ? "" : "|") + names[i];
    return joined;
}

// The object names of every box of the scene that holds `object`.
std::vector<std::string> BoxNamesOfScene(const engine::GameObject& object) {
    std::vector<std::string> names;
    const engine::Scene* scene = object.GetScene();
    // An object that belongs to no scene yields no boxes, so each name in the correct orders is
    // then reported as unknown.
    if (!scene) return names;
    for (const auto& root : scene->Roots())
        for (const auto* box : root->GetComponentsInChildren<SeriationDraggableComponent>(true))
            names.push_back(box->GetGameObject().Name());
    return names;
}

}  // namespace

void SeriationController::Describe(engine::TypeBuilder<SeriationController>& type) {
    type.Field("_instructionsClips", &SeriationController::_instructionsClips)
        .Field("_amountOfSeriationTests", &SeriationController::_amountOfSeriationTests)
        .Field("_draggablesContainer", &SeriationController::_draggablesContainer)
        .Field("_descendingCorrectOrder", &SeriationController::_descendingCorrectOrder)
        .Field("_ascendingCorrectOrder", &SeriationController::_ascendingCorrectOrder)
        .Field("_replayButton", &SeriationController::_replayButton)
        .Operation("NextTest", &SeriationController::NextTest)
        .Operation("ReplayInstructions", &SeriationController::ReplayInstructions)
        .CheckContent(&SeriationController::CheckContent);
}

void SeriationController::CheckContent(std::vector<std::string>& problems) const {
    const int items = ItemCount(Sections::BW_Seriation);
    // Answers are saved by item number, so the number of tests has to match the section's list.
    if (_amountOfSeriationTests != items)
        problems.push_back("_amountOfSeriationTests is " + std::to_string(_amountOfSeriationTests) +
                           ", but BW_Seriation has " + std::to_string(items) + " items");
    if (static_cast<int>(_instructionsClips.size()) != _amountOfSeriationTests)
        problems.push_back("_instructionsClips holds " + std::to_string(_instructionsClips.size()) +
                           ", but there are " + std::to_string(_amountOfSeriationTests) + " tests");
    for (std::size_t i = 0; i < _instructionsClips.size(); ++i)
        if (!_instructionsClips[i]) problems.push_back("_instructionsClips[" + std::to_string(i) + "] is not set");
    if (!_draggablesContainer) problems.push_back("_draggablesContainer is not set");
    if (!_replayButton) problems.push_back("_replayButton is not set");
    const std::vector<std::string> boxes = BoxNamesOfScene(GetGameObject());
    CheckCorrectOrder("_descendingCorrectOrder", _descendingCorrectOrder, boxes, problems);
    CheckCorrectOrder("_ascendingCorrectOrder", _ascendingCorrectOrder, boxes, problems);
}

// Reports unknown, repeated and left-out boxes. Together these make the order a permutation of the
// scene's boxes, provided the box names differ, since names are all that is compared.
void SeriationController::CheckCorrectOrder(const char* field, const std::vector<std::string>& order,
                                            const std::vector<std::string>& boxes,
                                            std::vector<std::string>& problems) const {
    const std::string list(field);
    for (auto name = order.begin(); name != order.end(); ++name) {
        if (std::find(boxes.begin(), boxes.end(), *name) == boxes.end())
            problems.push_back(list + " names \"" + *name + "\", which is no box of the scene");
        else if (std::find(order.begin(), name, *name) != name)
            problems.push_back(list + " names \"" + *name + "\" more than once");
    }
    for (const std::string& box : boxes)
        if (std::find(order.begin(), order.end(), box) == order.end())
            problems.push_back(list + " leaves out box \"" + box + "\"");
    // With more boxes than slots the complete order could not be laid out on the table.
    if (_draggablesContainer && order.size() > _draggablesContainer->slotCoordinates.size())
        problems.push_back(list + " names " + std::to_string(order.size()) + " boxes but the table has only " +
                           std::to_string(_draggablesContainer->slotCoordinates.size()) + " slots");
}

void SeriationController::Awake() {
    _audioSource = engine::Ref<engine::AudioSource>(GetGameObject().GetComponent<engine::AudioSource>());
    if (!_audioSource)
        engine::Log::Error("SeriationController on \"" + GetGameObject().Path() +
                           "\" has no AudioSource on its object; no instruction will play");
    // Done in Awake so that the index is settled when Start reads it to choose the first
    // instruction.
    CheckIfThisIsAReconnectionAndAdjustToIt();
}

void SeriationController::Start() {
    // All tests were answered before, so there is no clip to choose and the hand-back has already
    // been requested in Awake.
    if (_currentSeriationTestIndex >= _amountOfSeriationTests) return;
    SetInstructions();
    PlayInstruction();
}

void SeriationController::CheckIfThisIsAReconnectionAndAdjustToIt() {
    _currentSeriationTestIndex = AnsweredItemsBeforeFirstGap(Sections::BW_Seriation);
    if (_currentSeriationTestIndex >= _amountOfSeriationTests) _handBack.HandBack();
}

void SeriationController::SetInstructions() {
    // Equal counts also keep the clip lookup below in range, since callers come here only with an
    // index under the number of tests. On a mismatch the source keeps the clip it had, and the
    // callers still start playback.
    if (static_cast<int>(_instructionsClips.size()) != _amountOfSeriationTests) {
        engine::Log::Info("Instructions Clips are not correctly set");
        return;
    }
    if (_audioSource)
        _audioSource->SetClip(_instructionsClips[static_cast<std::size_t>(_currentSeriationTestIndex)]);
}

void SeriationController::PlayInstruction() {
    StartInstructionPlayback(*this, _instructionRoutine, _audioSource.Get(), _replayButton.Get());
}

void SeriationController::ReplayInstructions() {
    // After the last test the index is past the end, and a replay request does nothing.
    if (_currentSeriationTestIndex >= _amountOfSeriationTests) return;
    PlayInstruction();
}

void SeriationController::NextTest() {
    // Every test is saved; only a hand-back that could not happen is left to do.
    if (_currentSeriationTestIndex >= _amountOfSeriationTests) {
        _handBack.HandBack();
        return;
    }
    // The order matters: SaveAnswer uses the index for both the score and the item number, and it
    // must read the table before the boxes are sent back. With two tests, the first call moves the
    // index from 0 to 1 and goes on; the second moves it to 2 and hands back.
    SaveAnswer();
    ++_currentSeriationTestIndex;
    if (_currentSeriationTestIndex < _amountOfSeriationTests) {
        if (_draggablesContainer) _draggablesContainer->SendAllBoxesToOriginalPos();
        // The clip has to be changed before playback starts, or the previous test's instruction
        // would be heard again.
        SetInstructions();
        PlayInstruction();
        return;
    }
    _handBack.HandBack();
}

void SeriationController::SaveAnswer() {
    std::vector<std::string> names;
    // Without a table the list stays empty, and the test is still scored and saved so that the
    // activity can go on.
    if (_draggablesContainer)
        names = _draggablesContainer->GetBoxesInSlottedOrder();
    else
        engine::Log::Error("SeriationController has no table to read the boxes from; the test counts as empty");
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning("Seriation test " + std::to_string(_currentSeriationTestIndex + 1) +
                             " was answered but there is no GameManager to save it");
        return;
    }
    // Item numbers start at 1 while the index starts at 0, so the first test is saved as item 1.
    // The detail keeps the child's order even when the score is "0".
    manager->SaveAnswer(Sections::BW_Seriation, _currentSeriationTestIndex + 1,
                        CheckIfAnswerIsCorrect(names) ? "1" : "0", JoinNames(names));
    manager->UpdateEvaluationAssessment();
}

// Compares the whole list, so names, count and order must all match: "A", "B" is incorrect against
// "A", "B", "C", and so is "B", "A", "C". A test after the second has no expected order and is
// scored incorrect.
bool SeriationController::CheckIfAnswerIsCorrect(const std::vector<std::string>& answersList) const {
    switch (_currentSeriationTestIndex) {
        case 0: return answersList == _descendingCorrectOrder;
        case 1: return answersList == _ascendingCorrectOrder;
        default: return false;
    }
}

}  // namespace semilla
