// Instruction semantics of the simulated core: flags, register banks, program-counter forms of
// 16- and 24-bit cores, the data-pointer features and the inputs it must survive.
#include <vector>

#include "tests/model/sim_fixture.h"

namespace {

// PSW bit masks: carry in bit 7, auxiliary carry in bit 6, overflow in bit 2 and parity in bit 0.
// kFlags keeps only these four, so the bank-select bits and F0 never enter a comparison.
constexpr uint8_t CY = 0x80, AC = 0x40, OV = 0x04, P = 0x01;
constexpr uint8_t kFlags = CY | AC | OV | P;

class Interpreter : public SimFixture {};

// One immediate-operand instruction: acc and carryIn set A and CY before the step. accOut and
// flagsOut are A and the masked PSW after it.
struct AluCase {
    const char *what;
    uint8_t opcode; // ADD/ADDC/SUBB A,#data
    uint8_t operand;
    uint8_t acc;
    uint8_t carryIn;
    uint8_t accOut;
    uint8_t flagsOut;
};

// Worked case for ADD 0x7F+0x01: the low nibble F+1 carries out, which sets AC. 127+1 leaves the
// signed range, which sets OV. 0x80 has one set bit, an odd count, so P is set. For SUBB, AC and
// CY stand for borrows out of bit 3 and bit 7.
TEST_F(Interpreter, ArithmeticSetsCarryAuxiliaryOverflowAndParity) {
    const AluCase cases[] = {
        {"ADD 0x80+0x80", 0x24, 0x80, 0x80, 0, 0x00, CY | OV},
        {"ADD half carry", 0x24, 0x01, 0x0F, 0, 0x10, AC | P},
        {"ADD signed overflow", 0x24, 0x01, 0x7F, 0, 0x80, AC | OV | P},
        {"ADD 0xFF+1", 0x24, 0x01, 0xFF, 0, 0x00, CY | AC},
        {"ADD ignores carry", 0x24, 0x01, 0x01, 1, 0x02, P},
        {"ADDC 0+0xFF+1", 0x34, 0xFF, 0x00, 1, 0x00, CY | AC},
        {"ADDC carry into overflow", 0x34, 0x00, 0x7F, 1, 0x80, AC | OV | P},
        {"SUBB 0-1", 0x94, 0x01, 0x00, 0, 0xFF, CY | AC},
        {"SUBB signed overflow", 0x94, 0x01, 0x80, 0, 0x7F, AC | OV | P},
        {"SUBB borrow in", 0x94, 0x00, 0x10, 1, 0x0F, AC},
        {"SUBB 0x7F-0xFF", 0x94, 0xFF, 0x7F, 0, 0x80, CY | OV | P},
        {"SUBB equal", 0x94, 0x42, 0x42, 0, 0x00, 0},
    };
    for (const AluCase &c : cases) {
        SCOPED_TRACE(c.what);
        Load({c.opcode, c.operand});
        Acc() = c.acc;
        // The whole PSW is written here, so every other flag starts at zero and flagsOut depends
        // only on the instruction.
        Psw() = c.carryIn ? CY : 0;
        SimStep();
        EXPECT_EQ(Acc(), c.accOut);
        EXPECT_EQ(Psw() & kFlags, c.flagsOut);
    }
}

struct MulDivCase {
    const char *what;
    uint8_t opcode;
    uint8_t a, b;
    uint8_t aOut, bOut;
    uint8_t flagsOut; // CY and OV
};

// MUL 0x50*0xA0 gives 0x3200: the low byte 0x00 goes to A and the high byte 0x32 to B, and OV is
// set because the product exceeds 0xFF. DIV 251/18 gives quotient 13 in A and remainder 17 in B. A
// zero divisor sets OV, leaves B as it was and puts 0xFF in A.
TEST_F(Interpreter, MultiplyAndDivideIncludingDivisionByZero) {
    const MulDivCase cases[] = {
        {"MUL small", 0xA4, 2, 3, 6, 0, 0},
        {"MUL overflow", 0xA4, 0x50, 0xA0, 0x00, 0x32, OV},
        {"DIV", 0x84, 251, 18, 13, 17, 0},
        {"DIV by zero", 0x84, 0x25, 0, 0xFF, 0x25, OV},
    };
    for (const MulDivCase &c : cases) {
        SCOPED_TRACE(c.what);
        Load({c.opcode});
        Acc() = c.a;
        Sfr(SfrAddrB) = c.b;
        // CY is set before each step, so an expected CY of zero shows that MUL and DIV clear it.
        Psw() = CY;
        SimStep();
        EXPECT_EQ(Acc(), c.aOut);
        EXPECT_EQ(Sfr(SfrAddrB), c.bOut);
        EXPECT_EQ(Psw() & (CY | OV), c.flagsOut);
    }
}

// 0x15+0x27 gives 0x3C; the low nibble is above 9, so DA adds 6, giving 0x42. 0x38+0x38 gives 0x70
// with AC set, so DA adds 6, giving 0x76. 0x50+0x50 gives 0xA0; the high nibble is above 9, so DA
// adds 0x60, giving 0x00 with CY. 0x99+0x01 gives 0x9A; DA adds 0x66, which overflows to 0x00 with
// CY.
TEST_F(Interpreter, DecimalAdjustAfterAddition) {
    struct Case {
        uint8_t a, addend, result;
        bool carry;
    };
    const Case cases[] = {{0x99, 0x01, 0x00, true},
                          {0x15, 0x27, 0x42, false},
                          {0x38, 0x38, 0x76, false},
                          {0x50, 0x50, 0x00, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        Load({0x24, c.addend, 0xD4}); // ADD A,#addend; DA A
        Acc() = c.a;
        SimStep();
        SimStep();
        EXPECT_EQ(Acc(), c.result);
        EXPECT_EQ((Psw() & CY) != 0, c.carry);
    }
}

TEST_F(Interpreter, RegistersFollowThePswBankSelect) {
    for (uint8_t bank = 0; bank < 4; ++bank) {
        SCOPED_TRACE(bank);
        Load({0x7B, 0x55, 0xEB}); // MOV R3,#0x55; MOV A,R3
        // The bank-select bits are PSW bits 4:3, so bank 2 writes 0x10. Its R3 then sits at
        // internal RAM 2*8+3 = 0x13.
        Psw() = static_cast<uint8_t>(bank << 3);
        SimStep();
        SimStep();
        EXPECT_EQ(Ram(bank * 8 + 3), 0x55);
        EXPECT_EQ(Acc(), 0x55);
        // The three other banks' R3 cells must stay zero, which shows the write reached one bank
        // only.
        for (uint8_t other = 0; other < 4; ++other)
            if (other != bank) {
                EXPECT_EQ(Ram(other * 8 + 3), 0x00);
            }
    }
}

// at is both where the code is placed and where the PC starts. target is the PC after a single
// step.
struct JumpCase {
    const char *what;
    uint8_t architecture;
    uint32_t at;
    std::vector<uint8_t> code;
    uint32_t target;
};

// AJMP at 0x1FFE: the PC after the instruction is 0x2000. Opcode 0xA1 carries page bits 101 (5),
// giving 0x500|0x34 = 0x534 in the 2K page, so the target is 0x2534. On 24-bit cores AJMP has two
// operand bytes, so 0xA1 0x12 0x34 gives 0x51234. SJMP by -4 from 0 gives 0+2-4 and is kept
// unmasked as 0xFFFFFFFE. AJMP at 0x1FFFE keeps only the 16-bit page bits of 0x20000, which are
// zero, so it lands at 0x0110.
TEST_F(Interpreter, ProgramCounterFormsOf16And24BitCores) {
    const JumpCase cases[] = {
        {"AJMP crosses into the next 2K page", ARCH_GARRET, 0x1FFE, {0xA1, 0x34}, 0x2534},
        {"AJMP 24-bit page 5", ARCH_HOLLIN, 0, {0xA1, 0x12, 0x34}, 0x51234},
        {"AJMP 24-bit page 7", ARCH_HOLLIN, 0, {0xE1, 0x00, 0x10}, 0x70010},
        {"LJMP 16-bit", ARCH_ARVEL, 0, {0x02, 0x12, 0x34}, 0x1234},
        {"LJMP 24-bit", ARCH_FENWICK, 0, {0x02, 0x01, 0x23, 0x45}, 0x12345},
        {"SJMP back from 0 is not cut to 16 bits", ARCH_GARRET, 0, {0x80, 0xFC}, 0xFFFFFFFE},
        {"SJMP back from 0 is not cut to 24 bits", ARCH_FENWICK, 0, {0x80, 0xFC}, 0xFFFFFFFE},
        {"NOP at 0xFFFF goes on to 0x10000", ARCH_ARVEL, 0xFFFF, {0x00}, 0x10000},
        {"NOP at 0xFFFF on a 24-bit core", ARCH_HOLLIN, 0xFFFF, {0x00}, 0x10000},
        {"NOP at 0xFFFFFF goes on to 0x1000000", ARCH_HOLLIN, 0xFFFFFF, {0x00}, 0x1000000},
        {"AJMP beyond 16 bits comes back by its page mask", ARCH_GARRET, 0x1FFFE, {0x21, 0x10}, 0x0110},
        {"JC not taken", ARCH_GARRET, 0x10, {0x40, 0x20}, 0x12},
        {"CJNE taken", ARCH_GARRET, 0x10, {0xB4, 0x01, 0x10}, 0x23},
        {"DJNZ R0 taken", ARCH_GARRET, 0x10, {0xD8, 0xFE}, 0x10},
    };
    for (const JumpCase &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings.Architecture = c.architecture;
        CodeMemory.clear();
        // Code memory ends right after the instruction, so no byte beyond it can take part.
        CodeMemory.resize(c.at + c.code.size());
        for (std::size_t i = 0; i < c.code.size(); ++i)
            CodeMemory[c.at + i] = c.code[i];
        SimReset();
        CpuState.Pc = c.at;
        SimStep();
        EXPECT_EQ(CpuState.Pc, c.target);
    }
}

// LCALL at 0x0120 pushes the return address 0x0123 low byte first: 0x23 at 0x08, 0x01 at 0x09, and
// SP goes from 0x07 to 0x09. On the 24-bit core the 4-byte LCALL pushes 0x020004 as three bytes:
// 04, 00, 02.
TEST_F(Interpreter, CallsPushLowByteFirstAndReturnsPopThemBack) {
    Load({0x12, 0x00, 0x40}, ARCH_GARRET, 0x0120); // LCALL 0x0040 at 0x0120
    CodeMemory[0x40] = 0x22;                       // RET
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x40u);
    EXPECT_EQ(Sfr(SfrAddrSP), 0x09);
    EXPECT_EQ(Ram(0x08), 0x23);
    EXPECT_EQ(Ram(0x09), 0x01);
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x0123u);
    EXPECT_EQ(Sfr(SfrAddrSP), 0x07);

