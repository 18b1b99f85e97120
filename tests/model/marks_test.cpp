// Access marks of one step: which internal RAM cells, SFRs and external memory an instruction
// reads and writes through its operands.
#include <set>
#include <string>
#include <vector>

#include "app/model/accessmarks.h"
#include "app/model/simrun.h"
#include "app/model/simstep.h"
#include "app/model/stepaccesses.h"
#include "tests/model/sim_fixture.h"

namespace {

// A mark as text: "R30" RAM 0x30 read, "W30" written, "rP1"-style for SFRs ("r90", "w90"),
// "xr"/"xw" for external memory.
std::set<std::string> Marks() {
    std::set<std::string> marks;
    char text[8];
    for (int i = 0; i < 256; ++i) {
        std::snprintf(text, sizeof text, "%02X", i);
        if (CpuState.Iram[i].Read) marks.insert(std::string("R") + text);
        if (CpuState.Iram[i].Written) marks.insert(std::string("W") + text);
    }
    for (int i = 0; i < 128; ++i) {
        std::snprintf(text, sizeof text, "%02X", 0x80 + i);
        if (CpuState.Sfr[i].Read) marks.insert(std::string("r") + text);
        if (CpuState.Sfr[i].Written) marks.insert(std::string("w") + text);
    }
    if (XdataMemory.Read) marks.insert("xr");
    if (XdataMemory.Written) marks.insert("xw");
    return marks;
}

struct MarksCase {
    const char *what;
    std::vector<uint8_t> code;
    uint8_t r0, r1, acc, ram20;
    std::set<std::string> marks;
};

class AccessMarks : public SimFixture {
  protected:
    // The instruction at 0 of a Garret core just reset, with SP at its reset value.
    void LoadAndReset(const std::vector<uint8_t> &code) {
        ProjectSettings.Architecture = ARCH_GARRET;
        CodeMemory.clear();
        CodeMemory.resize(0x100);
        for (std::size_t i = 0; i < code.size(); ++i)
            CodeMemory[i] = code[i];
        SimReset();
        Sfr(SfrAddrSP) = 0x07;
    }
};

TEST_F(AccessMarks, EachOperandKindMarksWhatTheInstructionReachesAndNothingElse) {
    const MarksCase cases[] = {
        {"XRL P1,A", {0x62, 0x90}, 0, 0, 0, 0, {"r90", "w90"}},
        {"MOV P1.0,C", {0x92, 0x90}, 0, 0, 0, 0, {"r90", "w90"}},
        {"INC @R0", {0x06}, 0x40, 0, 0, 0, {"R00", "R40", "W40"}},
        {"JBC on a clear bit", {0x10, 0x00, 0x05}, 0, 0, 0, 0, {"R20", "W20"}},
        {"PUSH direct", {0xC0, 0x30}, 0, 0, 0, 0, {"R30", "W08", "w81"}},
        {"ACALL 0x51", {0x51, 0x00}, 0, 0, 0, 0, {"W08", "W09", "w81"}},
        {"ACALL 0x31", {0x31, 0x00}, 0, 0, 0, 0, {"W08", "W09"}},
        {"LCALL", {0x12, 0x00, 0x40}, 0, 0, 0, 0, {"W08", "W09"}},
        {"ANL C,bit writing CY 0", {0x82, 0x00}, 0, 0, 0, 0x00, {"R20", "wD0"}},
        {"ANL C,bit keeping CY", {0x82, 0x00}, 0, 0, 0, 0x01, {"R20"}},
        {"ORL C,/bit writing CY 1", {0xA0, 0x00}, 0, 0, 0, 0x00, {"R20", "wD0"}},
        {"MOV C,bit", {0xA2, 0x00}, 0, 0, 0, 0x01, {"R20"}},
        {"MOVX @R1,A", {0xF3}, 0, 0x10, 0, 0, {"R01", "xw"}},
        {"MOVX A,@DPTR", {0xE0}, 0, 0, 0, 0, {"xr"}},
        {"MOV A,R2", {0xEA}, 0, 0, 0, 0, {"R02"}},
        {"MOV 30h,31h", {0x85, 0x31, 0x30}, 0, 0, 0, 0, {"R31", "W30"}},
        {"MOV @R0,P1", {0xA6, 0x90}, 0x50, 0, 0, 0, {"r90", "R00", "W50"}},
        {"MOV @R1,#data to upper RAM", {0x77, 0x00}, 0, 0xC0, 0, 0, {"R01", "WC0"}},
        {"DJNZ R7", {0xDF, 0xFE}, 0, 0, 0, 0, {"R07", "W07"}},
        {"XCH A,direct", {0xC5, 0x40}, 0, 0, 0, 0, {"R40", "W40"}},
        {"CJNE @R1,#data", {0xB7, 0x05, 0x00}, 0, 0x33, 0, 0, {"R01", "R33"}},
        {"MUL AB", {0xA4}, 0, 0, 0, 0, {}},
        {"MOV DPTR,#data", {0x90, 0x12, 0x34}, 0, 0, 0, 0, {}},
        {"MOV A,#data changing parity", {0x74, 0x07}, 0, 0, 0, 0, {"wD0"}},
        {"POP direct", {0xD0, 0x30}, 0, 0, 0, 0, {"R07", "W30"}},
        {"RET", {0x22}, 0, 0, 0, 0, {"R07", "R06"}},
    };
    for (const MarksCase &c : cases) {
        SCOPED_TRACE(c.what);
        LoadAndReset(c.code);
        Ram(0) = c.r0;
        Ram(1) = c.r1;
        Acc() = c.acc;
        Ram(0x20) = c.ram20;
        SimStep();
        EXPECT_EQ(Marks(), c.marks);
    }
}

// ACALL 0x51 marks SP written only where the program counter has 16 bits.
TEST_F(AccessMarks, Acall51MarksSpOnSixteenBitCoresOnly) {
    Load({0x51, 0x00, 0x00}, ARCH_FENWICK);
    SimStep();
    EXPECT_EQ(Marks(), (std::set<std::string>{"W08", "W09", "W0A"}));
}

// The step's record of the SFRs the instruction wrote and read through its operands (what the
// peripheral units act on): the implicit PSW and SP marks are not in it. No unit runs, so it
// stays after the step.
TEST_F(AccessMarks, StepRecordsTheSfrsTheInstructionWroteAndRead) {
    struct Case {
        const char *what;
        std::vector<uint8_t> code;
        int written; // SFR address, 0 for none
        int read;
    } const cases[] = {
        {"MOV SBUF,A", {0xF5, 0x99}, 0x99, 0},
        {"MOV A,SBUF", {0xE5, 0x99}, 0, 0x99},
        {"MOV MD1,MD0", {0x85, 0xF9, 0xFA}, 0xFA, 0xF9},
        {"XCH A,ARCON", {0xC5, 0xFF}, 0xFF, 0xFF},
        {"SETB P1.3", {0xD2, 0x93}, 0x90, 0x90},
        {"PUSH B", {0xC0, 0xF0}, 0, 0xF0},
        {"POP CCL1", {0xD0, 0xC2}, 0xC2, 0},
        {"MOV 30h,#1", {0x75, 0x30, 0x01}, 0, 0},
        {"ANL C,bit writing CY 0", {0x82, 0x00}, 0, 0},
        {"MOV A,#data changing parity", {0x74, 0x07}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoadAndReset(c.code);
        SimStep();
        EXPECT_EQ(StepAccesses.SfrWritten, c.written ? &SfrAt(static_cast<uint8_t>(c.written)) : nullptr);
        EXPECT_EQ(StepAccesses.SfrRead, c.read ? &SfrAt(static_cast<uint8_t>(c.read)) : nullptr);
    }
}

TEST_F(AccessMarks, NextStepClearsThePreviousMarks) {
    Load({0x85, 0x31, 0x30, 0x00}); // MOV 30h,31h; NOP
    SimStep();
    EXPECT_FALSE(Marks().empty());
    SimStep();
    EXPECT_TRUE(Marks().empty());

    // A mark set outside the interpreter and reported is cleared too.
    SfrAt(SfrAddrTCON).Written = 1;
    NoteSfrMark(SfrAddrTCON);
    SimStep();
    EXPECT_TRUE(Marks().empty());
}

// A Run's steps only log their marks; the Run shows the last step's marks at each stretch end and at its
// end, clearing every earlier mark, and showing again before another step changes nothing.
TEST_F(AccessMarks, ARunShowsItsLastStepsMarks) {
    // MOV 20h,21h; MOV 30h,31h; MOV 40h,41h; NOP
    Load({0x85, 0x21, 0x20, 0x85, 0x31, 0x30, 0x85, 0x41, 0x40, 0x00});
    ShowAccessMarks();
    EXPECT_EQ(Marks().count("W7F"), 1u) << "a reset's marks stay until a step";
    SimStep();
    EXPECT_EQ(Marks(), (std::set<std::string>{"R21", "W20"}));

    // Two steps of the Run, whose bound ends its first stretch.
    static std::set<std::string> atStretchEnd;
    SimRunSteps(2, [](bool boundReached) {
        atStretchEnd = Marks();
        return !boundReached;
    });
    EXPECT_EQ(CpuState.Pc, 9u);
    EXPECT_EQ(atStretchEnd, (std::set<std::string>{"R41", "W40"}));
    EXPECT_EQ(Marks(), (std::set<std::string>{"R41", "W40"}));

    // A window's mark stays when the marks are shown again without a step.
    SfrAt(SfrAddrTCON).Written = 1;
    NoteSfrMark(SfrAddrTCON);
    ShowAccessMarks();
    EXPECT_EQ(Marks(), (std::set<std::string>{"R41", "W40", "w88"}));

    SimStep(); // NOP
    EXPECT_TRUE(Marks().empty());
}

} // namespace
