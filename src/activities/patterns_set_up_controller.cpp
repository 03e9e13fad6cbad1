/*
 * Steps through the pattern templates, keeping one copy in the scene and saving an answer before
 * the next copy replaces it. Start finds the first unanswered pattern; from there NextQuestion
 * drives the loop of save, set up and play until the templates run out and control is handed back.
 * The slot, audio source and index all describe the copy on screen and are replaced together in
 * SetNextPatternTest. While a pattern is shown, the index is its item number counted from 1, and
 * also the position of the template that follows it.
 */
#include "activities/patterns_set_up_controller.hpp"

#include <algorithm>

#include "activities/patterns_draggable_component.hpp"
#include "activities/patterns_draggables_container.hpp"
#include "activities/resumption.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "flow/game_manager.hpp"
#include "model/answer.hpp"
#include "scenes/instruction_playback.hpp"

namespace semilla {

void PatternsSetUpController::Describe(engine::TypeBuilder<PatternsSetUpController>& type) {
    type.Field("_patternTemplates", &PatternsSetUpController::_patternTemplates)
        .Field("_currentContainer", &PatternsSetUpController::_currentContainer)
        .Field("_correctAnswers", &PatternsSetUpController::_correctAnswers)
        .Field("_replayButton", &PatternsSetUpController::_replayButton)
        .Operation("NextQuestion", &PatternsSetUpController::NextQuestion)
        .Operation("ReplayIntruction", &PatternsSetUpController::ReplayIntruction)
        .CheckContent(&PatternsSetUpController::CheckContent);
}

void PatternsSetUpController::CheckContent(std::vector<std::string>& problems) const {
    const int items = ItemCount(Sections::BW_Patterns);
    if (static_cast<int>(_patternTemplates.size()) != items)
        problems.push_back("_patternTemplates holds " + std::to_string(_patternTemplates.size()) +
                           ", but BW_Patterns has " + std::to_string(items) + " items");
    // The two lists are matched by position, so a missing or extra name would pair templates with
    // the wrong answer.
    if (_correctAnswers.size() != _patternTemplates.size())
        problems.push_back("_correctAnswers holds " + std::to_string(_correctAnswers.size()) + ", but there are " +
                           std::to_string(_patternTemplates.size()) + " templates");
    if (!_replayButton) problems.push_back("_replayButton is not set");
    for (std::size_t i = 0; i < _patternTemplates.size(); ++i) CheckTemplate(i, problems);
}

void PatternsSetUpController::CheckTemplate(std::size_t index, std::vector<std::string>& problems) const {
    const engine::Template& pattern = _patternTemplates[index];
    const std::string where = "_patternTemplates[" + std::to_string(index) + "]";
    if (!pattern) {
        problems.push_back(where + " is not set");
        // Without a template there is no prototype to look into, so the remaining checks are
        // skipped for this entry.
        return;
    }
    const std::string named = where + " (\"" + pattern.Name() + "\")";
    const engine::GameObject& prototype = pattern.Prototype();
    const auto* source = prototype.GetComponent<engine::AudioSource>();
    if (!source || !source->Clip()) problems.push_back(named + " has no AudioSource with its instruction on its root");
    const auto* slot = prototype.GetComponentInChildren<PatternsDraggablesContainer>(true);
    // The slot and the candidates report their problems without knowing which template they belong
    // to; these are gathered here and get the template's name as a prefix below.
    std::vector<std::string> own;
    if (slot)
        slot->CheckContent(own);
    else
        problems.push_back(named + " has no PatternsDraggablesContainer for its slot");
    std::vector<std::string> candidates;
    for (const auto* candidate : prototype.GetComponentsInChildren<PatternsDraggableComponent>(true)) {
        candidate->CheckContent(own);
        candidates.push_back(candidate->GetGameObject().Name());
    }
    for (const std::string& problem : own) problems.push_back(named + ": " + problem);
    // An index past the end of _correctAnswers is left out here because CheckContent already
    // reports the difference in length.
    if (index < _correctAnswers.size() &&
        std::find(candidates.begin(), candidates.end(), _correctAnswers[index]) == candidates.end())
        problems.push_back("_correctAnswers[" + std::to_string(index) + "] names \"" + _correctAnswers[index] +
                           "\", which is no candidate of " + named);
}

void PatternsSetUpController::Start() { CheckIfThisIsAReconnectionAndAdjustToIt(); }

void PatternsSetUpController::CheckIfThisIsAReconnectionAndAdjustToIt() {
    // The count of answered items doubles as the position of the next template: with two patterns
    // answered it is 2, which selects the third template. Once it reaches the number of templates,
    // the activity hands back without setting up a pattern.
    _currentIndex = AnsweredItemsBeforeFirstGap(Sections::BW_Patterns);
    if (_currentIndex >= static_cast<int>(_patternTemplates.size())) {
        _handBack.HandBack();
        return;
    }
    SetNextPatternTest();
}

void PatternsSetUpController::SetNextPatternTest() {
    // There is no earlier copy on the first call; on later calls the previous one is removed so
    // that patterns do not pile up in the scene.
    if (_currentePattern) engine::Destroy(*_currentePattern);
    const engine::Template& pattern = _patternTemplates[static_cast<std::size_t>(_currentIndex)];
    // The copy is placed at the prototype's own local position, so the layout stored in the
    // template decides where it appears.
    engine::GameObject& copy = pattern.Instantiate(pattern ? pattern.Prototype().LocalPosition() : engine::Vec2{});
    // Looked up in the copy, not in the template, because the candidates are dropped on the copy's
    // slot. This replaces whatever the scene data put in _currentContainer.
    _currentContainer =
        engine::Ref<PatternsDraggablesContainer>(copy.GetComponentInChildren<PatternsDraggablesContainer>());
    _currentAudioSource = engine::Ref<engine::AudioSource>(copy.GetComponent<engine::AudioSource>());
    if (!_currentContainer)
        engine::Log::Error("Pattern \"" + copy.Name() + "\" has no slot; nothing can be placed in it");
    if (!_currentAudioSource)
        engine::Log::Error("Pattern \"" + copy.Name() + "\" has no AudioSource on its root; its instruction is silent");
    _currentePattern = engine::Ref<engine::GameObject>(&copy);
    // Moves on only after the template has been read. For the first pattern the index goes from 0
    // to 1, and SaveAnswer relies on that when it uses the index as the item number.
    ++_currentIndex;
    PlayInstruction();
}

void PatternsSetUpController::PlayInstruction() {
    StartInstructionPlayback(*this, _instructionRoutine, _currentAudioSource.Get(), _replayButton.Get());
}

void PatternsSetUpController::ReplayIntruction() {
    if (_currentePattern) PlayInstruction();
}

void PatternsSetUpController::NextQuestion() {
    // The last pattern stays on screen after the hand-back, but its answer is saved.
    if (!_currentePattern || _handBack.HasHandedBack()) {
        engine::Log::Info("There is no pattern waiting for its answer");
        return;
    }
    // Saving must come before the next set-up, which replaces the slot that holds the answer and
    // advances the index it is saved under.
    SaveAnswer();
    // The index already counts the pattern just answered. With three templates it is 2 after the
    // second, so the third is set up, and 3 after the third, so the activity hands back.
    if (_currentIndex < static_cast<int>(_patternTemplates.size()))
        SetNextPatternTest();
    else
        _handBack.HandBack();
}

void PatternsSetUpController::SaveAnswer() {
    // An empty slot is saved as incorrect, with the unanswered mark only in the detail. Since a
    // resumption looks at the answer and not at the detail, a pattern passed over this way counts
    // as answered and is not asked again.
    std::string answer = "0";
    std::string detail = k_Unanswered;
    const PatternsDraggableComponent* candidate = _currentContainer ? _currentContainer->CurrentDraggable() : nullptr;
    if (candidate) {
        detail = candidate->GetGameObject().Name();
        // Back from the item number to the list position: pattern 1 is compared with
        // _correctAnswers[0].
        const auto expected = static_cast<std::size_t>(_currentIndex - 1);
        if (expected < _correctAnswers.size())
            answer = detail == _correctAnswers[expected] ? "1" : "0";
        else
            engine::Log::Error("Pattern " + std::to_string(_currentIndex) +
                               " has no correct candidate in _correctAnswers; it is scored incorrect");
    }
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning("Pattern " + std::to_string(_currentIndex) +
                             " was answered but there is no GameManager to save it");
        // The answer is dropped here, but NextQuestion still goes on, so the activity can be
        // played through without a manager.
        return;
    }
    // The answer has to be stored before the record is updated, so that the update includes it.
    manager->SaveAnswer(Sections::BW_Patterns, _currentIndex, answer, detail);
    manager->UpdateEvaluationAssessment();
}

}  // namespace semilla