    Load({0x12, 0x01, 0x23, 0x45}, ARCH_FENWICK, 0x20000); // LCALL 0x012345 at 0x020000
    // Code memory grows so that 0x12345 lies inside it; past the image the core runs NOPs, and the
    // RET would never execute.
    CodeMemory.resize(0x30000);
    CodeMemory[0x12345] = 0x22;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x12345u);
    EXPECT_EQ(Ram(0x08), 0x04);
    EXPECT_EQ(Ram(0x09), 0x00);
    EXPECT_EQ(Ram(0x0A), 0x02);
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x20004u);
}

// INC DPTR from 0x02FFFF with DPX=1 here: setting DPH:DPL to FFFF makes the increment carry into
// DPX, giving 0x020000. JMP @A+DPTR then goes to 0x020000+0x10.
TEST_F(Interpreter, DataPointerInstructionsOn24BitCoresIncludeDpx) {
    Load({0x90, 0x01, 0x23, 0x45, 0xA3, 0x73}, ARCH_HOLLIN); // MOV DPTR,#0x012345; INC DPTR; JMP @A+DPTR
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrDPX), 0x01);
    EXPECT_EQ(Sfr(SfrAddrDPH), 0x23);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0x45);
    Sfr(SfrAddrDPH) = 0xFF;
    Sfr(SfrAddrDPL) = 0xFF;
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrDPX), 0x02);
    EXPECT_EQ(Sfr(SfrAddrDPH), 0x00);
    Acc() = 0x10;
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x20010u);

    // 16-bit cores: INC DPTR leaves DPX alone, JMP @A+DPTR ignores it and goes past 16 bits.
    Load({0xA3, 0x73}, ARCH_ARVEL);
    Sfr(SfrAddrDPX) = 0x07;
    Sfr(SfrAddrDPH) = 0xFF;
    Sfr(SfrAddrDPL) = 0xFF;
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrDPX), 0x07);
    EXPECT_EQ(Sfr(SfrAddrDPH), 0x00);
    Sfr(SfrAddrDPH) = 0xFF;
    Sfr(SfrAddrDPL) = 0xFE;
    Acc() = 3;
    SimStep();
    // 0xFFFE+3 = 0x10001: the sum is not wrapped to 16 bits, and DPX 0x07 plays no part.
    EXPECT_EQ(CpuState.Pc, 0x10001u);
}

