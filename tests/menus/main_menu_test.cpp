#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/ui/dropdown.hpp"
#include "flow/game_manager.hpp"
#include "menus/main_menu_controller.hpp"
#include "model/global_data.hpp"
#include "support/menu_fixture.hpp"

namespace {

using semilla::EvaluationType;
using semilla::GlobalData;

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

class MainMenuTest : public menus_test::MenuTest {
protected:
    void SetUp() override { OpenMainMenuSignedIn(); }

    // A year the year dropdown offers: the child is five.
    static std::string FiveYearsAgo() { return std::to_string(CurrentLocalYear() - 5); }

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
        return StoreEvaluation("K7", semilla::k_StatusUnfinished, EvaluationType::Verbal, 2, FiveYearsAgo() + "-03-09");
    }
};

TEST_F(MainMenuTest, TheFormWarnsOfEveryMissingItemAndCreatesNothingUntilAllPass) {
    using Fill = std::function<void()>;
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
        Open("MainMenu");
    }
}

TEST_F(MainMenuTest, AValidFormCreatesTheEvaluationAsShownAndTheChosenTypeStartsIt) {
    FillForm();
    Clear(k_School);
    Type(k_School, "   ");  // spaces are text
    Press(k_Continue);
    EXPECT_TRUE(Warnings().empty());
    ASSERT_TRUE(Shown(k_TypePage));
    ASSERT_TRUE(GlobalData::CurrentEvaluation);
    const semilla::Evaluation& created = *GlobalData::CurrentEvaluation;
    EXPECT_EQ(created.Code, "AB12");
    EXPECT_EQ(created.Name, "JOSÉ NÚÑEZ");
    EXPECT_EQ(created.School, "   ");
    EXPECT_EQ(created.BirthDate, FiveYearsAgo() + "-05-01");
    EXPECT_EQ(created.Gender, "Femenino");
    EXPECT_EQ(created.Level, "Kínder");
    EXPECT_EQ(created.User_id, menus_test::k_ResearcherId);

    Press(k_TypePage + "/Panel/CloseButton");
    EXPECT_FALSE(Shown(k_TypePage));
    Press(k_Continue);
    Press(k_TypePage + "/Panel/VerbalButton");
    StepFrames(1);
    EXPECT_EQ(LastLoad(), "VideoScene");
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

TEST_F(MainMenuTest, TheYearDropdownOffersTheAgesOfTheAssessmentForThisYear) {
    auto* years = ComponentAt<engine::Dropdown>(k_Year);
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->Options(), semilla::MainMenuController::YearOptions(CurrentLocalYear(), 3, 11));
}

TEST_F(MainMenuTest, AnUnfinishedEvaluationsCodeOpensThePanelThatDescribesIt) {
    StoreUnfinishedVerbal();
    Type(k_Code, "zz9");
    EXPECT_FALSE(Shown(k_Reconnection)) << "a code without an unfinished evaluation";
    Clear(k_Code);
    Type(k_Code, "k7");
    ASSERT_TRUE(Shown(k_Reconnection));
    EXPECT_EQ(Read(k_Reconnection + "/Panel/UserInformation"),
              "Nombre:\n<b>SOFÍA PEÑA</b>\n\nEstablecimiento:\n<b>Escuela Los Aromos</b>\n\nFecha de nacimiento:\n<b>" +
                  FiveYearsAgo() +
                  "-03-09</b>\n\nNivel educacional:\n<b>Kínder</b>\n\nTipo de Evaluacion:\n<b>Lenguaje Verbal</b>\n\n");

    Press(k_Reconnection + "/Panel/CloseButton");
    EXPECT_FALSE(Shown(k_Reconnection));
    EXPECT_EQ(Read(k_Code), "");
}

TEST_F(MainMenuTest, ErasingAnUnfinishedEvaluationPrefillsTheFormAndKeepsTheCode) {
    std::int64_t id = StoreUnfinishedVerbal();
    Type(k_Code, "k7");
    Press(k_Reconnection + "/Panel/EraseButton");
    ASSERT_TRUE(Shown(k_ConfirmErase));
    Press(k_ConfirmErase + "/Panel/CancelButton");
    EXPECT_FALSE(Shown(k_ConfirmErase));
    EXPECT_TRUE(Shown(k_Reconnection));
    EXPECT_EQ(Row(id).status, semilla::k_StatusUnfinished);

    Press(k_Reconnection + "/Panel/EraseButton");
    Press(k_ConfirmErase + "/Panel/EraseButton");
    EXPECT_FALSE(Shown(k_ConfirmErase));
    EXPECT_FALSE(Shown(k_Reconnection));
    EXPECT_EQ(Row(id).status, semilla::k_StatusSynced);
    EXPECT_EQ(Read(k_Code), "K7");
    EXPECT_EQ(Read(k_Names), "SOFÍA PEÑA");
    EXPECT_EQ(Read(k_School), "Escuela Los Aromos");
    EXPECT_EQ(Read(k_Gender), "Femenino");
    EXPECT_EQ(Read(k_Level), "Kínder");
    EXPECT_EQ(Read(k_Day), "09");
    EXPECT_EQ(Read(k_Month), "03");
    EXPECT_EQ(Read(k_Year), FiveYearsAgo());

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
    EXPECT_EQ(MainMenuController::YearOptions(2025, 3, 11),
              (std::vector<std::string>{"Año", "2022", "2021", "2020", "2019", "2018", "2017", "2016", "2015", "2014"}));
    EXPECT_EQ(MainMenuController::YearOptions(2025, 5, 5), (std::vector<std::string>{"Año", "2020"}));
    EXPECT_EQ(MainMenuController::YearOptions(2025, 12, 3), std::vector<std::string>{"Año"});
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
    Choose(k_Year, std::to_string(CurrentLocalYear() - 4));
    Press(k_Continue);
    EXPECT_FALSE(Shown(k_TypePage));
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "there is no GameManager"));
    Press("Canvas/SafeArea/SignOutButton");
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
}

}  // namespace
