// The breakpoint file beside the project file: what closing writes and what opening reads back,
// including files edited by hand with hostile values.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main/BreakpointFile.h"
#include "app/model/BreakPoints.h"
#include "tests/main/main_fixture.h"

namespace {

using main_test::ReadText;
using main_test::WriteText;

class BreakpointFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProjectSettings.ProjectFile = scratch_.project();
        SoftwareBreakpoints.resize(0x1000);
    }
    std::string Brp() const { return ReadText(scratch_.dir() / "demo.brp"); }
    void Load(const std::string &text) {
        WriteText(scratch_.dir() / "demo.brp", text);
        LoadBreakpoints();
    }

    main_test::ScratchProject scratch_;
};

// Each test places the breakpoint file beside the project as demo.brp, with the project's
// extension replaced by .brp.
TEST_F(BreakpointFileTest, FileNameReplacesTheExtension) {
    EXPECT_EQ(BreakpointFileName(), scratch_.dir() / "demo.brp");
}

// The braces give address, data, read, write, data-read and data-write, in that order. The
// expected text writes every number in decimal: position 0x0123 becomes 291, SFR 0x90 becomes 144,
// 0xA0 becomes 160 and data 0x55 becomes 85. Every line ends in CRLF.
TEST_F(BreakpointFileTest, WritesTheKnownLayout) {
    SoftwareBreakpoints[0x0123] = 1;
    ASSERT_TRUE(SetSfrBreakpoint({0x90, 0, 0, 1, 0, 0}));
    ASSERT_TRUE(SetSfrBreakpoint({0xA0, 0x55, 0, 1, 0, 1}));
    SaveBreakpoints();
    EXPECT_EQ(Brp(), "[CodeSoftBreak]\r\nTablePosition[0]=291\r\nTableSize=1\r\n"
                     "[SfrSoftBreak]\r\nAddress[0]=144\r\nData[0]=0\r\nRead[0]=0\r\nWrite[0]=1\r\n"
                     "DataRead[0]=0\r\nDataWrite[0]=0\r\nAddress[1]=160\r\nData[1]=85\r\nRead[1]=0\r\n"
                     "Write[1]=1\r\nDataRead[1]=0\r\nDataWrite[1]=1\r\nTableSize=1\r\n");
}

// TargetType 1 makes this a hardware project, so the PC and IDM hardware breakpoints are saved
// along with the data tables.
TEST_F(BreakpointFileTest, RoundTripOfEveryTable) {
    ProjectSettings.TargetType = 1;
    SoftwareBreakpoints[5] = SoftwareBreakpoints[0xFFF] = 1;
    SetRamBreakpoint({0x30, 7, 1, 0, 1, 0});
    SetXramBreakpoint({0x12345, 9, 0, 1, 0, 1});
    PcBreakpoint = {1, 0x200};
    IdmHardBreakpoint = {0x40, 1, 0, 1, 0, 0};
    SaveBreakpoints();
    const std::string written = Brp();
    // Nothing with an empty or disabled record: no SfrSoftBreak, no XdmHardBreak, no SfrHardBreak.
    EXPECT_EQ(written.find("[SfrSoftBreak]"), std::string::npos);
    EXPECT_EQ(written.find("[XdmHardBreak]"), std::string::npos);

    // Every table is emptied before the load, so the checks below see only what the file brought
    // back. IdmHardBreakpoint is reset by assignment.
    ClearSoftwareBreakpoints();
    ClearRamBreakpoints();
    ClearXramBreakpoints();
    ClearHardwareBreakpoints();
    IdmHardBreakpoint = {};
    LoadBreakpoints();
    EXPECT_EQ(SoftwareBreakpoints[5], 1);
    EXPECT_EQ(SoftwareBreakpoints[0xFFF], 1);
    ASSERT_EQ(RamBreakpoints.size(), 1u);
    EXPECT_EQ(RamBreakpoints[0].Address, 0x30);
    EXPECT_EQ(RamBreakpoints[0].Data, 7);
    ASSERT_EQ(XramBreakpoints.size(), 1u);
    // XRAM addresses go past 16 bits: 0x12345 comes back unchanged.
    EXPECT_EQ(XramBreakpoints[0].Address, 0x12345u);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 0x200u);
    EXPECT_EQ(IdmHardBreakpoint.Address, 0x40);
    EXPECT_EQ(IdmHardBreakpoint.Write, 1);
}

// In the fixture's project the PC and IDM hardware breakpoints are set, yet the file holds only an
// empty code section.
TEST_F(BreakpointFileTest, SimulatorProjectWritesNoHardwareSection) {
    PcBreakpoint = {1, 0x10};
    IdmHardBreakpoint = {0x40, 1, 1, 1, 0, 0};
    SaveBreakpoints();
    EXPECT_EQ(Brp(), "[CodeSoftBreak]\r\nTableSize=0\r\n");
}

// The project path names no existing file, so the save writes no gone.brp beside it.
TEST_F(BreakpointFileTest, NoProjectFileWritesNothing) {
    ProjectSettings.ProjectFile = (scratch_.dir() / "gone.vexo").string();
    SaveBreakpoints();
    EXPECT_FALSE(std::filesystem::exists(scratch_.dir() / "gone.brp"));
}