// With DPS=0x21, bit 0 selects the second pointer, so INC DPTR raises DPL1 and leaves DPL. The
// auto-switch then flips bit 0 after each @DPTR instruction: 0x21 becomes 0x20, and the MOVX uses
// DPTR0 (0x10) and flips it back.
TEST_F(Interpreter, SecondDataPointerWithAutoSwitchAndDecrementModes) {
    Load({0xA3, 0xF0, 0xE2}, ARCH_GARRET); // INC DPTR; MOVX @DPTR,A; MOVX A,@R0
    Enable(FI_DPTR1);
    Enable(FI_DPTRAS);
    Sfr(SfrAddrDPS) = 0x21;
    Sfr(SfrAddrDPL) = 0x10;
    Acc() = 0x5A;
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrDPL1), 0x01);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0x10);
    EXPECT_EQ(Sfr(SfrAddrDPS), 0x20);
    SimStep();
    EXPECT_EQ(XdataMemory.LastAddress, 0x10u);
    EXPECT_EQ(XdataMemory.Data[0x10], 0x5A);
    EXPECT_EQ(Sfr(SfrAddrDPS), 0x21);
    SimStep(); // MOVX with @Ri does not switch
    EXPECT_EQ(Sfr(SfrAddrDPS), 0x21);

    Load({0xA3}, ARCH_GARRET);
    Enable(FI_DPTR0DEC);
    // With decrement mode enabled and DPS=0x40, INC DPTR decrements DPTR0 from 0x0000 to 0xFFFF.
    // On this core DPX stays 0x03.
    Sfr(SfrAddrDPS) = 0x40;
    Sfr(SfrAddrDPX) = 0x03;
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrDPH), 0xFF);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0xFF);
    EXPECT_EQ(Sfr(SfrAddrDPX), 0x03);
}

