#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace semilla {

// The steps of an evaluation. The video steps (StartVideo, EndVerbalVideo, EndTest) have
// no activity of their own: the video scene plays them. Which steps an evaluation plays,
// and in which order, is its type's section order; the values imply no order.
enum class Sections : std::int32_t {
    None = -1,
    StartVideo = 0,
    BW_WriteName = 1,
    Verbal_Market = 2,
    Verbal_UnderSea = 3,
    BW_Syllable_Segmentation = 4,
    Verbal_Space = 5,
    EndVerbalVideo = 6,
    BW_Oral_Communication = 7,
    Math_Market = 8,
    BW_Patterns = 9,
    BW_Seriation = 10,
    Math_UnderSea = 11,
    BW_Arithmetic = 12,
    Math_Space = 13,
    EndTest = 14,
};

enum class EvaluationType : std::int32_t {
    Complete = 0,
    Verbal = 1,
    Math = 2,
};

}  // namespace semilla

namespace engine {

template <class E>
struct EnumTraits;

// Scene data names sections and evaluation types by their enumeration names ("Verbal_Market").
template <>
struct EnumTraits<semilla::Sections> {
    static const std::vector<std::pair<semilla::Sections, std::string_view>>& Entries();
};

template <>
struct EnumTraits<semilla::EvaluationType> {
    static const std::vector<std::pair<semilla::EvaluationType, std::string_view>>& Entries();
};

}  // namespace engine
