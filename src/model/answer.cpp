#include "model/answer.hpp"

#include "engine/io/json_text.hpp"
#include "model/answer_json.hpp"

#include <cstdint>

namespace semilla {

SectionAssessment::SectionAssessment(int amountOfQuestions) {
    if (amountOfQuestions <= 0) return;
    Answers.resize(static_cast<std::size_t>(amountOfQuestions));
    for (int i = 0; i < amountOfQuestions; ++i) Answers[static_cast<std::size_t>(i)].item = i + 1;
}

namespace {
bool ReadText(const nlohmann::ordered_json& object, const char* key, std::string& out, std::string& error) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return (error = std::string("\"") + key + "\" is not a string", false);
    out = it->get<std::string>();
    return true;
}
}  // namespace

bool AnswerFromJson(const nlohmann::ordered_json& value, Answer& answer, std::string& error) {
    if (!value.is_object()) return (error = "an answer is not an object", false);
    if (auto it = value.find("item"); it != value.end()) {
        if (!it->is_number_integer() || *it < INT32_MIN || *it > INT32_MAX)
            return (error = "\"item\" is not a 32-bit whole number", false);
        answer.item = it->get<std::int32_t>();
    }
    return ReadText(value, "state", answer.state, error) && ReadText(value, "answer", answer.answer, error) &&
           ReadText(value, "answer_detail", answer.answer_detail, error);
}

std::string DumpCompact(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AppendAnswerJson(std::string& out, const Answer& answer) {
    out += "{\"item\":";
    engine::AppendJsonInteger(out, answer.item);
    out += ",\"state\":";
    engine::AppendJsonString(out, answer.state);
    out += ",\"answer\":";
    engine::AppendJsonString(out, answer.answer);
    out += ",\"answer_detail\":";
    engine::AppendJsonString(out, answer.answer_detail);
    out += '}';
}

std::string AnswerToJsonText(const Answer& answer) {
    std::string out;
    AppendAnswerJson(out, answer);
    return out;
}

}  // namespace semilla