// On the 16-bit ARVEL core DPX=1 still forms address 0x10000. Xdata grows to 0x10800 to cover it,
// and the new byte reads as 0. MOVX @R1 forms its address from MXAX:P2:R1, here 0x02:0x34:0x56.
TEST_F(Interpreter, MovxAddressesIncludeDpxAndMxaxOnEveryCore) {
    Load({0xE0, 0xF3}, ARCH_ARVEL); // MOVX A,@DPTR; MOVX @R1,A
    Sfr(SfrAddrDPX) = 0x01;
    Acc() = 0x77;
    SimStep();
    EXPECT_EQ(XdataMemory.LastAddress, 0x10000u);
    EXPECT_EQ(XdataMemory.Data.size(), 0x10800u);
    EXPECT_EQ(Acc(), 0x00);
    EXPECT_EQ(XdataMemory.Read, 1);

    Sfr(SfrAddrMXAX) = 0x02;
    Sfr(SfrAddrP2) = 0x34;
    Ram(0x01) = 0x56;
    Acc() = 0x99;
    SimStep();
    EXPECT_EQ(XdataMemory.LastAddress, 0x023456u);
    EXPECT_EQ(XdataMemory.Data[0x023456], 0x99);
    EXPECT_EQ(XdataMemory.Written, 1);
}

