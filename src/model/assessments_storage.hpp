#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/answer.hpp"

namespace semilla {

// All answers and media paths of one evaluation. The ten lists always exist, whatever
// the evaluation type; the field order is also the member order of the stored text.
struct AssessmentsStorage {
    std::string WriteNameImagePath;
    std::string StoryAudioPath;
    SectionAssessment verbal_market;
    SectionAssessment verbal_underSea;
    SectionAssessment bw_syllable_segmentation;
    SectionAssessment verbal_space;
    SectionAssessment math_market;
    SectionAssessment bw_patterns;
    SectionAssessment bw_seriation;
    SectionAssessment math_underSea;
    SectionAssessment bw_arithmetic;
    SectionAssessment math_space;

    // Every list with its item count and item states: 86 unanswered answers in all.
    AssessmentsStorage();

    void SetStateToAnswers();
    void SetVerbalMarketStates();
    void SetVerbalUnderSeaStates();
    void SetSyllableSegmentationStates();
    void SetVerbalSpaceStates();
    void SetMathMarketStates();
    void SetPatternsStates();
    void SetSeriationStates();
    void SetMathUnderSeaStates();
    void SetArithmeticStates();
    void SetMathSpaceStates();

    // The stored text: one compact JSON object with the twelve fields in order.
    std::string ToStoredText() const;
    // Reads a stored text. The lists, states, answers and paths are those of the text
    // (the item table is not applied); members the text lacks keep the values of a new
    // storage. Empty, with the reason in `error`, when the text is not a storage.
    static std::optional<AssessmentsStorage> FromStoredText(std::string_view text, std::string& error);

    bool operator==(const AssessmentsStorage&) const = default;
};

}  // namespace semilla
