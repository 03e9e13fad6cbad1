#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "model/assessments_storage.hpp"
#include "model/evaluations_data.hpp"
#include "model/sections.hpp"

namespace semilla {

// A local date and time, to the second.
using DateTime = std::chrono::local_seconds;

// What a date text that denotes no date becomes: year 1, January 1, 00:00:00.
inline constexpr DateTime k_MinimumDate{std::chrono::local_days{std::chrono::year{1} / std::chrono::January / 1}};

// One child's evaluation in memory.
class Evaluation {
public:
    std::string Code;
    DateTime Date{};
    std::string BirthDate;  // "year-month-day" as the child form composes it
    std::string Name;
    std::string School;
    std::string Gender;
    std::string Level;
    std::int32_t User_id = 0;
    semilla::EvaluationType EvaluationType = semilla::EvaluationType::Complete;
    AssessmentsStorage Assessment;
    std::int32_t Status = 0;
    std::int32_t EvaluationSectionIndex = 0;
    std::string AdditionalInfo;

    Evaluation(std::string code, DateTime date, std::string birthDate, std::string name, std::string school,
               std::string gender, std::string level, std::int32_t user_id, AssessmentsStorage assessment,
               std::int32_t status);
    // Rebuilds an evaluation from its row. An assessment text that cannot be read is
    // logged as an error and leaves a new storage; FromData reports that case instead.
    explicit Evaluation(const EvaluationsData& evaluationData);

    // The evaluation of a row, or empty (logged as an error) when its assessment text
    // cannot be read.
    static std::optional<Evaluation> FromData(const EvaluationsData& evaluationData);

    // A new row for this evaluation; its id is 0 until the database assigns one.
    EvaluationsData CreateEvaluationData() const;

    // "yyyy-MM-dd HH:mm:ss"
    static std::string TransformDateTimeToString(DateTime date);
    // The date a text in that pattern denotes; the minimum date (with a warning) otherwise.
    static DateTime TransformStringToDateTime(const std::string& value);
    // The device's current local date and time.
    static DateTime LocalNow();

private:
    Evaluation(const EvaluationsData& evaluationData, AssessmentsStorage assessment);
};

}  // namespace semilla