// Code memory is 0x40 bytes. DPTR 0x3E plus A=1 reads 0x3F. A=2 reaches 0x40, one past the end, so
// A keeps its value.
TEST_F(Interpreter, MovcReadsInsideTheLoadedCodeOnly) {
    Load({0x93, 0x93}, ARCH_GARRET, 0, 0x40);
    CodeMemory[0x3F] = 0xC3;
    Sfr(SfrAddrDPL) = 0x3E;
    Acc() = 1;
    SimStep();
    EXPECT_EQ(Acc(), 0xC3);
    Acc() = 2;
    SimStep();
    EXPECT_EQ(Acc(), 2); // one byte beyond: unchanged

    // A full 64 KB image: the address past 0xFFFF is beyond it, not byte 0 again.
    Load({0x93, 0x83}, ARCH_GARRET, 0, 0x10000);
    CodeMemory[0xFFFF] = 0x5A;
    Sfr(SfrAddrDPH) = 0xFF;
    Sfr(SfrAddrDPL) = 0xFF;
    Acc() = 0;
    SimStep();
    EXPECT_EQ(Acc(), 0x5A);
    Acc() = 1;
    // The PC is put back to 0 so that the first MOVC A,@A+DPTR runs again, now with A=1 and
    // address 0x10000.
    CpuState.Pc = 0;
    SimStep();
    EXPECT_EQ(Acc(), 1) << "MOVC A,@A+DPTR past 0xFFFF";
    Acc() = 0xFF;
    CpuState.Pc = 0xFFFF;
    CodeMemory[0xFFFF] = 0x83; // MOVC A,@A+PC: 0x10000 + 0xFF
    SimStep();
    EXPECT_EQ(Acc(), 0xFF) << "MOVC A,@A+PC past 0xFFFF";
}

// A program that runs off the end of code memory runs NOPs there and never reads outside the
// image; a return brings it back into 16 bits.
TEST_F(Interpreter, RunsOffTheEndOfCodeMemory) {
    for (uint8_t architecture : {ARCH_GARRET, ARCH_FENWICK}) {
        SCOPED_TRACE(architecture);
        Load({0x00, 0x00}, architecture, 0xFFFE, 0x10000);
        // Two loaded NOPs, then 1000 steps past the 64 KB image, each costing 12 periods of the
        // 80C51 clock: 1002*12.
        for (int i = 0; i < 1002; ++i)
            SimStep();
        EXPECT_EQ(CpuState.Pc, 0x10000u + 1000);
        EXPECT_EQ(Clk80C51Periods, 12u * 1002);
    }
    Load({0x00}, ARCH_GARRET, 0, 0x100);
    Sfr(SfrAddrSP) = 0x09;
    Ram(0x09) = 0x12; // return address 0x1234, high byte on top
    Ram(0x08) = 0x34;
    // The RET at 0x23456 pops 0x1234, which brings the PC back into 16 bits.
    CpuState.Pc = 0x23456;
    CodeMemory.resize(0x23457);
    CodeMemory[0x23456] = 0x22; // RET
    SimStep();
    EXPECT_EQ(CpuState.Pc, 0x1234u);
}

TEST_F(Interpreter, StackInstructionsOnSpItselfAndWrapping) {
    Load({0xC0, 0x81, 0xD0, 0x81}); // PUSH SP; POP SP
    Sfr(SfrAddrSP) = 0x40;
    SimStep();
    // PUSH SP first increments SP from 0x40 to 0x41, then stores that new value at 0x41.
    EXPECT_EQ(Ram(0x41), 0x41); // the incremented SP is pushed
    Ram(0x41) = 0x55;
    SimStep();
    // POP SP reads 0x55 from 0x41 into SP; no decrement follows the load.
    EXPECT_EQ(Sfr(SfrAddrSP), 0x55); // POP SP leaves the popped value

    Load({0xC0, 0xE0, 0xD0, 0xF0}); // PUSH ACC; POP B
    Sfr(SfrAddrSP) = 0xFF;
    Acc() = 0x3C;
    SimStep();
    // An SP of 0xFF wraps to 0x00 on PUSH, so the byte lands in RAM 0x00. POP then wraps SP back
    // to 0xFF.
    EXPECT_EQ(Sfr(SfrAddrSP), 0x00);
    EXPECT_EQ(Ram(0x00), 0x3C);
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrSP), 0xFF);
    EXPECT_EQ(Sfr(SfrAddrB), 0x3C);
}

TEST_F(Interpreter, WriteToSbufGoesToTheTransmitterAndKeepsTheReceivedByte) {
    Load({0xF5, 0x99}); // MOV SBUF,A
    Sfr(SfrAddrSBUF) = 0x41;
    Acc() = 0x5A;
    SimStep();
    EXPECT_EQ(CpuState.Uart0TxByte, 0x5A);
    // Reading SBUF still shows the received byte 0x41; only the transmitter got 0x5A.
    EXPECT_EQ(Sfr(SfrAddrSBUF), 0x41);
    EXPECT_TRUE(SfrWritten(SfrAddrSBUF));
}

