/*
 * Converts an evaluation between its in-memory form and its database row, and its date between a
 * local time in whole seconds and fixed-width text. Reading parses the stored assessment first,
 * then hands row and storage to the private constructor, which copies the columns and parses the
 * date. Both public ways of reading share that path and differ only in what an unreadable
 * assessment gives: a new storage or no evaluation. Writing turns the enumeration, the date and
 * the assessment back into column values.
 */
#include "model/evaluation.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "engine/core/log.hpp"

namespace semilla {

namespace {

// Reads exactly `count` decimal digits at `text[at]`.
bool ReadDigits(const std::string& text, std::size_t at, std::size_t count, int& out) {
    // The caller must make sure that `at + count` lies within the text, as no bound is checked
    // here. After a failure `out` holds the digits read so far, so it counts only when the result
    // is true.
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// The length test comes first because the separator tests and ReadDigits index fixed positions up
// to 18. Signs, blanks and single-digit months are refused, as each number must fill its full
// width.
std::optional<DateTime> ParseDateTime(const std::string& text) {
    // yyyy-MM-dd HH:mm:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
        !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute) || !ReadDigits(text, 17, 2, second))
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() refuses days the calendar lacks, such as 2023-02-29, but accepts year 0, hence the
    // separate year test. Digits alone cannot give a negative number, so the time needs upper
    // bounds only; 24:00:00 is refused.
    if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return std::chrono::local_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           std::chrono::seconds{second};
}

// The failure is logged here with the row's id and code, so both callers report it alike and only
// decide what to do with the empty result.
std::optional<AssessmentsStorage> ReadAssessment(const EvaluationsData& row) {
    std::string error;
    auto storage = AssessmentsStorage::FromStoredText(row.assessment, error);
    if (!storage)
        engine::Log::Error("The assessment stored in evaluation row " + std::to_string(row.id) + " (code \"" +
                           row.code + "\") cannot be read: " + error);
    return storage;
}

}  // namespace

// The type, section index and additional information are not parameters; they keep their member
// defaults (Complete, 0 and empty) until the caller sets them.
Evaluation::Evaluation(std::string code, DateTime date, std::string birthDate, std::string name, std::string school,
                       std::string gender, std::string level, std::int32_t user_id, AssessmentsStorage assessment,
                       std::int32_t status)
    : Code(std::move(code)),
      Date(date),
      BirthDate(std::move(birthDate)),
      Name(std::move(name)),
      School(std::move(school)),
      Gender(std::move(gender)),
      Level(std::move(level)),
      User_id(user_id),
      Assessment(std::move(assessment)),
      Status(status) {}

Evaluation::Evaluation(const EvaluationsData& evaluationData)
    : Evaluation(evaluationData, ReadAssessment(evaluationData).value_or(AssessmentsStorage{})) {}

// Takes a storage that is already read, so the assessment text is parsed once whichever way the
// evaluation is built. The row's id is not kept in the evaluation.
Evaluation::Evaluation(const EvaluationsData& row, AssessmentsStorage assessment)
    : Code(row.code),
      Date(TransformStringToDateTime(row.date)),
      BirthDate(row.birthdate),
      Name(row.name),
      School(row.school),
      Gender(row.gender),
      Level(row.level),
      User_id(row.user_id),
      EvaluationType(static_cast<semilla::EvaluationType>(row.evaluationType)),
      Assessment(std::move(assessment)),
      Status(row.status),
      EvaluationSectionIndex(row.evaluationSectionIndex),
      AdditionalInfo(row.additionalInfo) {}

std::optional<Evaluation> Evaluation::FromData(const EvaluationsData& evaluationData) {
    auto storage = ReadAssessment(evaluationData);
    if (!storage) return std::nullopt;
    return Evaluation(evaluationData, std::move(*storage));
}

// A date that could not be read is written back as 0001-01-01 00:00:00, not as the row's former
// text, because only the parsed value is kept.
EvaluationsData Evaluation::CreateEvaluationData() const {
    EvaluationsData row;
    row.code = Code;
    row.date = TransformDateTimeToString(Date);
    row.birthdate = BirthDate;
    row.name = Name;
    row.school = School;
    row.gender = Gender;
    row.level = Level;
    row.user_id = User_id;
    row.evaluationType = static_cast<std::int32_t>(EvaluationType);
    row.assessment = Assessment.ToStoredText();
    row.status = Status;
    row.evaluationSectionIndex = EvaluationSectionIndex;
    row.additionalInfo = AdditionalInfo;
    return row;
}

std::string Evaluation::TransformDateTimeToString(DateTime date) {
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970: one hour
    // before the epoch is -3600 s, which gives day -1 and 23:00:00.
    auto day = std::chrono::floor<std::chrono::days>(date);
    std::chrono::year_month_day ymd{day};
    std::chrono::hh_mm_ss time{date - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

DateTime Evaluation::TransformStringToDateTime(const std::string& value) {
    if (auto date = ParseDateTime(value)) return *date;
    engine::Log::Warning("Date data couldn't be transform from a String to DateTime");
    return k_MinimumDate;
}

DateTime Evaluation::LocalNow() {
    // localtime_r applies the device's time zone and fills the caller's own structure, so no
    // buffer is shared between threads. Its years count from 1900 and its months from 0: 124 and 0
    // mean January 2024.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    // tm_sec may be 60 in a leap second; the cap keeps the result within the same minute.
    return std::chrono::local_days{date} + std::chrono::hours{local.tm_hour} + std::chrono::minutes{local.tm_min} +
           std::chrono::seconds{std::min(local.tm_sec, 59)};
}

}  // namespace semilla
