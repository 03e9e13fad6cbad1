/*
 * Checks which orders of evaluation sections SectionOrderProblem accepts and which it refuses. The
 * default orders of the three types listed must come back with an empty reason, and each hand-made
 * order in a table must give either an empty reason or one containing the expected words. An empty
 * string therefore marks a playable order in both tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/section_order.hpp"

namespace {

using semilla::EvaluationType;
using semilla::Sections;
using S = Sections;

TEST(SectionOrderTest, DefaultOrdersArePlayable) {
    for (EvaluationType type : {EvaluationType::Complete, EvaluationType::Verbal, EvaluationType::Math})
        EXPECT_EQ(semilla::SectionOrderProblem(semilla::DefaultSectionOrder(type), type), "")
            << static_cast<int>(type);
    // The complete order follows the enumerator values, 0 to 14, so renumbering one of its
    // sections or changing its length fails here.
    auto complete = semilla::DefaultSectionOrder(EvaluationType::Complete);
    ASSERT_EQ(complete.size(), 15u);
    for (std::size_t i = 0; i < complete.size(); ++i) EXPECT_EQ(static_cast<int>(complete[i]), static_cast<int>(i));
}

struct OrderCase {
    const char* label;
    std::vector<Sections> order;
    EvaluationType type;
    const char* problem;  // part of the reason; empty when playable
};

// The verdict depends on the type as well as the order: StartVideo, Verbal_Market, EndVerbalVideo
// is playable for Verbal but refused for Complete.
TEST(SectionOrderTest, OrdersThatBreakTheRulesAreNamed) {
    const std::vector<OrderCase> cases = {
        {"empty", {}, EvaluationType::Complete, "empty"},
        {"opens with a section", {S::BW_WriteName, S::EndTest}, EvaluationType::Complete, "not a video step"},
        {"StartVideo twice", {S::StartVideo, S::Verbal_Market, S::StartVideo, S::Math_Space}, EvaluationType::Math,
         "may only come first"},
        {"StartVideo last", {S::StartVideo}, EvaluationType::Complete, "followed by a section"},
        {"StartVideo then a video", {S::StartVideo, S::EndTest}, EvaluationType::Math, "followed by a section"},
        {"None inside", {S::StartVideo, S::Math_Market, S::None}, EvaluationType::Math, "has no scene"},
        {"EndVerbalVideo last outside verbal", {S::StartVideo, S::Verbal_Market, S::EndVerbalVideo},
         EvaluationType::Complete, "followed by a section"},
        {"EndVerbalVideo last in verbal", {S::StartVideo, S::Verbal_Market, S::EndVerbalVideo}, EvaluationType::Verbal,
         ""},
        {"opens with the closing video", {S::EndTest}, EvaluationType::Math, ""},
        {"ends with a section", {S::StartVideo, S::BW_Arithmetic}, EvaluationType::Math, ""},
    };
    for (const auto& c : cases) {
        std::string problem = semilla::SectionOrderProblem(c.order, c.type);
        // An empty expectation needs its own branch, because find("") returns 0 on every string
        // and would let a refused order pass.
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.label;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.label << ": " << problem;
    }
}

}  // namespace
