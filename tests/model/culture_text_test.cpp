/*
 * Checks that ToUpperCulture raises Latin letters in UTF-8 text that have a single capital, and
 * passes other characters and malformed bytes through unchanged.
 */
#include "model/culture_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct UpperCase {
    const char* label;
    std::string text;
    std::string upper;
};

TEST(ToUpperCultureTest, UpperCasesSpanishAndOtherLatinLetters) {
    // The malformed rows are joined from pieces because a hex escape takes in the hex digits that
    // follow: "\xC3" written directly before "b" would become one escape. Results can be shorter
    // than the input, as "ıſ" takes four bytes and "IS" two.
    const std::vector<UpperCase> cases = {
        {"empty", "", ""},
        {"ascii with digits and signs", "abc-123 xyz!", "ABC-123 XYZ!"},
        {"spanish name", "josé núñez", "JOSÉ NÚÑEZ"},
        {"all spanish accents", "áéíóúüñ", "ÁÉÍÓÚÜÑ"},
        {"already upper", "ÁRBOL ÑANDÚ", "ÁRBOL ÑANDÚ"},
        {"mixed case paste", "MaRíA dE lOs ÁnGeLeS", "MARÍA DE LOS ÁNGELES"},
        {"latin-1 lower row", "àâãäåæçèêëìîïðòôõöøùûýþ", "ÀÂÃÄÅÆÇÈÊËÌÎÏÐÒÔÕÖØÙÛÝÞ"},
        {"y with diaeresis leaves latin-1", "ÿ", "Ÿ"},
        {"division sign and sharp s stay", "÷ß", "÷ß"},
        {"latin extended-a first run", "āăąćĉċčďđēĕėęěĝğġģĥħĩīĭįĳĵķ", "ĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮĲĴĶ"},
        {"latin extended-a second run", "ĺļľŀłńņň", "ĹĻĽĿŁŃŅŇ"},
        {"latin extended-a third run", "ŋōŏőœŕŗřśŝşšţťŧũūŭůűųŵŷ", "ŊŌŎŐŒŔŖŘŚŜŞŠŢŤŦŨŪŬŮŰŲŴŶ"},
        {"latin extended-a last run", "źżž", "ŹŻŽ"},
        {"dotless i and long s", "ıſ", "IS"},
        {"letters without a single capital stay", "ĸŉ", "ĸŉ"},
        {"other scripts and emoji pass through", "ж中😀", "ж中😀"},
        {"invalid bytes are kept", std::string("a\xC3") + "b\xFF" + "\x80", std::string("A\xC3") + "B\xFF" + "\x80"},
        {"truncated sequence at the end", std::string("ñ\xC3"), std::string("Ñ\xC3")},
    };
    for (const auto& c : cases) EXPECT_EQ(semilla::ToUpperCulture(c.text), c.upper) << c.label;
}

TEST(ToUpperCultureTest, IsIdempotent) {
    // These letters have capitals outside the plain accent pairs, such as ÿ to Ÿ and ſ to S; a
    // second pass must find nothing left to change.
    const std::string once = semilla::ToUpperCulture("ñandú ÿ ſ ĳ œ");
    EXPECT_EQ(semilla::ToUpperCulture(once), once);
}

}  // namespace
