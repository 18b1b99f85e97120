// The source window's rules without the window: the PC's line, the breakpoint circles of lines,
// the toggles, the line colours, the scroll rule, the popup and the reading of source texts.
#include <algorithm>
#include <cstdlib>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/SourceText.h"
#include "app/debuginfo/SourceView.h"
#include "app/main/ProgramFiles.h"
#include "app/model/BreakPoints.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

struct Rec {
    std::uint32_t address;
    std::uint16_t module;
    std::uint32_t line;
};

// Code tables of `size` bytes whose line records are `records`, stored as the readers store them.
void Lines(std::size_t size, const std::vector<Rec> &records) {
    CodeMemory.resize(size);
    LineMap.resize(size);
    ExecutedMarks.resize(size);
    SoftwareBreakpoints.resize(size);
    OpcodeBreakpoints.resize(size);
    for (const Rec &r : records) {
        LineMap[r.address] = {r.module, r.line, 1};
        LineRecords.push_back({r.address, r.module, r.line});
    }
    SortLineRecords(LineRecords);
}

void SetSoftware(std::uint32_t address) {
    SetCodeBreakpointFlag(SoftwareBreakpoints, address, true);
}

std::vector<std::uint32_t> Marked(const std::vector<std::uint8_t> &kind) {
    std::vector<std::uint32_t> lines;
    for (std::uint32_t line = 0; line < kind.size(); ++line)
        if (kind[line] != 0) lines.push_back(line);
    return lines;
}

using SourceView = DebugInfoTest;

// Module 0: line 10 at 0x10 (code to 0x1F), line 11 at 0x20 and again at 0x30 (a loop's two
// parts), lines 20 and 21 sharing 0x40 (a function's opening line and its first statement).
void SmallProgram() {
    Lines(0x100, {{0x10, 0, 10}, {0x20, 0, 11}, {0x30, 0, 11}, {0x40, 0, 20}, {0x40, 0, 21}, {0x50, 0, 22}});
}

TEST_F(SourceView, ThePcLineIsThatOfTheNearestLineStartAtOrBelowIt) {
    SmallProgram();
    struct Case {
        std::uint32_t pc;
        std::uint32_t line; // 0: no line
    };
    for (const Case c : std::vector<Case>{{0x10, 10},
                                          {0x1F, 10},
                                          {0x25, 11},
                                          {0x30, 11},
                                          {0x40, 21}, // the line map's entry: the statement
                                          {0x0F, 0},  // before the first line start, none at 0
                                          {0xFF, 22},
                                          {0x100, 0}}) { // past the line map
        SCOPED_TRACE(c.pc);
        EXPECT_EQ(PcSourceLine(c.pc).Line, c.line);
    }
}

TEST_F(SourceView, WithFunctionRangesCodeOutsideEveryFunctionHasNoLine) {
    SmallProgram();
    AddFunctionRanges({{0x40, 0x5F}, {0x10, 0x3F}});
    struct Case {
        std::uint32_t pc;
        std::uint32_t line;
    };
    for (const Case c :
         std::vector<Case>{{0x3F, 11}, {0x45, 21}, {0x5F, 22}, {0x60, 0}, {0xF0, 0}, {0x08, 0}}) {
        SCOPED_TRACE(c.pc);
        EXPECT_EQ(PcSourceLine(c.pc).Line, c.line);
    }
    // A breakpoint in that code marks no line either; without ranges it marked the last line.
    SetSoftware(0x80);
    EXPECT_TRUE(Marked(ComputeSourceLineMarks(0).Software).empty());
    FunctionRanges.clear();
    EXPECT_EQ(Marked(ComputeSourceLineMarks(0).Software), (std::vector<std::uint32_t>{22}));
}

