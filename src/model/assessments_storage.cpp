/*
 * Holds the answers of ten sections, from their initial sizes to their stored JSON text. The
 * constructor sizes each list, which also numbers its items, and SetStateToAnswers then derives
 * the states from those numbers, so sizing has to come first. ListOf hands out the list of one
 * section, and ToStoredText and FromStoredText turn the whole storage into text and back.
 */
#include "model/assessments_storage.hpp"

#include <initializer_list>
#include <utility>

namespace semilla {

namespace {

constexpr const char* k_Practice = "PRACTICE";
constexpr const char* k_Example = "EXAMPLE";
constexpr const char* k_Test = "TEST";

// Sets each answer's state from its item number.
template <class Rule>
void SetStates(SectionAssessment& list, Rule stateOf) {
    // The rule receives the item number, which counts from 1, not the index. Only the state is
    // written; answer and detail stay as they were.
    for (Answer& answer : list.Answers) answer.state = stateOf(answer.item);
}

void SetAllTest(SectionAssessment& list) {
    SetStates(list, [](int) { return k_Test; });
}

// The market and space worlds of the verbal block: items 1 and 5 are practice.
void SetVerbalWorldStates(SectionAssessment& list) {
    SetStates(list, [](int item) { return item == 1 || item == 5 ? k_Practice : k_Test; });
}

}  // namespace

// The numbers are the items of each section, 86 in all. The state rules below name fixed item
// numbers, so a changed size calls for a look at them too.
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
    // Read from left to right: the five items become EXAMPLE, PRACTICE, TEST, TEST, TEST.
    SetStates(bw_patterns, [](int item) { return item == 1 ? k_Example : item == 2 ? k_Practice : k_Test; });
}

void AssessmentsStorage::SetSeriationStates() { SetAllTest(bw_seriation); }

void AssessmentsStorage::SetMathUnderSeaStates() { SetAllTest(math_underSea); }

void AssessmentsStorage::SetArithmeticStates() { SetAllTest(bw_arithmetic); }

void AssessmentsStorage::SetMathSpaceStates() { SetAllTest(math_space); }

SectionAssessment* AssessmentsStorage::ListOf(Sections section) {
    // as_const selects the const overload, which holds the one lookup table; without it this
    // method would call itself without end. Casting const away is allowed because this object is
    // not const here.
    return const_cast<SectionAssessment*>(std::as_const(*this).ListOf(section));
}

const SectionAssessment* AssessmentsStorage::ListOf(Sections section) const {
    switch (section) {
        case Sections::Verbal_Market: return &verbal_market;
        case Sections::Verbal_UnderSea: return &verbal_underSea;
        case Sections::BW_Syllable_Segmentation: return &bw_syllable_segmentation;
        case Sections::Verbal_Space: return &verbal_space;
        case Sections::Math_Market: return &math_market;
        case Sections::BW_Patterns: return &bw_patterns;
        case Sections::BW_Seriation: return &bw_seriation;
        case Sections::Math_UnderSea: return &math_underSea;
        case Sections::BW_Arithmetic: return &bw_arithmetic;
        case Sections::Math_Space: return &math_space;
        // A section that has no list gives null, so callers have to test the result.
        default: return nullptr;
    }
}

std::size_t AssessmentsStorage::AnswerCount() const {
    std::size_t count = 0;
    for (const SectionAssessment* list : {&verbal_market, &verbal_underSea, &bw_syllable_segmentation, &verbal_space,
                                          &math_market, &bw_patterns, &bw_seriation, &math_underSea, &bw_arithmetic,
                                          &math_space})
        count += list->Answers.size();
    return count;
}

std::string AssessmentsStorage::ToStoredText() const {
    constexpr std::size_t k_BytesPerAnswer = 72;
    constexpr std::size_t k_BytesAroundAnswers = 400;
    std::string out;
    // Reserves an estimate up front to spare repeated growth: with 86 answers that is 400 + 72 *
    // 86 = 6592 bytes plus the two paths. It is no limit; a longer text still fits because the
    // string grows.
    out.reserve(k_BytesAroundAnswers + k_BytesPerAnswer * AnswerCount() + WriteNameImagePath.size() +
                StoryAudioPath.size());
    engine::AppendJson(out, *this);
    return out;
}

std::optional<AssessmentsStorage> AssessmentsStorage::FromStoredText(std::string_view text, std::string& error) {
    // Reads into a local, so a failed read discards whatever was filled in and the caller gets no
    // half-read storage.
    AssessmentsStorage storage;
    if (!engine::ReadJson(text, storage, error)) return std::nullopt;
    return storage;
}

}  // namespace semilla
