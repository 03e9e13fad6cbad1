/*
 * Supplies the built-in section order for each evaluation type and checks an order before it is
 * walked. The check returns text for the first problem found, scanning from the front, and relies
 * on SceneNavigator to know which sections have a scene.
 */
#include "flow/section_order.hpp"

#include "engine/core/registry.hpp"
#include "flow/scene_navigator.hpp"

namespace semilla {

bool IsVideoStep(Sections section) {
    return section == Sections::StartVideo || section == Sections::EndVerbalVideo || section == Sections::EndTest;
}

std::vector<Sections> DefaultSectionOrder(EvaluationType type) {
    using S = Sections;
    switch (type) {
        case EvaluationType::Complete:
            return {S::StartVideo,    S::BW_WriteName,          S::Verbal_Market, S::Verbal_UnderSea,
                    S::BW_Syllable_Segmentation, S::Verbal_Space, S::EndVerbalVideo, S::BW_Oral_Communication,
                    S::Math_Market,   S::BW_Patterns,           S::BW_Seriation,  S::Math_UnderSea,
                    S::BW_Arithmetic, S::Math_Space,            S::EndTest};
        case EvaluationType::Verbal:
            return {S::StartVideo,   S::BW_WriteName, S::Verbal_Market,         S::Verbal_UnderSea,
                    S::BW_Syllable_Segmentation,      S::Verbal_Space,          S::BW_Oral_Communication,
                    S::EndVerbalVideo};
        case EvaluationType::Math:
            return {S::StartVideo,    S::Math_Market,   S::BW_Patterns, S::BW_Seriation,
                    S::Math_UnderSea, S::BW_Arithmetic, S::Math_Space,  S::EndTest};
    }
    // Reached only by a value outside the three types; SectionOrderProblem reports the resulting
    // order as empty.
    return {};
}

std::string SectionOrderProblem(const std::vector<Sections>& order, EvaluationType type) {
    if (order.empty()) return "it is empty";
    // Must follow the empty test, since front() on an empty vector is undefined.
    if (!IsVideoStep(order.front()))
        return "it opens with " + engine::EnumName(order.front()) + ", which is not a video step";
    for (std::size_t i = 0; i < order.size(); ++i) {
        Sections section = order[i];
        std::string where = engine::EnumName(section) + " at position " + std::to_string(i);
        if (!IsVideoStep(section) && !SceneNavigator::GetSceneName(section)) return where + " has no scene";
        if (section == Sections::StartVideo && i != 0) return where + ": StartVideo may only come first";
        // A verbal evaluation may end on EndVerbalVideo, as its default order does at position 7.
        // In the complete order the same step sits at position 6, and BW_Oral_Communication after
        // it satisfies the rule.
        bool advancedPast = section == Sections::StartVideo ||
                            (section == Sections::EndVerbalVideo && type != EvaluationType::Verbal);
        // The size test comes first so that order[i + 1] is never read past the end. An order
        // holding only StartVideo fails here at position 0.
        if (advancedPast && (i + 1 == order.size() || !SceneNavigator::GetSceneName(order[i + 1])))
            return where + " must be followed by a section that has a scene";
    }
    return {};
}

}  // namespace semilla