// A line start outside every known range (a function without its end record, or one whose block the
// reader dropped beside a function named like it in lower case) is the line of a PC or a breakpoint
// there; the code after it, outside every range, still belongs to no line.
TEST_F(SourceView, ALineStartOutsideEveryKnownRangeIsALine) {
    SmallProgram();
    AddFunctionRanges({{0x10, 0x3F}}); // the function at 0x40 has no range
    struct Case {
        std::uint32_t pc;
        std::uint32_t line;
    };
    for (const Case c : std::vector<Case>{{0x40, 21}, {0x50, 22}, {0x45, 0}, {0x25, 11}}) {
        SCOPED_TRACE(c.pc);
        EXPECT_EQ(PcSourceLine(c.pc).Line, c.line);
    }
    ShownModule = 0;
    EXPECT_TRUE(UpdateActiveLine(0x50, [](int) { return true; }));
    EXPECT_EQ(ActiveLine, 22u);
    SetSoftware(0x50);
    SetSoftware(0x45);
    EXPECT_EQ(Marked(ComputeSourceLineMarks(0).Software), (std::vector<std::uint32_t>{22}));
    // A line of a module left out for its missing file, there too.
    MissingSourceLines.emplace(0x60, "gone.c");
    std::vector<std::string> reported;
    EXPECT_FALSE(UpdateActiveLine(
        0x60, [](int) { return true; }, [&](const std::string &file) { reported.push_back(file); }));
    EXPECT_EQ(reported, (std::vector<std::string>{"gone.c"}));
}

// A function whose first address starts no line: a PC there has no line, though the last line of the
// function before it lies just below.
TEST_F(SourceView, APcBeforeItsFunctionsFirstLineStartHasNoLine) {
    WriteText("m.c", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    CodeMemory.resize(0x40);
    LegacySymbolMode = true;
    ASSERT_TRUE(ShowReadReport(ReadCdbFile(WriteText("m.cdb", "M:m\n"
                                                              "F:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
                                                              "F:G$g$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
                                                              "L:G$f$0_0$0:10\n"
                                                              "L:C$m.c$3$1_0$1:10\n"
                                                              "L:C$m.c$4$1_0$1:18\n"
                                                              "L:XG$f$0_0$0:1F\n"
                                                              "L:G$g$0_0$0:20\n"
                                                              "L:C$m.c$8$1_0$2:24\n"
                                                              "L:XG$g$0_0$0:2F\n"))));
    struct Case {
        std::uint32_t pc;
        std::uint32_t line;
    };
    for (const Case c : std::vector<Case>{{0x1F, 4}, {0x20, 0}, {0x23, 0}, {0x24, 8}, {0x2F, 8}}) {
        SCOPED_TRACE(c.pc);
        EXPECT_EQ(PcSourceLine(c.pc).Line, c.line);
    }
    ShownModule = 0;
    ASSERT_TRUE(UpdateActiveLine(0x1F, [](int) { return true; }));
    EXPECT_EQ(ActiveLine, 4u);
    EXPECT_FALSE(UpdateActiveLine(0x20, [](int) { return true; }));
    EXPECT_EQ(ActiveLine, 0u);
    EXPECT_FALSE(ActiveLineShown());
}

// A breakpoint's circle goes on the line-map line of its owning line start: of the opening line and
// the statement sharing 0x40, the statement, which the map kept.
TEST_F(SourceView, CirclesFollowTheOwningLineStartsLineMapEntry) {
    SmallProgram();
    LineMap[0] = {};   // address 0 starts no line
    SetSoftware(0x00); // belongs to no line
    SetSoftware(0x24); // inside line 11
    SetSoftware(0x40); // lines 20 and 21 share it; the map holds 21
    SetCodeBreakpointFlag(OpcodeBreakpoints, 0x1A, true);
    PcBreakpoint = {1, 0x52}; // inside line 22: no circle in the source gutter
    SourceLineMarks marks = ComputeSourceLineMarks(0);
    EXPECT_EQ(Marked(marks.Software), (std::vector<std::uint32_t>{11, 21}));
    EXPECT_EQ(Marked(marks.Opcode), (std::vector<std::uint32_t>{10}));
    EXPECT_TRUE(Marked(marks.Pc).empty());
    PcBreakpoint = {1, 0x30};
    EXPECT_TRUE(LineHasPcBreakpoint(0, 11));
    EXPECT_FALSE(LineHasPcBreakpoint(1, 11)); // another module's line 11
    PcBreakpoint = {1, 0x40};
    EXPECT_TRUE(LineHasPcBreakpoint(0, 21));
    EXPECT_FALSE(LineHasPcBreakpoint(0, 20));
    PcBreakpoint.Enabled = 0;
    EXPECT_FALSE(LineHasPcBreakpoint(0, 21));
}

// The software toggle inverts each address of the line on its own; the opening line that shares its
// address with the first statement has no address of its own and does nothing.
TEST_F(SourceView, SoftwareToggleInvertsEachAddressOfTheLine) {
    SmallProgram();
    auto flags = [] {
        std::vector<std::uint32_t> set;
        for (std::uint32_t a = 0; a < SoftwareBreakpoints.size(); ++a)
            if (SoftwareBreakpoints[a]) set.push_back(a);
        return set;
    };
    EXPECT_TRUE(ToggleLineSoftwareBreakpoint(0, 11));
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{0x20, 0x30}));
    EXPECT_TRUE(ToggleLineSoftwareBreakpoint(0, 11));
    EXPECT_TRUE(flags().empty());
    // One of the two set elsewhere (the program window): each flips.
    SetSoftware(0x30);
    ToggleLineSoftwareBreakpoint(0, 11);
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{0x20}));
    ToggleLineSoftwareBreakpoint(0, 11);
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{0x30}));
    SetCodeBreakpointFlag(SoftwareBreakpoints, 0x30, false);
    EXPECT_FALSE(ToggleLineSoftwareBreakpoint(0, 20));
    EXPECT_TRUE(flags().empty());
    EXPECT_TRUE(ToggleLineSoftwareBreakpoint(0, 21));
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{0x40}));
    // An address inside a line (no line start) belongs to it by its map entry as well.
    LineMap[0x44] = {0, 21, 0};
    ToggleLineSoftwareBreakpoint(0, 21);
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{0x44}));
    // A line without code changes nothing.
    EXPECT_FALSE(ToggleLineSoftwareBreakpoint(0, 12));
    EXPECT_FALSE(ToggleLineSoftwareBreakpoint(1, 10));
}

