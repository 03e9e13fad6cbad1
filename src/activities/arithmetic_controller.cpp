/*
 * Plays the spoken instruction and turns touches on the answer objects into one saved item. Awake
 * finds the audio source, which has to happen before Start plays it. ArithmeticAnswer calls
 * CorrectAnswer or IncorrectAnswer, and both end in Save, which passes the result to the
 * GameManager. Scene data reaches replay and hand-back by their operation names.
 */
#include "activities/arithmetic_controller.hpp"

#include "activities/arithmetic_answer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "flow/game_manager.hpp"
#include "scenes/instruction_playback.hpp"

namespace semilla {

void ArithmeticController::Describe(engine::TypeBuilder<ArithmeticController>& type) {
    type.Field("_audioSource", &ArithmeticController::_audioSource)
        .Field("_replayButton", &ArithmeticController::_replayButton)
        .Operation("GoToNextSection", &ArithmeticController::GoToNextSection)
        .Operation("RePlayInstruction", &ArithmeticController::RePlayInstruction)
        .CheckContent(&ArithmeticController::CheckContent);
}

void ArithmeticController::CheckContent(std::vector<std::string>& problems) const {
    // Looks on the object itself because Awake takes the source from there.
    const auto* source = GetGameObject().GetComponent<engine::AudioSource>();
    if (!source || !source->Clip())
        problems.push_back("no AudioSource with the instruction on the controller's object");
    if (!_replayButton) problems.push_back("_replayButton is not set");
    // The search starts at the scene's roots, so the answers need not be children of the
    // controller. Without a scene none is found and the problem is reported.
    bool anyCorrect = false;
    if (const engine::Scene* scene = GetGameObject().GetScene())
        for (const auto& root : scene->Roots())
            for (const auto* answer : root->GetComponentsInChildren<ArithmeticAnswer>(true))
                anyCorrect = anyCorrect || answer->IsCorrectAnswer();
    if (!anyCorrect) problems.push_back("no ArithmeticAnswer of the scene is marked _correctAnswer");
}

void ArithmeticController::Awake() {
    _audioSource = engine::Ref<engine::AudioSource>(GetGameObject().GetComponent<engine::AudioSource>());
    if (!_audioSource)
        engine::Log::Error("ArithmeticController on \"" + GetGameObject().Path() +
                           "\" has no AudioSource on its object; the instruction is silent");
}

void ArithmeticController::Start() { PlayInstruction(); }

void ArithmeticController::PlayInstruction() {
    // The same handle is passed every time, so a replay stops the instruction still running
    // instead of talking over it.
    StartInstructionPlayback(*this, _instructionRoutine, _audioSource.Get(), _replayButton.Get());
}

void ArithmeticController::RePlayInstruction() { PlayInstruction(); }

void ArithmeticController::CorrectAnswer() { Save("1"); }

void ArithmeticController::IncorrectAnswer() { Save("0"); }

// Written to the database when the activity hands back.
void ArithmeticController::Save(const char* answer) {
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning("The sum was answered but there is no GameManager to save it");
        return;
    }
    // Every touch saves under item number 1: a wrong touch followed by a right one sends "0" and
    // then "1" for the same item.
    manager->SaveAnswer(Sections::BW_Arithmetic, 1, answer, answer);
}

void ArithmeticController::GoToNextSection() { _handBack.HandBack(); }

}  // namespace semilla
