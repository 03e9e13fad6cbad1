#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace semilla {

// The text of an item's answer and detail until a section saves it.
inline constexpr const char* k_Unanswered = "N/A";

// The result of one item of one section.
struct Answer {
    std::int32_t item = 0;   // number within its section, from 1
    std::string state;       // "PRACTICE", "EXAMPLE" or "TEST"
    std::string answer = k_Unanswered;
    std::string answer_detail = k_Unanswered;

    bool operator==(const Answer&) const = default;
};

// The answers of one section, in item order.
struct SectionAssessment {
    std::vector<Answer> Answers;

    SectionAssessment() = default;
    // That many unanswered items numbered 1, 2, ..., amountOfQuestions.
    explicit SectionAssessment(int amountOfQuestions);

    bool operator==(const SectionAssessment&) const = default;
};

// One answer as a compact JSON object: {"item":1,"state":"TEST","answer":"1","answer_detail":"2"}.
void AppendAnswerJson(std::string& out, const Answer& answer);
std::string AnswerToJsonText(const Answer& answer);

}  // namespace semilla
