/*
 * Feeds JSON text to engine::ParseJson and checks the resulting Value tree, the text
 * engine::ToJson writes from it, and the message left in the error string on refusal. The parser
 * returns something that tests false on failure, so a test asserts the value before reading
 * through it. Objects are read as ordered lists of name and value pairs, which lets the tests
 * check position as well as content.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/io/json_value.hpp"

namespace {

using engine::Value;

TEST(JsonValueTest, ParsesEveryKindKeepingMemberOrder) {
    std::string error;
    auto value = engine::ParseJson(R"( {"z": [1, -2.5, true, null, "ñ\u0041"], "a": {}, "m": []} )", error);
    ASSERT_TRUE(value) << error;
    ASSERT_TRUE(value->IsObject());
    const auto& members = value->AsObject();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "z");
    EXPECT_EQ(members[1].first, "a");
    EXPECT_EQ(members[2].first, "m");
    const auto& list = members[0].second.AsArray();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].AsNumber(), 1.0);
    EXPECT_EQ(list[1].AsNumber(), -2.5);
    EXPECT_TRUE(list[2].AsBool());
    EXPECT_TRUE(list[3].IsNull());
    EXPECT_EQ(list[4].AsString(), "ñA");
    EXPECT_TRUE(members[1].second.IsObject());
    EXPECT_TRUE(members[2].second.IsArray());
}

TEST(JsonValueTest, AMemberWrittenTwiceKeepsItsFirstPlaceAndItsLastValue) {
    // Forty distinct keys make an object far larger than the two-key text, so repeats are also
    // tried at size. The later "k3" replaces the number 3 but stays at index 3, and the count
    // stays 40.
    std::string many = "{";
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += R"("k3":"again","k39":"last"})";
    for (const std::string& text : {std::string(R"({"a":1,"b":2,"a":3})"), many}) {
        std::string error;
        auto value = engine::ParseJson(text, error);
        ASSERT_TRUE(value) << error;
        if (value->AsObject().size() == 2) {
            EXPECT_EQ(value->AsObject()[0].first, "a");
            EXPECT_EQ(value->Find("a")->AsNumber(), 3.0);
        } else {
            ASSERT_EQ(value->AsObject().size(), 40u);
            EXPECT_EQ(value->AsObject()[3].second.AsString(), "again");
            EXPECT_EQ(value->Find("k39")->AsString(), "last");
        }
    }
}

TEST(JsonValueTest, WritesCompactTextThatReadsBack) {
    // 9007199254740992 is 2 to the 53rd, still exact as a double, so it must come back without an
    // exponent or lost digits.
    const std::string text = R"({"type":"tap","at":[1,-2.5,1e+300],"world":false,"text":"a\"b\\\n","none":null,)"
                             R"("big":9007199254740992,"deep":[[{}],[]]})";
    std::string error;
    auto value = engine::ParseJson(text, error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(engine::ToJson(*value), text);
    EXPECT_EQ(engine::ToJson(Value(0.1)), "0.1");
    EXPECT_EQ(engine::ToJson(Value(3.0)), "3");
    EXPECT_EQ(engine::ToJson(Value(-0.0)), "0");
}

TEST(JsonValueTest, RefusalsSayWhereWithoutTheLibrarysTag) {
    std::string error;
    // Counting from 1, the bracket after the trailing comma is character 13.
    EXPECT_FALSE(engine::ParseJson("{\"a\": [1, 2,]}", error));
    EXPECT_NE(error.find("line 1, column 13"), std::string::npos) << error;
    EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
    EXPECT_FALSE(engine::ParseJson("[1] [2]", error));
    EXPECT_FALSE(engine::ParseJson("\"\xff\"", error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
}

}  // namespace
