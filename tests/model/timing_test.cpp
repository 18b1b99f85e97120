// Clock periods per step on the four core architectures, with wait states and the conditional
// extra periods, and the standard 80C51 count beside them.
#include "tests/model/sim_fixture.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

// The documented per-opcode counts (tests/model/fixtures/core_clocks.txt): a section per table,
// "[Garret]", "[Arvel]", "[Hollin]", "[Fenwick]", "[80C51]", each with 16 rows "H_ c0 .. c15".
using ClockTable = std::array<unsigned, 256>;

// Reads the file from the directory in VEXO_SOURCE_DIR, or from the current directory. Blank lines
// and lines starting with '#' are skipped, and a "[Name]" line starts a section. In each row the
// first character of the label is the high nibble as a hex digit, followed by 16 counts: a row
// labelled "A_" fills opcodes 0xA0 to 0xAF. A label that is not hex makes stoul throw.
std::map<std::string, ClockTable> ReadDocumentedClocks() {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    const std::filesystem::path path =
        std::filesystem::path(source ? source : ".") / "tests/model/fixtures/core_clocks.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::map<std::string, ClockTable> tables;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // For "[Garret]" find returns 7, so substr(1, 6) gives "Garret".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        std::istringstream row(line);
        std::string label;
        row >> label;
        const unsigned high = std::stoul(label.substr(0, 1), nullptr, 16);
        for (unsigned low = 0; low < 16; ++low)
            row >> tables[section][high * 16 + low];
        // A row with fewer than 16 numbers leaves the stream failed and is reported with its
        // section.
        EXPECT_TRUE(row) << section << " " << line;
    }
    return tables;
}

class Timing : public SimFixture {};

// Each opcode at address 0, all other code bytes 0 and CY clear: on Garret and Hollin, JNC and the
// MOVs to a direct address below 0x80 take their extra period. The 80C51 count is the same on
// every architecture.
TEST_F(Timing, EveryOpcodeOnEveryArchitecture) {
    const std::map<std::string, ClockTable> documented = ReadDocumentedClocks();
    // Exactly five sections are expected; a missing file gives none, and rows before any header
    // add a sixth.
    ASSERT_EQ(documented.size(), 5u);
    const std::pair<uint8_t, const char *> architectures[] = {
        {ARCH_GARRET, "Garret"}, {ARCH_ARVEL, "Arvel"}, {ARCH_HOLLIN, "Hollin"}, {ARCH_FENWICK, "Fenwick"}};
    for (const auto &[architecture, name] : architectures) {
        for (int op = 0; op < 256; ++op) {
            SCOPED_TRACE(testing::Message() << name << " opcode 0x" << std::hex << op);
            Load({static_cast<uint8_t>(op)}, architecture);
            const bool extra = (architecture == ARCH_GARRET || architecture == ARCH_HOLLIN) &&
                               (op == 0x50 || op == 0x85 || op == 0x86 || op == 0x87);
            // Step returns the core clock periods of the one instruction; the extra period applies
            // only on Garret and Hollin.
            EXPECT_EQ(Step(), documented.at(name)[op] + (extra ? 1 : 0));
            EXPECT_EQ(Clk80C51Periods, documented.at("80C51")[op]);
        }
    }
}

// feature is a FeatureIndex enabled after every feature has been switched off, or -1 for none;
// clocks is the expected result of one Step.
struct TimingCase {
    const char *what;
    uint8_t architecture;
    std::vector<uint8_t> code;
    uint8_t psw;
    int feature; // -1 none
    uint8_t wtst;
    uint8_t ckcon;
    unsigned clocks;
};

