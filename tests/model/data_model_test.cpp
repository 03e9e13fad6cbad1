/*
 * Checks the stored forms of the data model: the answer lists of a new storage, their JSON text,
 * and the database row an evaluation is turned into and rebuilt from. ItemTable is the expected
 * layout that both the default storage and the order of the JSON members are held against.
 * SampleEvaluation feeds the row tests, which change single fields to see what survives bad data.
 * Unreadable input is expected to come back as a failure result or a default value with a log
 * entry, not as an exception.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "model/answer.hpp"
#include "model/assessments_storage.hpp"
#include "model/evaluation.hpp"
#include "model/sections.hpp"
#include "model/session_data.hpp"

namespace {

using semilla::Answer;
using semilla::AssessmentsStorage;
using semilla::Evaluation;
using semilla::SectionAssessment;

// The pointer to member ties a list's JSON name to its field, so one loop can visit the lists of
// any storage.
struct ListLayout {
    const char* name;
    SectionAssessment AssessmentsStorage::*list;
    std::vector<std::string> states;  // by item number, from 1
};

std::vector<std::string> Repeat(const char* state, int count) { return std::vector<std::string>(count, state); }

// The order of the rows counts: the stored-text test expects the JSON members in this same order,
// after the two paths.
std::vector<ListLayout> ItemTable() {
    const std::string P = "PRACTICE", T = "TEST", E = "EXAMPLE";
    return {
        {"verbal_market", &AssessmentsStorage::verbal_market, {P, T, T, T, P, T, T, T}},
        {"verbal_underSea", &AssessmentsStorage::verbal_underSea, {T, T, T, P, T, T, T}},
        {"bw_syllable_segmentation", &AssessmentsStorage::bw_syllable_segmentation, {P, T, T, T, T}},
        {"verbal_space", &AssessmentsStorage::verbal_space, {P, T, T, T, P, T, T, T}},
        {"math_market", &AssessmentsStorage::math_market, Repeat("TEST", 19)},
        {"bw_patterns", &AssessmentsStorage::bw_patterns, {E, P, T, T, T}},
        {"bw_seriation", &AssessmentsStorage::bw_seriation, Repeat("TEST", 2)},
        {"math_underSea", &AssessmentsStorage::math_underSea, Repeat("TEST", 19)},
        {"bw_arithmetic", &AssessmentsStorage::bw_arithmetic, Repeat("TEST", 1)},
        {"math_space", &AssessmentsStorage::math_space, Repeat("TEST", 12)},
    };
}

TEST(AssessmentsStorageTest, NewStorageFollowsTheItemTable) {
    AssessmentsStorage storage;
    std::size_t total = 0;
    for (const auto& layout : ItemTable()) {
        const auto& answers = (storage.*layout.list).Answers;
        // Fatal on a mismatch, since the loop below indexes both lists with the same i.
        ASSERT_EQ(answers.size(), layout.states.size()) << layout.name;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            SCOPED_TRACE(std::string(layout.name) + " item " + std::to_string(i + 1));
            // Items count from 1 while the vector counts from 0, so answers[0] holds item 1.
            EXPECT_EQ(answers[i].item, static_cast<int>(i + 1));
            EXPECT_EQ(answers[i].state, layout.states[i]);
            EXPECT_EQ(answers[i].answer, "N/A");
            EXPECT_EQ(answers[i].answer_detail, "N/A");
        }
        total += answers.size();
    }
    // The sum of the table: 8 + 7 + 5 + 8 + 19 + 5 + 2 + 19 + 1 + 12 = 86.
    EXPECT_EQ(total, 86u);
    EXPECT_TRUE(storage.WriteNameImagePath.empty());
    EXPECT_TRUE(storage.StoryAudioPath.empty());
}

// An answer made alone has item 0 and no state; a section made with a count numbers its answers
// from 1, and a count of 0 gives an empty list.
TEST(AssessmentsStorageTest, NewAnswerAndSectionAssessment) {
    Answer answer;
    EXPECT_EQ(answer.item, 0);
    EXPECT_TRUE(answer.state.empty());
    EXPECT_EQ(answer.answer, "N/A");
    EXPECT_EQ(answer.answer_detail, "N/A");
    SectionAssessment three(3);
    ASSERT_EQ(three.Answers.size(), 3u);
    EXPECT_EQ(three.Answers[2].item, 3);
    EXPECT_TRUE(SectionAssessment(0).Answers.empty());
}

TEST(AssessmentsStorageTest, StoredTextHasTheTwelveMembersInOrderCompact) {
    AssessmentsStorage storage;
    std::string text = storage.ToStoredText();
    // Holds for a new storage because none of its default values contains a space; saved answers
    // may bring their own.
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos);
    // ordered_json keeps the members in the order of the text; plain nlohmann::json would sort the
    // keys and hide a wrong order.
    auto parsed = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    std::vector<std::string> expected = {"WriteNameImagePath", "StoryAudioPath"};
    for (const auto& layout : ItemTable()) expected.push_back(layout.name);
    EXPECT_EQ(keys, expected);
    // rfind with position 0 can match only at the start, so this tests how the text begins.
    EXPECT_EQ(text.rfind(R"({"WriteNameImagePath":"","StoryAudioPath":"","verbal_market":{"Answers":[)"
                         R"({"item":1,"state":"PRACTICE","answer":"N/A","answer_detail":"N/A"},)", 0),
              0u);
    EXPECT_NE(text.find(R"("bw_arithmetic":{"Answers":[{"item":1,"state":"TEST","answer":"N/A","answer_detail":"N/A"}]})"),
              std::string::npos);
}

// The values mix quotes, a backslash, control characters, accents and an emoji, so both the
// escaping and the reading back are put to the test.
TEST(AssessmentsStorageTest, TextRoundTripKeepsAnswersPathsAndOddCharacters) {
    AssessmentsStorage storage;
    storage.WriteNameImagePath = "/data/Screenshot_2024.jpeg";
    storage.verbal_space.Answers[4].answer = "1";
    storage.verbal_space.Answers[4].answer_detail = "2|3";
    storage.bw_patterns.Answers[0].answer_detail = "Peña \"niño\" \\ \n\t";
    storage.bw_patterns.Answers[1].answer = std::string("\x01\x1f/\x7f\r\b\f") + "\xF0\x9F\x8C\xB1";
    storage.math_space.Answers.pop_back();  // reading keeps the text's lists, not the table

    std::string text = storage.ToStoredText();
    EXPECT_NE(text.find("Peña"), std::string::npos);  // non-ASCII written as itself
    // A raw literal, so it looks for the backslash escapes themselves and not for the characters
    // they stand for.
    EXPECT_NE(text.find(R"(\"niño\" \\ \n\t)"), std::string::npos);
    // Standard escaping: a JSON library writes the parsed text back byte for byte.
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(-1, ' ', false), text);

    std::string error;
    auto read = AssessmentsStorage::FromStoredText(text, error);
    ASSERT_TRUE(read) << error;
    // Compares whole storages, including the list shortened from 12 answers to 11, which must not
    // be filled up again.
    EXPECT_EQ(*read, storage);
    EXPECT_TRUE(read->StoryAudioPath.empty());
    EXPECT_EQ(read->math_space.Answers.size(), 11u);
}

TEST(AssessmentsStorageTest, InvalidUtf8IsReplacedNotFatal) {
    AssessmentsStorage storage;
    // Split in two because "\xffb" would be read as one escape.
    storage.verbal_market.Answers[0].answer_detail = std::string("a\xff") + "b";
    std::string error;
    auto read = AssessmentsStorage::FromStoredText(storage.ToStoredText(), error);
    ASSERT_TRUE(read) << error;
    // The one bad byte becomes the three bytes of U+FFFD, the replacement character, and its
    // neighbours stay.
    EXPECT_EQ(read->verbal_market.Answers[0].answer_detail, "a\xEF\xBF\xBD" "b");
}

// Gaps are filled at two levels. A list absent from the text comes whole from a new storage; a
// list that is present replaces the default one, and its answers take missing fields from a new
// Answer. That is why state ends up empty here and not "TEST". A null path counts as absent, and
// the unknown member "extra" is ignored.
TEST(AssessmentsStorageTest, ReadingFillsWhatTheTextLacksFromANewStorage) {
    std::string error;
    auto read = AssessmentsStorage::FromStoredText(
        R"({"StoryAudioPath":null,"bw_arithmetic":{"Answers":[{"item":1,"answer":"1"}]},"extra":5})", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->verbal_market, AssessmentsStorage().verbal_market);
    ASSERT_EQ(read->bw_arithmetic.Answers.size(), 1u);
    EXPECT_EQ(read->bw_arithmetic.Answers[0].answer, "1");
    EXPECT_EQ(read->bw_arithmetic.Answers[0].answer_detail, "N/A");
    EXPECT_TRUE(read->bw_arithmetic.Answers[0].state.empty());
}

TEST(AssessmentsStorageTest, TextsThatAreNoStorageAreReportedNotThrown) {
    // The texts go from no JSON at all, through a wrong type at each level, to item values that
    // are no int: a string, a fraction, and 99999999999, which is beyond a 32-bit int.
    const char* texts[] = {
        "",
        "{\"WriteNameImagePath\":",
        "[1,2]",
        "\"text\"",
        R"({"WriteNameImagePath":3})",
        R"({"verbal_market":[]})",
        R"({"verbal_market":{"Answers":{}}})",
        R"({"verbal_market":{"Answers":[5]}})",
        R"({"verbal_market":{"Answers":[{"item":"one"}]}})",
        R"({"verbal_market":{"Answers":[{"item":1.5}]}})",
        R"({"verbal_market":{"Answers":[{"item":99999999999}]}})",
        R"({"verbal_market":{"Answers":[{"answer":1}]}})",
    };
    for (const char* text : texts) {
        // New for each text, so a message left by an earlier one cannot satisfy the check below.
        std::string error;
        EXPECT_FALSE(AssessmentsStorage::FromStoredText(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Month, day and time have single digits, so the row tests can see the zero padding. The birthdate
// is plain text and keeps its unpadded form.
Evaluation SampleEvaluation() {
    using namespace std::chrono;
    semilla::DateTime date = local_days{year{2024} / March / 5} + hours{9} + minutes{7} + seconds{3};
    Evaluation evaluation("C-12", date, "2019-1-31", "Ana María", "Escuela Ñandú", "Femenino", "Kinder", 42,
                          AssessmentsStorage{}, -1);
    // One answer differs from the defaults, so a rebuilt evaluation that lost its assessment would
    // be noticed.
    evaluation.Assessment.bw_seriation.Answers[1].answer = "1";
    return evaluation;
}

TEST(EvaluationTest, ConstructorDefaults) {
    Evaluation evaluation = SampleEvaluation();
    EXPECT_EQ(evaluation.EvaluationType, semilla::EvaluationType::Complete);
    EXPECT_EQ(evaluation.EvaluationSectionIndex, 0);
    EXPECT_TRUE(evaluation.AdditionalInfo.empty());
    EXPECT_EQ(evaluation.Status, -1);
}

// Goes from evaluation to row to evaluation to row, and compares the two rows as well as the date
// and assessment. An evaluation holds no row id, so the rows it creates have id 0.
TEST(EvaluationTest, RowFromEvaluationAndBack) {
    Evaluation evaluation = SampleEvaluation();
    evaluation.EvaluationType = semilla::EvaluationType::Math;
    evaluation.EvaluationSectionIndex = 4;
    evaluation.AdditionalInfo = "x";
    semilla::EvaluationsData row = evaluation.CreateEvaluationData();
    EXPECT_EQ(row.id, 0);
    EXPECT_EQ(row.date, "2024-03-05 09:07:03");
    EXPECT_EQ(row.date.size(), 19u);
    EXPECT_EQ(row.code, "C-12");
    EXPECT_EQ(row.birthdate, "2019-1-31");
    EXPECT_EQ(row.school, "Escuela Ñandú");
    EXPECT_EQ(row.user_id, 42);
    // The type is stored as its number, 2 for Math, so renumbering the enum would change the
    // meaning of rows already saved.
    EXPECT_EQ(row.evaluationType, 2);
    EXPECT_EQ(row.status, -1);
    EXPECT_EQ(row.evaluationSectionIndex, 4);
    EXPECT_EQ(row.additionalInfo, "x");
    EXPECT_EQ(row.assessment, evaluation.Assessment.ToStoredText());

    row.id = 9;
    Evaluation back(row);
    semilla::EvaluationsData expected = row;
    expected.id = 0;  // the row id is not part of the evaluation
    EXPECT_EQ(back.CreateEvaluationData(), expected);
    EXPECT_EQ(back.Date, evaluation.Date);
    EXPECT_EQ(back.Assessment, evaluation.Assessment);
    EXPECT_EQ(back.EvaluationType, semilla::EvaluationType::Math);
}

// The texts cover impossible dates such as 30 February, times out of range such as 24:00:00, year
// 0, a "T" between date and time, and a trailing space. The last two show that the whole text must
// fit the format.
TEST(EvaluationTest, DateTextsThatDenoteNoDateGiveTheMinimumDateWithAWarning) {
    const char* texts[] = {"", "garbage", "2024-02-30 10:00:00", "2024-13-01 10:00:00", "2024-01-01 24:00:00",
                           "2024-01-01 10:60:00", "0000-01-01 00:00:00", "2024-01-01T10:00:00", "2024-01-01 10:00:00 "};
    for (const char* text : texts) {
        // A new capture for each text, so that each one has to cause its own warning.
        engine::LogCapture log;
        EXPECT_EQ(Evaluation::TransformStringToDateTime(text), semilla::k_MinimumDate) << text;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Date data couldn't be transform from a String to DateTime"))
            << text;
    }
    EXPECT_EQ(Evaluation::TransformDateTimeToString(semilla::k_MinimumDate), "0001-01-01 00:00:00");
}

// The leap day is accepted, and the minimum date's own text is read without a warning. The warning
// is what tells a real minimum date from a failed reading.
TEST(EvaluationTest, DateTextRoundTrips) {
    for (const char* text : {"2024-02-29 23:59:59", "1999-12-31 00:00:00", "0001-01-01 00:00:00"}) {
        engine::LogCapture log;
        EXPECT_EQ(Evaluation::TransformDateTimeToString(Evaluation::TransformStringToDateTime(text)), text);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << text;
    }
    // The current time has no fixed text to compare with, so only the length is checked: 19
    // characters, which leaves no room for fractions of a second.
    EXPECT_EQ(Evaluation::TransformDateTimeToString(Evaluation::LocalNow()).size(), 19u);
}

// A bad date costs only the date; the name and the answers of the row are still read.
TEST(EvaluationTest, RowWithBadDateIsRebuiltWithTheMinimumDate) {
    semilla::EvaluationsData row = SampleEvaluation().CreateEvaluationData();
    row.date = "05/03/2024";
    engine::LogCapture log;
    Evaluation back(row);
    EXPECT_EQ(back.Date, semilla::k_MinimumDate);
    EXPECT_EQ(back.Name, "Ana María");
    EXPECT_EQ(back.Assessment.bw_seriation.Answers[1].answer, "1");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Date data couldn't be transform"));
}

TEST(EvaluationTest, RowWithUnreadableAssessmentIsReported) {
    semilla::EvaluationsData row = SampleEvaluation().CreateEvaluationData();
    row.id = 3;
    row.assessment = "{broken";
    engine::LogCapture log;
    // FromData gives no evaluation for such a row and logs its id, so a caller can skip it.
    EXPECT_FALSE(Evaluation::FromData(row));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "row 3"));
    Evaluation rebuilt(row);  // the constructor keeps going with a new storage
    EXPECT_EQ(rebuilt.Assessment, AssessmentsStorage());
}

TEST(SessionDataTest, FiveValueConstructorAlwaysHasIdOne) {
    semilla::SessionData session(77, "Eva", "e@x.org", "palundra", "t");
    // The first argument is the user's id; the session's own id is fixed at 1, against 0 for a
    // default session.
    EXPECT_EQ(session.id, 1);
    EXPECT_EQ(session.user_id, 77);
    EXPECT_EQ(session.platform, "palundra");
    EXPECT_EQ(semilla::SessionData().id, 0);
}

TEST(SectionsTest, SceneDataNamesSectionsAndTypes) {
    // Reading an enum from its name needs neither references nor assets, so this context drops the
    // first and answers null for the second.
    struct NoContext : engine::FieldContext {
        void DeferReference(const std::string&, std::function<bool(engine::GameObject&, std::string&)>) override {}
        std::shared_ptr<void> LoadAsset(std::type_index, const std::string&, std::string&) override { return nullptr; }
    } context;
    std::string error;
    semilla::Sections section = semilla::Sections::None;
    ASSERT_TRUE(engine::FieldCodec<semilla::Sections>::Decode("Verbal_Market", section, context, error));
    EXPECT_EQ(section, semilla::Sections::Verbal_Market);
    // The name has to match exactly; two swapped letters make the decoding fail.
    EXPECT_FALSE(engine::FieldCodec<semilla::Sections>::Decode("Verbal_Markt", section, context, error));
    // Starts from a different value than the one decoded, so the check shows that Decode wrote to
    // it.
    semilla::EvaluationType type = semilla::EvaluationType::Complete;
    ASSERT_TRUE(engine::FieldCodec<semilla::EvaluationType>::Decode("Math", type, context, error));
    EXPECT_EQ(type, semilla::EvaluationType::Math);
    EXPECT_EQ(engine::EnumName(semilla::Sections::BW_Syllable_Segmentation), "BW_Syllable_Segmentation");
    // Pins the number behind the name: adding a section before EndTest would shift it unless the
    // values are set by hand.
    EXPECT_EQ(static_cast<int>(semilla::Sections::EndTest), 14);
}

}  // namespace
