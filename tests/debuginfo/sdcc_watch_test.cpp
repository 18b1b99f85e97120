// SDCC programs stopped by s51 at chosen lines: with s51's memory and registers loaded into the model,
// every watched global and local shows the value the C program holds there, or says why it has none.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/main/ProgramFiles.h"
#include "app/model/vars.h"
#include "test_support.h"
#include "tests/diff/machine_run.h"

namespace {

using vexo::difftest::MachineState;
using vexo::difftest::RunS51;

class SdccWatch : public DebugInfoTest {
  protected:
    void Load(const std::string &name) {
        base_ = FixturePath("watch/" + name);
        std::vector<std::uint8_t> image = ReadIhxImage(base_ + ".ihx");
        CodeMemory.resize(image.size());
        std::copy(image.begin(), image.end(), CodeMemory.begin());
        LegacySymbolMode = true;
        ProjectSettings.FileType = FT_CDB;
        ASSERT_TRUE(ShowReadReport(ReadCdbFile(base_ + ".cdb")));
        ASSERT_EQ(ModuleTable.size(), 1u);
    }

    // The first address of the line marked "STOP:<tag>" in the source.
    std::uint32_t StopAddress(const std::string &tag) const {
        std::ifstream in(base_ + ".c");
        std::uint32_t line = 0, number = 0;
        for (std::string text; std::getline(in, text);) {
            ++number;
            if (text.find("STOP:" + tag + " ") != std::string::npos) line = number;
        }
        EXPECT_NE(line, 0u) << tag;
        std::uint32_t address = 0xFFFFFFFF;
        for (std::size_t i = 0; i < LineRecords.size(); ++i)
            if (LineRecords[i].Line == line) address = std::min(address, LineRecords[i].Address);
        EXPECT_NE(address, 0xFFFFFFFF) << "no code on line " << line;
        return address;
    }

    // Runs s51 to the stop and puts its machine state into the model.
    void StopAt(const std::string &tag) {
        if (std::system("command -v s51 >/dev/null") != 0) GTEST_SKIP() << "s51 is missing";
        const std::uint32_t stop = StopAddress(tag);
        vexo::difftest::RunResult run = RunS51(base_ + ".ihx", stop, {0, 0x10000});
        ASSERT_TRUE(run.state) << run.error;
        const MachineState &s = *run.state;
        ASSERT_EQ(s.pc, stop);
        for (int a = 0; a < 256; ++a)
            CpuState.Iram[a].Value = s.iram[a];
        for (int a = 0; a < 128; ++a)
            CpuState.Sfr[a].Value = s.sfr[a];
        XdataMemory.Data.assign(s.xram.begin(), s.xram.end());
        CpuState.Pc = stop;
    }

    void Global(const std::string &name) {
        for (const LegacySymbolType &s : ModuleTable[0].Symbols)
            if (s.Name == name) return AddLegacyWatch(0, s, false);
        ADD_FAILURE() << "no global " << name;
    }

    void Local(const std::string &function, const std::string &name) {
        const std::vector<DebugBlockType> &blocks = ModuleTable[0].Blocks;
        for (std::size_t f = 0; f < blocks.size(); ++f) {
            if (blocks[f].Name != function) continue;
            for (std::size_t b = f; b < blocks.size() && (b == f || blocks[b].Name.empty()); ++b)
                for (const LegacySymbolType &s : blocks[b].Symbols)
                    if (s.Name == name) {
                        return AddLegacyWatch(0, s, true, LocalScope(s, blocks[f]));
                    }
        }
        ADD_FAILURE() << "no local " << function << "/" << name;
    }

    // Rows by name (the first of each name), unfolding first the last row of each name in `unfold`.
    std::map<std::string, LegacyWatchRow> Rows(const std::vector<std::string> &unfold = {}) {
        for (const std::string &name : unfold) {
            std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
            std::uint32_t last = 0;
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (rows[r].Name == name) last = std::uint32_t(r + 1);
            EXPECT_TRUE(ToggleLegacyRow(last)) << name;
        }
        std::map<std::string, LegacyWatchRow> byName;
        for (const LegacyWatchRow &row : BuildLegacyWatchRows())
            byName.emplace(row.Name, row);
        return byName;
    }

