// Child codes, names and schools that are hard on every layer (quotes, backslashes, control
// characters, joined emoji, right-to-left text, SQL-looking text, 10 000 characters) typed
// into the main menu's form by a script: what the form keeps is what the database row
// holds, what finds the row again by its code, and what the reference server receives.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/io/sql.hpp"
#include "eval_server.hpp"
#include "flow_fixture.hpp"

namespace e2e {
namespace {

using evalserver::k_SyncPath;

constexpr const char* k_CodeField = "Canvas/SafeArea/Form/CodeField";
constexpr const char* k_NamesField = "Canvas/SafeArea/Form/NamesField";
constexpr const char* k_SchoolField = "Canvas/SafeArea/Form/SchoolField";

// What is typed into the three text fields, and what the form keeps of it: the code and
// the names are upper-cased as they are typed, and a single-line field drops control
// characters (tab, line break, U+0001, DEL); everything else stays as typed.
struct HostileCase {
    const char* label;
    std::string code, names, school;
    std::string keptCode, keptNames, keptSchool;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

std::string Repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 10 000 characters each: two-, three- and four-byte ones among ASCII.
const std::string k_LongTyped = Repeated("añ€😀b", 2000);
const std::string k_LongUpper = Repeated("AÑ€😀B", 2000);

// A family: man, woman, girl and boy joined by zero-width joiners; a thumb with a skin tone.
constexpr const char* k_Family = "\xF0\x9F\x91\xA8\u200D\xF0\x9F\x91\xA9\u200D\xF0\x9F\x91\xA7\u200D\xF0\x9F\x91\xA6";
constexpr const char* k_Thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";

const HostileCase k_Cases[] = {
    {"Quotes", R"(o'higgins-"7")", R"(d'arcy "la flaca" o'neil)", R"(Escuela "San José" d'Alba)",
     R"(O'HIGGINS-"7")", R"(D'ARCY "LA FLACA" O'NEIL)", R"(Escuela "San José" d'Alba)"},
    {"Backslashes", R"(c:\niño\t1\\)", R"(ana\"bel\u0041 \)", R"(C:\escuela\norte\)",
     R"(C:\NIÑO\T1\\)", R"(ANA\"BEL\U0041 \)", R"(C:\escuela\norte\)"},
    {"ControlCharacters", "ab\tc\nd\x01" "e\x7F" "f\r", "ana\tmaría\nlópez\x01\x7F", "Escuela\t\"Norte\"\n\xC2\x85",
     "ABCDEF", "ANAMARÍALÓPEZ", "Escuela\"Norte\"\xC2\x85"},
    {"EmojiWithJoiners", std::string("niño-") + k_Family, std::string("sofía ") + k_Thumb + " " + k_Family,
     std::string(k_Family) + " Jardín",  //
     std::string("NIÑO-") + k_Family, std::string("SOFÍA ") + k_Thumb + " " + k_Family,
     std::string(k_Family) + " Jardín"},
    {"RightToLeft", "\u200Fمريم-7", "\u202Eשרה כהן\u202C", "مدرسة\u200F النور",  //
     "\u200Fمريم-7", "\u202Eשרה כהן\u202C", "مدرسة\u200F النور"},
    {"SqlLookingText", "x'); DROP TABLE EvaluationsData; --", "robert'); DELETE FROM SessionData; --", "' OR '1'='1",
     "X'); DROP TABLE EVALUATIONSDATA; --", "ROBERT'); DELETE FROM SESSIONDATA; --", "' OR '1'='1"},
    {"TenThousandCharacters", k_LongTyped, k_LongTyped, k_LongTyped, k_LongUpper, k_LongUpper, k_LongTyped},
};

class HostileInputTest : public AppFlowTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    using Steps = nlohmann::json;

    static Steps TypeAndExpect(const char* field, const std::string& typed, const std::string& kept) {
        return Steps::array({
            {{"type", "type"}, {"path", field}, {"text", typed}},
            {{"type", "endEdit"}, {"path", field}},
            {{"type", "expectText"}, {"path", field}, {"text", kept}},
        });
    }

