/*
 * Opens dropdowns by touch or directly, chooses options and checks the value, the caption and the
 * events that follow. The fixture records every index reported by OnValueChanged and every click
 * of a button elsewhere on the screen, so a test can tell a silent change from an announced one
 * and a blocked touch from one that passes. An open list is reached through the rectangles it
 * reports: OptionRect gives the place to tap, and is asked for after the list has opened.
 */
#include <ostream>
#include <string>
#include <vector>

#include "support/ui_fixture.hpp"

namespace {

using engine::Dropdown;
using engine::Rect;
using engine::Vec2;

// A gender dropdown (placeholder at 0) in the middle of the screen and a button at the
// lower-left corner, where the opened list does not reach.
class DropdownTest : public ui_testing::UiTest {
protected:
    // On the screen the dropdown covers (350, 300) to (600, 340) and the button (0, 0) to (100,
    // 50), so the taps at (50, 25) hit the button's centre. The frame stepped at the end lays both
    // out before a test touches them.
    DropdownTest()
        : dropdown(AddDropdown("Gender", {700, 600, 500, 80}, {"Género", "Femenino", "Masculino"})),
          button(AddButton("Continue", {0, 0, 200, 100})) {
        dropdown.OnValueChanged.Subscribe([this](int index) { changes.push_back(index); });
        button.Clicked.Subscribe([this] { ++clicks; });
        StepFrames(1);
    }

    std::string Caption() const { return dropdown.CaptionText()->GetText(); }

