#include "net/evaluation_to_json.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "engine/files.hpp"

namespace semilla {
namespace {

constexpr std::string_view k_ReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // beyond U+10FFFF
    return length;
}

// Appends `text` as JSON string content: quotation mark, reverse solidus and control
// characters escaped, every other character as itself. Bytes that are not UTF-8 become
// U+FFFD, so the document is always valid UTF-8.
void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char k_Hex[] = "0123456789abcdef";
    std::size_t plainStart = 0;
    auto flushPlain = [&](std::size_t end) { out.append(text.data() + plainStart, end - plainStart); };
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (std::size_t length = Utf8SequenceLength(text, i)) {
                i += length;
                continue;
            }
            flushPlain(i);
            out += k_ReplacementCharacter;
            plainStart = ++i;
            continue;
        }
        flushPlain(i);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += k_Hex[c >> 4];
                out += k_Hex[c & 0x0F];
        }
        plainStart = ++i;
    }
    flushPlain(text.size());
}

void AppendInteger(std::string& out, long long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// `"key":"value",` with the value escaped.
void AppendTextMember(std::string& out, std::string_view key, std::string_view value) {
    out += '"';
    out += key;
    out += "\":\"";
    AppendEscaped(out, value);
    out += "\",";
}

void AppendIntegerMember(std::string& out, std::string_view key, long long value) {
    out += '"';
    out += key;
    out += "\":";
    AppendInteger(out, value);
    out += ',';
}

// One answer in the compact form of a plain record: item, state, answer, answer_detail.
void AppendAnswer(std::string& out, const Answer& answer) {
    out += "{\"item\":";
    AppendInteger(out, answer.item);
    out += ",\"state\":\"";
    AppendEscaped(out, answer.state);
    out += "\",\"answer\":\"";
    AppendEscaped(out, answer.answer);
    out += "\",\"answer_detail\":\"";
    AppendEscaped(out, answer.answer_detail);
    out += "\"}";
}

void AppendAnswerList(std::string& out, std::string_view key, const SectionAssessment& section, bool last) {
    out += '"';
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < section.Answers.size(); ++i) {
        if (i > 0) out += ',';
        AppendAnswer(out, section.Answers[i]);
    }
    out += last ? "]" : "],";
}

// "yyyy-MM-dd"; the time of day is dropped.
std::string DateText(DateTime date) {
    std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(date)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::size_t AnswerCount(const AssessmentsStorage& a) {
    return a.verbal_market.Answers.size() + a.verbal_underSea.Answers.size() +
           a.bw_syllable_segmentation.Answers.size() + a.verbal_space.Answers.size() +
           a.math_market.Answers.size() + a.bw_patterns.Answers.size() + a.bw_seriation.Answers.size() +
           a.math_underSea.Answers.size() + a.bw_arithmetic.Answers.size() + a.math_space.Answers.size();
}

}  // namespace

std::string EvaluationToJson::SerializeToJson(const Evaluation& evaluation) {
    const AssessmentsStorage& assessment = evaluation.Assessment;
    constexpr std::size_t k_BytesPerAnswer = 72;
    constexpr std::size_t k_BytesAroundAnswers = 640;
    std::string out;
    out.reserve(k_BytesAroundAnswers + k_BytesPerAnswer * AnswerCount(assessment) + evaluation.Code.size() +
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
    AppendIntegerMember(out, "evaluation_type", static_cast<long long>(evaluation.EvaluationType));
    out += "\"assessment\":{";
    AppendTextMember(out, "imageName", engine::Files::FileName(assessment.WriteNameImagePath));
    AppendTextMember(out, "audioName", engine::Files::FileName(assessment.StoryAudioPath));
    AppendAnswerList(out, "verbal_market", assessment.verbal_market, false);
    AppendAnswerList(out, "verbal_underSea", assessment.verbal_underSea, false);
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
