// The clock model: clock periods counted per instruction on the variant, and the host states to the next
// callback.
#include "agsi/clock.h"
#include "agsi/clocktables.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// One parameterised case: a single opcode at address 0, the off-chip code range, the wait states
// for SFR 0x92, the processor select and the addressing byte for SFR 0x9D, with the clock periods
// expected after that one instruction runs.
struct ClockCase {
    const char *what;
    uint8_t opcode;
    uint32_t begin, end; // off-chip code range
    uint8_t waitStates;  // SFR 0x92
    int processor;
    uint8_t addressing; // SFR 0x9D
    uint64_t periods;   // counted for the one instruction at address 0
};

// ModelTest supplies the host and StartModels, and WithParamInterface feeds one ClockCase into
// each instance.
class ClockModel : public ModelTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockModel, CountsTheInstructionAtAddressZero) {
    const ClockCase &c = GetParam();
    // The opcode goes in before the models start, because the reset arms the clock for the opcode
    // found at address zero (see the MUL AB test below).
    host.SetCode(0, c.opcode);
    StartModels(host, PluginBuild::Esker);
    // These settings are made after StartModels, so they are the ones in force when the single
    // instruction runs.
    agsi::SetOffChipCodeRange(c.begin, c.end);
    agsi::SetProcessorSelect(c.processor);
    host.SetSfr(0x92, c.waitStates);
    host.SetSfr(0x9D, c.addressing);
    host.RunInstructions(1);
    EXPECT_EQ(agsi::InstructionCount, 1u);
    EXPECT_EQ(agsi::CycleCount, c.periods);
}

// Each expected count is written as base periods plus stretch. LJMP off chip with 3 wait states
// gives 4 + 3 * 3 = 13. Equal bounds and a PC outside the range both give the bare 4. The 24-bit
// case adds 2 base periods and one more per wait state: 6 + 4. Opcode 0xA5 stays at 1 even with 7
// wait states over the full range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockModel,
    ::testing::Values(ClockCase{"NOP after a reset", 0x00, 0, 0, 7, 0, 0, 1},
                      ClockCase{"LJMP off chip", 0x02, 0, 0xFFFF, 3, 0, 0, 4 + 3 * 3},
                      ClockCase{"LJMP with Begin = End", 0x02, 0, 0, 3, 0, 0, 4},
                      ClockCase{"LJMP outside the range", 0x02, 1, 0xFFFF, 3, 0, 0, 4},
                      ClockCase{"Fenwick without 24-bit addressing", 0x12, 0, 0xFFFF, 1, 1, 0x00, 4 + 3},
                      ClockCase{"Fenwick with 24-bit addressing", 0x12, 0, 0xFFFF, 1, 1, 0x02, 6 + 4},
                      ClockCase{"24-bit addressing with Arvel", 0x12, 0, 0xFFFF, 1, 0, 0x02, 4 + 3},
                      ClockCase{"MOVX @DPTR,A adds CKCON", 0xF0, 0, 0, 0, 0, 0, 3 + 7},
                      ClockCase{"MOVC adds no stretch", 0x93, 0, 0, 0, 0, 0, 5},
                      ClockCase{"0xA5 has no wait states", 0xA5, 0, 0xFFFF, 7, 0, 0, 1}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores. The cast to unsigned char
        // keeps isalnum defined for bytes above 127.
        std::string name = info.param.what;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(ModelTest, ResetSetsTheStretchRegistersAndArmsForTheOpcodeAtZero) {
    host.SetCode(0, 0xA4); // MUL AB
    StartModels(host, PluginBuild::Corrin);
    EXPECT_EQ(host.Sfr(0x8E), 7);
    EXPECT_EQ(host.Sfr(0x92), 7);
    // The 5 host states come from OpcodeHostStates[0xA4], which the table test below also checks.
    EXPECT_EQ(host.timers[0].deadline - host.states, 5u);
    host.RunInstructions(1);
    EXPECT_EQ(agsi::CycleCount, 2u); // MUL AB takes 2 periods on the variant
    EXPECT_EQ(host.states, 5u);
}

// After each callback the timer is armed for the next opcode's host states.
TEST_F(ModelTest, ClockCallbackArmsForTheNextOpcode) {
    StartModels(host, PluginBuild::Arvel);
    // Layout: LJMP at 0, MUL AB at 3, 0xA5 at 4, MOV direct,direct at 5 and NOP at 8, so LastPc
    // ends at 9, just past the NOP.
    const uint8_t program[] = {0x02, 0x00, 0x00, 0xA4, 0xA5, 0x85, 0x30, 0x40, 0x00};
    for (uint32_t i = 0; i < sizeof program; ++i)
        host.SetCode(i, program[i]);
    host.recording = true;
    host.RunInstructions(5);
    std::vector<uint32_t> intervals;
    for (auto [timer, interval] : host.timerSettings)
        if (timer == 1) intervals.push_back(interval);
    // Each interval is the next opcode's host states: 5 for MUL, 2 for 0xA5, 2 for MOV, 1 for NOP,
    // then 1 for the unset byte at 9. The total adds the LJMP's own 1 state to the first four.
    EXPECT_EQ(intervals, (std::vector<uint32_t>{5, 2, 2, 1, 1}));
    EXPECT_EQ(host.states, 1u + 5 + 2 + 2 + 1);
    EXPECT_EQ(agsi::LastPc, 9u);
}

// The plug-in's tables are the simulator's, with the exceptions the host simulator needs.
TEST(ClockTables, DifferFromTheSimulatorsOnlyWhereTheyMust) {
    std::vector<int> lengthDiffs, stateDiffs, altDiffs;
    for (int op = 0; op < 256; ++op) {
        if (agsi::OpcodeLengths[op] != opcodes::InstrLength16[op] ||
            agsi::OpcodeLengthsAlt[op] != opcodes::InstrLength24[op])
            lengthDiffs.push_back(op);
        // Host states are machine cycles, so times 12 they should give 80C51 oscillator clocks.
        // LJMP is 24 clocks there but 1 state here.
        if (agsi::OpcodeHostStates[op] * 12 != opcodes::Clocks80C51[op]) stateDiffs.push_back(op);
        if (agsi::OpcodeCyclesAlt[op] != agsi::OpcodeCycles[op]) altDiffs.push_back(op);
    }
    EXPECT_EQ(lengthDiffs, std::vector<int>{0xA5});
    EXPECT_EQ(agsi::OpcodeLengths[0xA5], 0);
    EXPECT_EQ(stateDiffs, (std::vector<int>{0x02, 0x80, 0x84, 0xA4, 0xA5}));
    EXPECT_EQ(agsi::OpcodeHostStates[0x02], 1);
    EXPECT_EQ(agsi::OpcodeHostStates[0x80], 1);
    EXPECT_EQ(agsi::OpcodeHostStates[0x84], 5);
    EXPECT_EQ(agsi::OpcodeHostStates[0xA4], 5);
    EXPECT_EQ(agsi::OpcodeHostStates[0xA5], 2);
    // The alternate cycle table, used with 24-bit addressing, differs in 20 opcodes. LCALL (0x12)
    // takes 2 cycles more there.
    EXPECT_EQ(altDiffs.size(), 20u);
    EXPECT_EQ(agsi::OpcodeCyclesAlt[0x12] - agsi::OpcodeCycles[0x12], 2);
    EXPECT_EQ(agsi::OpcodeLengthsAlt[0x90], 4);
}

} // namespace
