/*
 * Checks how fault rules are written and when they strike. ParseFaultRule turns a text such as
 * "sync:status=503@2" into an endpoint, a fault and a request number, or refuses it with a reason.
 * A FaultPlan takes rules through Arm, and NextRequest, called once per request, tells which fault
 * applies; that call advances the count, so the order of calls in the plan tests is part of what
 * they check.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "faults.hpp"

namespace evalserver {
namespace {

struct ValidRuleCase {
    const char* text;
    Endpoint endpoint;
    FaultKind kind;
    int status;
    double seconds;
    // The number after "@", counted from 1; 0 when the text has none, which means every request.
    int nth;
};
void PrintTo(const ValidRuleCase& c, std::ostream* os) { *os << c.text; }

// The case name of a rule's text: "sync:delay=1.5@3" is "sync_delay_1_5_3".
std::string RuleName(std::string_view text) {
    std::string name;
    // Texts that differ only in punctuation would collide here: "sync:drop=1" and "sync:drop@1"
    // both give "sync_drop_1", and gtest refuses duplicate names.
    for (char ch : text) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

class ValidFaultRule : public ::testing::TestWithParam<ValidRuleCase> {};

TEST_P(ValidFaultRule, IsReadWhole) {
    const auto& expected = GetParam();
    std::string error;
    auto rule = ParseFaultRule(expected.text, error);
    ASSERT_TRUE(rule) << error;
    EXPECT_EQ(rule->endpoint, expected.endpoint);
    EXPECT_EQ(rule->fault.kind, expected.kind);
    // The 0 in the rows of other kinds is a filler and is not compared. Seconds are compared for
    // every kind and must be 0 where the text gives no time.
    if (expected.kind == FaultKind::ErrorStatus) {
        EXPECT_EQ(rule->fault.status, expected.status);
    }
    EXPECT_DOUBLE_EQ(rule->fault.seconds, expected.seconds);
    EXPECT_EQ(rule->nth, expected.nth);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidFaultRule,
    ::testing::Values(ValidRuleCase{"sync:status=503@2", Endpoint::Sync, FaultKind::ErrorStatus, 503, 0, 2},
                      ValidRuleCase{"researcher:status=404", Endpoint::Researcher, FaultKind::ErrorStatus, 404, 0, 0},
                      ValidRuleCase{"user:empty", Endpoint::User, FaultKind::EmptyBody, 0, 0, 0},
                      ValidRuleCase{"token:nonjson@1", Endpoint::Token, FaultKind::NonJsonBody, 0, 0, 1},
                      ValidRuleCase{"sync:delay=1.5@3", Endpoint::Sync, FaultKind::Delay, 0, 1.5, 3},
                      ValidRuleCase{"sync:hold=30@1", Endpoint::Sync, FaultKind::Hold, 0, 30, 1},
                      ValidRuleCase{"sync:drop", Endpoint::Sync, FaultKind::Drop, 0, 0, 0},
                      ValidRuleCase{"sync:reset@2", Endpoint::Sync, FaultKind::Reset, 0, 0, 2},
                      ValidRuleCase{"user:stall@4", Endpoint::User, FaultKind::Stall, 0, 0, 4}),
    [](const auto& info) { return RuleName(info.param.text); });

class InvalidFaultRule : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidFaultRule, IsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(ParseFaultRule(GetParam(), error));
    EXPECT_FALSE(error.empty());
}

// A status of 200 or 600 is out of range, "5x" has a trailing character, a delay may be neither
// negative nor nan, and drop and reset take no value. "@0" is refused too, although 0 is how a
// rule without "@" is stored.
INSTANTIATE_TEST_SUITE_P(Rules, InvalidFaultRule,
                         ::testing::Values("sync", "upload:drop", "sync:explode", "sync:status", "sync:status=200",
                                           "sync:status=600", "sync:status=5x", "sync:delay", "sync:delay=-1",
                                           "sync:delay=nan", "sync:hold", "sync:hold=-3", "sync:drop=1", "sync:reset=1", "sync:drop@0", "sync:drop@x",
                                           "sync:drop@-2", ":drop"),
                         [](const auto& info) { return RuleName(info.param); });

class FaultPlanTest : public ::testing::Test {
protected:
    FaultPlan plan;
};

TEST_F(FaultPlanTest, OneShotRuleHitsOnlyTheNthLaterRequestOfItsEndpoint) {
    plan.NextRequest(Endpoint::Sync);  // requests before arming do not count
    // Counting starts here: the first sync request passes, the second gets 503 and the third
    // passes again because the rule is spent. The user request leaves the count alone.
    plan.Arm({Endpoint::Sync, {FaultKind::ErrorStatus, 503}, 2});
    EXPECT_FALSE(plan.NextRequest(Endpoint::User));
    EXPECT_FALSE(plan.NextRequest(Endpoint::Sync));
    auto fault = plan.NextRequest(Endpoint::Sync);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->status, 503);
    EXPECT_FALSE(plan.NextRequest(Endpoint::Sync));
}

TEST_F(FaultPlanTest, EveryRequestRuleStaysUntilCleared) {
    plan.Arm({Endpoint::User, {FaultKind::EmptyBody}, 0});
    EXPECT_TRUE(plan.NextRequest(Endpoint::User));
    EXPECT_TRUE(plan.NextRequest(Endpoint::User));
    EXPECT_FALSE(plan.NextRequest(Endpoint::Token));
    plan.Clear();
    EXPECT_FALSE(plan.NextRequest(Endpoint::User));
}

TEST_F(FaultPlanTest, FirstArmedMatchingRuleWins) {
    plan.Arm({Endpoint::Sync, {FaultKind::Drop}, 1});
    // Both rules match the next sync request and the earlier one wins; it is then used up, so the
    // request after that falls through to this one.
    plan.Arm({Endpoint::Sync, {FaultKind::EmptyBody}, 0});
    EXPECT_EQ(plan.NextRequest(Endpoint::Sync)->kind, FaultKind::Drop);
    EXPECT_EQ(plan.NextRequest(Endpoint::Sync)->kind, FaultKind::EmptyBody);
}

}  // namespace
}  // namespace evalserver
