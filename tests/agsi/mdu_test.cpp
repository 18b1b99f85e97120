// The MDU on NOP code (one instruction = one clock period): each operation against plain integer
// arithmetic with its exact completion period, the write-sequence errors, and the faults it must not have.
#include "agsi/mdu.h"
#include "agsi/modeltime.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace mdu_test {

namespace {

// Write keeps only the low byte of each value, so the helpers below split multi-byte operands
// across the MD registers by shifting.
constexpr uint32_t MD0 = 0xF9, MD1 = 0xFA, MD2 = 0xFB, MD3 = 0xFC, MD4 = 0xFD, MD5 = 0xFE, ARCON = 0xFF;
// As the tests read ARCON: SLR selects a right shift, MDOV is expected on a product above 16 bits,
// on a zero divisor or when a nonzero value is normalised with no shift, MDEF on a broken write
// order, and the low five bits hold the shift count.
constexpr uint8_t SLR = 0x20, MDOV = 0x40, MDEF = 0x80;

class Mdu : public ModelTest {
  protected:
    void SetUp() override { StartModels(host, PluginBuild::Esker); }
    void Write(uint32_t sfr, uint32_t value) { host.ProgramWriteSfr(sfr, static_cast<uint8_t>(value)); }
    // The order of the writes selects the operation: MD0, MD4, MD1, MD5 multiplies; MD0, MD1, MD4,
    // MD5 divides 16 by 16; MD0 to MD5 in turn divides 32 by 16; MD0 to MD3 then ARCON shifts or
    // normalises.
    void Mul(uint32_t a, uint32_t b) { Write(MD0, a), Write(MD4, b), Write(MD1, a >> 8), Write(MD5, b >> 8); }
    void Div16(uint32_t a, uint32_t b) {
        Write(MD0, a), Write(MD1, a >> 8), Write(MD4, b), Write(MD5, b >> 8);
    }
    void Div32(uint32_t a, uint32_t b) {
        Write(MD0, a), Write(MD1, a >> 8), Write(MD2, a >> 16), Write(MD3, a >> 24), Write(MD4, b),
            Write(MD5, b >> 8);
    }
    void Shift(uint32_t v, uint8_t arcon) {
        Write(MD0, v), Write(MD1, v >> 8), Write(MD2, v >> 16), Write(MD3, v >> 24), Write(ARCON, arcon);
    }
    uint32_t Md32() const {
        return host.Sfr(MD0) | host.Sfr(MD1) << 8 | host.Sfr(MD2) << 16 | uint32_t(host.Sfr(MD3)) << 24;
    }
    // Reads a 16-bit value from a register and the one above it: Pair(MD0) is the quotient,
    // Pair(MD4) the remainder.
    uint32_t Pair(uint32_t low) const { return host.Sfr(low) | host.Sfr(low + 1) << 8; }
    // Runs the operation's D periods (still running), then one more (done); the phase as the dialog's
    // refresh sees it.
    void Complete(int d) {
        host.RunInstructions(d);
        // Calls the MDU's timer callback directly so the phase covers the instructions just run;
        // odd means running, even means done, zero is the phase after a reset.
        agsi::MduCallback();
        EXPECT_EQ(agsi::MduPhase() % 2, 1) << "still running after D periods";
        host.RunInstructions(1);
        agsi::MduCallback();
        EXPECT_EQ(agsi::MduPhase() % 2, 0) << "done after D + 1";
        EXPECT_NE(agsi::MduPhase(), 0);
    }
};

TEST_F(Mdu, RandomOperandsAgainstIntegerArithmetic) {
    std::mt19937 random(110);
    for (int i = 0; i < 150; ++i) {
        // About one divisor in four is zero, to exercise division by zero.
        const uint32_t a = random(), b = random() % 4 == 0 ? 0 : random() & 0xFFFF, a16 = a & 0xFFFF;
        Mul(a16, b);
        Complete(10);
        EXPECT_EQ(Md32(), a16 * b);
        EXPECT_EQ((host.Sfr(ARCON) & MDOV) != 0, a16 * b > 0xFFFF);
        host.ProgramReadSfr(MD3);
        ASSERT_EQ(agsi::MduSequenceState(), 0) << "after mul";

        Div16(a16, b);
        ASSERT_EQ(agsi::MduSequenceState(), 9) << "div16";
        Complete(9);
        // With b zero, the quotient pair keeps the dividend, the remainder pair holds the zero
        // divisor, and MDOV is set.
        EXPECT_EQ(Pair(MD0), b ? a16 / b : a16);
        EXPECT_EQ(Pair(MD4), b ? a16 % b : b);
        EXPECT_EQ((host.Sfr(ARCON) & MDOV) != 0, b == 0);
        host.ProgramReadSfr(MD5);

        Div32(a, b);
        Complete(17);
        EXPECT_EQ(Md32(), b ? a / b : a);
        EXPECT_EQ(Pair(MD4), b ? a % b : b);
        EXPECT_EQ((host.Sfr(ARCON) & MDOV) != 0, b == 0);
        host.ProgramReadSfr(MD5);

        const int n = 1 + random() % 31;
        const bool right = random() & 1;
        Shift(a, static_cast<uint8_t>(n | (right ? SLR : 0)));
        // A shift by n takes (n + 1) / 2 + 2 periods, so n = 5 runs 5 periods and n = 31 runs 18.
        Complete((n + 1) / 2 + 2);
        EXPECT_EQ(Md32(), right ? a >> n : a << n);
        EXPECT_EQ(host.Sfr(ARCON) & 0x1F, 0);
        host.ProgramReadSfr(MD3);

        const uint32_t v = a >> (random() % 32);
        // Normalising shifts left until the top bit is set; __builtin_clz is undefined for 0, so
        // zero gets the 31 shifts the model reports. For v = 0x00010000 that is 15 shifts in (15 +
        // 1) / 2 + 2 = 10 periods.
        const int shifts = v ? __builtin_clz(v) : 31;
        Shift(v, 0);
        Complete((shifts + 1) / 2 + 2);
        EXPECT_EQ(Md32(), v << shifts >> (v ? 0 : 31));
        EXPECT_EQ(host.Sfr(ARCON) & 0x1F, shifts);
        EXPECT_EQ((host.Sfr(ARCON) & MDOV) != 0, v != 0 && shifts == 0);
        host.ProgramReadSfr(MD3);
        EXPECT_EQ(host.Sfr(ARCON) & MDEF, 0);
        ASSERT_EQ(agsi::MduSequenceState(), 0);
    }
}

TEST_F(Mdu, EdgeCases) {
    Mul(0x1234, 0x0002);
    Complete(10);
    EXPECT_EQ(Md32(), 0x00002468u);
    EXPECT_EQ(host.Sfr(ARCON) & MDOV, 0);
    host.ProgramReadSfr(MD3);

    Div16(0xBEEF, 0);
    host.RunInstructions(10);
    EXPECT_EQ(Pair(MD0), 0xBEEFu);
    EXPECT_EQ(Pair(MD4), 0u);
    EXPECT_EQ(host.Sfr(ARCON) & MDOV, MDOV);
    host.ProgramReadSfr(MD5);

    Shift(0x00010000, 0);
    Complete(10);
    EXPECT_EQ(Md32(), 0x80000000u);
    EXPECT_EQ(host.Sfr(ARCON) & 0x1F, 15);
    host.ProgramReadSfr(MD3);

    Shift(0x000000F0, SLR | 4);
    Complete(4);
    EXPECT_EQ(Md32(), 0x0000000Fu);
    host.ProgramReadSfr(MD3);

    Shift(0, 0); // normalising 0: 31 shifts, result 0, MDOV 0
    // Normalising 0 counts as 31 shifts, so it takes (31 + 1) / 2 + 2 = 18 periods; comparing all
    // of ARCON also requires MDOV, MDEF and SLR to be clear.
    Complete(18);
    EXPECT_EQ(Md32(), 0u);
    EXPECT_EQ(host.Sfr(ARCON), 31);
}

TEST_F(Mdu, ABrokenSequenceSetsMdefUntilAResultIsRead) {
    // MD0 then MD2 matches no valid order; MDEF appears only after the next instruction, not at
    // the write itself.
    Write(MD0, 1);
    Write(MD2, 2);
    EXPECT_EQ(host.Sfr(ARCON) & MDEF, 0);
    host.RunInstructions(1);
    EXPECT_EQ(host.Sfr(ARCON) & MDEF, MDEF);
    // A correct division still runs with MDEF set, 100 / 7 giving 14, and MDEF clears only when
    // the result is read back through MD5.
    Div16(100, 7);
    host.RunInstructions(10);
    EXPECT_EQ(Pair(MD0), 14u);
    EXPECT_EQ(host.Sfr(ARCON) & MDEF, MDEF);
    host.ProgramReadSfr(MD5);
    EXPECT_EQ(host.Sfr(ARCON) & MDEF, 0);
}

// Every order of the six MD registers: the three valid prefixes start an operation, any other order ends
// in MDEF; nothing hangs.
TEST_F(Mdu, EveryWriteOrder) {
    // The list starts in ascending address order, so next_permutation visits all 720 orders.
    std::vector<uint32_t> order{MD0, MD1, MD2, MD3, MD4, MD5};
    int broken = 0;
    do {
        ASSERT_EQ(host.HostReset(), 1u);
        for (uint32_t sfr : order)
            host.ProgramWriteSfr(sfr, 3);
        host.RunInstructions(20);
        broken += (host.Sfr(ARCON) & MDEF) != 0;
    } while (std::next_permutation(order.begin(), order.end()));
    // More than 700 broken means at most 19 of the 720 orders may end without MDEF.
    EXPECT_GT(broken, 700);
}

TEST_F(Mdu, AnOperationStartedWithNoPeriodElapsedStillEnds) {
    host.RunInstructions(5);
    // The four writes follow one another with no instruction between them; 300 * 300 = 90000 needs
    // more than 16 bits.
    Mul(300, 300);
    // No further access: the host timer alone brings the result.
    host.RunInstructions(11);
    EXPECT_EQ(Md32(), 90000u);
}

TEST_F(Mdu, ResetInTheMiddleAndLongGapsNeverHang) {
    Div32(0xFFFFFFFF, 3);
    host.RunInstructions(5);
    EXPECT_EQ(host.HostReset(), 1u);
    EXPECT_EQ(agsi::MduSequenceState(), 0);
    EXPECT_EQ(agsi::MduPhase(), 0);
    EXPECT_EQ(Md32(), 0u);
    // First access after the reset: no 2^32 passes.
    Mul(7, 6);
    host.RunInstructions(11);
    EXPECT_EQ(Md32(), 42u);
    host.ProgramReadSfr(MD3);
    // A gap of 2^33 periods, then an operation.
    agsi::CycleCount += uint64_t{1} << 33;
    Div16(1000, 10);
    // After the jump, the division still runs exactly nine periods and ends on the tenth.
    Complete(9);
    EXPECT_EQ(Pair(MD0), 100u);
}

} // namespace

} // namespace mdu_test
