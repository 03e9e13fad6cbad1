#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/json_record.hpp"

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
    // Its JSON record, in field order: {"item":1,"state":"TEST","answer":"1","answer_detail":"2"}.
    static constexpr auto DescribeJson() {
        return engine::JsonRecord<Answer>()
            .Field("item", &Answer::item)
            .Field("state", &Answer::state)
            .Field("answer", &Answer::answer)
            .Field("answer_detail", &Answer::answer_detail);
    }
};

// The answers of one section, in item order.
struct SectionAssessment {
    std::vector<Answer> Answers;

    SectionAssessment() = default;
    // That many unanswered items numbered 1, 2, ..., amountOfQuestions.
    explicit SectionAssessment(int amountOfQuestions);

    bool operator==(const SectionAssessment&) const = default;
    // Its JSON record: {"Answers":[...]}.
    static constexpr auto DescribeJson() {
        return engine::JsonRecord<SectionAssessment>().Field("Answers", &SectionAssessment::Answers);
    }
};

}  // namespace semilla
