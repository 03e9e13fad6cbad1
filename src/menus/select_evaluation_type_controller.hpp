#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "model/sections.hpp"

namespace engine {
class Text;
}  // namespace engine

namespace semilla {

// The evaluation type page of the main menu: each of its three buttons gives the new
// evaluation its type and starts it. When it cannot start, the page stays and says so.
class SelectEvaluationTypeController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<SelectEvaluationTypeController>& type);

    // The page opens without the message of an earlier try.
    void OnEnable() override;

    void StartFullEvaluation();
    void StartVerbalEvaluation();
    void StartMathEvaluation();
    void AddEvaluationTypeToCurrentEvaluation(EvaluationType evaluationType);

private:
    engine::Ref<engine::Text> _messageText;
    std::string _cannotStartMsg;
};

}  // namespace semilla
