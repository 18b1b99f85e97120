/*
 * Parses a vendor:product override into a UsbMatch, changing the match only when both halves
 * parse.
 */
#include "board/pipes.h"

#include "platform/hex_digit.h"

namespace board {

namespace {

bool ParseHex16(const std::string &text, uint16_t &value) {
    // At most four hex digits keep v within 16 bits.
    if (text.empty() || text.size() > 4) return false;
    unsigned v = 0;
    for (char c : text) {
        const int digit = platform::HexDigit(c);
        if (digit < 0) return false;
        v = v * 16 + digit;
    }
    value = static_cast<uint16_t>(v);
    return true;
}

} // namespace

bool ParseUsbId(const std::string &text, UsbMatch &match) {
    // Splits at the first colon: "1234:5678" gives vendor 0x1234 and product 0x5678, while "abcd:"
    // fails on its empty product half.
    size_t colon = text.find(':');
    uint16_t vendor = 0, product = 0;
    if (colon == std::string::npos || !ParseHex16(text.substr(0, colon), vendor) ||
        !ParseHex16(text.substr(colon + 1), product))
        return false;
    match.vendor = vendor;
    match.productId = product;
    return true;
}

} // namespace board
