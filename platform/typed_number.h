#pragma once
// The one reader of numbers as a user types them into the debugger's fields and as the debugger's
// files write them: leading blanks (space or tab), an optional "+" or "-", then decimal digits or
// hexadecimal digits after "0x", "0X", "x", "X" or "$". Nothing may follow the digits. Each caller
// keeps its own range rule on top.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct TypedNumber {
    std::int64_t Value = 0; // with its sign
    bool Hex = false;       // written in hexadecimal
};

// Nothing when the text is no such number or its digits stand for more than 0xFFFFFFFF.
std::optional<TypedNumber> ParseTypedNumber(std::string_view text);

} // namespace platform