// With PSW 0x80 CY is set, so JC is taken and costs 3 periods on Garret instead of 2.
TEST_F(Timing, ConditionalExtrasAndWaitStates) {
    const TimingCase cases[] = {
        {"MUL on Arvel", ARCH_ARVEL, {0xA4}, 0, -1, 0, 0, 2},
        {"MUL on Garret", ARCH_GARRET, {0xA4}, 0, -1, 0, 0, 4},
        {"JC taken on Garret", ARCH_GARRET, {0x40, 0x00}, 0x80, -1, 0, 0, 3},
        {"JC not taken on Garret", ARCH_GARRET, {0x40, 0x00}, 0x00, -1, 0, 0, 2},
        {"JC taken on Arvel", ARCH_ARVEL, {0x40, 0x00}, 0x80, -1, 0, 0, 3},
        {"JNC with CY set on Hollin", ARCH_HOLLIN, {0x50, 0x00}, 0x80, -1, 0, 0, 2},
        {"MOV 30h,P1", ARCH_GARRET, {0x85, 0x90, 0x30}, 0, -1, 0, 0, 4},
        {"MOV P1,30h", ARCH_GARRET, {0x85, 0x30, 0x90}, 0, -1, 0, 0, 3},
        {"MOV P1,@R1", ARCH_GARRET, {0x87, 0x90}, 0, -1, 0, 0, 3},
        {"MOV 30h,@R1 on Hollin", ARCH_HOLLIN, {0x87, 0x30}, 0, -1, 0, 0, 4},
        {"LCALL on Hollin, 2 wait states", ARCH_HOLLIN, {0x12, 0, 0, 0}, 0, FI_PRGWTST, 2, 0, 14},
        {"NOP with wait states", ARCH_ARVEL, {0x00}, 0, FI_PRGWTST, 0x0B, 0, 4},
        {"MOVX on Fenwick, CKCON 1", ARCH_FENWICK, {0xE0}, 0, FI_XDMWTST, 0, 0x09, 3},
        {"MOVX without the feature", ARCH_FENWICK, {0xE0}, 0, -1, 0, 0x07, 2},
    };
    for (const TimingCase &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings.Architecture = c.architecture;
        CodeMemory.clear();
        for (uint8_t b : c.code)
            CodeMemory.push_back(b);
        SimReset();
        // Every feature is switched off and the configuration updated before the one case's
        // feature is enabled, so only that feature can add wait states.
        for (auto &feature : CpuState.Features)
            feature.Enabled = 0;
        UpdateSimConfig();
        if (c.feature >= 0) Enable(static_cast<FeatureIndex>(c.feature));
        // PSW, WTST and CKCON are written after the reset and the configuration update, just
        // before the one step they shape.
        Psw() = c.psw;
        Sfr(SfrAddrWTST) = c.wtst;
        Sfr(SfrAddrCKCON) = c.ckcon;
        EXPECT_EQ(Step(), c.clocks);
    }
}

TEST_F(Timing, StandardCountsSteps80C51PeriodsAndInstructions) {
    struct Case {
        uint8_t op;
        uint64_t periods;
    };
    // Each count is 12 periods per standard machine cycle: 12 for one cycle, 24 for two, 48 for
    // MUL and DIV.
    const Case cases[] = {{0x00, 12}, {0xA5, 12}, {0x01, 24}, {0xA4, 48}, {0x84, 48}, {0xE0, 24},
                          {0x75, 24}, {0x76, 12}, {0x92, 24}, {0xA2, 12}, {0xD5, 24}, {0xB3, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.op));
        Load({c.op}, ARCH_ARVEL);
        SimStep();
        EXPECT_EQ(Clk80C51Periods, c.periods);
        EXPECT_EQ(InstructionCycles, 1u);
    }
    // Beyond the loaded code: 12 periods and the clocks of opcode 0x00.
    Load({}, ARCH_FENWICK, 0, 4);
    // Execution starts past the end of the loaded code, where the byte is taken as opcode 0x00:
    // one core clock period on Fenwick, 12 standard periods, and the PC moves on to 5.
    CpuState.Pc = 4;
    SimStep();
    EXPECT_EQ(Clk80C51Periods, 12u);
    EXPECT_EQ(CoreClkPeriods, 1u);
    EXPECT_EQ(CpuState.Pc, 5u);
}

// After steps and changes to RAM and the pins, SimReset must zero the counters, the PC and RAM,
// set port pins back to 1 and mark all 256 IRAM cells and 128 SFRs as written.
TEST_F(Timing, ResetClearsCountersAndMarksEverything) {
    Load({0x00, 0x00});
    SimStep();
    SimStep();
    Ram(0x30) = 9;
    CpuState.PortPins[2][3] = 0;
    SimReset();
    EXPECT_EQ(CoreClkPeriods, 0u);
    EXPECT_EQ(Clk80C51Periods, 0u);
    EXPECT_EQ(InstructionCycles, 0u);
    EXPECT_EQ(CpuState.Pc, 0u);
    EXPECT_EQ(Ram(0x30), 0);
    EXPECT_EQ(CpuState.PortPins[2][3], 1);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(CpuState.Iram[i].Written, 1);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(CpuState.Sfr[i].Written, 1);
}

} // namespace
