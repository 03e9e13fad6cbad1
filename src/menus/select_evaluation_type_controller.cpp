#include "menus/select_evaluation_type_controller.hpp"

#include "engine/core/registry.hpp"
#include "flow/game_manager.hpp"

namespace semilla {

void SelectEvaluationTypeController::Describe(engine::TypeBuilder<SelectEvaluationTypeController>& type) {
    type.Operation("StartFullEvaluation", &SelectEvaluationTypeController::StartFullEvaluation)
        .Operation("StartVerbalEvaluation", &SelectEvaluationTypeController::StartVerbalEvaluation)
        .Operation("StartMathEvaluation", &SelectEvaluationTypeController::StartMathEvaluation);
}

void SelectEvaluationTypeController::StartFullEvaluation() { AddEvaluationTypeToCurrentEvaluation(EvaluationType::Complete); }

void SelectEvaluationTypeController::StartVerbalEvaluation() { AddEvaluationTypeToCurrentEvaluation(EvaluationType::Verbal); }

void SelectEvaluationTypeController::StartMathEvaluation() { AddEvaluationTypeToCurrentEvaluation(EvaluationType::Math); }

void SelectEvaluationTypeController::AddEvaluationTypeToCurrentEvaluation(EvaluationType evaluationType) {
    if (GameManager* manager = GameManager::Instance())
        manager->AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(evaluationType);
}

}  // namespace semilla