TEST_F(Interpreter, ParityFollowsTheAccumulator) {
    Load({0x74, 0x07, 0x74, 0x03}); // MOV A,#7; MOV A,#3
    SimStep();
    // 0x07 has three set bits, an odd count, so P is set and PSW counts as written. 0x03 has two,
    // so P is cleared even though it was set by hand.
    EXPECT_EQ(Psw() & P, P);
    EXPECT_TRUE(SfrWritten(SfrAddrPSW));
    Psw() = 0x01;
    SimStep();
    EXPECT_EQ(Psw() & P, 0);
}

// Code that is missing, cut short or undefined runs on without reading out of bounds.
TEST_F(Interpreter, SurvivesMissingCodeAndUndefinedOpcodes) {
    ProjectSettings.Architecture = ARCH_GARRET;
    // With no code at all, each step runs as a NOP: PC 3, 3*12 periods of the 80C51 clock and one
    // core clock each.
    SimReset(); // empty code memory
    for (int i = 0; i < 3; ++i)
        SimStep();
    EXPECT_EQ(CpuState.Pc, 3u);
    EXPECT_EQ(Clk80C51Periods, 36u);
    EXPECT_EQ(CoreClkPeriods, 3u);

    Load({0x02}, ARCH_GARRET, 0, 1); // LJMP whose address bytes are missing
    CpuState.Pc = 0;
    SimStep();
    // The LJMP's missing address bytes end at 0, the same as address bytes of zero.
    EXPECT_EQ(CpuState.Pc, 0u);

    Load({0xA5});
    std::vector<uint8_t> before;
    for (const auto &cell : CpuState.Iram)
        before.push_back(cell.Value);
    for (const auto &sfr : CpuState.Sfr)
        before.push_back(sfr.Value);
    SimStep();
    std::vector<uint8_t> after;
    for (const auto &cell : CpuState.Iram)
        after.push_back(cell.Value);
    for (const auto &sfr : CpuState.Sfr)
        after.push_back(sfr.Value);
    // The undefined opcode 0xA5 moves the PC by one and leaves every internal RAM and SFR cell as
    // it was.
    EXPECT_EQ(CpuState.Pc, 1u);
    EXPECT_EQ(before, after);
}

TEST_F(Interpreter, MovxAtTheTopOfTheAddressSpace) {
    Load({0xF0}, ARCH_FENWICK);
    Sfr(SfrAddrDPX) = 0xFF;
    Sfr(SfrAddrDPH) = 0xFF;
    Sfr(SfrAddrDPL) = 0xFF;
    Acc() = 0xAB;
    SimStep();
    // DPX:DPH:DPL at FFFFFF makes xdata grow to the full 16 MB for one byte at its top.
    EXPECT_EQ(XdataMemory.Data.size(), 0x1000000u);
    EXPECT_EQ(XdataMemory.Data[0xFFFFFF], 0xAB);
}

TEST_F(Interpreter, UnknownArchitectureTakesNoClocksButStillExecutes) {
    // Architecture 7 is no known core: the instruction still runs and counts 12 periods of the
    // 80C51 clock, but no core clocks.
    Load({0x04}, 7); // INC A
    SimStep();
    EXPECT_EQ(Acc(), 1);
    EXPECT_EQ(CpuState.Pc, 1u);
    EXPECT_EQ(CoreClkPeriods, 0u);
    EXPECT_EQ(Clk80C51Periods, 12u);
}

// Every opcode without a jump moves the PC by its length, on both PC widths, with its operands
// cut off by the end of code memory.
TEST_F(Interpreter, EveryOpcodeRunsWithCodeEndingAfterIt) {
    for (uint8_t architecture : {ARCH_GARRET, ARCH_FENWICK}) {
        // Each opcode stands alone in one byte of code, so all its operands lie past the end. A=1
        // makes JZ fall through and JNZ jump by an offset of 0.
        for (int op = 0; op < 256; ++op) {
            SCOPED_TRACE(op);
            Load({static_cast<uint8_t>(op)}, architecture, 0, 1);
            Acc() = 0x01; // JZ not taken, JNZ taken by 0
            SimStep();
            const uint8_t length = architecture == ARCH_GARRET ? InstrLength16[op] : InstrLength24[op];
            // Only plain opcodes have a fixed next PC, taken from the length table of the core's
            // PC width; the others are only run, with no PC checked.
            if (OpcodeClass[op] == OC_PLAIN) {
                EXPECT_EQ(CpuState.Pc, length);
            }
        }
    }
}

} // namespace