TEST_F(SourceView, BankedCommonLineTakesTheBreakpointInEveryBank) {
    ProjectSettings.Banking = 1;
    BankTable.BankCount = 3;
    BankTable.AllBanksFlags.resize(0x100);
    BankTable.AllBanksFlags[0x10] = 1; // common code
    for (int b = 0; b < 3; ++b) {
        SourceIndexTableType map;
        map.resize(0x100);
        CommentsTableType records;
        ExecutedMarksType marks;
        BooleanTableType soft;
        marks.resize(0x100);
        soft.resize(0x100);
        map[0x10] = {0, 5, 1};
        records.push_back({0x10, 0, 5});
        const std::uint32_t banked = 0x80 + b;
        map[banked] = {1, std::uint32_t(30 + b), 1};
        records.push_back({banked, 1, std::uint32_t(30 + b)});
        BankTable.BankLineMaps.push_back(map);
        BankTable.BankLineRecords.push_back(records);
        BankTable.BankExecutedMarks.push_back(marks);
        BankTable.BankSoftwareBreakpoints.push_back(soft);
    }
    ToggleLineSoftwareBreakpoint(0, 5);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(BankTable.BankSoftwareBreakpoints[b][0x10], 1) << b;
    ToggleLineSoftwareBreakpoint(1, 31); // only in bank 1
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[1][0x81], 1);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[0][0x81], 0);
    EXPECT_EQ(Marked(ComputeSourceLineMarks(1).Software), (std::vector<std::uint32_t>{31}));
    PcBreakpoint = {1, 0x82};
    EXPECT_TRUE(LineHasPcBreakpoint(1, 32));
    // A banked line of two addresses: only the first address of the first bank holding it flips.
    for (int b = 1; b < 3; ++b) {
        BankTable.BankLineMaps[b][0x90] = {2, 40, 1};
        BankTable.BankLineMaps[b][0x98] = {2, 40, 1};
    }
    ToggleLineSoftwareBreakpoint(2, 40);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[1][0x90], 1);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[1][0x98], 0);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[2][0x90], 0);
    ToggleLineSoftwareBreakpoint(2, 40);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[1][0x90], 0);
}

TEST_F(SourceView, PcToggleClearsFromAnyAddressOfTheLineAndSetsAtTheLast) {
    SmallProgram();
    EXPECT_TRUE(ToggleLinePcBreakpoint(0, 10));
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 0x10u);
    ToggleLinePcBreakpoint(0, 10);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    ToggleLinePcBreakpoint(0, 11);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 0x30u);
    ToggleLinePcBreakpoint(0, 11);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    PcBreakpoint = {1, 0x20}; // set at the line's first address elsewhere
    ToggleLinePcBreakpoint(0, 11);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    PcBreakpoint = {1, 0x50}; // on another line: moves here
    ToggleLinePcBreakpoint(0, 10);
    EXPECT_EQ(PcBreakpoint.Address, 0x10u);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
}

