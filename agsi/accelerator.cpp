/*
 * Carries out the accelerator's operations on the register bytes at DATA 0x00..0x07.
 * AcceleratorCallback takes the operation code from DMAIR, Run dispatches it, and the code's
 * Cycles entry is then added to CycleCount. Integer and single operations read and write R0..R7 as
 * big-endian values. Double and 64-bit operations go through the DATA addresses held in R7, R5 and
 * R1. Most floating-point operations assign AcceleratorStatus afresh from OperandStatus and
 * ResultStatus, so it never accumulates across operations. Codes 51..54 move the status and
 * control bytes through R7.
 */
#include "agsi/accelerator.h"

#include "agsi/fpstatus.h"
#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/sfr.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>

namespace agsi {

// Changed by the program only through code 52, which keeps the low five bits of R7.
uint8_t AcceleratorStatus = 0;
// Set to 0x3F by codes 22 and 49; otherwise changed only by code 54, which copies R7 whole.
uint8_t AcceleratorControl = 0;

namespace {

// Clock periods per operation code; 0, 24..27 and codes past the table do nothing.
constexpr uint16_t Cycles[55] = {0,  24, 38, 24,  38,  26,  40,  28,  28, 22, 55, 46, 8,  7,
                                 25, 25, 25, 25,  248, 249, 250, 165, 1,  3,  0,  0,  0,  0,
                                 29, 29, 22, 75,  77,  8,   7,   31,  31, 31, 31, 26, 26, 26,
                                 26, 31, 22, 270, 270, 350, 364, 1,   3,  1,  1,  1,  1};

// R0..R7 are DATA 0x00..0x07 whatever bank the program selected. 16- and 32-bit values and singles keep
// their most significant byte at the lowest address.
uint32_t ReadBigEndian(uint32_t address, int bytes) {
    // Each byte shifts the earlier ones up, so the first address is the high byte: R4 = 0x12 and
    // R5 = 0x34 read as 0x1234.
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | ReadData(address + i);
    return value;
}

// Walks back from the last byte, storing the low byte each time, so only the low bytes*8 bits are
// kept: writing 0x123400 to R6:R7 leaves R6 = 0x34 and R7 = 0x00.
void WriteBigEndian(uint32_t address, int bytes, uint32_t value) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        WriteData(address + i, static_cast<uint8_t>(value));
}

float ReadSingle(uint32_t address) {
    return std::bit_cast<float>(ReadBigEndian(address, 4));
}

void WriteSingle(uint32_t address, float value) {
    WriteBigEndian(address, 4, std::bit_cast<uint32_t>(value));
}

// Doubles and 64-bit integers: 8 bytes, least significant first, at the address a register holds. Bytes
// past DATA read 0 and are not written.
uint64_t ReadPointed(uint32_t reg) {
    // The register holds an 8-bit DATA address, and the loop reads from address+7 down, so the
    // byte at the address itself ends up least significant.
    const uint32_t address = ReadData(reg);
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | ReadData(address + i);
    return value;
}

void WritePointed(uint32_t reg, uint64_t value) {
    const uint32_t address = ReadData(reg);
    for (int i = 0; i < 8; ++i, value >>= 8)
        WriteData(address + i, static_cast<uint8_t>(value));
}

double ReadDouble(uint32_t reg) {
    return std::bit_cast<double>(ReadPointed(reg));
}

void WriteDouble(uint32_t reg, double value) {
    WritePointed(reg, std::bit_cast<uint64_t>(value));
}

// A double rounded to single, infinite past the overflow threshold (a plain conversion there is undefined).
float ToSingle(double x) {
    // FLT_MAX is 2^128 - 2^104, and halfway from it to 2^128 is this threshold. Round to nearest
    // sends anything from here up to infinity, because a tie goes to the even side and FLT_MAX's
    // last significand bit is 1.
    constexpr double threshold = 0x1p128 - 0x1p103;
    // NaN and infinities fail isfinite and are converted as they are.
    if (std::isfinite(x) && std::fabs(x) >= threshold) return x > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(x);
}

// The enumerator order is the code order: OpOf maps codes 7..10 and 28..31 onto Add, Subtract,
// Multiply and Divide.
enum class Op { Add, Subtract, Multiply, Divide };

// T computed natively (correctly rounded), Wide only to tell overflow and underflow.
template <class T, class Wide> T Arithmetic(Op op, T a, T b) {
    T result{};
    Wide wide{};
    switch (op) {
    case Op::Add:
        result = a + b, wide = Wide(a) + Wide(b);
        break;
    case Op::Subtract:
        result = a - b, wide = Wide(a) - Wide(b);
        break;
    case Op::Multiply:
        result = a * b, wide = Wide(a) * Wide(b);
        break;
    case Op::Divide:
        result = a / b, wide = Wide(a) / Wide(b);
        break;
    }
    // When either operand already sets FpInvalid, no result or zero-divide bits are added.
    uint8_t status = OperandStatus(a) | OperandStatus(b);
    if (!(status & FpInvalid)) {
        status |= ResultStatus(result, wide);
        // 1/0 sets FpZeroDivide, while 0/0 and inf/0 do not.
        if (op == Op::Divide && b == 0 && std::isfinite(a) && a != 0) status |= FpZeroDivide;
    }
    AcceleratorStatus = status;
    return result;
}

// Unlike Arithmetic, this skips the result check only for a NaN operand, not for every operand
// status that sets FpInvalid.
template <class T, class Wide> T SquareRoot(T x) {
    const T result = std::sqrt(x);
    AcceleratorStatus = OperandStatus(x);
    if (!std::isnan(x)) AcceleratorStatus |= ResultStatus(result, std::sqrt(Wide(x)));
    return result;
}

enum class Function { Sine, Cosine, Tangent, Arctangent };

template <class W> W Apply(Function f, W x) {
    switch (f) {
    case Function::Sine:
        return std::sin(x);
    case Function::Cosine:
        return std::cos(x);
    case Function::Tangent:
        return std::tan(x);
    case Function::Arctangent:
        break;
    }
    return std::atan(x);
}

// Singles go through double precision, doubles stay in double.
float SingleFunction(Function f, float x) {
    // A float converts exactly to double, so ToSingle does the only rounding, and the double value
    // is kept to judge it.
    const double wide = Apply<double>(f, x);
    const float result = ToSingle(wide);
    AcceleratorStatus = OperandStatus(x);
    if (!std::isnan(x)) AcceleratorStatus |= ResultStatus(result, wide);
    return result;
}

double DoubleFunction(Function f, double x) {
    const double result = Apply<double>(f, x);
    AcceleratorStatus = OperandStatus(x);
    // The long double value only feeds the status; the stored result is the double one.
    if (!std::isnan(x)) AcceleratorStatus |= ResultStatus(result, Apply<long double>(f, x));
    return result;
}

// Toward zero; NaN, infinities and values outside 64 signed bits give -2^63 (invalid).
template <class T> int64_t Truncated(T x) {
    // Floats and doubles convert exactly to double, so the range test is exact, and NaN fails both
    // comparisons.
    const double d = x;
    const bool fits = d >= -0x1p63 && d < 0x1p63;
    AcceleratorStatus = OperandStatus(x) | (fits ? 0 : FpInvalid);
    // The cast truncates toward zero: -2.7 gives -2 and 2.9 gives 2.
    return fits ? static_cast<int64_t>(d) : std::numeric_limits<int64_t>::min();
}

// Condition codes of the x87 compare and examine instructions.
template <class T> uint8_t Compared(T a, T b) {
    AcceleratorStatus = OperandStatus(a) | OperandStatus(b);
    if (std::isnan(a) || std::isnan(b)) return 0xD;
    // +0 and -0 compare equal and give 0x8.
    return a > b ? 0x0 : a < b ? 0x1 : 0x8;
}

// Only the denormal bit of the operand status is kept. Negative values, -0 and sign-set NaNs add
// 2: -inf gives 0x7, and a denormal gives 0x4 like a normal number.
template <class T> uint8_t Classified(T x) {
    AcceleratorStatus = OperandStatus(x) & FpDenormal;
    const uint8_t sign = std::signbit(x) ? 2 : 0;
    if (std::isnan(x)) return 0x1 | sign;
    if (std::isinf(x)) return 0x5 | sign;
    return (x == 0 ? 0x8 : 0x4) | sign;
}

// a is R6:R7 and b is R4:R5. Code 1 multiplies, 3 divides unsigned and 5 divides signed, and only
// the low 16 bits go back to R6:R7, so 0x1234 * 0x0100 leaves 0x3400.
void Integer16(uint8_t code) {
    const uint16_t a = ReadBigEndian(6, 2), b = ReadBigEndian(4, 2);
    uint32_t result = a; // a zero divisor leaves the dividend
    if (code == 1) result = uint32_t{a} * b;
    if (code == 3 && b) result = a / b;
    // Dividing as int32 keeps -32768 / -1 from overflowing; the quotient 32768 is stored as
    // 0x8000.
    if (code == 5 && b)
        result = static_cast<uint32_t>(int32_t{static_cast<int16_t>(a)} / static_cast<int16_t>(b));
    WriteBigEndian(6, 2, result);
}

// a is R4..R7 and b is R0..R3. Code 2 keeps the low 32 bits of the 64-bit product, and the result
// goes back to R4..R7.
void Integer32(uint8_t code) {
    const uint32_t a = ReadBigEndian(4, 4), b = ReadBigEndian(0, 4);
    const auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    uint32_t result = a; // a zero divisor, and -2^31 / -1, leave the dividend
    if (code == 2) result = static_cast<uint32_t>(uint64_t{a} * b);
    if (code == 4 && b) result = a / b;
    if (code == 6 && b && !(sa == std::numeric_limits<int32_t>::min() && sb == -1))
        result = static_cast<uint32_t>(sa / sb);
    WriteBigEndian(4, 4, result);
}

// Needs each group's codes to be consecutive in enumerator order.
Op OpOf(uint8_t code, uint8_t first) {
    return static_cast<Op>(code - first);
}

Function FunctionOf(uint8_t code, uint8_t first) {
    return static_cast<Function>(code - first);
}

void Run(uint8_t code) {
    switch (code) {
    case 1:
    case 3:
    case 5:
        return Integer16(code);
    case 2:
    case 4:
    case 6:
        return Integer32(code);
    // Code 7 is Add and 9 is Multiply; 8 is Subtract and 10 is Divide. Each result replaces
    // R4..R7.
    case 7:
    case 9: // R0..R3 op R4..R7
        return WriteSingle(4, Arithmetic<float, double>(OpOf(code, 7), ReadSingle(0), ReadSingle(4)));
    case 8:
    case 10: // R4..R7 op R0..R3
        return WriteSingle(4, Arithmetic<float, double>(OpOf(code, 7), ReadSingle(4), ReadSingle(0)));
    case 11:
        return WriteSingle(4, SquareRoot<float, double>(ReadSingle(4)));
    // The condition code overwrites R7, the low byte of the single in R4..R7.
    case 12:
        return WriteData(7, Compared(ReadSingle(4), ReadSingle(0)));
    case 13:
        return WriteData(7, Classified(ReadSingle(0)));
    // Codes 14..16 convert R4, R4:R5 and R4..R7 as signed integers. 32-bit values round, so
    // 16777217 becomes 16777216, and no status bits are set.
    case 14:
        AcceleratorStatus = 0;
        return WriteSingle(4, static_cast<int8_t>(ReadData(4)));
    case 15:
        AcceleratorStatus = 0;
        return WriteSingle(4, static_cast<int16_t>(ReadBigEndian(4, 2)));
    case 16:
        AcceleratorStatus = 0;
        return WriteSingle(4, static_cast<float>(static_cast<int32_t>(ReadBigEndian(4, 4))));
    // Only the low 32 bits are stored: 2^32 + 5 stores 5, and the -2^63 of an out-of-range operand
    // stores 0.
    case 17:
        return WriteBigEndian(4, 4, static_cast<uint32_t>(Truncated(ReadSingle(4))));
    case 18:
    case 19:
    case 20:
    case 21:
        return WriteSingle(4, SingleFunction(FunctionOf(code, 18), ReadSingle(4)));
    case 22:
    case 49:
        AcceleratorControl = 0x3F;
        [[fallthrough]];
    case 23:
    case 50:
        AcceleratorStatus = 0;
        return;
    // For doubles, A is at [R7], B at [R5] and the result at [R1], so each of these registers must
    // point at eight bytes.
    case 28:
    case 29:
    case 30:
    case 31:
        return WriteDouble(1, Arithmetic<double, long double>(OpOf(code, 28), ReadDouble(7), ReadDouble(5)));
    case 32:
        return WriteDouble(1, SquareRoot<double, long double>(ReadDouble(7)));
    case 33: { // both operands are read first; R7 gets the code, then [R1] gets A (over R7 where R1 < 8)
        const double a = ReadDouble(7), b = ReadDouble(5);
        WriteData(7, Compared(a, b));
        return WriteDouble(1, a);
    }
    // The condition code replaces the pointer in R7.
    case 34:
        return WriteData(7, Classified(ReadDouble(7)));
    // Codes 35..37 keep the low 8, 16 or 32 bits of the truncated value in R7, R6:R7 or R4..R7;
    // code 38 stores all 64 bits at [R1].
    case 35:
        return WriteBigEndian(7, 1, static_cast<uint32_t>(Truncated(ReadDouble(7))));
    case 36:
        return WriteBigEndian(6, 2, static_cast<uint32_t>(Truncated(ReadDouble(7))));
    case 37:
        return WriteBigEndian(4, 4, static_cast<uint32_t>(Truncated(ReadDouble(7))));
    case 38:
        return WritePointed(1, static_cast<uint64_t>(Truncated(ReadDouble(7))));
    case 39:
        AcceleratorStatus = 0;
        return WriteDouble(1, static_cast<int8_t>(ReadData(7)));
    case 40:
        AcceleratorStatus = 0;
        return WriteDouble(1, static_cast<int16_t>(ReadBigEndian(6, 2)));
    case 41:
        AcceleratorStatus = 0;
        return WriteDouble(1, static_cast<int32_t>(ReadBigEndian(4, 4)));
    // Only the low 52 bits of the 64-bit value are used, so the result is exact.
    case 42:
        AcceleratorStatus = 0;
        return WriteDouble(1, static_cast<double>(ReadPointed(7) & ((uint64_t{1} << 52) - 1)));
    case 43: {
        const double x = ReadDouble(7);
        const float result = ToSingle(x);
        AcceleratorStatus = OperandStatus(x) | (std::isnan(x) ? 0 : ResultStatus(result, x));
        return WriteSingle(4, result);
    }
    case 44: {
        const float x = ReadSingle(4);
        AcceleratorStatus = OperandStatus(x);
        return WriteDouble(1, x);
    }
    // Codes 45..47 map to Sine, Cosine and Tangent. fabs(NaN) < 2^52 is false, so NaN also takes
    // the copy path.
    case 45:
    case 46:
    case 47: {
        // Past 2^52, infinite or NaN: the operand is copied unchanged and the status byte kept.
        const uint64_t bits = ReadPointed(7);
        const double x = std::bit_cast<double>(bits);
        if (!(std::fabs(x) < 0x1p52)) return WritePointed(1, bits);
        return WriteDouble(1, DoubleFunction(FunctionOf(code, 45), x));
    }
    // Arctangent has no range test.
    case 48:
        return WriteDouble(1, DoubleFunction(Function::Arctangent, ReadDouble(7)));
    case 51:
        return WriteData(7, AcceleratorStatus);
    case 52: { // R7 is written back unchanged
        const uint8_t r7 = ReadData(7);
        AcceleratorStatus = r7 & 0x1F;
        return WriteData(7, r7);
    }
    case 53:
        return WriteData(7, AcceleratorControl);
    case 54: {
        const uint8_t r7 = ReadData(7);
        AcceleratorControl = r7;
        return WriteData(7, r7);
    }
    default:
        return;
    }
}

} // namespace

// Codes 0 and 55 upward return before Run and add no clock periods. Codes 24..27 reach Run but add
// 0.
void AcceleratorCallback() {
    const uint8_t code = ReadSfr(sfr::DMAIR);
    if (code == 0 || code >= std::size(Cycles)) return;
    Run(code);
    CycleCount += Cycles[code];
}

} // namespace agsi
