/*
 * Walks the main menu as an evaluator would: filling in the child's form, choosing an evaluation
 * type, and continuing or erasing an unfinished evaluation found by its code. Continue validates
 * the form and creates the evaluation in memory; a row is stored only when a type button starts
 * it, which then loads the first scene. Typing a code looks for an unfinished row and opens the
 * reconnection panel over the form. The tests compare the screen with GlobalData and the database
 * rows, and also cover an unusable database and a menu without GameManager. Cases in a loop reopen
 * the scene to start from an empty form.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/sql.hpp"
#include "engine/ui/dropdown.hpp"
#include "flow/game_manager.hpp"
#include "menus/main_menu_controller.hpp"
#include "model/global_data.hpp"
#include "support/menu_fixture.hpp"

namespace {

using semilla::EvaluationType;
using semilla::GlobalData;

// Has to stay above the strings built from it, since static initialisation within a file follows
// the order of definition. The same holds for the type page's path.
const std::string k_Form = "Canvas/SafeArea/Form/";
const std::string k_Code = k_Form + "CodeField";
const std::string k_Names = k_Form + "NamesField";
const std::string k_School = k_Form + "SchoolField";
const std::string k_Gender = k_Form + "GenderDropdown";
const std::string k_Level = k_Form + "LevelDropdown";
const std::string k_Day = k_Form + "DayDropdown";
const std::string k_Month = k_Form + "MonthDropdown";
const std::string k_Year = k_Form + "YearDropdown";
const std::string k_Continue = k_Form + "ContinueButton";
const std::string k_TypePage = "Canvas/SafeArea/EvaluationTypePage";
const std::string k_Reconnection = "Canvas/SafeArea/ReconnectionPanel";
const std::string k_ConfirmErase = "Canvas/SafeArea/ConfirmErasePanel";
const std::string k_FieldIsEmpty = "*Campo requerido";
const std::string k_BirthDateWarning = k_Form + "BirthDateWarning";
const std::string k_DatabaseWarning = k_Form + "DatabaseWarning";
const std::string k_TypePageMessage = k_TypePage + "/Panel/Message";
// Texts of the scene.
const std::string k_ImpossibleDate = "*Fecha no válida";
const std::string k_DatabaseUnusable =
    "No se puede usar la base de datos de este dispositivo: las evaluaciones no se podrán guardar.";
const std::string k_CannotStart = "No se pudo guardar la evaluación en el dispositivo; no puede comenzar.";

class MainMenuTest : public menus_test::MenuTest {
protected:
    void SetUp() override { OpenMainMenuSignedIn(); }

    // A year the year dropdown offers: the child is five.
    static std::string FiveYearsAgo() { return std::to_string(CurrentLocalYear() - 5); }

    // Fills each item with a valid value, so a test can spoil a single one afterwards. The code
    // and the names are typed in lower case on purpose; the form turns "ab12" into "AB12".
    void FillForm(const std::string& code = "ab12") {
        Type(k_Code, code);
        Type(k_Names, "josé núñez");
        Type(k_School, "Escuela Los Aromos");
        Choose(k_Gender, "Femenino");
        Choose(k_Level, "Kínder");
        Choose(k_Day, "01");
        Choose(k_Month, "05");
        Choose(k_Year, FiveYearsAgo());
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> shown;
        // The result keeps the order of this list, so expected lists have to name the items in the
        // same order. A warning with another text, such as the one for an impossible date, is
        // reported here as a failure.
        for (const char* item : {"CodeWarning", "NamesWarning", "SchoolWarning", "GenderWarning", "LevelWarning",
                                 "BirthDateWarning"}) {
            const std::string text = Read(k_Form + item);
            if (!text.empty()) {
                EXPECT_EQ(text, k_FieldIsEmpty) << item;
                shown.push_back(item);
            }
        }
        return shown;
    }
    // An unfinished verbal evaluation of the child with code K7, stopped at Verbal_Market.
    std::int64_t StoreUnfinishedVerbal() {
        // The 2 is the stored section, which the test for continuing expects to come back as
        // Verbal_Market. The birth date is text in year-month-day order, here 9 March.
        return StoreEvaluation("K7", semilla::k_StatusUnfinished, EvaluationType::Verbal, 2, FiveYearsAgo() + "-03-09");
    }
};

TEST_F(MainMenuTest, TheFormWarnsOfEveryMissingItemAndCreatesNothingUntilAllPass) {
    using Fill = std::function<void()>;
    // Each case starts from an empty form, and its fill step decides what is left out. Choosing
    // "Día" or "Género", the first entry of a list, counts as leaving the item empty.
    struct Case {
        const char* label;
        Fill fill;
        std::vector<std::string> warned;
    };
    const std::vector<Case> cases = {
        {"nothing filled", [] {},
         {"CodeWarning", "NamesWarning", "SchoolWarning", "GenderWarning", "LevelWarning", "BirthDateWarning"}},
        {"only the birth-date day missing",
         [this] {
             FillForm();
             Choose(k_Day, "Día");
         },
         {"BirthDateWarning"}},
        {"gender and school missing",
         [this] {
             FillForm();
             Choose(k_Gender, "Género");
             Clear(k_School);
         },
         {"SchoolWarning", "GenderWarning"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Press(k_Continue);  // every warning shows first, so clearing is seen too
        c.fill();
        Press(k_Continue);
        EXPECT_EQ(Warnings(), c.warned);
        EXPECT_FALSE(GlobalData::CurrentEvaluation);
        EXPECT_FALSE(Shown(k_TypePage));
        // Opening the scene again empties the form, so nothing filled in by this case reaches the
        // next one.
        Open("MainMenu");
    }
}

TEST_F(MainMenuTest, AValidFormCreatesTheEvaluationAsShownAndTheChosenTypeStartsIt) {
    FillForm();
    Clear(k_School);
    // Three spaces are not empty and are stored untrimmed, unlike a cleared field, which would
    // raise the school's warning.
    Type(k_School, "   ");  // spaces are text
    Press(k_Continue);
    EXPECT_TRUE(Warnings().empty());
    ASSERT_TRUE(Shown(k_TypePage));
    ASSERT_TRUE(GlobalData::CurrentEvaluation);
    const semilla::Evaluation& created = *GlobalData::CurrentEvaluation;
    EXPECT_EQ(created.Code, "AB12");
    EXPECT_EQ(created.Name, "JOSÉ NÚÑEZ");
    EXPECT_EQ(created.School, "   ");
    // The day "01" and the month "05" come out as "-05-01": the stored order is year, month, day,
    // not the order of the dropdowns.
    EXPECT_EQ(created.BirthDate, FiveYearsAgo() + "-05-01");
    EXPECT_EQ(created.Gender, "Femenino");
    EXPECT_EQ(created.Level, "Kínder");
    EXPECT_EQ(created.User_id, menus_test::k_ResearcherId);

    // Closing the page must not use up the form: pressing Continue again opens it once more with
    // the same values.
    Press(k_TypePage + "/Panel/CloseButton");
    EXPECT_FALSE(Shown(k_TypePage));
    Press(k_Continue);
    Press(k_TypePage + "/Panel/VerbalButton");
    StepFrames(1);
    EXPECT_EQ(LastLoad(), "VideoScene");
    // The id is non-zero only once a row has been stored, so this is checked after the type button
    // and before Row() looks the row up.
    ASSERT_NE(GlobalData::CurrentEvaluationRowID, 0);
    semilla::EvaluationsData row = Row(GlobalData::CurrentEvaluationRowID);
    EXPECT_EQ(row.code, "AB12");
    EXPECT_EQ(row.evaluationType, static_cast<int>(EvaluationType::Verbal));
    EXPECT_EQ(row.status, semilla::k_StatusUnfinished);
}

TEST_F(MainMenuTest, EachTypeButtonStartsItsType) {
    struct Case {
        const char* button;
        EvaluationType type;
        const char* code;  // each its own child: a started evaluation is offered again by its code
    };
    const std::vector<Case> cases = {{"FullButton", EvaluationType::Complete, "C1"},
                                     {"VerbalButton", EvaluationType::Verbal, "C2"},
                                     {"MathButton", EvaluationType::Math, "C3"}};
    for (const auto& [button, type, code] : cases) {
        SCOPED_TRACE(button);
        Open("MainMenu");
        FillForm(code);
        Press(k_Continue);
        Press(k_TypePage + "/Panel/" + button);
        ASSERT_TRUE(GlobalData::CurrentEvaluation);
        EXPECT_EQ(GlobalData::CurrentEvaluation->EvaluationType, type);
        EXPECT_EQ(Row(GlobalData::CurrentEvaluationRowID).evaluationType, static_cast<int>(type));
    }
}

TEST_F(MainMenuTest, ImpossibleBirthDatesAreRefusedWithTheirOwnWarning) {
    // Works from the current year so that both years stay on offer. In 2025 the search starts at
    // 2022 and ends at 2020, which gives 2019 as the common year, ages 5 and 6.
    auto leap = [](int year) { return std::chrono::year{year}.is_leap(); };
    int leapYear = CurrentLocalYear() - 3;
    while (!leap(leapYear)) --leapYear;  // three years back at most, so both years are offered
    const std::string common = std::to_string(leapYear - 1);
    const std::string leapText = std::to_string(leapYear);
    struct Case {
        std::string day, month, year;
        bool possible;
    };
    // 29 February is refused in the common year and accepted in the leap year, which shows that
    // the year takes part in the check. The other rows try the ends of months with 30 and 31 days.
    const std::vector<Case> cases = {
        {"31", "02", common, false}, {"30", "02", leapText, false}, {"29", "02", common, false},
        {"31", "04", common, false}, {"31", "11", leapText, false}, {"29", "02", leapText, true},
        {"31", "12", common, true},  {"30", "04", common, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year + "-" + c.month + "-" + c.day);
        Open("MainMenu");
        // The evaluation is global and outlives the scene. Without this, one created by a possible
        // date would still be there when a later case expects none.
        GlobalData::ClearEvaluation();
        FillForm();
        Choose(k_Day, c.day);
        Choose(k_Month, c.month);
        Choose(k_Year, c.year);
        Press(k_Continue);
        EXPECT_EQ(Read(k_BirthDateWarning), c.possible ? "" : k_ImpossibleDate);
        EXPECT_EQ(Shown(k_TypePage), c.possible);
        ASSERT_EQ(GlobalData::CurrentEvaluation != nullptr, c.possible);
        if (c.possible) {
            EXPECT_EQ(GlobalData::CurrentEvaluation->BirthDate, c.year + "-" + c.month + "-" + c.day);
        }
    }
    Open("MainMenu");
    // Only the month is chosen. With day and year missing there is no date to judge, so the
    // warning for an empty item has to win over the one for an impossible date.
    Choose(k_Month, "02");
    Press(k_Continue);
    EXPECT_EQ(Read(k_BirthDateWarning), k_FieldIsEmpty) << "an incomplete date is a missing item";
}

TEST_F(MainMenuTest, AnEvaluationWhoseRowCannotBeStoredKeepsTheTypePageWithItsMessage) {
    EXPECT_EQ(Read(k_DatabaseWarning), "") << "this database can be used";
    engine::SqlConnection* connection = Connection();
    ASSERT_NE(connection, nullptr);
    // Dropping a column makes the insert fail while the database still opens and can be read, so
    // the failure appears only when the evaluation is started.
    ASSERT_TRUE(connection->Database()->Execute("ALTER TABLE EvaluationsData DROP COLUMN additionalInfo"));
    FillForm();
    Press(k_Continue);
    EXPECT_EQ(Read(k_TypePageMessage), "");
    Press(k_TypePage + "/Panel/VerbalButton");
    StepFrames(1);
    EXPECT_TRUE(Shown(k_TypePage));
    EXPECT_EQ(Read(k_TypePageMessage), k_CannotStart);
    EXPECT_NE(LastLoad(), "VideoScene");
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    // An id of 0 means no stored row. A failed insert must leave it so, or later sections would
    // save to a row that does not exist.
    EXPECT_EQ(GlobalData::CurrentEvaluationRowID, 0);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "has no column named additionalInfo"));

    Press(k_TypePage + "/Panel/CloseButton");
    Press(k_Continue);
    EXPECT_EQ(Read(k_TypePageMessage), "") << "the page opens again without the old message";
}

TEST_F(MainMenuTest, ADatabaseThatCannotBeUsedIsToldBeforeTheFormIsFilled) {
    engine::SqlConnection* connection = Connection();
    ASSERT_NE(connection, nullptr);
    const std::string path = connection->DatabasePath();
    // The connection is closed before its file is overwritten, so the next opening has to read the
    // new content from disk.
    connection->Close();
    std::string junk(4096, '\0');
    // Fills the file with a repeatable byte pattern that starts with 13 and then 151, so it cannot
    // begin with the header text that SQLite requires of a database file.
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string error;
    ASSERT_TRUE(engine::Files::WriteAllBytes(path, junk.data(), junk.size(), error)) << error;
    // The log is emptied so that the error found below must come from the opening that follows.
    Logged().Clear();

    Open("MainMenu");
    EXPECT_EQ(Read(k_DatabaseWarning), k_DatabaseUnusable);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "semilla.db cannot be used: file is not a database"));
    // The form can still be filled in with an unusable database. The warning tells the evaluator
    // early, and starting the evaluation is what is refused.
    FillForm("zz1");
    Press(k_Continue);
    Press(k_TypePage + "/Panel/MathButton");
    StepFrames(1);
    EXPECT_TRUE(Shown(k_TypePage));
    EXPECT_EQ(Read(k_TypePageMessage), k_CannotStart);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
}

TEST_F(MainMenuTest, TheYearDropdownOffersTheAgesOfTheAssessmentForThisYear) {
    auto* years = ComponentAt<engine::Dropdown>(k_Year);
    ASSERT_NE(years, nullptr);
    // The expected list comes from the same function the menu offers, so this checks the scene's
    // ages and the current year. The function itself is checked against written-out lists further
    // down.
    EXPECT_EQ(years->Options(), semilla::MainMenuController::YearOptions(CurrentLocalYear(), 3, 11));
}

TEST_F(MainMenuTest, AnUnfinishedEvaluationsCodeOpensThePanelThatDescribesIt) {
    StoreUnfinishedVerbal();
    Type(k_Code, "zz9");
    EXPECT_FALSE(Shown(k_Reconnection)) << "a code without an unfinished evaluation";
    Clear(k_Code);
    // The stored code is "K7", so the lookup has to work on the upper-cased text and not on the
    // key that was typed.
    Type(k_Code, "k7");
    ASSERT_TRUE(Shown(k_Reconnection));
    EXPECT_EQ(Read(k_Reconnection + "/Panel/UserInformation"),
              "Nombre:\n<b>SOFÍA PEÑA</b>\n\nEstablecimiento:\n<b>Escuela Los Aromos</b>\n\nFecha de nacimiento:\n<b>" +
                  FiveYearsAgo() +
                  "-03-09</b>\n\nNivel educacional:\n<b>Kínder</b>\n\nTipo de Evaluacion:\n<b>Lenguaje Verbal</b>\n\n");

    Press(k_Reconnection + "/Panel/CloseButton");
    EXPECT_FALSE(Shown(k_Reconnection));
    // Closing the panel empties the code. The form then no longer holds the code of an evaluation
    // that was neither continued nor erased.
    EXPECT_EQ(Read(k_Code), "");
}

TEST_F(MainMenuTest, ErasingAnUnfinishedEvaluationPrefillsTheFormAndKeepsTheCode) {
    std::int64_t id = StoreUnfinishedVerbal();
    Type(k_Code, "k7");
    Press(k_Reconnection + "/Panel/EraseButton");
    ASSERT_TRUE(Shown(k_ConfirmErase));
    // Cancelling goes back one step, to the reconnection panel, and leaves the row as it was.
    Press(k_ConfirmErase + "/Panel/CancelButton");
    EXPECT_FALSE(Shown(k_ConfirmErase));
    EXPECT_TRUE(Shown(k_Reconnection));
    EXPECT_EQ(Row(id).status, semilla::k_StatusUnfinished);

    Press(k_Reconnection + "/Panel/EraseButton");
    Press(k_ConfirmErase + "/Panel/EraseButton");
    EXPECT_FALSE(Shown(k_ConfirmErase));
    EXPECT_FALSE(Shown(k_Reconnection));
    // Erasing keeps the row and only changes its status to the one used for synced rows, which
    // takes it out of the search for unfinished evaluations.
    EXPECT_EQ(Row(id).status, semilla::k_StatusSynced);
    EXPECT_EQ(Read(k_Code), "K7");
    EXPECT_EQ(Read(k_Names), "SOFÍA PEÑA");
    EXPECT_EQ(Read(k_School), "Escuela Los Aromos");
    EXPECT_EQ(Read(k_Gender), "Femenino");
    EXPECT_EQ(Read(k_Level), "Kínder");
    // The stored text "-03-09" is split back into its dropdowns: "09" is the day and "03" the
    // month. Swapping them would still give a possible date, so both are checked.
    EXPECT_EQ(Read(k_Day), "09");
    EXPECT_EQ(Read(k_Month), "03");
    EXPECT_EQ(Read(k_Year), FiveYearsAgo());

    // The prefilled form must pass validation as it stands, without the evaluator touching a field
    // again.
    Press(k_Continue);
    ASSERT_TRUE(Shown(k_TypePage));
    ASSERT_TRUE(GlobalData::CurrentEvaluation);
    EXPECT_EQ(GlobalData::CurrentEvaluation->Code, "K7");
    EXPECT_EQ(GlobalData::CurrentEvaluation->BirthDate, FiveYearsAgo() + "-03-09");

    Press(k_TypePage + "/Panel/CloseButton");
    Type(k_Code, "");  // leaving the code field again: the erased evaluation is not offered
    EXPECT_FALSE(Shown(k_Reconnection));
}

TEST_F(MainMenuTest, ContinuingAnUnfinishedEvaluationOpensTheSectionWhereItStopped) {
    std::int64_t id = StoreUnfinishedVerbal();
    Type(k_Code, "K7");
    Press(k_Reconnection + "/Panel/ContinueButton");
    StepFrames(1);
    // The stored section decides the scene: Verbal_Market is played in "Worlds", whereas a new
    // verbal evaluation begins in "VideoScene".
    EXPECT_EQ(LastLoad(), "Worlds");
    EXPECT_EQ(GlobalData::CurrentEvaluationRowID, id);
    EXPECT_EQ(GlobalData::CurrentSection, semilla::Sections::Verbal_Market);
}

TEST_F(MainMenuTest, TheSessionLabelNamesTheEvaluatorAndSignOutReturnsToTheSignInScreen) {
    EXPECT_EQ(Read("Canvas/SafeArea/SessionText"), std::string("Sesión iniciada como:\n") + menus_test::k_ResearcherName);
    Press("Canvas/SafeArea/SignOutButton");
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "Login");
    EXPECT_FALSE(GlobalData::Session);
}

TEST(MainMenuTexts, TheReconnectionPanelNamesEachEvaluationType) {
    // Type 7 stands for a value outside the known ones. It gives an empty name between the tags,
    // and the rest of the text keeps its shape.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "Evaluación Completa"}, {1, "Lenguaje Verbal"}, {2, "Pensamiento Matemático"}, {7, ""}};
    for (const auto& [type, name] : cases) {
        semilla::EvaluationsData row;
        row.name = "N";
        row.school = "S";
        row.birthdate = "B";
        row.level = "L";
        row.evaluationType = type;
        EXPECT_EQ(semilla::MainMenuController::DescribeUnfinishedEvaluation(row),
                  "Nombre:\n<b>N</b>\n\nEstablecimiento:\n<b>S</b>\n\nFecha de nacimiento:\n<b>B</b>\n\nNivel "
                  "educacional:\n<b>L</b>\n\nTipo de Evaluacion:\n<b>" +
                      name + "</b>\n\n");
    }
}

TEST(MainMenuTexts, YearOptionsRunFromTheYoungestToTheOldestAge) {
    using semilla::MainMenuController;
    // The years are the given year minus each age: 2025 - 3 = 2022 down to 2025 - 11 = 2014, nine
    // years after the placeholder. Equal ages give one year, and a minimum above the maximum
    // leaves just the placeholder.
    EXPECT_EQ(MainMenuController::YearOptions(2025, 3, 11),
              (std::vector<std::string>{"Año", "2022", "2021", "2020", "2019", "2018", "2017", "2016", "2015", "2014"}));
    EXPECT_EQ(MainMenuController::YearOptions(2025, 5, 5), (std::vector<std::string>{"Año", "2020"}));
    EXPECT_EQ(MainMenuController::YearOptions(2025, 12, 3), std::vector<std::string>{"Año"});
}

class MainMenuWithOtherAgesTest : public menus_test::MenuTest {
protected:
    // The ages are given as overrides of the controller's fields when the fixture is built, before
    // the scene opens and the dropdown is filled.
    MainMenuWithOtherAgesTest() : MenuTest({"MainMenuController._minAge=5", "MainMenuController._maxAge=7"}) {}
    void SetUp() override { OpenMainMenuSignedIn(); }
};

TEST_F(MainMenuWithOtherAgesTest, TheYearDropdownOffersTheAgesTheSceneSets) {
    auto* years = ComponentAt<engine::Dropdown>(k_Year);
    ASSERT_NE(years, nullptr);
    const int year = CurrentLocalYear();
    // Ages 5 to 7 give three years, newest first. The default ages would give nine, so overrides
    // that had no effect would fail here.
    EXPECT_EQ(years->Options(), (std::vector<std::string>{"Año", std::to_string(year - 5), std::to_string(year - 6),
                                                          std::to_string(year - 7)}));
}

class MenuWithoutManagersTest : public menus_test::MenuTest {};

TEST_F(MenuWithoutManagersTest, WithoutGameManagerTheMenuButtonsDoNothing) {
    Open("MainMenu");  // straight away: no persistent root, no GameManager
    ASSERT_EQ(semilla::GameManager::Instance(), nullptr);
    Type("Canvas/SafeArea/Form/CodeField", "K7");
    EXPECT_FALSE(Shown(k_Reconnection));
    Press("Canvas/SafeArea/SyncButton");
    EXPECT_FALSE(Shown("Canvas/SafeArea/SyncPanel"));
    Type(k_Names, "Ana");
    Type(k_School, "E");
    Choose(k_Gender, "Otro");
    Choose(k_Level, "Kínder");
    Choose(k_Day, "02");
    Choose(k_Month, "02");
    // The form is complete and the date possible, so validation cannot be what keeps the type page
    // closed; the missing GameManager is.
    Choose(k_Year, std::to_string(CurrentLocalYear() - 4));
    Press(k_Continue);
    EXPECT_FALSE(Shown(k_TypePage));
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "there is no GameManager"));
    Press("Canvas/SafeArea/SignOutButton");
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
}

}  // namespace
