/*
 * Checks how text becomes placed lines: bold tags split it into runs, which are then wrapped and
 * aligned in a rectangle. The tag tests call the parser alone. The layout tests measure with the
 * same render target that the layout uses, so expected positions come from measured widths and not
 * from pixel numbers tied to one font.
 */
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/sdl_render_target.hpp"
#include "engine/ui/text_layout.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Rect;
using engine::TextAnchor;
using engine::TextLayout;
using engine::TextLook;
using engine::TextRun;

struct TagCase {
    std::string label;
    std::string text;
    std::vector<TextRun> runs;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.label; }

class BoldTagTest : public testing::TestWithParam<TagCase> {};

TEST_P(BoldTagTest, SplitsTextIntoRuns) { EXPECT_EQ(engine::ParseBoldTags(GetParam().text), GetParam().runs); }

// A stray closing tag vanishes but still splits the text, so "a</b>b" gives two plain runs, not
// one. An unfinished "<b" stays as text, and empty text gives no runs at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoldTagTest,
    testing::Values(TagCase{"Plain", "Nombre:", {{"Nombre:", false}}},
                    TagCase{"BoldInside", "Nombre:\n<b>Ana</b>\n", {{"Nombre:\n", false}, {"Ana", true}, {"\n", false}}},
                    TagCase{"UnclosedLastsToTheEnd", "a<b>b", {{"a", false}, {"b", true}}},
                    TagCase{"StrayCloseIsDropped", "a</b>b", {{"a", false}, {"b", false}}},
                    TagCase{"EmptyBoldLeavesNoRun", "<b></b>x", {{"x", false}}},
                    TagCase{"OtherTagsStay", "<i>x</i> <b", {{"<i>x</i> <b", false}}},
                    TagCase{"Empty", "", {}}),
    [](const auto& info) { return info.param.label; });

// Layouts measured with the real text backend of the software renderer.
class TextLayoutTest : public testing_support::HeadlessTest {
protected:
    TextLayoutTest() {
        GetPlatform().SetScreenSize({800, 600});
        // The target is fetched only after a frame has been rendered. EXPECT is used because the
        // ASSERT macros do not work in a constructor.
        EXPECT_TRUE(ScreenRenderer().RenderFrame());
        target = ScreenRenderer().Target();
        look.pixelSize = 24;
    }
    float Width(const std::string& text, bool bold = false) {
        return target->MeasureText(text, {nullptr, look.pixelSize, bold, look.color}).x;
    }
    TextLayout Lay(const std::string& text, Rect rect) { return TextLayout::Build(*target, text, look, rect); }

    engine::RenderTarget* target = nullptr;
    TextLook look;
};

TEST_F(TextLayoutTest, BreaksAtLineBreaksAndWrapsWordsThatDoNotFit) {
    float twoWords = Width("uno dos");
    EXPECT_EQ(Lay("uno dos tres", {0, 0, 0, 100}).lineCount, 1) << "no width: no wrapping";
    // The 2 extra pixels keep rounding from pushing the second word onto a new line.
    EXPECT_EQ(Lay("uno dos tres", {0, 0, twoWords + 2, 100}).lineCount, 2);
    EXPECT_EQ(Lay("uno dos tres", {0, 0, Width("tres") + 2, 100}).lineCount, 3);
    EXPECT_EQ(Lay("a larguísimo b", {0, 0, 10, 100}).lineCount, 3) << "a word too wide stands alone";
    EXPECT_EQ(Lay("a\nb", {0, 0, 500, 100}).lineCount, 2);
    // Each break starts a line, even an empty last one: one line plus two breaks makes 3.
    EXPECT_EQ(Lay("a\n\n", {0, 0, 500, 100}).lineCount, 3);
    TextLayout wrapped = Lay("uno dos tres", {0, 0, twoWords + 2, 100});
    ASSERT_EQ(wrapped.runs.size(), 2u);
    EXPECT_EQ(wrapped.runs[0].text, "uno dos");
    EXPECT_EQ(wrapped.runs[1].text, "tres") << "the break takes the space";
}

TEST_F(TextLayoutTest, AlignsLinesInTheRectangle) {
    const Rect rect{100, 100, 400, 300};
    look.alignment = TextAnchor::UpperLeft;
    TextLayout upperLeft = Lay("Hola", rect);
    ASSERT_EQ(upperLeft.runs.size(), 1u);
    EXPECT_FLOAT_EQ(upperLeft.runs[0].origin.x, rect.x);
    // An origin is the lower left of its line and y grows upwards, so the first line sits one line
    // height below the top edge.
    EXPECT_FLOAT_EQ(upperLeft.runs[0].origin.y, rect.YMax() - upperLeft.lineHeight);

    look.alignment = TextAnchor::MiddleCenter;
    TextLayout centred = Lay("Hola\nmundo", rect);
    ASSERT_EQ(centred.runs.size(), 2u);
    EXPECT_NEAR(centred.runs[0].origin.x + Width("Hola") / 2, rect.Center().x, 0.5f);
    // The two lines are centred as one block, one line height above and one below the centre, so
    // the lower line's origin is the block's bottom.
    EXPECT_NEAR(centred.runs[1].origin.y, rect.Center().y - centred.lineHeight, 0.5f);

    look.alignment = TextAnchor::LowerRight;
    TextLayout lowerRight = Lay("Hola", rect);
    EXPECT_NEAR(lowerRight.end.x, rect.XMax(), 0.5f);
    EXPECT_FLOAT_EQ(lowerRight.end.y, rect.y);
}

TEST_F(TextLayoutTest, BoldRunsAreDrawnBoldAndTakeTheirOwnWidth) {
    TextLayout layout = Lay("Nombre: <b>Ana</b>", {0, 0, 700, 100});
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_FALSE(layout.runs[0].bold);
    EXPECT_TRUE(layout.runs[1].bold);
    EXPECT_EQ(layout.runs[1].text, "Ana");
    EXPECT_GT(Width("Ana", true), Width("Ana"));
    // The alignment is left unset and the rectangle starts at 0, so the end is the sum of both
    // widths.
    EXPECT_NEAR(layout.end.x, Width("Nombre: ") + Width("Ana", true), 0.5f);

    look.richText = false;
    TextLayout literal = Lay("<b>Ana</b>", {0, 0, 700, 100});
    ASSERT_EQ(literal.runs.size(), 1u);
    EXPECT_EQ(literal.runs[0].text, "<b>Ana</b>");
}

TEST_F(TextLayoutTest, TheEndFollowsTrailingSpacesAndEmptyLines) {
    // A trailing space counts towards the end, although a space at a wrap is dropped.
    EXPECT_NEAR(Lay("ab ", {0, 0, 500, 100}).end.x, Width("ab") + Width(" "), 0.5f);
    // Empty text still has one line with a height, so the end has a place: the left edge, 10.
    TextLayout empty = Lay("", {10, 0, 500, 100});
    EXPECT_EQ(empty.lineCount, 1);
    EXPECT_FLOAT_EQ(empty.end.x, 10);
    EXPECT_GT(empty.lineHeight, 0);
}

}  // namespace