// The save overwrites the file instead of merging into it, so the hand-written [Junk] section does
// not survive.
TEST_F(BreakpointFileTest, ReplacesTheOldFileWhole) {
    WriteText(scratch_.dir() / "demo.brp", "[Junk]\r\nA=1\r\n");
    SaveBreakpoints();
    EXPECT_EQ(Brp(), "[CodeSoftBreak]\r\nTableSize=0\r\n");
}

// Record 1 gives only an address, so it takes Write and Data from record 0. Record 2 repeats 0x20,
// and its values replace the first entry's rather than adding one. Data 300 keeps only its low
// byte, 300 & 0xFF = 44.
TEST_F(BreakpointFileTest, DataSectionsInheritMissingKeysAndMergeRepeats) {
    Load("[IdmSoftBreak]\nAddress[0]=0x20\nData[0]=300\nRead[0]=0\nWrite[0]=1\n"
         "Address[1]=0x21\n"                        // inherits Write=1 and Data
         "Address[2]=0x20\nWrite[2]=1\nRead[2]=1\n" // repeats 0x20 with later values
         "Address[3]=0x22\nWrite[3]=0\nRead[3]=0\n" // neither read nor write: dropped
         "TableSize=3\n");
    ASSERT_EQ(RamBreakpoints.size(), 2u);
    EXPECT_EQ(RamBreakpoints[0].Address, 0x20);
    EXPECT_EQ(RamBreakpoints[0].Read, 1);
    EXPECT_EQ(RamBreakpoints[0].Data, 300 & 0xFF);
    EXPECT_EQ(RamBreakpoints[1].Address, 0x21);
    EXPECT_EQ(RamBreakpoints[1].Write, 1);
}

// Code positions -1 and 0x1000 fall outside the 0x1000-entry table and are skipped. SFR 0x7F and
// 0x100 lie outside 0x80..0xFF, and IDM 256 and -3 do not fit a byte. Each hardware section names
// an address out of its range, so none of them is enabled.
TEST_F(BreakpointFileTest, HostileValuesAreSkipped) {
    Load("[CodeSoftBreak]\nTablePosition[0]=-1\nTablePosition[1]=0x1000\nTablePosition[2]=12\n"
         "TablePosition[3]=word\nTableSize=2000000000\n"
         "[SfrSoftBreak]\nAddress[0]=0x7F\nWrite[0]=1\nAddress[1]=0x100\nAddress[2]=0x88\nTableSize=-5\n"
         "[IdmSoftBreak]\nAddress[0]=256\nWrite[0]=1\nAddress[1]=-3\nTableSize=2147483647\n"
         "[XdmSoftBreak]\nAddress[0]=0x1000000\nWrite[0]=1\nAddress[1]=$FFFFFFFF\nAddress[2]=0xFFFFFF\n"
         "TableSize=2\n"
         "[CodeHardBreak]\nAddress=0x1000\n"
         "[XdmHardBreak]\nAddress=0x1000000\nWrite=1\n"
         "[SfrHardBreak]\nAddress=0x10\nRead=1\n");
    // Position 12 and the empty-keyed ones (read as address 0, which exists) only.
    EXPECT_EQ(SoftwareBreakpoints[12], 1);
    EXPECT_EQ(SoftwareBreakpoints[0], 1); // "word" counts as missing: address 0
    EXPECT_EQ(std::count(SoftwareBreakpoints.begin(), SoftwareBreakpoints.end(), 1), 2);
    EXPECT_TRUE(SfrBreakpoints.empty()); // TableSize -5 reads no entry
    EXPECT_TRUE(RamBreakpoints.empty());
    // Of the three XDM addresses, only 0xFFFFFF loads; 0x1000000 and $FFFFFFFF are refused.
    ASSERT_EQ(XramBreakpoints.size(), 1u);
    EXPECT_EQ(XramBreakpoints[0].Address, 0xFFFFFFu);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    EXPECT_EQ(XdmHardBreakpoint.Write, 0);
    EXPECT_EQ(SfrHardBreakpoint.Read, 0);
}

// With no TableSize, records are read from index 0 for as long as Address keys continue. The
// missing index 2 ends the reading, so 0xB0 at index 3 never loads.
TEST_F(BreakpointFileTest, SectionWithoutTableSizeReadsWhileAddressesRun) {
    Load("[SfrSoftBreak]\nAddress[0]=0x90\nWrite[0]=1\nAddress[1]=0xA0\n\nAddress[3]=0xB0\n");
    ASSERT_EQ(SfrBreakpoints.size(), 2u);
    EXPECT_EQ(SfrBreakpoints[1].Address, 0xA0u);
}

// With no breakpoint file present, the load leaves the tables as they were: the one breakpoint set
// here is still the only one.
TEST_F(BreakpointFileTest, MissingFileLoadsNothing) {
    SoftwareBreakpoints[3] = 1;
    LoadBreakpoints();
    EXPECT_EQ(SoftwareBreakpoints[3], 1);
    EXPECT_EQ(std::count(SoftwareBreakpoints.begin(), SoftwareBreakpoints.end(), 1), 1);
}

} // namespace
