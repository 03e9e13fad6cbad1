#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "model/sections.hpp"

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