    // Fills the form with the case's texts, checking what each field keeps, and starts a
    // mathematics evaluation.
    Steps StartEvaluation() const {
        const HostileCase& c = GetParam();
        Steps steps = Steps::array();
        for (const Steps& part : {TypeAndExpect(k_CodeField, c.code, c.keptCode),
                                  TypeAndExpect(k_NamesField, c.names, c.keptNames),
                                  TypeAndExpect(k_SchoolField, c.school, c.keptSchool)})
            steps.insert(steps.end(), part.begin(), part.end());
        for (const Steps& step : Steps::array({
                 {{"type", "choose"}, {"path", "Canvas/SafeArea/Form/GenderDropdown"}, {"option", "Femenino"}},
                 {{"type", "choose"}, {"path", "Canvas/SafeArea/Form/LevelDropdown"}, {"option", "Kínder"}},
                 {{"type", "choose"}, {"path", "Canvas/SafeArea/Form/DayDropdown"}, {"option", "07"}},
                 {{"type", "choose"}, {"path", "Canvas/SafeArea/Form/MonthDropdown"}, {"option", "03"}},
                 {{"type", "choose"}, {"path", "Canvas/SafeArea/Form/YearDropdown"}, {"index", 3}},
                 {{"type", "press"}, {"path", "Canvas/SafeArea/Form/ContinueButton"}},
                 {{"type", "press"}, {"path", "Canvas/SafeArea/EvaluationTypePage/Panel/MathButton"}},
                 {{"type", "waitForScene"}, {"scene", "VideoScene"}, {"timeout", 5}},
             }))
            steps.push_back(step);
        return steps;
    }

    // Types the code again: the reconnection panel finds the unfinished row by it.
    Steps FindByCode() const {
        const HostileCase& c = GetParam();
        return Steps::array({
            {{"type", "waitForScene"}, {"scene", "MainMenu"}, {"timeout", 5}},
            {{"type", "type"}, {"path", k_CodeField}, {"text", c.code}},
            {{"type", "endEdit"}, {"path", k_CodeField}},
            {{"type", "expectText"},
             {"path", "Canvas/SafeArea/ReconnectionPanel/Panel/UserInformation"},
             {"contains", "Nombre:\n<b>" + c.keptNames + "</b>\n\nEstablecimiento:\n<b>" + c.keptSchool + "</b>"}},
            {{"type", "press"}, {"path", "Canvas/SafeArea/ReconnectionPanel/Panel/CloseButton"}},
        });
    }

    static Steps Sync() {
        return Steps::array({
            {{"type", "waitForScene"}, {"scene", "MainMenu"}, {"timeout", 5}},
            {{"type", "press"}, {"path", "Canvas/SafeArea/SyncButton"}},
            {{"type", "waitForText"},
             {"path", "Canvas/SafeArea/SyncPanel/Panel/Message"},
             {"text", "Fin de la sincronización.\nSe sincronizó con éxito 1 evaluacion de un total de 1."}},
        });
    }

    // The end of the evaluation as the last section leaves it: its row finished.
    void MarkFinished(std::int32_t rowId) {
        auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
        ASSERT_TRUE(database);
        auto changed = database->Execute("UPDATE EvaluationsData SET status = ? WHERE id = ?",
                                         {std::int64_t{semilla::k_StatusFinished}, std::int64_t{rowId}});
        ASSERT_EQ(changed, 1);
    }
};

TEST_P(HostileInputTest, TheTextsTheFormKeepsRoundTripThroughTheDatabaseAndTheUpload) {
    const HostileCase& c = GetParam();
    AppRun started = Play({"sign_in/researcher.json", StartEvaluation().dump()});
    ASSERT_EQ(started.exitCode, 0) << started.output;

    auto rows = EvaluationRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, c.keptCode);
    EXPECT_EQ(rows[0].name, c.keptNames);
    EXPECT_EQ(rows[0].school, c.keptSchool);
    EXPECT_EQ(rows[0].status, semilla::k_StatusUnfinished);
    EXPECT_EQ(SessionRows().size(), 1u) << "no text became SQL";

    AppRun found = Play({FindByCode().dump()});
    ASSERT_EQ(found.exitCode, 0) << found.output;

    MarkFinished(rows[0].id);
    AppRun synced = Play({Sync().dump()});
    ASSERT_EQ(synced.exitCode, 0) << synced.output;

    auto uploads = RequestsTo(k_SyncPath);
    ASSERT_EQ(uploads.size(), 1u);
    const evalserver::FormField* json = uploads[0].Field("json");
    ASSERT_NE(json, nullptr);
    auto document = nlohmann::json::parse(json->value, nullptr, false);
    ASSERT_TRUE(document.is_object()) << json->value;
    EXPECT_EQ(document.value("code", ""), c.keptCode);
    EXPECT_EQ(document.value("name", ""), c.keptNames);
    EXPECT_EQ(document.value("school", ""), c.keptSchool);

    auto stored = Server().Uploads();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(ReadFile(stored[0].document), json->value) << "the server stores the document as it received it";
    rows = EvaluationRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, semilla::k_StatusSynced);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfText, HostileInputTest, ::testing::ValuesIn(k_Cases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace e2e
