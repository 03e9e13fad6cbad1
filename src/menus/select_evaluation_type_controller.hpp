#pragma once

#include "core/sections.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"

namespace semilla {

// The evaluation type page of the main menu: each of its three buttons gives the new
// evaluation its type and starts it.
class SelectEvaluationTypeController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<SelectEvaluationTypeController>& type);

    void StartFullEvaluation();
    void StartVerbalEvaluation();
    void StartMathEvaluation();
    void AddEvaluationTypeToCurrentEvaluation(EvaluationType evaluationType);
};

}  // namespace semilla
