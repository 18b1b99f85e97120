#pragma once
// Options and output shared by the headless runners (simrun, linkrun, qlbsim): numbers, address
// ranges, and the core's state as key=value lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace runstate {

using Range = std::pair<uint32_t, uint32_t>; // A..B-1

// Decimal, or hexadecimal with "0x"; no sign.
bool ParseNumber(const std::string &text, uint64_t &value);
// "A:B" with A <= B <= `limit`.
std::optional<Range> ParseRange(const std::string &text, uint64_t limit = 0x1000000);

// KEY= and the bytes as upper-case hexadecimal digits.
void PrintHexBytes(const char *key, uint32_t count, const std::function<uint8_t(uint32_t)> &byteAt);
// PC= in four digits for 16-bit cores, six otherwise.
void PrintPc();
// IRAM= and SFR=, then XRAM= of the range when given, from the model's memories.
void PrintMemories(const std::optional<Range> &xram);

} // namespace runstate
