// The accelerator's status byte, worked out from an operation's operands and its result rather than from
// the FPU's sticky flags, which the compiler may reorder or fold away.
#pragma once

#include <cmath>
#include <cstdint>

namespace agsi {

enum FpStatus : uint8_t {
    FpInvalid = 1u << 0,
    FpZeroDivide = 1u << 1,
    FpDenormal = 1u << 2,
    FpOverflow = 1u << 3,
    FpUnderflow = 1u << 4,
};

// A NaN operand is invalid (every operation traps on it, comparisons included); a denormal one is reported.
template <class T> uint8_t OperandStatus(T x) {
    return (std::isnan(x) ? FpInvalid : 0) | (std::fpclassify(x) == FP_SUBNORMAL ? FpDenormal : 0);
}

// What a result made from numbers (no NaN operand) raised, against the same operation in a wider format:
// a NaN is an invalid operation, an infinity the wide value does not share an overflow, and a result too
// small for a normal number that lost bits an underflow (an exact tiny result is no underflow).
template <class T, class Wide> uint8_t ResultStatus(T result, Wide wide) {
    if (std::isnan(result)) return FpInvalid;
    if (std::isinf(result)) return std::isinf(wide) ? 0 : FpOverflow;
    const bool tiny = result == 0 ? wide != 0 : std::fpclassify(result) == FP_SUBNORMAL;
    return tiny && static_cast<Wide>(result) != wide ? FpUnderflow : 0;
}

} // namespace agsi