TEST_F(SourceView, OpcodeToggleReportsTheAddressesItSet) {
    SmallProgram();
    EXPECT_EQ(ToggleLineOpcodeBreakpoint(0, 11), (std::vector<std::uint32_t>{0x20, 0x30}));
    EXPECT_TRUE(ToggleLineOpcodeBreakpoint(0, 11).empty());
    EXPECT_EQ(OpcodeBreakpoints[0x20], 0);
}

TEST_F(SourceView, LineBackgrounds) {
    SmallProgram();
    ExecutedMarks[0x20] = 1; // line 11: the last of its addresses (0x30) decides
    ExecutedMarks[0x10] = 1;
    ShownModule = 0;
    ASSERT_TRUE(UpdateActiveLine(0x45, [](int) { return true; })); // line 21
    using B = LineBack;
    std::vector<B> backs = LineBackgrounds(22);
    EXPECT_EQ(backs[10], B::Executed);
    EXPECT_EQ(backs[11], B::NotExecuted);
    EXPECT_EQ(backs[12], B::None);
    EXPECT_EQ(backs[20], B::None); // the opening line: the map holds the statement at 0x40
    EXPECT_EQ(backs[21], B::Active);
    HighlightLine = 21;
    EXPECT_EQ(LineBackgrounds(22)[21], B::HighlightActive);
    HighlightLine = 10;
    backs = LineBackgrounds(22);
    EXPECT_EQ(backs[10], B::Highlight);
    EXPECT_EQ(backs[21], B::Active);
    HighlightLine = 12; // no code: not painted
    EXPECT_EQ(LineBackgrounds(22)[12], B::None);
    // Another module on show: no active line there; lines past the file's end are left out.
    ShownModule = 1;
    EXPECT_FALSE(ActiveLineShown());
    ShownModule = 0;
    EXPECT_EQ(LineBackgrounds(15).size(), 16u);
    // The PC in no line: no line is active, the one it left included.
    EXPECT_FALSE(UpdateActiveLine(0x05, [](int) { return true; }));
    EXPECT_FALSE(ActiveLineShown());
    EXPECT_EQ(LineBackgrounds(22)[21], B::NotExecuted);
    ASSERT_TRUE(UpdateActiveLine(0x45, [](int) { return true; }));
    EXPECT_FALSE(UpdateActiveLine(0x100, [](int) { return true; })); // past the line map
    EXPECT_FALSE(ActiveLineShown());
    EXPECT_EQ(LineBackColor(B::Active), 0xE4E4E4u);
    EXPECT_EQ(LineBackColor(B::HighlightActive), 0x00F0F0u);
}

TEST_F(SourceView, ScrollBringsTheLineIntoViewHalfAViewFromTheTop) {
    struct Case {
        int first, rows;
        std::uint32_t line;
        int expected;
    };
    for (const Case c : std::vector<Case>{{0, 20, 1, 0},
                                          {0, 20, 20, 0},
                                          {0, 20, 21, 11},  // just below: line 21 is row 20
                                          {10, 20, 10, 0},  // just above the view (row 9)
                                          {10, 20, 11, 10}, // the top row
                                          {100, 20, 5, 0},
                                          {0, 20, 0, 0}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ScrollFirstRow(c.first, c.rows, c.line), c.expected);
    }
}

TEST_F(SourceView, PopupMatrix) {
    struct Case {
        int target;
        bool trace;
        std::uint8_t ip;
        std::string firmware;
        int banking;
        bool pcEnabled, opcodeShown, softwareEnabled;
    };
    for (const Case &c : std::vector<Case>{{0, false, 4, "3.05", 0, false, false, true},
                                           {0, false, 4, "3.05", 1, false, false, true},
                                           {1, false, 4, "3.05", 0, true, true, false},
                                           {1, true, 4, "3.05", 0, true, true, true},
                                           {1, true, 4, "3.01", 0, true, false, true},
                                           {1, true, 3, "3.05", 0, true, false, true},
                                           {1, true, 4, "3.05", 1, true, false, true},
                                           {1, true, 4, "10.00", 0, true, false, true}}) {
        SCOPED_TRACE(c.target * 1000 + c.trace * 100 + c.ip * 10 + c.banking);
        ProjectSettings.TargetType = c.target;
        SetSoftwareTrace(c.trace);
        ProjectSettings.IpVersion[0] = c.ip;
        ProjectSettings.IpVersionValid = 1;
        ProjectSettings.QlbVersion = c.firmware;
        ProjectSettings.Banking = c.banking;
        const SourcePopupStates s = SourcePopup();
        EXPECT_TRUE(s.TogglePc.Visible);
        EXPECT_EQ(s.TogglePc.Enabled, c.pcEnabled);
        EXPECT_EQ(s.ToggleOpcode.Visible, c.opcodeShown);
        EXPECT_EQ(s.ToggleOpcode.Enabled, c.opcodeShown);
        EXPECT_EQ(s.ClearAllOpcode.Visible, c.opcodeShown);
        EXPECT_EQ(s.ToggleSoftware.Enabled, c.softwareEnabled);
        EXPECT_EQ(s.ClearAllSoftware.Enabled, c.softwareEnabled);
        EXPECT_TRUE(s.ClearAll.Enabled);
    }
}

