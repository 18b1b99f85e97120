// Runs SDCC-compiled programs to their done() loop in s51 and in our simulator (simrun) and compares
// the final state: PC, registers, internal RAM, the SFRs the program writes, the external RAM it uses,
// the 80C51 clock count and the instruction count.
#include "tests/diff/machine_run.h"
#include "tests/diff/sdcc_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vexo::difftest {
namespace {

struct NamedSfr {
    const char *name;
    uint8_t address;
};

// Every program writes these through the start-up code, calls and arithmetic.
const std::vector<NamedSfr> kCpuSfrs = {
    {"ACC", 0xE0}, {"B", 0xF0}, {"PSW", 0xD0}, {"SP", 0x81}, {"DPL", 0x82}, {"DPH", 0x83},
};

struct DiffCase {
    const char *program;               // <program>.ihx and .map, from the source tree's root
    std::vector<NamedSfr> writtenSfrs; // SFRs the program itself writes besides the CPU registers
    std::vector<XramRange> xram;       // external RAM the program writes outside its XSEG/XISEG
};

std::string ProgramName(const DiffCase &c) {
    return std::filesystem::path(c.program).filename().string();
}

void PrintTo(const DiffCase &c, std::ostream *os) {
    *os << c.program;
}

const DiffCase kCases[] = {
    {"tests/fixtures/sdcc/arith", {}, {}},
    {"tests/fixtures/sdcc/bits", {{"P1", 0x90}}, {}},
    {"tests/fixtures/sdcc/memory", {}, {}},
    {"tests/fixtures/sdcc/calls", {}, {}},
    {"tests/fixtures/sdcc/switch", {}, {}},
    {"tests/fixtures/sdcc/asmops",
     {{"P2", 0xA0}, {"TMOD", 0x89}, {"TH1", 0x8D}, {"IP", 0xB8}},
     {{0x0120, 0x0122}, {0x0130, 0x0131}}},
    {"tests/fixtures/sdcc/opcodes", {{"P2", 0xA0}}, {{0x0240, 0x0242}}},
    {"tests/fixtures/sdcc/large", {}, {}},
    {"tests/fixtures/sdcc/sieve", {}, {}},
    {"data/demo/demo", {}, {}},
};

std::string Hex2(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string SimrunPath() {
    const char *dir = std::getenv("VEXO_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/tests/support/simrun/simrun";
}

// Collects differences so that one failure lists all of them (up to a limit).
class Differences {
  public:
    void Compare(const std::string &what, unsigned s51, unsigned ours) {
        if (s51 == ours) return;
        if (++count_ <= 40) text_ += "  " + what + ": s51 " + Hex2(s51) + ", ours " + Hex2(ours) + "\n";
    }
    bool Empty() const { return count_ == 0; }
    std::string Report() const {
        return text_ + (count_ > 40 ? "  ... " + std::to_string(count_ - 40) + " more\n" : "");
    }

  private:
    int count_ = 0;
    std::string text_;
};

class SimMatchesS51 : public ::testing::TestWithParam<DiffCase> {};

TEST_P(SimMatchesS51, FinalStateAtDone) {
#ifndef VEXO_HAVE_SIMRUN
    GTEST_SKIP() << "simrun is not part of this build yet";
#endif
    const DiffCase &c = GetParam();
    const std::string base = SourceDir() + "/" + c.program;
    auto map = SdccMap::Read(base + ".map");
    ASSERT_TRUE(map) << "cannot read " << base << ".map";
    auto done = map->Symbol("_done");
    ASSERT_TRUE(done) << "no _done in " << base << ".map";
    ASSERT_EQ(RunCommand("command -v s51 >/dev/null").exitStatus, 0)
        << "s51 is missing: run scripts/install-deps.sh";
    ASSERT_TRUE(std::filesystem::exists(SimrunPath())) << SimrunPath() << " is not built";

    // External RAM worth comparing: what the start-up code clears (XSEG) or initialises (XISEG), and
    // what the program writes elsewhere. s51 fills the rest at random.
    std::vector<XramRange> xram = c.xram;
    for (const char *area : {"XSEG", "XISEG"})
        if (map->AreaLength(area) > 0)
            xram.push_back({map->AreaStart(area), map->AreaStart(area) + map->AreaLength(area)});
    XramRange hull{0, 0};
    for (const XramRange &r : xram) {
        hull.begin = hull.end == 0 ? r.begin : std::min(hull.begin, r.begin);
        hull.end = std::max(hull.end, r.end);
    }

    RunResult reference = RunS51(base + ".ihx", *done, hull);
    ASSERT_TRUE(reference.state) << reference.error;
    RunResult ours = RunSimrun(SimrunPath(), "arvel", base + ".ihx", *done, hull);
    ASSERT_TRUE(ours.state) << ours.error;
    const MachineState &s = *reference.state;
    const MachineState &o = *ours.state;

    EXPECT_EQ(s.pc, *done);
    EXPECT_EQ(o.pc, *done);
    // Every step costs at least 12 oscillator periods on the 80C51; the sums must agree exactly.
    EXPECT_EQ(o.clk80c51Periods, s.clk80c51Periods);
    // s51 also counts the fetch of the instruction it stops at.
    EXPECT_EQ(o.instructions + 1, s.instructions);

    Differences registers;
    const unsigned bank = s.Sfr(0xD0) & 0x18;
    for (unsigned r = 0; r < 8; ++r)
        registers.Compare("R" + std::to_string(r), s.iram[bank + r], o.iram[bank + r]);
    for (const NamedSfr &sfr : kCpuSfrs)
        registers.Compare(sfr.name, s.Sfr(sfr.address), o.Sfr(sfr.address));
    for (const NamedSfr &sfr : c.writtenSfrs)
        registers.Compare(sfr.name, s.Sfr(sfr.address), o.Sfr(sfr.address));
    EXPECT_TRUE(registers.Empty()) << "registers differ:\n" << registers.Report();

    // SDCC's start-up code clears all internal RAM, so every cell is defined.
    Differences iram;
    for (unsigned a = 0; a < 256; ++a)
        iram.Compare("IRAM " + Hex2(a), s.iram[a], o.iram[a]);
    EXPECT_TRUE(iram.Empty()) << "internal RAM differs:\n" << iram.Report();

    Differences external;
    for (const XramRange &r : xram)
        for (uint32_t a = r.begin; a < r.end; ++a)
            external.Compare("XRAM " + Hex2(a), s.xram[a - s.xramBegin], o.xram[a - o.xramBegin]);
    EXPECT_TRUE(external.Empty()) << "external RAM differs:\n" << external.Report();
}

INSTANTIATE_TEST_SUITE_P(SdccPrograms, SimMatchesS51, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiffCase> &info) {
                             return ProgramName(info.param);
                         });

} // namespace
} // namespace vexo::difftest
