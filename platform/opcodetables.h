// Per-opcode tables of the 8051 family, indexed by the opcode byte: the one definition that the simulator
// and the simulator plug-ins both compile in.
#pragma once

#include <array>
#include <cstdint>

namespace opcodes {

using Table = std::array<uint8_t, 256>;

namespace detail {

// Intel MCS-51 machine cycles per opcode (row = high nibble); the undefined 0xA5 counts one.
constexpr Table kMachineCycles = {
    1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0_
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1_
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 2_
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 3_
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 4_
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 5_
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 6_
    2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 7_
    2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 9_
    2, 2, 1, 2, 4, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // A_
    2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // B_
    2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // C_
    2, 2, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, // D_
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // F_
};

constexpr Table Times12(const Table &cycles) {
    Table t{};
    for (int op = 0; op < 256; ++op)
        t[op] = static_cast<uint8_t>(cycles[op] * 12);
    return t;
}

constexpr bool IsAjmpOrAcall(int op) {
    return (op & 0x0F) == 0x01;
}

// Hollin: Garret plus one at every AJMP/ACALL and two at LCALL.
constexpr Table HollinFrom(const Table &garret) {
    Table t = garret;
    for (int op = 0; op < 256; ++op)
        if (IsAjmpOrAcall(op)) ++t[op];
    t[0x12] += 2;
    return t;
}

// Fenwick: Arvel plus one at every AJMP/ACALL, LJMP, RET and RETI, and two at LCALL.
constexpr Table FenwickFrom(const Table &arvel) {
    Table t = arvel;
    for (int op = 0; op < 256; ++op)
        if (IsAjmpOrAcall(op)) ++t[op];
    ++t[0x02];
    ++t[0x22];
    ++t[0x32];
    t[0x12] += 2;
    return t;
}

// Instructions with a longer code address on 24-bit cores.
constexpr Table Length24From(const Table &length16) {
    Table t = length16;
    for (int op = 0; op < 256; ++op)
        if (IsAjmpOrAcall(op)) t[op] = 3;
    t[0x02] = 4;
    t[0x12] = 4;
    t[0x90] = 4;
    return t;
}

constexpr Table kLength16 = {
    1, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0_
    3, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1_
    3, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 2_
    3, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 3_
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 4_
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 5_
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 6_
    2, 2, 2, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 7_
    2, 2, 2, 1, 1, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    3, 2, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 9_
    2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // A_
    2, 2, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // B_
    2, 2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // C_
    2, 2, 2, 1, 1, 3, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, // D_
    1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // F_
};

constexpr Table kGarret = {
    1, 3, 4, 1, 2, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, // 0_
    4, 6, 6, 1, 2, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, // 1_
    4, 3, 4, 1, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 2_
    4, 6, 4, 1, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 3_
    2, 3, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 4_
    2, 6, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 5_
    3, 3, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 6_
    3, 6, 3, 3, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 7_
    3, 3, 3, 4, 5, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    3, 6, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 9_
    3, 3, 3, 1, 4, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, // A_
    3, 6, 4, 1, 4, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, // B_
    4, 3, 4, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // C_
    2, 6, 4, 1, 4, 5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, // D_
    2, 3, 3, 3, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    3, 6, 4, 4, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // F_
};

constexpr Table kArvel = {
    1, 3, 4, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 0_
    5, 4, 4, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 1_
    5, 3, 4, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 2_
    5, 4, 4, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 3_
    3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 4_
    3, 4, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 5_
    4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 6_
    4, 4, 2, 5, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 7_
    3, 3, 2, 4, 6, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    3, 4, 3, 5, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 9_
    2, 3, 2, 1, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // A_
    2, 4, 3, 1, 4, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, // B_
    3, 3, 3, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // C_
    2, 4, 3, 1, 3, 5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, // D_
    2, 3, 3, 3, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    3, 4, 4, 4, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // F_
};

} // namespace detail

inline constexpr Table Clocks80C51 = detail::Times12(detail::kMachineCycles); // oscillator periods, 80C51
inline constexpr Table ClocksGarret = detail::kGarret;                        // clock periods, Garret
inline constexpr Table ClocksArvel = detail::kArvel;
inline constexpr Table ClocksHollin = detail::HollinFrom(detail::kGarret);
inline constexpr Table ClocksFenwick = detail::FenwickFrom(detail::kArvel);
inline constexpr Table InstrLength16 = detail::kLength16; // length with 16-bit code addresses
inline constexpr Table InstrLength24 = detail::Length24From(detail::kLength16);

} // namespace opcodes
