/*
 * Supplies the tables that pair each section and evaluation type with its name, for looking up
 * either one from the other.
 */
#include "model/sections.hpp"

namespace engine {

using semilla::EvaluationType;
using semilla::Sections;

const std::vector<std::pair<Sections, std::string_view>>& EnumTraits<Sections>::Entries() {
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // the views point at string literals, which live as long. A new enumerator needs its own entry
    // here, since nothing ties this list to the enumeration.
    static const std::vector<std::pair<Sections, std::string_view>> entries = {
        {Sections::None, "None"},
        {Sections::StartVideo, "StartVideo"},
        {Sections::BW_WriteName, "BW_WriteName"},
        {Sections::Verbal_Market, "Verbal_Market"},
        {Sections::Verbal_UnderSea, "Verbal_UnderSea"},
        {Sections::BW_Syllable_Segmentation, "BW_Syllable_Segmentation"},
        {Sections::Verbal_Space, "Verbal_Space"},
        {Sections::EndVerbalVideo, "EndVerbalVideo"},
        {Sections::BW_Oral_Communication, "BW_Oral_Communication"},
        {Sections::Math_Market, "Math_Market"},
        {Sections::BW_Patterns, "BW_Patterns"},
        {Sections::BW_Seriation, "BW_Seriation"},
        {Sections::Math_UnderSea, "Math_UnderSea"},
        {Sections::BW_Arithmetic, "BW_Arithmetic"},
        {Sections::Math_Space, "Math_Space"},
        {Sections::EndTest, "EndTest"},
    };
    return entries;
}

// Follows the same pattern as the section table: one shared list, created on first use.
const std::vector<std::pair<EvaluationType, std::string_view>>& EnumTraits<EvaluationType>::Entries() {
    static const std::vector<std::pair<EvaluationType, std::string_view>> entries = {
        {EvaluationType::Complete, "Complete"},
        {EvaluationType::Verbal, "Verbal"},
        {EvaluationType::Math, "Math"},
    };
    return entries;
}

}  // namespace engine
