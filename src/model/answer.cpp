/*
 * Numbers a section's answers from 1, so index 0 holds item 1; a count of zero or less gives an
 * empty list.
 */
#include "model/answer.hpp"

namespace semilla {

SectionAssessment::SectionAssessment(int amountOfQuestions) {
    if (amountOfQuestions <= 0) return;
    Answers.resize(static_cast<std::size_t>(amountOfQuestions));
    for (int i = 0; i < amountOfQuestions; ++i) Answers[static_cast<std::size_t>(i)].item = i + 1;
}

}  // namespace semilla