// A module whose source is missing: the file is asked for once while the PC stays in it, and the
// module on show stays, with no PC line in it. Back in a module on show, its line is the PC's; a
// later entry into the missing module asks again.
TEST_F(SourceView, AMissingSourceIsAskedForOnceAndTheModuleOnShowStays) {
    Lines(0x100, {{0x10, 0, 3}, {0x18, 1, 5}, {0x20, 1, 7}, {0x30, 1, 9}});
    ShownModule = 0;
    ActiveLine = 3;
    SourceViewState.PcModule = 0;
    std::vector<int> asked;
    const auto missing = [&](int module) {
        asked.push_back(module);
        return module == 0;
    };
    EXPECT_FALSE(UpdateActiveLine(0x20, missing));
    EXPECT_EQ(asked, (std::vector<int>{1}));
    EXPECT_EQ(ShownModule, 0);
    EXPECT_FALSE(ActiveLineShown());
    EXPECT_FALSE(UpdateActiveLine(0x34, missing)); // inside line 9 of the same module
    EXPECT_EQ(asked, (std::vector<int>{1}));
    EXPECT_EQ(ShownModule, 0);
    EXPECT_FALSE(ActiveLineShown());
    // No line of module 1 is marked in module 0's text.
    for (const LineBack back : LineBackgrounds(12))
        EXPECT_NE(back, LineBack::Active);
    EXPECT_FALSE(ShowSourceLine(0x15, missing)); // no line start: nothing happens
    EXPECT_EQ(asked, (std::vector<int>{1}));

    EXPECT_TRUE(UpdateActiveLine(0x12, missing));
    EXPECT_EQ(ActiveLine, 3u);
    EXPECT_TRUE(ActiveLineShown());
    EXPECT_FALSE(UpdateActiveLine(0x18, missing));
    EXPECT_EQ(asked, (std::vector<int>{1, 1}));
    EXPECT_EQ(ShownModule, 0);
}

TEST_F(SourceView, ModulesAboveTwoHundredFiftyFiveKeepTheirOwnLines) {
    // Module 299's lines are its own, not module 43's (299 mod 256).
    Lines(0x100, {{0x10, 299, 7}, {0x20, 43, 7}});
    SetSoftware(0x10);
    EXPECT_TRUE(LineHasSoftwareBreakpoint(299, 7));
    EXPECT_FALSE(LineHasSoftwareBreakpoint(43, 7));
}

TEST_F(SourceView, SourceTextsDecode) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    for (const Case &c :
         std::vector<Case>{{"", {""}},
                           {"a\r\nb\r\n", {"a", "b"}},
                           {"a\n\nb", {"a", "", "b"}},
                           {"x = \xC5\xBE;\n", {"x = \xC5\xBE;"}},       // UTF-8 kept
                           {"\x9E\xE8\n", {"\xC5\xBE\xC4\x8D"}},         // Windows-1250 "žč"
                           {std::string("a\0b\x01\tc", 6), {"a b \tc"}}, // control characters
                           {"\xC3\x28", {"\xC4\x82("}},                  // broken UTF-8: Windows-1250
                           {"\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xE2\x82\xAC"}}}) { // a surrogate is no UTF-8
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeSourceLines(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())), c.lines);
    }
    const std::vector<std::string> longLine =
        DecodeSourceLines(std::vector<std::uint8_t>(100000, std::uint8_t('x')));
    ASSERT_EQ(longLine.size(), 1u);
    EXPECT_EQ(longLine[0].size(), 100000u);
    EXPECT_FALSE(LoadSourceText(Scratch("none.c")).Found);
    EXPECT_TRUE(LoadSourceText(WriteText("empty.c", "")).Found);
}

