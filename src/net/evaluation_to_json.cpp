/*
 * Writes the upload document by appending member after member to one string, so the order of the
 * calls is the order of the members. The helpers add the comma after each member themselves, and
 * the last answer list is told to leave it out. The evaluation is only read.
 */
#include "net/evaluation_to_json.hpp"

#include <chrono>
#include <cstdio>

#include "engine/io/files.hpp"
#include "engine/io/json_record.hpp"
#include "engine/io/json_text.hpp"

namespace semilla {
namespace {

// `"key":"value",` with the value escaped.
void AppendTextMember(std::string& out, std::string_view key, std::string_view value) {
    out += '"';
    // The key is copied without escaping, so it must be a literal that needs none.
    out += key;
    out += "\":";
    engine::AppendJsonString(out, value);
    out += ',';
}

void AppendIntegerMember(std::string& out, std::string_view key, long long value) {
    out += '"';
    out += key;
    out += "\":";
    engine::AppendJsonInteger(out, value);
    out += ',';
}

// Writes the answers directly under the key, without the "Answers" object that wraps each list in
// the stored text. `last` must be true for the final member of an object, since a comma before the
// closing brace is not valid JSON.
void AppendAnswerList(std::string& out, std::string_view key, const SectionAssessment& section, bool last) {
    out += '"';
    out += key;
    out += "\":";
    engine::AppendJson(out, section.Answers);  // each answer as its JSON record writes it
    if (!last) out += ',';
}

// "yyyy-MM-dd"; the time of day is dropped.
std::string DateText(DateTime date) {
    // Rounding down to the day also gives the right date for times before 1970.
    std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(date)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

}  // namespace

std::string EvaluationToJson::SerializeToJson(const Evaluation& evaluation) {
    const AssessmentsStorage& assessment = evaluation.Assessment;
    // Both sizes only guide the reservation; a longer document still fits because the string
    // grows. A new storage with 86 answers reserves 640 + 72 * 86 = 6832 bytes plus the lengths of
    // the text fields.
    constexpr std::size_t k_BytesPerAnswer = 72;
    constexpr std::size_t k_BytesAroundAnswers = 640;
    std::string out;
    out.reserve(k_BytesAroundAnswers + k_BytesPerAnswer * assessment.AnswerCount() + evaluation.Code.size() +
                evaluation.Name.size() + evaluation.School.size() + evaluation.Gender.size() +
                evaluation.Level.size() + evaluation.BirthDate.size());

    out += '{';
    AppendTextMember(out, "code", evaluation.Code);
    AppendTextMember(out, "name", evaluation.Name);
    AppendTextMember(out, "date", DateText(evaluation.Date));
    AppendTextMember(out, "birthdate", evaluation.BirthDate);
    AppendTextMember(out, "school", evaluation.School);
    AppendTextMember(out, "gender", evaluation.Gender);
    AppendTextMember(out, "level", evaluation.Level);
    AppendIntegerMember(out, "user_id", evaluation.User_id);
    // The type is sent as its number, so the enumerators' values are part of what the server
    // receives.
    AppendIntegerMember(out, "evaluation_type", static_cast<long long>(evaluation.EvaluationType));
    // Opens a nested object, which the first of the two closing braces at the end closes.
    out += "\"assessment\":{";
    // Just the file name goes into the document, not the device's path.
    AppendTextMember(out, "imageName", engine::Files::FileName(assessment.WriteNameImagePath));
    AppendTextMember(out, "audioName", engine::Files::FileName(assessment.StoryAudioPath));
    AppendAnswerList(out, "verbal_market", assessment.verbal_market, false);
    AppendAnswerList(out, "verbal_underSea", assessment.verbal_underSea, false);
    // Four lists drop their bw_ prefix here (this one, patterns, seriation and arithmetic), so
    // these keys differ from those of the stored text.
    AppendAnswerList(out, "syllable_segmentation", assessment.bw_syllable_segmentation, false);
    AppendAnswerList(out, "verbal_space", assessment.verbal_space, false);
    AppendAnswerList(out, "math_market", assessment.math_market, false);
    AppendAnswerList(out, "patterns", assessment.bw_patterns, false);
    AppendAnswerList(out, "seriation", assessment.bw_seriation, false);
    AppendAnswerList(out, "math_underSea", assessment.math_underSea, false);
    AppendAnswerList(out, "arithmetic", assessment.bw_arithmetic, false);
    AppendAnswerList(out, "math_space", assessment.math_space, true);
    out += "}}";
    return out;
}

}  // namespace semilla