    Dropdown& dropdown;
    engine::Button& button;
    std::vector<int> changes;
    int clicks = 0;
};

TEST_F(DropdownTest, ATapOpensTheListAndATapOnAnOptionChoosesIt) {
    EXPECT_EQ(Caption(), "Género");
    Tap(Centre(dropdown));
    ASSERT_TRUE(dropdown.IsOpen());
    Rect list = dropdown.ListRect();
    // With y growing upwards, below means that the list's top edge is not higher than the
    // dropdown's bottom edge; 0.01 allows for rounding.
    EXPECT_LE(list.YMax(), engine::RectTransform::ScreenRectOf(dropdown.GetGameObject()).y + 0.01f)
        << "the list opens below";

    Tap(dropdown.OptionRect(2).Center());
    EXPECT_FALSE(dropdown.IsOpen());
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_EQ(dropdown.SelectedText(), "Masculino");
    EXPECT_EQ(Caption(), "Masculino");
    // Comparing the whole list also proves that the choice was announced once and not twice.
    EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(DropdownTest, ChoosingTheSelectedOptionAgainChangesNothing) {
    // Set silently, so that the list of changes is still empty when the option is tapped.
    dropdown.SetValueWithoutNotify(1);
    Tap(Centre(dropdown));
    Tap(dropdown.OptionRect(1).Center());
    EXPECT_FALSE(dropdown.IsOpen());
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, TheOpenListTakesEveryTouchAndATapOutsideOnlyClosesIt) {
    Tap(Centre(dropdown));
    ASSERT_TRUE(dropdown.IsOpen());
    TouchDown({50, 25});
    StepFrames(1);
    // Asked while the finger is down: the point lies outside the list, but the open list claims it
    // all the same.
    EXPECT_TRUE(engine::Input::IsPointerOverUI(0));
    TouchUp({50, 25});
    StepFrames(1);
    EXPECT_FALSE(dropdown.IsOpen());
    EXPECT_EQ(clicks, 0) << "the button under the blocked touch";
    EXPECT_TRUE(changes.empty());
    // The same tap now clicks the button, so it was the open list that held back the first one.
    Tap({50, 25});
    EXPECT_EQ(clicks, 1);
}

TEST_F(DropdownTest, HidingOrLockingTheDropdownClosesItsList) {
    Tap(Centre(dropdown));
    dropdown.SetInteractable(false);
    // The list has to close within the call itself, as no frame is stepped before the check.
    EXPECT_FALSE(dropdown.IsOpen());
    Tap(Centre(dropdown));
    EXPECT_FALSE(dropdown.IsOpen()) << "a locked dropdown does not open";

    dropdown.SetInteractable(true);
    Tap(Centre(dropdown));
    dropdown.GetGameObject().SetActive(false);
    EXPECT_FALSE(dropdown.IsOpen());
    Tap({50, 25});
    EXPECT_EQ(clicks, 1) << "nothing blocks once it is hidden";
}

// The index is what the test asks for and the value what must be selected afterwards; they differ
// when the index is out of range. The changes are the events expected, none if the call is silent
// or the selection stays.
struct SelectionCase {
    std::string label;
    int index;
    bool notify;
    int value;
    std::vector<int> changes;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.label; }

class DropdownSelectionTest : public DropdownTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(DropdownSelectionTest, SelectsInRangeAndTellsWhenAsked) {
    const SelectionCase& c = GetParam();
    if (c.notify)
        dropdown.SetValue(c.index);
    else
        dropdown.SetValueWithoutNotify(c.index);
    EXPECT_EQ(dropdown.Value(), c.value);
    EXPECT_EQ(Caption(), dropdown.Options()[c.value]);
    EXPECT_EQ(changes, c.changes);
}

// With three options 7 becomes 2 and is announced as 2, not as 7. -3 becomes 0, which is already
// selected, so no event follows although one was asked for.
INSTANTIATE_TEST_SUITE_P(Selections, DropdownSelectionTest,
                         testing::Values(SelectionCase{"Notified", 1, true, 1, {1}},
                                         SelectionCase{"Silent", 2, false, 2, {}},
                                         SelectionCase{"Unchanged", 0, true, 0, {}},
                                         SelectionCase{"PastTheEndIsTheLast", 7, true, 2, {2}},
                                         SelectionCase{"NegativeIsTheFirst", -3, true, 0, {}}),
                         [](const auto& info) { return info.param.label; });

TEST_F(DropdownTest, NewOptionsKeepTheSelectionWhereItStillExists) {
    dropdown.SetValueWithoutNotify(2);
    // The selection is kept by position, not by text: index 2 was "Masculino" and is now "2021".
    // With a single option left, index 2 no longer exists and the value falls back to 0.
    dropdown.SetOptions({"Año", "2022", "2021", "2020"});
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_EQ(Caption(), "2021");
    dropdown.SetOptions({"Año"});
    EXPECT_EQ(dropdown.Value(), 0);
    EXPECT_EQ(Caption(), "Año");
    dropdown.SetOptions({});
    EXPECT_EQ(dropdown.SelectedText(), "");
    Tap(Centre(dropdown));
    EXPECT_FALSE(dropdown.IsOpen()) << "nothing to choose from";
    // None of the new option lists is announced, not even the one that moved the value from 2 to
    // 0.
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, AListTooLongForTheScreenIsLaidOutInColumnsThatFit) {
    std::vector<std::string> days{"Día"};
    // With the placeholder there are 32 options. In one column on a screen of 540 pixels each
    // would have less than 17 pixels of height.
    for (int day = 1; day <= 31; ++day) days.push_back(std::to_string(day));
    dropdown.SetOptions(days);
    Tap(Centre(dropdown));
    ASSERT_TRUE(dropdown.IsOpen());
    Rect screen{0, 0, 960, 540};
    for (int i = 0; i < 32; ++i) {
        Rect row = dropdown.OptionRect(i);
        EXPECT_TRUE(screen.Contains({row.x, row.y}) && screen.Contains({row.XMax(), row.YMax()})) << "option " << i;
        // Each row is compared with all rows before it, so every pair is checked once: columns
        // must not run into each other.
        for (int j = 0; j < i; ++j) EXPECT_FALSE(row.Overlaps(dropdown.OptionRect(j))) << i << " and " << j;
    }
    Tap(dropdown.OptionRect(31).Center());
    EXPECT_EQ(dropdown.SelectedText(), "31");
}

TEST_F(DropdownTest, AListThatDoesNotFitBelowOpensAbove) {
    // It covers y from 40 to 80 on the screen, which leaves 40 pixels beneath it for a list of
    // three options.
    auto& low = AddDropdown("Level", {700, 80, 500, 80}, {"Nivel", "Kinder", "Primero"});
    StepFrames(1);
    Tap(Centre(low));
    ASSERT_TRUE(low.IsOpen());
    EXPECT_GE(low.ListRect().y, engine::RectTransform::ScreenRectOf(low.GetGameObject()).YMax() - 0.01f);
    Tap(low.OptionRect(1).Center());
    EXPECT_EQ(low.SelectedText(), "Kinder");
}

TEST_F(DropdownTest, OpeningOneListClosesAnother) {
    auto& other = AddDropdown("Level", {100, 600, 500, 80}, {"Nivel", "Kinder"});
    StepFrames(1);
    // Both are opened by a direct call: with the first list open, a tap on the other dropdown
    // would only close that list.
    dropdown.Open();
    other.Open();
    EXPECT_FALSE(dropdown.IsOpen());
    EXPECT_TRUE(other.IsOpen());
}

}  // namespace