    std::string base_;
};

TEST_F(SdccWatch, SmallModelGlobalsAndPointersIntoEverySpace) {
    Load("wprog");
    StopAt("done");
    if (IsSkipped()) return;
    for (const char *g :
         {"nodes", "ib", "pb", "flag", "grid", "total", "ratio", "gpx", "gpi", "gpp", "gpc", "gpd", "dbyte"})
        Global(g);
    auto rows = Rows({"nodes", "[1]", "grid", "[1]", "gpx", "gpi", "gpp", "gpc", "gpd", "ib"});
    struct Case {
        const char *name, *value, *memory;
    } cases[] = {
        {"total", "-123456", "DATA"},
        {"ratio", "1.500000E+0", "DATA"},
        {"flag", "1", "BIT"},
        {"pb", " 9 '.'", "PDATA"},
        {"dbyte", " 90 'Z'", "DATA"},
        {"    |--> v", "50", "XDATA"}, // nodes[1].v
        {"    |--> tag", " 98 'b'", "XDATA"},
        {"  [2]", "24", "XDATA"}, // grid[1][2]
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(rows.count(c.name)) << c.name;
        EXPECT_EQ(rows[c.name].Value, c.value) << c.name;
        EXPECT_EQ(rows[c.name].Memory, c.memory) << c.name;
    }
    // The generic pointers' targets, in list order: XDATA, IDATA, PDATA, CODE, DATA.
    std::vector<std::string> targets;
    for (const LegacyWatchRow &row : BuildLegacyWatchRows())
        if (row.Name == "  |--> *") targets.push_back(row.Value + "@" + row.Memory);
    EXPECT_EQ(targets, (std::vector<std::string>{" 98 'b'@XDATA", " 7 '.'@IDATA", " 9 '.'@PDATA",
                                                 " 105 'i'@CODE", " 90 'Z'@IDATA"}));
}

TEST_F(SdccWatch, RegisterLocalsOfNestedBlocks) {
    Load("wprog");
    StopAt("main");
    if (IsSkipped()) return;
    Local("main", "s");
    Local("main", "t"); // a block inside main
    Local("leaf", "p");
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    EXPECT_EQ(rows[0].Value, "24");
    EXPECT_EQ(rows[0].Memory, "REGISTERS");
    EXPECT_EQ(rows[2].Value, "not in scope");
}

TEST_F(SdccWatch, RegisterLocalsAndLocalsWithoutLocation) {
    Load("wprog");
    StopAt("leaf");
    if (IsSkipped()) return;
    Local("leaf", "p");
    Local("leaf", "q");
    Local("leaf", "r");
    Local("main", "s");
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    ASSERT_EQ(rows.size(), 4u);
    // SDCC places p in R6/R7 for the whole function, but here it is still in DPL/DPH: the window shows
    // what R6/R7 of the selected bank hold, as s51 has them.
    EXPECT_EQ(rows[0].Value, std::to_string(CpuState.Iram[6].Value | CpuState.Iram[7].Value << 8));
    EXPECT_EQ(rows[0].Address, "R6,R7");
    EXPECT_EQ(rows[1].Value, "4");
    EXPECT_EQ(rows[2].Value, "no location");
    EXPECT_EQ(rows[3].Value, "not in scope"); // main's register local while leaf runs
}

TEST_F(SdccWatch, StackAutoLocalsAndStackParameters) {
    Load("wauto");
    ASSERT_NE(ReentrantStackInfo.IbpAddress, 0u);
    StopAt("sum3");
    if (IsSkipped()) return;
    Local("sum3", "x");
    Local("sum3", "y");
    Local("sum3", "z");
    Global("pairs");
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    EXPECT_EQ(rows[0].Value, "1");
    EXPECT_EQ(rows[1].Value, "2");
    EXPECT_EQ(rows[2].Value, "3");
    EXPECT_EQ(rows[1].Memory, "IDATA");
    EXPECT_EQ(rows[3].Value, "[...]");
}

TEST_F(SdccWatch, RecursionReadsTheInnermostFrame) {
    Load("wauto");
    StopAt("rec");
    if (IsSkipped()) return;
    Local("rec", "n");
    Local("rec", "here");
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    EXPECT_EQ(rows[0].Value, "0");
    EXPECT_EQ(rows[1].Value, "0");
}

// mix's v and sum's n both live in R7 (regscope.c). A watch of v written to a watch file and read back
// keeps mix as its function: inside mix it shows v, after sum (R7 = 21, sum's n) "not in scope". The
// watch binds only to the function whose whole range the file names, and only where that function's v
// is in R7: it never shows R7 when the file names a range no function has (edited by hand), mix's
// start with another end, a function that has moved, or mix whose v moved to R6. A file whose spare
// fields name no function (another program's, an older version's) shows the v in R7 of the function
// the PC is in: mix's inside mix, none in main (unless main has one); in a program that knows no
// function range every watch of such a local shows its location everywhere, as one added there does.
// The global out, read back beside it, shows what it showed before.
TEST_F(SdccWatch, ALocalReadBackFromAWatchFileKeepsItsFunction) {
    Load("regscope");
    Local("mix", "v");
    Global("out");
    const LegacyWatchLists added = LegacyWatches;
    const WatchSymbolType &v = added.WatchList.at(0);
    ASSERT_NE(v.Spare2, 0u); // the file carries mix
    std::vector<DebugBlockType> &blocks = ModuleTable.at(0).Blocks;
    const auto block = [&blocks](const char *name) -> DebugBlockType & {
        return *std::find_if(blocks.begin(), blocks.end(),
                             [name](const DebugBlockType &b) { return b.Name == name; });
    };
    const std::uint32_t mixStart = block("mix").CodeStart;
    ASSERT_EQ(v.Spare1 & 0xFFFFFF, mixStart); // a check of mix's name above
    using Edit = std::function<void()>;
    const Edit moveMix = [&] {
        block("mix").CodeStart += 0x200;
        block("mix").CodeEnd += 0x200;
    };
    // mix's v, in the block inside mix.
    const auto vBlock = [&blocks]() -> DebugBlockType & {
        return *std::find_if(blocks.begin(), blocks.end(), [](const DebugBlockType &b) {
            return !b.Symbols.empty() && b.Symbols.front().Name == "v";
        });
    };
    const Edit dropV = [&] { vBlock().Symbols.clear(); };
    const Edit vInSum = [&] { block("sum").Symbols.push_back(vBlock().Symbols.front()); };
    const Edit vInMain = [&] { block("main").Symbols.push_back(vBlock().Symbols.front()); };
    const Edit vToR6 = [&] { vBlock().Symbols.front().Address = 6; };
    const Edit noRanges = [&] {
        for (DebugBlockType &b : blocks)
            b.CodeEnd = 0;
    };
    struct Case {
        const char *name;
        std::uint32_t spare1, spare2;
        Edit program;
        const char *inMix, *afterSum;
    };
    const Case cases[] = {
        {"as written", v.Spare1, v.Spare2, nullptr, " 89 'Y'", "not in scope"},
        {"an older version's file", 0, 0, nullptr, " 89 'Y'", "not in scope"},
        {"a function the program does not hold", mixStart + 4, mixStart + 0x10, nullptr, "not in scope",
         "not in scope"},
        {"mix's start with another end", v.Spare1, v.Spare2 + 1, nullptr, "not in scope", "not in scope"},
        {"mix's end with another start", v.Spare1 - 1, v.Spare2, nullptr, "not in scope", "not in scope"},
        {"an end before the start", v.Spare1, v.Spare1 - 1, nullptr, "not in scope", "not in scope"},
        {"mix moved", v.Spare1, v.Spare2, moveMix, "not in scope", "not in scope"},
        {"mix's v moved to R6", v.Spare1, v.Spare2, vToR6, "not in scope", "not in scope"},
        {"no function holds v", 0, 0, dropV, "not in scope", "not in scope"},
        {"two functions hold v, the file names mix", v.Spare1, v.Spare2, vInSum, " 89 'Y'", "not in scope"},
        {"two functions hold v, the file names neither", 0, 0, vInSum, " 89 'Y'", "not in scope"},
        {"main holds v too, the file names no function", 0, 0, vInMain, " 89 'Y'", " 21 '.'"},
        {"no function range known, an older version's file", 0, 0, noRanges, " 89 'Y'", " 21 '.'"},
    };
    const std::vector<DebugModuleType> program = ModuleTable;
    for (const bool insideMix : {true, false}) {
        StopAt(insideMix ? "mix" : "main");
        if (IsSkipped()) return;
        ASSERT_EQ(CpuState.Iram[7].Value, insideMix ? 0x59 : 21);
        LegacyWatches = added;
        const std::string out = BuildLegacyWatchRows().at(1).Value;
        ASSERT_NE(out, "not in scope");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (insideMix ? ", inside mix" : ", after sum"));
            LegacyWatches = added;
            LegacyWatches.WatchList[0].Spare1 = c.spare1;
            LegacyWatches.WatchList[0].Spare2 = c.spare2;
            ASSERT_TRUE(SaveWatchList(Scratch("REGSCOPE.WCH")));
            LegacyWatches = {};
            if (c.program) c.program();
            ASSERT_EQ(LoadWatchList(Scratch("REGSCOPE.WCH")), LegacyFileResult::Loaded);
            const std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].Value, insideMix ? c.inMix : c.afterSum);
            EXPECT_EQ(rows[1].Value, out);
            ModuleTable = program;
        }
    }
}

} // namespace