// The Source menu lists the modules whose source file is named and exists, by module index, with
// the path of the file found.
TEST_F(SourceView, SourceMenuListsTheModulesWhoseFileExists) {
    ProjectSettings.ProjectFile = Scratch("p.vexo");
    const std::string main = WriteText("main.c", "");
    const std::string util = WriteText("Util.c", "");
    std::filesystem::create_directory(Scratch("folder.c"));
    ModuleTable.resize(6);
    ModuleTable[0].SourceFile = "MAIN.C"; // found in the project folder, any case
    ModuleTable[1].Name = "nofile";       // no source file named
    ModuleTable[2].SourceFile = "gone.c";
    ModuleTable[3].SourceFile = util;
    ModuleTable[4].SourceFile = "folder.c"; // not a file
    ModuleTable[5].SourceFile = "C:\\work\\main.c";
    const std::vector<SourceMenuEntry> entries = SourceMenuEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Module, 0);
    EXPECT_EQ(entries[0].Path, main);
    EXPECT_EQ(entries[1].Module, 3);
    EXPECT_EQ(entries[1].Path, util);
    EXPECT_EQ(entries[2].Module, 5);
    EXPECT_EQ(entries[2].Path, main);
}

TEST_F(SourceView, KeywordsIncludeSfrAndSdccSpellings) {
    const std::vector<std::string> &words = SourceKeywords();
    for (const char *word : {"sfr", "sfr16", "__xdata", "__sfr", "__code", "__at", "xdata", "#pragma"})
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
}

// The demo as SDCC built it: main's opening line shares its address with its first statement.
class SourceViewDemo : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        const char *source = std::getenv("VEXO_SOURCE_DIR");
        const std::string base = std::string(source ? source : ".") + "/data/demo/demo";
        std::vector<std::uint8_t> image = ReadIhxImage(base + ".ihx");
        CodeMemory.resize(image.size());
        std::copy(image.begin(), image.end(), CodeMemory.begin());
        ExecutedMarks.resize(image.size());
        SoftwareBreakpoints.resize(image.size());
        OpcodeBreakpoints.resize(image.size());
        LegacySymbolMode = true;
        ASSERT_TRUE(ShowReadReport(ReadCdbFile(base + ".cdb")));
    }
};

// main's opening line 113 shares its address with its first statement, line 115, which the line map
// keeps: the arrow, the breakpoint and its circle belong to 115, and the opening line does nothing.
TEST_F(SourceViewDemo, MainIsFoundAndItsLinesAreTheLineMaps) {
    // Addresses and lines of data/demo/demo.c as built by its script.
    std::uint32_t main = 0;
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(main, 0x2C7u);
    EXPECT_EQ(PcSourceLine(main).Line, 115u);
    EXPECT_EQ(PcSourceLine(0x19A).Line, 91u);  // find_primes: its loop, not its opening line 88
    EXPECT_EQ(PcSourceLine(0x23F).Line, 101u); // its closing brace
    // Start-up code and the code past the last function belong to no line.
    EXPECT_FALSE(PcSourceLine(0).Valid());
    EXPECT_FALSE(PcSourceLine(0x352).Valid());
    EXPECT_FALSE(ToggleLineSoftwareBreakpoint(0, 113));
    EXPECT_EQ(SoftwareBreakpoints[0x2C7], 0);
    ASSERT_TRUE(ToggleLineSoftwareBreakpoint(0, 115));
    EXPECT_EQ(SoftwareBreakpoints[0x2C7], 1);
    const SourceLineMarks marks = ComputeSourceLineMarks(0);
    EXPECT_EQ(Marked(marks.Software), (std::vector<std::uint32_t>{115}));
}

TEST_F(SourceViewDemo, FindMainPrefersTheFunctionInCode) {
    // A data symbol "Main" read after the function does not move run-to-main.
    ModuleTable[0].Symbols.push_back({"Main", 0x30, MS_DATA, 2, 0, 0});
    PublicSymbols.push_back({"Main", 2, 0, std::uint32_t(ModuleTable[0].Symbols.size() - 1)});
    std::uint32_t main = 0;
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(main, 0x2C7u);
    LegacySymbolMode = false;
    DebugSymbols = {{"main", 0x100, T_FUNCTIONS, 0, MS_CODE, 0, 0, 0},
                    {"MAIN", 0x20, T_UCHAR, 0, MS_DATA, 0, 0, 0}};
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(main, 0x100u);
    DebugSymbols = {{"MAIN", 0x20, T_UCHAR, 0, MS_DATA, 0, 0, 0}};
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(main, 0x20u);
}

} // namespace
