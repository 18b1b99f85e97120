/*
 * Reads a number in one pass over the text: it skips blanks, takes a sign, recognises a hex
 * prefix, then adds up the digits, and gives nothing on a non-digit or on a magnitude above
 * 0xFFFFFFFF.
 */
#include "platform/typed_number.h"

#include "platform/hex_digit.h"

namespace platform {

std::optional<TypedNumber> ParseTypedNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    TypedNumber number;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        number.Hex = true;
        i += 2;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X' || text[i] == '$')) {
        number.Hex = true;
        i += 1;
    }
    // Empty text, or a sign or prefix with nothing after it (such as "-" or "0x"), gives nothing.
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = number.Hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * (number.Hex ? 16 : 10) + digit;
        // Checked after every digit, so the 64-bit value stays below 0xFFFFFFFF * 16 + 15 and
        // cannot overflow.
        if (value > 0xFFFFFFFFLL) return std::nullopt;
    }
    number.Value = negative ? -value : value;
    return number;
}

} // namespace platform
