/*
 * Derives an activity's starting point and its expected length from the answer lists of an
 * evaluation.
 */
#include "activities/resumption.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "model/assessments_storage.hpp"
#include "model/global_data.hpp"

namespace semilla {

int AnsweredItemsBeforeFirstGap(Sections section) {
    if (!GlobalData::CurrentEvaluation) {
        engine::Log::Warning("There is no current evaluation to resume " + engine::EnumName(section) +
                             " from; it starts at its first item");
        return 0;
    }
    const SectionAssessment* list = GlobalData::CurrentEvaluation->Assessment.ListOf(section);
    int answered = 0;
    if (list)
        for (const Answer& answer : list->Answers) {
            // Counting stops at the first gap, even if later items have answers: "1", "0", "N/A",
            // "1" gives 2, so the third item comes next.
            if (answer.answer == k_Unanswered) break;
            ++answered;
        }
    return answered;
}

int ItemCount(Sections section) {
    // A newly built storage shows the list's full length whatever the current evaluation holds, so
    // this also works without one.
    const AssessmentsStorage fresh;
    const SectionAssessment* list = fresh.ListOf(section);
    return list ? static_cast<int>(list->Answers.size()) : 0;
}

}  // namespace semilla
