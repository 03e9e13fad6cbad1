#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "model/evaluation.hpp"
#include "model/sections.hpp"
#include "model/session_data.hpp"

namespace semilla {

// The process-wide values that survive scene changes: the only hand-over between scenes.
struct GlobalData {
    // The signed-in evaluator; empty after sign-out.
    static inline std::optional<SessionData> Session;
    // The evaluation being played, shared by the scenes; empty when none runs.
    static inline std::shared_ptr<Evaluation> CurrentEvaluation;
    // The database id of the current evaluation's row; 0 means not set.
    static inline std::int64_t CurrentEvaluationRowID = 0;
    // The section being played, or about to be played after its video.
    static inline Sections CurrentSection = Sections::None;

    // Forgets the current evaluation (the session stays).
    static void ClearEvaluation() {
        CurrentEvaluation.reset();
        CurrentEvaluationRowID = 0;
        CurrentSection = Sections::None;
    }
};

}  // namespace semilla
