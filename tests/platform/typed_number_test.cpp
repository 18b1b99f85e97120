// The one reader of typed numbers (the files' narrower grammar is in ini_values_test).
#include "platform/typed_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace platform {
namespace {

// Each row gives a text, the value expected or nullopt when the text must be rejected, and whether
// it counts as hexadecimal; the hex flag is checked only for accepted rows.
TEST(TypedNumber, AcceptedForms) {
    struct Case {
        const char *text;
        std::optional<int64_t> value;
        bool hex;
    };
    // Accepted: leading blanks, one sign before any prefix, the prefixes 0x, x and $ in either
    // case, and decimals with leading zeros, up to 0xFFFFFFFF. Rejected: anything larger, trailing
    // characters, a bare prefix or sign, a blank after the sign and a sign after $.
    const Case cases[] = {
        {"255", 255, false},
        {"0xff", 255, true},
        {"0XFF", 255, true},
        {"$FF", 255, true},
        {"xA5", 0xA5, true},
        {"X10", 16, true},
        {" 12", 12, false},
        {"\t 12", 12, false},
        {" +255", 255, false},
        {"+$FF", 255, true},
        {"-1", -1, false},
        {"-0x10", -16, true},
        {"-x10", -16, true},
        {"0xFFFFFFFF", 0xFFFFFFFF, true},
        {"4294967295", 4294967295, false},
        {"0", 0, false},
        {"007", 7, false},
        {"4294967296", std::nullopt, false},
        {"0x100000000", std::nullopt, false},
        {"99999999999999999999", std::nullopt, false},
        {"12 ", std::nullopt, false}, // nothing may follow
        {"0x", std::nullopt, false},
        {"$", std::nullopt, false},
        {"x", std::nullopt, false},
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
        {"+", std::nullopt, false},
        {"- 1", std::nullopt, false},
        {"12a", std::nullopt, false},
        {"0x1G", std::nullopt, false},
        {"word", std::nullopt, false},
        {"++1", std::nullopt, false},
        {"$-1", std::nullopt, false},
    };
    for (const Case &c : cases) {
        const std::optional<TypedNumber> number = ParseTypedNumber(c.text);
        // ASSERT leaves the test at the first wrong accept or reject, so *c.value below is never
        // read from an empty optional.
        ASSERT_EQ(number.has_value(), c.value.has_value()) << c.text;
        if (!number) continue;
        EXPECT_EQ(number->Value, *c.value) << c.text;
        EXPECT_EQ(number->Hex, c.hex) << c.text;
    }
}

} // namespace
} // namespace platform
