#include "model/assessments_storage.hpp"

#include <array>
#include <utility>

#include "engine/io/json_text.hpp"
#include "model/answer_json.hpp"

namespace semilla {

namespace {

constexpr const char* k_Practice = "PRACTICE";
constexpr const char* k_Example = "EXAMPLE";
constexpr const char* k_Test = "TEST";

// The lists with their stored member names, in field order.
using ListMember = SectionAssessment AssessmentsStorage::*;
constexpr std::array<std::pair<const char*, ListMember>, 10> k_Lists = {{
    {"verbal_market", &AssessmentsStorage::verbal_market},
    {"verbal_underSea", &AssessmentsStorage::verbal_underSea},
    {"bw_syllable_segmentation", &AssessmentsStorage::bw_syllable_segmentation},
    {"verbal_space", &AssessmentsStorage::verbal_space},
    {"math_market", &AssessmentsStorage::math_market},
    {"bw_patterns", &AssessmentsStorage::bw_patterns},
    {"bw_seriation", &AssessmentsStorage::bw_seriation},
    {"math_underSea", &AssessmentsStorage::math_underSea},
    {"bw_arithmetic", &AssessmentsStorage::bw_arithmetic},
    {"math_space", &AssessmentsStorage::math_space},
}};

// Sets each answer's state from its item number.
template <class Rule>
void SetStates(SectionAssessment& list, Rule stateOf) {
    for (Answer& answer : list.Answers) answer.state = stateOf(answer.item);
}

void SetAllTest(SectionAssessment& list) {
    SetStates(list, [](int) { return k_Test; });
}

// The market and space worlds of the verbal block: items 1 and 5 are practice.
void SetVerbalWorldStates(SectionAssessment& list) {
    SetStates(list, [](int item) { return item == 1 || item == 5 ? k_Practice : k_Test; });
}

bool ReadPath(const nlohmann::ordered_json& root, const char* key, std::string& out, std::string& error) {
    auto it = root.find(key);
    if (it == root.end() || it->is_null()) return true;
    if (!it->is_string()) return (error = std::string("\"") + key + "\" is not a string", false);
    out = it->get<std::string>();
    return true;
}

bool ReadList(const nlohmann::ordered_json& value, SectionAssessment& list, std::string& error) {
    if (!value.is_object()) return (error = "it is not an object", false);
    auto answers = value.find("Answers");
    if (answers == value.end()) return true;
    if (!answers->is_array()) return (error = "\"Answers\" is not a list", false);
    list.Answers.clear();
    list.Answers.reserve(answers->size());
    for (const auto& element : *answers) {
        Answer answer;
        if (!AnswerFromJson(element, answer, error)) return false;
        list.Answers.push_back(std::move(answer));
    }
    return true;
}

}  // namespace

AssessmentsStorage::AssessmentsStorage()
    : verbal_market(8),
      verbal_underSea(7),
      bw_syllable_segmentation(5),
      verbal_space(8),
      math_market(19),
      bw_patterns(5),
      bw_seriation(2),
      math_underSea(19),
      bw_arithmetic(1),
      math_space(12) {
    SetStateToAnswers();
}

void AssessmentsStorage::SetStateToAnswers() {
    SetVerbalMarketStates();
    SetVerbalUnderSeaStates();
    SetSyllableSegmentationStates();
    SetVerbalSpaceStates();
    SetMathMarketStates();
    SetPatternsStates();
    SetSeriationStates();
    SetMathUnderSeaStates();
    SetArithmeticStates();
    SetMathSpaceStates();
}

void AssessmentsStorage::SetVerbalMarketStates() { SetVerbalWorldStates(verbal_market); }

void AssessmentsStorage::SetVerbalUnderSeaStates() {
    SetStates(verbal_underSea, [](int item) { return item == 4 ? k_Practice : k_Test; });
}

void AssessmentsStorage::SetSyllableSegmentationStates() {
    SetStates(bw_syllable_segmentation, [](int item) { return item == 1 ? k_Practice : k_Test; });
}

void AssessmentsStorage::SetVerbalSpaceStates() { SetVerbalWorldStates(verbal_space); }

void AssessmentsStorage::SetMathMarketStates() { SetAllTest(math_market); }

void AssessmentsStorage::SetPatternsStates() {
    SetStates(bw_patterns, [](int item) { return item == 1 ? k_Example : item == 2 ? k_Practice : k_Test; });
}

void AssessmentsStorage::SetSeriationStates() { SetAllTest(bw_seriation); }

void AssessmentsStorage::SetMathUnderSeaStates() { SetAllTest(math_underSea); }

void AssessmentsStorage::SetArithmeticStates() { SetAllTest(bw_arithmetic); }

void AssessmentsStorage::SetMathSpaceStates() { SetAllTest(math_space); }

std::string AssessmentsStorage::ToStoredText() const {
    constexpr std::size_t k_BytesPerAnswer = 72;
    constexpr std::size_t k_BytesAroundAnswers = 400;
    std::size_t answers = 0;
    for (const auto& [name, member] : k_Lists) answers += (this->*member).Answers.size();
    std::string out;
    out.reserve(k_BytesAroundAnswers + k_BytesPerAnswer * answers + WriteNameImagePath.size() + StoryAudioPath.size());
    out += "{\"WriteNameImagePath\":";
    engine::AppendJsonString(out, WriteNameImagePath);
    out += ",\"StoryAudioPath\":";
    engine::AppendJsonString(out, StoryAudioPath);
    for (const auto& [name, member] : k_Lists) {
        out += ",\"";
        out += name;
        out += "\":{\"Answers\":[";
        const auto& list = (this->*member).Answers;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ',';
            AppendAnswerJson(out, list[i]);
        }
        out += "]}";
    }
    out += '}';
    return out;
}

std::optional<AssessmentsStorage> AssessmentsStorage::FromStoredText(std::string_view text, std::string& error) {
    nlohmann::ordered_json root = nlohmann::ordered_json::parse(text, nullptr, false);
    if (root.is_discarded()) return (error = "the text is not valid JSON", std::nullopt);
    if (!root.is_object()) return (error = "the text is not a JSON object", std::nullopt);
    AssessmentsStorage storage;
    if (!ReadPath(root, "WriteNameImagePath", storage.WriteNameImagePath, error) ||
        !ReadPath(root, "StoryAudioPath", storage.StoryAudioPath, error))
        return std::nullopt;
    for (const auto& [name, member] : k_Lists) {
        auto it = root.find(name);
        if (it == root.end()) continue;
        if (!ReadList(*it, storage.*member, error)) return (error = std::string(name) + ": " + error, std::nullopt);
    }
    return storage;
}

}  // namespace semilla
