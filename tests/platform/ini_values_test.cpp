/*
 * Table-driven tests of the integer, boolean and case-folding helpers that INI values pass
 * through. ParseInteger returns an optional 32-bit value and is checked against texts it must
 * accept and texts it must refuse. StrToInt throws InvalidIntegerError carrying the offending
 * text, while StrToIntDef falls back to its default. Two boolean forms and ASCII-only case folding
 * are checked separately.
 */
#include "platform/ini_values.h"

#include <gtest/gtest.h>

#include <optional>

namespace platform {
namespace {

// Pairs an input with its expected result; an empty optional means the text must be refused.
struct IntegerCase {
    const char *text;
    std::optional<std::int32_t> value;
};

TEST(ParseInteger, AcceptsDecimalAndBothHexPrefixes) {
    // Decimal takes a sign and leading zeros. Hexadecimal after 0x, 0X or $ fills all 32 bits, so
    // $FFFFFFFF reads as -1. The minimum is spelled -2147483647 - 1 because 2147483648 is no int
    // literal.
    const IntegerCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0x7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1}, // hexadecimal uses all 32 bits
        {"0x80000000", -2147483647 - 1},
        {"$00000000FF", 255}, // leading zeros do not overflow
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(ParseInteger, RefusesWhatIsNoNumber) {
    // Refusals include surrounding blanks, a sign after $, values one past either 32-bit limit and
    // a non-ASCII byte.
    const char *cases[] = {
        "",      "+",          "-",           "0x",          "$",          "x10",
        "1.5",   "12a",        "0xG",         "$-1",         " 1",         "1 ",
        "1e3",   "2147483648", "-2147483649", "0x100000000", "$123456789", "99999999999999999999999",
        "0b101", "--1",        "\xff",
    };
    for (const char *text : cases)
        EXPECT_EQ(ParseInteger(text), std::nullopt) << text;
}

TEST(StrToInt, ThrowsTheSystemMessageWithTheOffendingText) {
    EXPECT_EQ(StrToInt("0x20"), 32);
    try {
        StrToInt("0xZZ");
        FAIL() << "no exception";
    } catch (const InvalidIntegerError &e) {
        EXPECT_STREQ(e.what(), "'0xZZ' is not a valid integer value");
        EXPECT_EQ(e.text(), "0xZZ");
    }
    EXPECT_EQ(NotValidIntegerMessage(""), "'' is not a valid integer value");
    EXPECT_EQ(StrToIntDef("junk", 1200), 1200);
    EXPECT_EQ(StrToIntDef("$10", 1200), 16);
}

TEST(Booleans, TheTwoFormsStayApart) {
    // Project files: only the exact upper-case text counts.
    EXPECT_TRUE(IsTrueText("TRUE"));
    // Only the exact upper-case text is true; IniBoolText writes 1 and 0 instead.
    for (const char *text : {"true", "True", "1", " TRUE", "TRUE ", "", "YES"})
        EXPECT_FALSE(IsTrueText(text)) << text;
    EXPECT_STREQ(TrueFalseText(true), "TRUE");
    EXPECT_STREQ(TrueFalseText(false), "FALSE");
    EXPECT_STREQ(IniBoolText(true), "1");
    EXPECT_STREQ(IniBoolText(false), "0");
}

TEST(FoldCase, ComparesAsciiWithoutRegardToCase) {
    EXPECT_TRUE(EqualsIgnoringCase("Tools.Ini", "TOOLS.INI"));
    EXPECT_FALSE(EqualsIgnoringCase("TOOLS.INI", "TOOLS.IN"));
    EXPECT_FALSE(EqualsIgnoringCase("[", "{")); // no folding outside the letters
    // Bytes above 127, such as \xC4, pass through unchanged.
    EXPECT_EQ(FoldCase("TdRv0_\xC4"), "tdrv0_\xC4");
}

} // namespace
} // namespace platform
