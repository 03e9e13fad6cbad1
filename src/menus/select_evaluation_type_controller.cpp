/*
 * Starts the current evaluation with the type that belongs to the pressed button. The three start
 * operations differ only in the EvaluationType they pass to AddEvaluationTypeToCurrentEvaluation,
 * which leaves the work to GameManager. The main menu creates the evaluation before it shows this
 * page.
 */
#include "menus/select_evaluation_type_controller.hpp"

#include "engine/core/registry.hpp"
#include "engine/ui/text.hpp"
#include "flow/game_manager.hpp"

namespace semilla {

void SelectEvaluationTypeController::Describe(engine::TypeBuilder<SelectEvaluationTypeController>& type) {
    type.Field("_messageText", &SelectEvaluationTypeController::_messageText)
        .Field("_cannotStartMsg", &SelectEvaluationTypeController::_cannotStartMsg)
        .Operation("StartFullEvaluation", &SelectEvaluationTypeController::StartFullEvaluation)
        .Operation("StartVerbalEvaluation", &SelectEvaluationTypeController::StartVerbalEvaluation)
        .Operation("StartMathEvaluation", &SelectEvaluationTypeController::StartMathEvaluation);
}

void SelectEvaluationTypeController::OnEnable() {
    if (engine::Text* message = _messageText.Get()) message->SetText("");
}

void SelectEvaluationTypeController::StartFullEvaluation() { AddEvaluationTypeToCurrentEvaluation(EvaluationType::Complete); }

void SelectEvaluationTypeController::StartVerbalEvaluation() { AddEvaluationTypeToCurrentEvaluation(EvaluationType::Verbal); }

void SelectEvaluationTypeController::StartMathEvaluation() { AddEvaluationTypeToCurrentEvaluation(EvaluationType::Math); }

void SelectEvaluationTypeController::AddEvaluationTypeToCurrentEvaluation(EvaluationType evaluationType) {
    GameManager* manager = GameManager::Instance();
    // Returns without a message in two cases: there is no manager, or the manager reports success.
    // The pointer is tested first, so the call is not made on null. Only a refusal by the manager
    // reaches the line below.
    if (!manager || manager->AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(evaluationType)) return;
    if (engine::Text* message = _messageText.Get()) message->SetText(_cannotStartMsg);
}

}  // namespace semilla
