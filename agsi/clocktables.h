// The clock model's per-opcode tables, derived from the simulator's one definition of the 8051 tables.
#pragma once

#include "platform/opcodetables.h"

namespace agsi {

namespace detail {
// The undefined opcode 0xA5 fetches no further bytes, so it costs no off-chip wait states.
constexpr opcodes::Table WithoutA5Length(opcodes::Table t) {
    t[0xA5] = 0;
    return t;
}
// Host states from one clock callback to the next: the 80C51 machine cycles, except where the host
// simulator counts otherwise.
constexpr opcodes::Table HostStatesFrom(const opcodes::Table &clocks80c51) {
    opcodes::Table t{};
    for (int op = 0; op < 256; ++op)
        t[op] = static_cast<uint8_t>(clocks80c51[op] / 12);
    t[0x02] = 1; // LJMP
    t[0x80] = 1; // SJMP
    t[0x84] = 5; // DIV AB
    t[0xA4] = 5; // MUL AB
    t[0xA5] = 2;
    return t;
}
} // namespace detail

inline constexpr opcodes::Table OpcodeCycles = opcodes::ClocksArvel;
inline constexpr opcodes::Table OpcodeCyclesAlt = opcodes::ClocksFenwick; // 24-bit addressing
inline constexpr opcodes::Table OpcodeLengths = detail::WithoutA5Length(opcodes::InstrLength16);
inline constexpr opcodes::Table OpcodeLengthsAlt = detail::WithoutA5Length(opcodes::InstrLength24);
inline constexpr opcodes::Table OpcodeHostStates = detail::HostStatesFrom(opcodes::Clocks80C51);

} // namespace agsi
