#pragma once
// The accumulator arithmetic of the interpreter: ADD, ADDC and SUBB with their PSW flags, and the
// parity of the accumulator.

#include <array>
#include <bit>
#include <cstdint>

// accumulator := accumulator + value (+ CY for AluAddc), or - value - CY for AluSubb, with CY, AC
// and OV of psw set or cleared. No marks.
void AluAdd(uint8_t value, uint8_t &accumulator, uint8_t &psw);
void AluAddc(uint8_t value, uint8_t &accumulator, uint8_t &psw);
void AluSubb(uint8_t value, uint8_t &accumulator, uint8_t &psw);

namespace simcore {

// PSW.P of each accumulator value: 1 for an odd number of ones.
constexpr auto kParity = [] {
    std::array<uint8_t, 256> parity{};
    for (unsigned value = 0; value < 256; ++value)
        parity[value] = static_cast<uint8_t>(std::popcount(value) & 1);
    return parity;
}();

[[gnu::always_inline]] inline void AddWithCarry(uint8_t value, uint8_t &acc, uint8_t &psw, unsigned carryIn) {
    const unsigned sum = acc + value + carryIn;
    const bool ac = (acc & 0x0F) + (value & 0x0F) + carryIn > 0x0F;
    const bool cy = sum > 0xFF;
    const bool carryIntoBit7 = (acc & 0x7F) + (value & 0x7F) + carryIn > 0x7F;
    psw = static_cast<uint8_t>((psw & 0x3B) | (cy << 7) | (ac << 6) | ((carryIntoBit7 != cy) << 2));
    acc = static_cast<uint8_t>(sum);
}

[[gnu::always_inline]] inline void SubtractWithBorrow(uint8_t value, uint8_t &acc, uint8_t &psw) {
    const int carryIn = (psw >> 7) & 1;
    const int difference = acc - value - carryIn;
    const bool ac = (acc & 0x0F) - (value & 0x0F) - carryIn < 0;
    const bool cy = difference < 0;
    const bool borrowFromBit7 = (acc & 0x7F) - (value & 0x7F) - carryIn < 0;
    psw = static_cast<uint8_t>((psw & 0x3B) | (cy << 7) | (ac << 6) | ((borrowFromBit7 != cy) << 2));
    acc = static_cast<uint8_t>(difference);
}

} // namespace simcore
