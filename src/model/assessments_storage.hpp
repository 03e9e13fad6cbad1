#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/answer.hpp"
#include "model/sections.hpp"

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

    // The answer list of a section; null for the sections that keep none (the video steps,
    // name writing, story recording and None).
    SectionAssessment* ListOf(Sections section);
    const SectionAssessment* ListOf(Sections section) const;

    // Its JSON record: the twelve fields in order, the lists as {"Answers":[...]}.
    static constexpr auto DescribeJson() {
        using S = AssessmentsStorage;
        return engine::JsonRecord<S>()
            .Field("WriteNameImagePath", &S::WriteNameImagePath)
            .Field("StoryAudioPath", &S::StoryAudioPath)
            .Field("verbal_market", &S::verbal_market)
            .Field("verbal_underSea", &S::verbal_underSea)
            .Field("bw_syllable_segmentation", &S::bw_syllable_segmentation)
            .Field("verbal_space", &S::verbal_space)
            .Field("math_market", &S::math_market)
            .Field("bw_patterns", &S::bw_patterns)
            .Field("bw_seriation", &S::bw_seriation)
            .Field("math_underSea", &S::math_underSea)
            .Field("bw_arithmetic", &S::bw_arithmetic)
            .Field("math_space", &S::math_space);
    }
    // How many answers its ten lists hold.
    std::size_t AnswerCount() const;
    // The stored text: the JSON record, compact.
    std::string ToStoredText() const;
    // Reads a stored text. The lists, states, answers and paths are those of the text
    // (the item table is not applied); members the text lacks, or holds as null, keep
    // the values of a new storage. Empty, with the reason in `error`, when the text is
    // not a storage (not JSON, nested too deep, a member of the wrong kind).
    static std::optional<AssessmentsStorage> FromStoredText(std::string_view text, std::string& error);

    bool operator==(const AssessmentsStorage&) const = default;
};

}  // namespace semilla
