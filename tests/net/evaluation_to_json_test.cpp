/*
 * Checks the JSON text that EvaluationToJson::SerializeToJson writes for an evaluation, both as
 * raw text and as a parsed document. MakeEvaluation builds the sample, tests alter the parts they
 * care about, and the text goes through Parse, which fails the test on malformed JSON. Parsing
 * shows values and types, while searches in the raw text show what a parser hides, such as spacing
 * and characters left unescaped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/evaluation_to_json.hpp"

namespace {

using nlohmann::ordered_json;
using semilla::Evaluation;
using semilla::EvaluationToJson;
using namespace std::chrono_literals;

// The two parameters are the texts that tests vary. The other values are repeated in the
// assertions below, so a change here has to be made there too. Both media paths include a folder,
// because the document is expected to hold the bare file name.
Evaluation MakeEvaluation(std::string name = "Ana", std::string school = "Escuela 1") {
    semilla::AssessmentsStorage storage;
    storage.WriteNameImagePath = "/data/app/Screenshot_2024-03-05_14-30-00.jpeg";
    storage.StoryAudioPath = "/data/app/Audio_2024-03-05_14-30-00.ogg";
    // Index 1 is the second answer, which the document shows as item 2; the first one keeps the
    // values it was created with.
    storage.verbal_market.Answers[1].answer = "1";
    storage.verbal_market.Answers[1].answer_detail = "2";
    // The date carries a time of day, 14:30, that the document drops to give 2024-03-05. The
    // birthdate is plain text and stays 2018-7-21, without padding.
    Evaluation evaluation("C-01", std::chrono::local_days{2024y / 3 / 5} + 14h + 30min, "2018-7-21", std::move(name),
                          std::move(school), "Femenino", "Kinder", 42, std::move(storage), 0);
    evaluation.EvaluationType = semilla::EvaluationType::Verbal;
    return evaluation;
}

// The keys come out in document order only because ordered_json keeps insertion order; the default
// nlohmann::json sorts them by name and would make the order checks meaningless.
std::vector<std::string> Keys(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

ordered_json Parse(const std::string& document) {
    // With exceptions turned off, malformed text gives a discarded value, so the failure below can
    // print the whole document.
    ordered_json parsed = ordered_json::parse(document, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << document;
    return parsed;
}

TEST(EvaluationToJsonTest, DocumentHasTheMembersInOrderWithTheirTypes) {
    std::string document = EvaluationToJson::SerializeToJson(MakeEvaluation());
    ordered_json doc = Parse(document);

    EXPECT_EQ(Keys(doc), (std::vector<std::string>{"code", "name", "date", "birthdate", "school", "gender", "level",
                                                   "user_id", "evaluation_type", "assessment"}));
    EXPECT_EQ(doc["code"], "C-01");
    EXPECT_EQ(doc["name"], "Ana");
    EXPECT_EQ(doc["date"], "2024-03-05");
    EXPECT_EQ(doc["birthdate"], "2018-7-21");
    EXPECT_EQ(doc["school"], "Escuela 1");
    EXPECT_EQ(doc["gender"], "Femenino");
    EXPECT_EQ(doc["level"], "Kinder");
    EXPECT_TRUE(doc["user_id"].is_number_integer());
    EXPECT_EQ(doc["user_id"], 42);
    EXPECT_TRUE(doc["evaluation_type"].is_number_integer());
    EXPECT_EQ(doc["evaluation_type"], 1);

    const ordered_json& assessment = doc["assessment"];
    EXPECT_EQ(Keys(assessment),
              (std::vector<std::string>{"imageName", "audioName", "verbal_market", "verbal_underSea",
                                        "syllable_segmentation", "verbal_space", "math_market", "patterns",
                                        "seriation", "math_underSea", "arithmetic", "math_space"}));
    EXPECT_EQ(assessment["imageName"], "Screenshot_2024-03-05_14-30-00.jpeg");
    EXPECT_EQ(assessment["audioName"], "Audio_2024-03-05_14-30-00.ogg");

    // A verbal evaluation still carries every list, the unplayed ones as created.
    const std::vector<std::pair<const char*, std::size_t>> lists = {
        {"verbal_market", 8}, {"verbal_underSea", 7}, {"syllable_segmentation", 5}, {"verbal_space", 8},
        {"math_market", 19},  {"patterns", 5},        {"seriation", 2},             {"math_underSea", 19},
        {"arithmetic", 1},    {"math_space", 12}};
    for (const auto& [key, count] : lists) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(assessment[key].is_array());
        // A wrong size stops the test here, since the loop below would otherwise read past the end
        // of a const array.
        ASSERT_EQ(assessment[key].size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const ordered_json& answer = assessment[key][i];
            EXPECT_EQ(Keys(answer), (std::vector<std::string>{"item", "state", "answer", "answer_detail"}));
            EXPECT_TRUE(answer["item"].is_number_integer());
            // Items are numbered from one: index 0 holds item 1.
            EXPECT_EQ(answer["item"], i + 1);
        }
    }
    EXPECT_EQ(assessment["math_space"][0]["answer"], "N/A");
    EXPECT_EQ(assessment["math_space"][0]["state"], "TEST");
    EXPECT_EQ(assessment["verbal_market"][0]["state"], "PRACTICE");
    EXPECT_EQ(assessment["verbal_market"][1]["answer"], "1");
    EXPECT_EQ(assessment["verbal_market"][1]["answer_detail"], "2");
}

TEST(EvaluationToJsonTest, DocumentIsOneCompactLineEndingTheAssessment) {
    std::string document = EvaluationToJson::SerializeToJson(MakeEvaluation());
    EXPECT_EQ(document.find('\n'), std::string::npos);
    // A single space after a colon or comma would raise this count to 2 or more.
    EXPECT_EQ(std::count(document.begin(), document.end(), ' '), 1);  // the one in "Escuela 1"
    ASSERT_GE(document.size(), 3u);
    // The three characters close the last list, the assessment and the document, so nothing may
    // follow the assessment.
    EXPECT_EQ(document.substr(document.size() - 3), "]}}");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(document.rfind("{\"code\":\"C-01\",\"name\":\"Ana\",\"date\":\"2024-03-05\",", 0), 0u);
    EXPECT_NE(document.find("\"user_id\":42,\"evaluation_type\":1,\"assessment\":{\"imageName\":"), std::string::npos);
    EXPECT_NE(document.find("{\"item\":2,\"state\":\"TEST\",\"answer\":\"1\",\"answer_detail\":\"2\"}"),
              std::string::npos);
}

TEST(EvaluationToJsonTest, TextValuesSurviveEscaping) {
    // The values cover quotes, backslashes, control characters, two to four byte UTF-8 sequences
    // and the empty string. The one with a NUL is given its length, 9, because a plain literal
    // would end at the NUL and lose the five characters after it.
    const std::vector<std::string> values = {
        "Jos\xC3\xA9 \"Pepe\" O'Ni\xC3\xB1o",
        "C:\\escuela\\norte\\",
        "line\nbreak\ttab\r\b\f",
        std::string("nul\0and\x01\x1F", 9),
        "slash / and unicode \xE2\x82\xAC \xF0\x9F\x98\x80",
        "",
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        Evaluation evaluation = MakeEvaluation(value, value);
        evaluation.Code = value;
        evaluation.Assessment.math_space.Answers[0].answer_detail = value;
        std::string document = EvaluationToJson::SerializeToJson(evaluation);
        ordered_json doc = Parse(document);
        EXPECT_EQ(doc["code"], value);
        EXPECT_EQ(doc["name"], value);
        EXPECT_EQ(doc["school"], value);
        EXPECT_EQ(doc["assessment"]["math_space"][0]["answer_detail"], value);
    }
    // Characters outside ASCII are written as themselves, not as escapes.
    std::string document = EvaluationToJson::SerializeToJson(MakeEvaluation("Ni\xC3\xB1o"));
    EXPECT_NE(document.find("\"name\":\"Ni\xC3\xB1o\""), std::string::npos);
}

TEST(EvaluationToJsonTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // A lone continuation byte, a truncated sequence, an overlong form and a surrogate.
    Evaluation evaluation = MakeEvaluation("a\x80" "b\xC3", "\xC0\xAF-\xED\xA0\x80");
    std::string document = EvaluationToJson::SerializeToJson(evaluation);
    ordered_json doc = Parse(document);
    // Each bad byte gives one replacement character, not each bad sequence: the two-byte overlong
    // form becomes two and the three-byte surrogate becomes three, with the hyphen between them
    // intact.
    EXPECT_EQ(doc["name"], "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(doc["school"], "\xEF\xBF\xBD\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(EvaluationToJsonTest, MissingMediaAndMinimumDate) {
    Evaluation evaluation = MakeEvaluation();
    evaluation.Assessment.WriteNameImagePath.clear();
    // A path without a folder is already a file name and must come through whole, just as an empty
    // path must give an empty string.
    evaluation.Assessment.StoryAudioPath = "Audio_only_a_name.ogg";
    evaluation.Date = semilla::k_MinimumDate;
    ordered_json doc = Parse(EvaluationToJson::SerializeToJson(evaluation));
    EXPECT_EQ(doc["date"], "0001-01-01");
    EXPECT_EQ(doc["assessment"]["imageName"], "");
    EXPECT_EQ(doc["assessment"]["audioName"], "Audio_only_a_name.ogg");
}

TEST(EvaluationToJsonTest, EmptyListsAreEmptyArrays) {
    Evaluation evaluation = MakeEvaluation();
    evaluation.Assessment.bw_seriation.Answers.clear();
    evaluation.Assessment.math_space.Answers.clear();
    std::string document = EvaluationToJson::SerializeToJson(evaluation);
    // The comma after the brackets shows that an empty list still takes its place between its
    // neighbours.
    EXPECT_NE(document.find("\"seriation\":[],\"math_underSea\":["), std::string::npos);
    // The expected ending is 17 characters long; math_space is the last list, so the closing
    // braces follow it directly.
    EXPECT_EQ(document.substr(document.size() - 17), "\"math_space\":[]}}");
    ordered_json doc = Parse(document);
    EXPECT_TRUE(doc["assessment"]["seriation"].empty());
    EXPECT_TRUE(doc["assessment"]["math_space"].empty());
}

}  // namespace
