#pragma once

#include <cstdint>
#include <string>

namespace semilla {

// A row of table EvaluationsData; the properties are its columns, by name.
struct EvaluationsData {
    std::int32_t id = 0;  // assigned by the database on insertion
    std::string code;
    std::string date;  // "yyyy-MM-dd HH:mm:ss", local time
    std::string birthdate;
    std::string name;
    std::string school;
    std::string gender;
    std::string level;
    std::int32_t user_id = 0;
    std::int32_t evaluationType = 0;
    std::string assessment;  // the stored text of the AssessmentsStorage
    std::int32_t status = 0;
    std::int32_t evaluationSectionIndex = 0;
    std::string additionalInfo;

    bool operator==(const EvaluationsData&) const = default;
};

// Status codes of an evaluation and its row.
inline constexpr std::int32_t k_StatusUnfinished = -1;
inline constexpr std::int32_t k_StatusFinished = 0;
inline constexpr std::int32_t k_StatusSynced = 1;

}  // namespace semilla
