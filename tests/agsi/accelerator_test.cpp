// The accelerator on the test host: a row per operation code (operands in R0..R7 and at the addresses
// they hold, results, status byte, clock periods), the registering builds, operands at the end of DATA,
// and random operands of the arithmetic codes against binary64 arithmetic rounded to the result format.
#include "agsi/accelerator.h"
#include "agsi/modeltime.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace accelerator_test {

namespace {

// Writing an operation code to this SFR runs it at once (see Run). The rows expect the register to
// still hold the code afterwards.
constexpr uint32_t DMAIR = 0x8F;
// Double operands: [R7] at 0x20, [R5] at 0x28, results at [R1] = 0x30.
constexpr uint8_t A = 0x20, B = 0x28, Result = 0x30;
// Filler written at the result address before each row. A row whose code writes nothing there
// reads this pattern back instead of a stale value.
constexpr uint64_t Untouched = 0xA5A5A5A5A5A5A5A5;

using Regs = std::array<uint8_t, 8>;

// Spreads two 32-bit values over R0..R3 and R4..R7, most significant byte first. For example,
// Pack(0x12345678, 0) gives R0 = 0x12, R1 = 0x34, R2 = 0x56, R3 = 0x78 and R4..R7 = 0.
Regs Pack(uint32_t r0r3, uint32_t r4r7) {
    Regs r{};
    for (int i = 0; i < 4; ++i) {
        r[i] = static_cast<uint8_t>(r0r3 >> (24 - 8 * i));
        r[4 + i] = static_cast<uint8_t>(r4r7 >> (24 - 8 * i));
    }
    return r;
}
// Uses each float's bit pattern, so Singles(1.0f, 2.0f) puts 0x3F800000 in R0..R3 and 0x40000000
// in R4..R7.
Regs Singles(float r0r3, float r4r7) {
    return Pack(std::bit_cast<uint32_t>(r0r3), std::bit_cast<uint32_t>(r4r7));
}
// The two 16-bit operands go into R4:R5 and R6:R7, with R0..R3 zero. Words(0x0003, 0x1234) gives
// R4 = 0x00, R5 = 0x03, R6 = 0x12, R7 = 0x34.
Regs Words(uint16_t r4r5, uint16_t r6r7) {
    return Pack(0, uint32_t{r4r5} << 16 | r6r7);
}
// Takes the array by value, so the base (Pointers, or a Singles result) is unchanged and only the
// copy's one register differs. Nesting two With calls changes two registers.
Regs With(Regs r, int reg, uint8_t value) {
    r[reg] = value;
    return r;
}
// R1, R5 and R7 pointing at the result and the operands.
const Regs Pointers = {0, Result, 0, 0, 0, B, 0, A};
// Raw patterns are what the rows and Same compare, so +0.0 and -0.0 differ, and so do NaN
// payloads, where == on the values would not tell them apart.
uint64_t Bits(double d) {
    return std::bit_cast<uint64_t>(d);
}
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr double DInf = std::numeric_limits<double>::infinity();
const float Nan = std::numeric_limits<float>::quiet_NaN();
// 1e-40f lies below the smallest normal float (about 1.18e-38), so it is stored as a subnormal and
// drives the Denorm rows.
const float Denormal = 1e-40f;

// The case for one operation code: the registers and the two doubles written before it runs, and
// every register, the result bytes, the status, the control and the added clock periods expected
// afterwards.
struct Row {
    const char *what;
    uint8_t code;
    Regs regs;
    uint64_t a, b;       // the doubles (or 64-bit integer) at 0x20 and 0x28
    Regs after;          // R0..R7 afterwards
    uint64_t result;     // the 8 bytes at 0x30 afterwards
    uint8_t status;      // status byte afterwards (0x15 before)
    unsigned cycles;     // clock periods added
    uint8_t control = 0; // control byte afterwards (0 before)
};

class Accelerator : public ModelTest {
  protected:
    // Every test starts with the models of the Esker build, which has the accelerator. Status
    // starts at 0x15 and control at 0, the values that Kept and the rows' control default assume.
    void SetUp() override {
        StartModels(host, PluginBuild::Esker);
        agsi::AcceleratorStatus = 0x15;
        agsi::AcceleratorControl = 0;
    }
    // Stores eight bytes, least significant at the lowest address: Put(0x20, 0x0102030405060708)
    // puts 0x08 at 0x20 and 0x01 at 0x27. Get reads them back in the same order.
    void Put(uint8_t address, uint64_t value) {
        for (int i = 0; i < 8; ++i)
            host.SetData(address + i, static_cast<uint8_t>(value >> 8 * i));
    }
    uint64_t Get(uint8_t address) const {
        uint64_t value = 0;
        // Starts from the top byte, and each shift makes room for the next lower byte.
        for (int i = 7; i >= 0; --i)
            value = value << 8 | host.Data(address + i);
        return value;
    }
    // R0..R7 are the first eight bytes of DATA here. They are written straight into the host's
    // data image without running any code.
    void Load(const Regs &regs) {
        for (int i = 0; i < 8; ++i)
            host.SetData(i, regs[i]);
    }
    // Reads R0..R7 back from the data image, to compare with a row's after.
    Regs Registers() const {
        Regs r{};
        for (int i = 0; i < 8; ++i)
            r[i] = host.Data(i);
        return r;
    }
    // Runs the code; returns the clock periods it added.
    uint64_t Run(uint8_t code) {
        // The cycle count is taken around this single SFR write, so the result is only the periods
        // that write added.
        const uint64_t before = agsi::CycleCount;
        host.ProgramWriteSfr(DMAIR, code);
        return agsi::CycleCount - before;
    }
};

// Runs the same test body once for each entry of Rows.
class AcceleratorCodes : public Accelerator, public ::testing::WithParamInterface<Row> {};

TEST_P(AcceleratorCodes, ComputeOnTheRegistersAndAddTheirPeriods) {
    const Row &r = GetParam();
    Load(r.regs);
    Put(A, r.a);
    Put(B, r.b);
    Put(Result, Untouched);
    EXPECT_EQ(Run(r.code), r.cycles);
    EXPECT_EQ(Registers(), r.after);
    EXPECT_EQ(Get(Result), r.result) << std::hex << Get(Result);
    EXPECT_EQ(Get(A), r.a) << "operand A kept";
    EXPECT_EQ(agsi::AcceleratorStatus, r.status);
    EXPECT_EQ(agsi::AcceleratorControl, r.control);
    EXPECT_EQ(host.Sfr(DMAIR), r.code) << "the register keeps the code";
}

// Status bits the rows expect. Kept equals the status SetUp writes, so a row expecting Kept shows
// that its code left the status alone.
constexpr uint8_t Kept = 0x15, Invalid = 1, ZeroDivide = 2, Denorm = 4, Overflow = 8, Underflow = 16;
// The value a 64-bit truncation writes when the double is out of range or infinite, per the
// dtruncate64 rows.
constexpr uint64_t Min64 = 0x8000000000000000;

// Each row's cycles and status must match exactly. Some traces: mul16 computes 3 * 0x1234 = 0x369C
// into R6:R7. mul16_cut keeps the low 16 bits of 0x0100 * 0x0100 = 0x10000, so 0.
// divs16_toward_zero divides 0xFFF6 (-10) by 3 to get -3 = 0xFFFD, not -4. A division by zero
// leaves every register as it was. dtruncate16 turns 300.7 into 300 = 0x012C in R6:R7.
const Row Rows[] = {
    // integers: 16 bits in R6:R7 and R4:R5, 32 bits in R4..R7 and R0..R3, most significant byte first
    {"mul16_cut", 1, Words(0x0100, 0x0100), 0, 0, Words(0x0100, 0x0000), Untouched, Kept, 24},
    {"mul16", 1, Words(0x0003, 0x1234), 0, 0, Words(0x0003, 0x369C), Untouched, Kept, 24},
    {"mul32_cut", 2, Pack(0x00010000, 0x00010000), 0, 0, Pack(0x00010000, 0), Untouched, Kept, 38},
    {"mul32", 2, Pack(0x00000100, 0x00012345), 0, 0, Pack(0x100, 0x01234500), Untouched, Kept, 38},
    {"divu16", 3, Words(0x0002, 0xFFFE), 0, 0, Words(0x0002, 0x7FFF), Untouched, Kept, 24},
    {"divu16_by_zero", 3, Words(0, 0x1234), 0, 0, Words(0, 0x1234), Untouched, Kept, 24},
    {"divu32", 4, Pack(2, 0xFFFFFFFE), 0, 0, Pack(2, 0x7FFFFFFF), Untouched, Kept, 38},
    {"divu32_by_zero", 4, Pack(0, 0x12345678), 0, 0, Pack(0, 0x12345678), Untouched, Kept, 38},
    {"divs16", 5, Words(0x0002, 0xFFFE), 0, 0, Words(0x0002, 0xFFFF), Untouched, Kept, 26},
    {"divs16_toward_zero", 5, Words(0x0003, 0xFFF6), 0, 0, Words(0x0003, 0xFFFD), Untouched, Kept, 26},
    {"divs16_by_zero", 5, Words(0, 0x8000), 0, 0, Words(0, 0x8000), Untouched, Kept, 26},
    {"divs32", 6, Pack(3, 0xFFFFFFF6), 0, 0, Pack(3, 0xFFFFFFFD), Untouched, Kept, 40},
    {"divs32_by_zero", 6, Pack(0, 0xFFFFFFF6), 0, 0, Pack(0, 0xFFFFFFF6), Untouched, Kept, 40},
    {"divs32_min_by_minus1", 6, Pack(0xFFFFFFFF, 0x80000000), 0, 0, Pack(0xFFFFFFFF, 0x80000000), Untouched,
     Kept, 40},
    // singles: R0..R3 and R4..R7, results in R4..R7
    {"add", 7, Singles(1.0f, 2.0f), 0, 0, Singles(1.0f, 3.0f), Untouched, 0, 28},
    {"add_denormal", 7, Singles(Denormal, 0.0f), 0, 0, Singles(Denormal, Denormal), Untouched, Denorm, 28},
    {"add_nan", 7, Singles(Nan, 1.0f), 0, 0, Singles(Nan, Nan), Untouched, Invalid, 28},
    {"add_opposite_infinities", 7, Singles(Inf, -Inf), 0, 0, Singles(Inf, -Nan), Untouched, Invalid, 28},
    {"sub_second_minus_first", 8, Singles(2.0f, 5.0f), 0, 0, Singles(2.0f, 3.0f), Untouched, 0, 28},
    {"mul", 9, Singles(1.5f, 4.0f), 0, 0, Singles(1.5f, 6.0f), Untouched, 0, 22},
    {"mul_overflow", 9, Singles(1e30f, 1e30f), 0, 0, Singles(1e30f, Inf), Untouched, Overflow, 22},
    {"mul_underflow", 9, Singles(1e-30f, -1e-30f), 0, 0, Singles(1e-30f, -0.0f), Untouched, Underflow, 22},
    {"div_second_by_first", 10, Singles(4.0f, 1.0f), 0, 0, Singles(4.0f, 0.25f), Untouched, 0, 55},
    {"div_by_zero", 10, Singles(0.0f, -3.0f), 0, 0, Singles(0.0f, -Inf), Untouched, ZeroDivide, 55},
    {"div_zero_by_zero", 10, Singles(0.0f, 0.0f), 0, 0, Singles(0.0f, -Nan), Untouched, Invalid, 55},
    {"sqrt", 11, Singles(7.0f, 2.25f), 0, 0, Singles(7.0f, 1.5f), Untouched, 0, 46},
    {"sqrt_negative", 11, Singles(7.0f, -1.0f), 0, 0, Singles(7.0f, -Nan), Untouched, Invalid, 46},
    {"sqrt_minus_zero", 11, Singles(7.0f, -0.0f), 0, 0, Singles(7.0f, -0.0f), Untouched, 0, 46},
    {"compare_equal", 12, Singles(2.0f, 2.0f), 0, 0, With(Singles(2.0f, 2.0f), 7, 0x8), Untouched, 0, 8},
    {"compare_greater", 12, Singles(1.0f, 2.0f), 0, 0, With(Singles(1.0f, 2.0f), 7, 0x0), Untouched, 0, 8},
    {"compare_less", 12, Singles(3.0f, 2.0f), 0, 0, With(Singles(3.0f, 2.0f), 7, 0x1), Untouched, 0, 8},
    {"compare_nan", 12, Singles(Nan, 2.0f), 0, 0, With(Singles(Nan, 2.0f), 7, 0xD), Untouched, Invalid, 8},
    {"classify_minus_zero", 13, Singles(-0.0f, 0), 0, 0, With(Singles(-0.0f, 0), 7, 0xA), Untouched, 0, 7},
    {"classify_denormal", 13, Singles(Denormal, 0), 0, 0, With(Singles(Denormal, 0), 7, 0x4), Untouched,
     Denorm, 7},
    {"classify_minus_infinity", 13, Singles(-Inf, 0), 0, 0, With(Singles(-Inf, 0), 7, 0x7), Untouched, 0, 7},
    {"classify_minus_nan", 13, Singles(-Nan, 0), 0, 0, With(Singles(-Nan, 0), 7, 0x3), Untouched, 0, 7},
    {"classify_plus_one", 13, Singles(1.0f, 0), 0, 0, With(Singles(1.0f, 0), 7, 0x4), Untouched, 0, 7},
    {"from_int8", 14, Pack(0, 0xFE000000), 0, 0, Singles(0, -2.0f), Untouched, 0, 25},
    {"from_int16", 15, Pack(0, 0xFF000000), 0, 0, Singles(0, -256.0f), Untouched, 0, 25},
    {"from_int32_rounded", 16, Pack(0, 16777217), 0, 0, Singles(0, 16777216.0f), Untouched, 0, 25},
    {"truncate", 17, Singles(0, -2.5f), 0, 0, Pack(0, 0xFFFFFFFE), Untouched, 0, 25},
    {"truncate_nan", 17, Singles(0, Nan), 0, 0, Pack(0, 0), Untouched, Invalid, 25},
    {"truncate_huge", 17, Singles(0, 1e20f), 0, 0, Pack(0, 0), Untouched, Invalid, 25},
    {"sine", 18, Singles(0, -0.0f), 0, 0, Singles(0, -0.0f), Untouched, 0, 248},
    {"sine_infinity", 18, Singles(0, Inf), 0, 0, Singles(0, -Nan), Untouched, Invalid, 248},
    {"cosine", 19, Singles(0, 0.0f), 0, 0, Singles(0, 1.0f), Untouched, 0, 249},
    {"tangent", 20, Singles(0, 0.785398185f), 0, 0, Singles(0, 1.0f), Untouched, 0, 250},
    {"arctangent", 21, Singles(0, 1.0f), 0, 0, Pack(0, 0x3F490FDB), Untouched, 0, 165},
    {"reset", 22, Regs{}, 0, 0, Regs{}, Untouched, 0, 1, 0x3F},
    {"clear_status", 23, Regs{}, 0, 0, Regs{}, Untouched, 0, 3},
    {"nothing_24", 24, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
    {"nothing_25", 25, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
    {"nothing_26", 26, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
    {"nothing_27", 27, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
    // doubles: [R7] and [R5], results at [R1], least significant byte first
    {"dadd", 28, Pointers, Bits(1.5), Bits(2.25), Pointers, Bits(3.75), 0, 29},
    {"dsub", 29, Pointers, Bits(1.0), Bits(0.25), Pointers, Bits(0.75), 0, 29},
    {"dmul", 30, Pointers, Bits(3.0), Bits(0.5), Pointers, Bits(1.5), 0, 22},
    {"dmul_overflow", 30, Pointers, Bits(1e300), Bits(-1e300), Pointers, Bits(-DInf), Overflow, 22},
    {"dmul_underflow", 30, Pointers, Bits(1e-300), Bits(1e-300), Pointers, Bits(0.0), Underflow, 22},
    {"dmul_denormal", 30, Pointers, Bits(1e-310), Bits(1.0), Pointers, Bits(1e-310), Denorm, 22},
    {"ddiv", 31, Pointers, Bits(1.0), Bits(3.0), Pointers, Bits(1.0 / 3.0), 0, 75},
    {"ddiv_by_zero", 31, Pointers, Bits(1.0), Bits(-0.0), Pointers, Bits(-DInf), ZeroDivide, 75},
    {"dsqrt", 32, Pointers, Bits(2.0), 0, Pointers, 0x3FF6A09E667F3BCD, 0, 77},
    {"dsqrt_negative", 32, Pointers, Bits(-4.0), 0, Pointers, Bits(-std::nan("")), Invalid, 77},
    {"dcompare_less", 33, Pointers, Bits(1.0), Bits(2.0), With(Pointers, 7, 0x1), Bits(1.0), 0, 8},
    {"dcompare_equal", 33, Pointers, Bits(-0.0), Bits(0.0), With(Pointers, 7, 0x8), Bits(-0.0), 0, 8},
    {"dclassify", 34, Pointers, Bits(-DInf), 0, With(Pointers, 7, 0x7), Untouched, 0, 7},
    {"dclassify_zero", 34, Pointers, Bits(0.0), 0, With(Pointers, 7, 0x8), Untouched, 0, 7},
    {"dtruncate8", 35, Pointers, Bits(-2.5), 0, With(Pointers, 7, 0xFE), Untouched, 0, 31},
    {"dtruncate16", 36, Pointers, Bits(300.7), 0, With(With(Pointers, 6, 0x01), 7, 0x2C), Untouched, 0, 31},
    {"dtruncate32", 37, Pointers, Bits(-3.9), 0, Pack(0x00300000, 0xFFFFFFFD), Untouched, 0, 31},
    {"dtruncate32_huge", 37, Pointers, Bits(1e20), 0, Pack(0x00300000, 0), Untouched, Invalid, 31},
    {"dtruncate64", 38, Pointers, Bits(-7.9), 0, Pointers, uint64_t(-7), 0, 31},
    {"dtruncate64_huge", 38, Pointers, Bits(1e300), 0, Pointers, Min64, Invalid, 31},
    {"dtruncate64_infinity", 38, Pointers, Bits(-DInf), 0, Pointers, Min64, Invalid, 31},
    {"dfrom_int8", 39, With(Pointers, 7, 0x80), 0, 0, With(Pointers, 7, 0x80), Bits(-128.0), 0, 26},
    {"dfrom_int16", 40, Pack(0x00300000, 0x00008000), 0, 0, Pack(0x00300000, 0x00008000), Bits(-32768.0), 0,
     26},
    {"dfrom_int32", 41, Pack(0x00300000, 0xFFFFFFFF), 0, 0, Pack(0x00300000, 0xFFFFFFFF), Bits(-1.0), 0, 26},
    {"dfrom_low52", 42, Pointers, 0xFFF0000000000005, 0, Pointers, Bits(5.0), 0, 26},
    {"to_single", 43, Pointers, Bits(1.0 / 3.0), 0, Pack(0x00300000, 0x3EAAAAAB), Untouched, 0, 31},
    {"to_single_overflow", 43, Pointers, Bits(-1e300), 0, Pack(0x00300000, Bits(-Inf)), Untouched, Overflow,
     31},
    {"to_single_denormal", 43, Pointers, Bits(1e-310), 0, Pack(0x00300000, 0), Untouched, Denorm | Underflow,
     31},
    {"to_double", 44, Pack(0x00300000, 0xBDCCCCCD), 0, 0, Pack(0x00300000, 0xBDCCCCCD), Bits(double(-0.1f)),
     0, 22},
    {"to_double_denormal", 44, Pack(0x00300000, 1), 0, 0, Pack(0x00300000, 1), Bits(double(0x1p-149f)),
     Denorm, 22},
    {"dsine", 45, Pointers, Bits(-0.0), 0, Pointers, Bits(-0.0), 0, 270},
    {"dsine_beyond_2_52_copied", 45, Pointers, Bits(0x1p60), 0, Pointers, Bits(0x1p60), Kept, 270},
    {"dcosine", 46, Pointers, Bits(0.0), 0, Pointers, Bits(1.0), 0, 270},
    {"dcosine_nan_copied", 46, Pointers, 0x7FF8000000000123, 0, Pointers, 0x7FF8000000000123, Kept, 270},
    {"dtangent", 47, Pointers, Bits(0.0), 0, Pointers, Bits(0.0), 0, 350},
    {"dtangent_infinity_copied", 47, Pointers, Bits(DInf), 0, Pointers, Bits(DInf), Kept, 350},
    {"darctangent", 48, Pointers, Bits(DInf), 0, Pointers, 0x3FF921FB54442D18, 0, 364},
    {"reset_again", 49, Regs{}, 0, 0, Regs{}, Untouched, 0, 1, 0x3F},
    {"clear_status_again", 50, Regs{}, 0, 0, Regs{}, Untouched, 0, 3},
    {"read_status", 51, Regs{}, 0, 0, With(Regs{}, 7, 0x15), Untouched, Kept, 1},
    {"write_status", 52, With(Regs{}, 7, 0x0A), 0, 0, With(Regs{}, 7, 0x0A), Untouched, 0x0A, 1},
    {"write_status_five_bits", 52, With(Regs{}, 7, 0xFF), 0, 0, With(Regs{}, 7, 0xFF), Untouched, 0x1F, 1},
    {"read_control", 53, With(Regs{}, 7, 0x77), 0, 0, Regs{}, Untouched, Kept, 1},
    {"write_control", 54, With(Regs{}, 7, 0xC0), 0, 0, With(Regs{}, 7, 0xC0), Untouched, Kept, 1, 0xC0},
    {"nothing_0", 0, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
    {"nothing_55", 55, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
    {"nothing_255", 255, Singles(1, 2), 0, 0, Singles(1, 2), Untouched, Kept, 0},
};

// Names each instance after the row's what field, so a failing row is reported by a name such as
// divs16.
INSTANTIATE_TEST_SUITE_P(Rows, AcceleratorCodes, ::testing::ValuesIn(Rows),
                         [](const auto &info) { return std::string(info.param.what); });

// Reset (22) leaves the control byte at 0x3F, as the reset row expects. Read control (53) then
// copies it into R7, which is DATA byte 7.
TEST_F(Accelerator, ResetThenReadControlGivesThe3F) {
    host.ProgramWriteSfr(DMAIR, 22);
    host.ProgramWriteSfr(DMAIR, 53);
    EXPECT_EQ(host.Data(7), 0x3F);
}

TEST_F(Accelerator, CompareWithTheResultOverTheRegistersReadsBothOperandsFirst) {
    // [R1] = 0x00 covers R0..R7: both operands are read first, R7 gets the code, and then A is written
    // over R0..R7, so R7 ends as A's top byte.
    Load({0, 0x00, 0, 0, 0, B, 0, A});
    Put(A, Bits(2.0));
    Put(B, Bits(1.0));
    host.ProgramWriteSfr(DMAIR, 33);
    EXPECT_EQ(Get(0x00), Bits(2.0));
    // Bits(2.0) is 0x4000000000000000, so its top byte, written at address 7, is 0x40.
    EXPECT_EQ(host.Data(7), Bits(2.0) >> 56) << "A's last byte lands on the code";
    // [R1] = 0x10 clear of the registers: R7 keeps the code (A greater than B).
    Load({0, Result, 0, 0, 0, B, 0, A});
    host.ProgramWriteSfr(DMAIR, 33);
    EXPECT_EQ(Get(Result), Bits(2.0));
    EXPECT_EQ(host.Data(7), 0x0);
}

// Clears SFRs 0xFC..0xFF first, so the byte expected there can only come from the operand written
// over them.
TEST_F(Accelerator, OperandsAtTheEndOfDataReachIntoTheSfrImageAndNoFurther) {
    for (uint32_t sfr = 0xFC; sfr <= 0xFF; ++sfr)
        host.SetSfr(sfr, 0);
    // [R1] at 0xFC: the low four bytes land in SFRs 0xFC..0xFF, the rest past DATA is dropped.
    Load(Pack(0x00FC0000, Bits(-0.1f)));
    host.ProgramWriteSfr(DMAIR, 44);
    // The result is a double at [R1] = 0xFC, least significant byte first, so its fourth lowest
    // byte lands on SFR 0xFF.
    EXPECT_EQ(host.Sfr(0xFF), 0xA0);
    // [R7] at 0xFC: bytes past DATA read 0, so the operand is +0.
    Load({0, Result, 0, 0, 0, 0, 0, 0xFC});
    for (uint32_t sfr = 0xFC; sfr <= 0xFF; ++sfr)
        host.SetSfr(sfr, 0);
    host.ProgramWriteSfr(DMAIR, 34);
    // 0x8 is the code the dclassify_zero row expects for +0.
    EXPECT_EQ(host.Data(7), 0x8);
}

// Each build gets its own host. 1.0f + 2.0f = 3.0f = 0x40400000 sets R5 to 0x40, while
// Singles(1.0f, 2.0f) put 0x00 there, so R5 shows whether the add ran.
TEST_F(Accelerator, RegisteredOnlyInTheBuildsWithTheAccelerator) {
    for (PluginBuild build : {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                              PluginBuild::Dunmere, PluginBuild::Corrin}) {
        AgsiTestHost other;
        StartModels(other, build);
        const Regs add = Singles(1.0f, 2.0f);
        for (int i = 0; i < 8; ++i)
            other.SetData(i, add[i]);
        other.ProgramWriteSfr(DMAIR, 7);
        // Arvel and Corrin are the builds expected to have no accelerator. Writing the code there
        // must still record no violation.
        const bool has = build != PluginBuild::Arvel && build != PluginBuild::Corrin;
        EXPECT_EQ(other.Data(5), has ? 0x40 : 0x00) << AgsiTestHost::BuildName(build);
        EXPECT_EQ(other.violations, std::vector<std::string>{});
    }
}

// Random bit patterns: every exponent, denormals, infinities and NaNs come up.
class RandomOperands : public Accelerator {
  protected:
    // A fixed seed makes every run draw the same operands, so a failure repeats.
    std::mt19937_64 random{20261214};
    template <class T> T Any() {
        const uint64_t bits = random();
        // One draw in eight (bits % 8 == 0) gives a positive value between 0.5 and 1.5, scaled by
        // a power of two from -32 to 31. The other seven reinterpret raw bits, using the top 32
        // for a float.
        switch (bits % 8) { // a share of ordinary magnitudes, where most results are normal
        case 0:
            return static_cast<T>(
                std::ldexp(static_cast<double>(bits >> 11) / 0x1p53 + 0.5, int(bits % 64) - 32));
        default:
            if constexpr (sizeof(T) == 4)
                return std::bit_cast<T>(static_cast<uint32_t>(bits >> 32));
            else
                return std::bit_cast<T>(bits);
        }
    }
};

// An expected NaN matches any NaN result, since the payload and sign are not checked. Every other
// value must match bit for bit, so +0 and -0 differ.
template <class T> bool Same(T got, T want) {
    return std::isnan(want) ? std::isnan(got)
                            : std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(got) ==
                                  std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(want);
}

// Cycles through codes 7..11. The wanted value is computed in double from the exact float operands
// and then rounded once to float, which is the result the accelerator must give.
TEST_F(RandomOperands, SinglesAreBinary64ArithmeticRoundedToSingle) {
    for (int i = 0; i < 4000; ++i) {
        const float x = Any<float>(), y = Any<float>(); // x in R0..R3, y in R4..R7
        const double dx = x, dy = y;
        const uint8_t code = 7 + i % 5;
        // The order follows the rows: sub is y - x and div is y / x, the second operand by the
        // first. sqrt reads only y.
        const double want[] = {dx + dy, dy - dx, dx * dy, dy / dx, std::sqrt(dy)};
        Load(Singles(x, y));
        host.ProgramWriteSfr(DMAIR, code);
        const float got = std::bit_cast<float>(uint32_t(host.Data(4)) << 24 | uint32_t(host.Data(5)) << 16 |
                                               uint32_t(host.Data(6)) << 8 | host.Data(7));
        const float rounded = static_cast<float>(want[code - 7]);
        ASSERT_TRUE(Same(got, rounded)) << "code " << int(code) << " x=" << x << " y=" << y << " got " << got;
        // sqrt (code 11) ignores x, so a NaN in R0..R3 does not count for it.
        const bool nanIn = std::isnan(y) || (code != 11 && std::isnan(x));
        // Invalid must be set exactly when an operand is NaN or a NaN comes out, as with inf - inf
        // or the root of a negative.
        ASSERT_EQ((agsi::AcceleratorStatus & Invalid) != 0, nanIn || std::isnan(got)) << int(code);
        // Zero divide is expected only for div of a finite nonzero dividend by an exact zero. 0/0
        // counts as Invalid, and inf/0 raises none of the three checked flags.
        ASSERT_EQ((agsi::AcceleratorStatus & ZeroDivide) != 0,
                  code == 10 && x == 0 && std::isfinite(y) && y != 0)
            << int(code);
        // Overflow is expected only when finite operands give an infinity that is not a division
        // by zero, and never from sqrt.
        const bool overflow = std::isinf(got) && std::isfinite(x) && std::isfinite(y) &&
                              !(agsi::AcceleratorStatus & ZeroDivide) && code != 11;
        ASSERT_EQ((agsi::AcceleratorStatus & Overflow) != 0, overflow) << int(code) << " " << x << " " << y;
    }
}

// The double codes read a at [R7] = 0x20 and b at [R5] = 0x28 and write to [R1] = 0x30. Codes
// 28..32 leave the registers as they were, so Pointers is loaded once.
TEST_F(RandomOperands, DoublesAreBinary64Arithmetic) {
    Load(Pointers);
    for (int i = 0; i < 4000; ++i) {
        const double a = Any<double>(), b = Any<double>();
        const uint8_t code = 28 + i % 5;
        // Unlike the single codes, sub and div here take the first operand minus or over the
        // second. There is no rounding step, since the result is already binary64.
        const double want[] = {a + b, a - b, a * b, a / b, std::sqrt(a)};
        Put(A, Bits(a));
        Put(B, Bits(b));
        host.ProgramWriteSfr(DMAIR, code);
        const double got = std::bit_cast<double>(Get(Result));
        ASSERT_TRUE(Same(got, want[code - 28])) << "code " << int(code) << " a=" << a << " b=" << b;
        // dsqrt (32) reads only a, so a NaN in b does not count for it.
        const bool nanIn = std::isnan(a) || (code != 32 && std::isnan(b));
        ASSERT_EQ((agsi::AcceleratorStatus & Invalid) != 0, nanIn || std::isnan(got)) << int(code);
        ASSERT_EQ((agsi::AcceleratorStatus & ZeroDivide) != 0,
                  code == 31 && b == 0 && std::isfinite(a) && a != 0);
    }
}

} // namespace

} // namespace accelerator_test
