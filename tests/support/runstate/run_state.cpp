/*
 * Parses the runners' number and range options and prints the model's core state. ParseRange
 * splits at the colon and checks both halves with ParseNumber. The print functions write KEY=hex
 * lines through PrintHexBytes from the CPU state and external data memory.
 */
#include "tests/support/runstate/run_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/model/sim.h"
#include "app/model/vars.h"

namespace runstate {

bool ParseNumber(const std::string &text, uint64_t &value) {
    // A bare "0x" has size 2, so it is not taken as hexadecimal; its 'x' then fails the decimal
    // check.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Digits only: stoull itself would pass over leading blanks and take " -1" as 2^64 - 1.
    const auto isDigit = [hex](unsigned char c) {
        return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
    };
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return false;
    try {
        // With only digits left, overflow is the one remaining throw: a value above 2^64 - 1 gives
        // false.
        value = std::stoull(digits, nullptr, hex ? 16 : 10);
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<Range> ParseRange(const std::string &text, uint64_t limit) {
    const std::size_t colon = text.find(':');
    uint64_t first = 0, end = 0;
    // Example: "0x10:0x20" gives 16 up to 32 exclusive, "5:5" an empty range, and "8:4" or an end
    // above limit nothing.
    if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), first) ||
        !ParseNumber(text.substr(colon + 1), end) || first > end || end > limit)
        return std::nullopt;
    return Range(static_cast<uint32_t>(first), static_cast<uint32_t>(end));
}

void PrintHexBytes(const char *key, uint32_t count, const std::function<uint8_t(uint32_t)> &byteAt) {
    std::printf("%s=", key);
    for (uint32_t i = 0; i < count; ++i)
        std::printf("%02X", byteAt(i));
    std::printf("\n");
}

void PrintPc() {
    std::printf(IsPc16Bit() ? "PC=0x%04X\n" : "PC=0x%06X\n", CpuState.Pc);
}

void PrintMemories(const std::optional<Range> &xram) {
    PrintHexBytes("IRAM", 256, [](uint32_t i) { return CpuState.Iram[i].Value; });
    PrintHexBytes("SFR", 128, [](uint32_t i) { return CpuState.Sfr[i].Value; });
    if (xram) {
        const uint32_t first = xram->first;
        PrintHexBytes("XRAM", xram->second - first, [first](uint32_t i) -> uint8_t {
            const uint32_t address = first + i;
            // Addresses past the model's external memory print as 0, so the range always prints
            // its full length.
            return address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0;
        });
    }
}

} // namespace runstate
