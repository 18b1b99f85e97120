// The program window's listing built in memory: the same instructions as the listing file, the
// columns of each core, the source lines placed as comments, and hostile sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/TextUtil.h"
#include "app/disasm/DasmFile.h"
#include "app/disasm/DasmLine.h"
#include "app/disasm/ProgramListing.h"
#include "app/disasm/TraceListing.h"
#include "app/disasm/dasm390.h"
#include "app/disasm/dasm51.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/hexfile.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Fixtures are found under VEXO_SOURCE_DIR when it is set, otherwise under the current folder,
// made absolute.
fs::path SourceDir() {
    return fs::absolute(std::getenv("VEXO_SOURCE_DIR") ? std::getenv("VEXO_SOURCE_DIR") : ".");
}

// This identity resolver hands source file names on unchanged, so they open relative to the
// current folder, where WriteFile puts them.
std::string AsWritten(const std::string &name) {
    return name;
}

std::vector<std::string> AllLines(const ProgramListing &listing) {
    std::vector<std::string> lines;
    for (int i = 0; i < listing.LineCount(); ++i)
        lines.push_back(listing.LineText(i));
    return lines;
}

// The file is written in binary mode, so "\r\n" and any byte reach the file exactly as given.
void WriteFile(const std::string &name, const std::string &bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
    ScopedWorkFolder folder_;
};

// ---------------------------------------------------------------------------------------------
// Same walk as the listing file

struct Image {
    std::string Path;
    uint8_t Architecture;
};

// The demo and every .ihx in the sdcc fixtures run under both cores; the flat24 image runs only
// under ARCH_FENWICK. directory_iterator gives no fixed order, so the parameter order may vary
// between runs.
std::vector<Image> Images() {
    std::vector<Image> images;
    const fs::path source = SourceDir();
    std::vector<fs::path> programs = {source / "data/demo/demo.ihx"};
    for (const auto &entry : fs::directory_iterator(source / "tests/fixtures/sdcc"))
        if (entry.path().extension() == ".ihx") programs.push_back(entry.path());
    for (const fs::path &p : programs) {
        images.push_back({p.string(), ARCH_ARVEL});
        images.push_back({p.string(), ARCH_FENWICK});
    }
    images.push_back({(source / "tests/model/fixtures/flat24/flat24.ihx").string(), ARCH_FENWICK});
    return images;
}

class SameAsListingFile : public ListingTest, public ::testing::WithParamInterface<Image> {};

// The listing and the trace window show the same whole operand text, never the record's first 15
// characters ("0xF" would be another address).
TEST_F(ListingTest, InstructionLinesShowTheWholeOperandTextAsTheTraceDoes) {
    // The SFR name makes the MOV operands longer than the record's 15-character area. The listing
    // must still show them whole.
    NameSfr(0xE0, "A_VERY_LONG_SFR_NAME");
    LoadCode({0xB6, 0x12, 0xFE, 0xE5, 0xE0});
    ProgramListing listing(AsWritten);
    listing.Build();
    ASSERT_EQ(listing.LineCount(), 2);
    EXPECT_EQ(listing.LineText(0), "0x0000  B612FE    CJNE  @R0, #0x12, 0xFE");
    EXPECT_EQ(listing.LineText(1), "0x0003  E5E0      MOV   A, A_VERY_LONG_SFR_NAME");
    // Operands from column 25 of the listing and column 15 of the trace.
    for (int line = 0; line < 2; ++line) {
        const std::string trace = TraceInstructionText(line == 0 ? 0 : 3);
        // Listing operands start at index 24 and trace operands at index 14. The trace length runs
        // up to its last non-space character, so the trace's padding is left out of the
        // comparison.
        EXPECT_EQ(listing.LineText(line).substr(24), trace.substr(14, trace.find_last_not_of(' ') - 13));
    }
}

TEST_P(SameAsListingFile, InstructionLinesAreTheFileRecordsWithWholeOperands) {
    UseArchitecture(GetParam().Architecture);
    platform::ReadReport read = ReadHexImage(GetParam().Path, CodeMemory);
    ASSERT_TRUE(read.Ok) << read.Text;
    // 16-bit and 24-bit cores take separate paths through the file writer and through the
    // listing's column offsets.
    const bool pc16 = IsPc16Bit();
    // Start points inside instructions and beyond the end, used up alike by both.
    const DasmStartPointsType starts = {0xFFFFFF, 0x105, 0x33, 0x21, 0x21};
    DasmStartPoints = starts;
    const std::vector<DasmLineType> records =
        ReadDasmFile(pc16 ? Dasm51File("dasm.bin") : Dasm390File("dasm.bin"));
    const DasmStartPointsType leftByFile = DasmStartPoints;

    DasmStartPoints = starts;
    ProgramListing listing(AsWritten);
    listing.Build();
    EXPECT_EQ(DasmStartPoints, leftByFile);

    // No debug information is read, so every listing line must be an instruction matching one file
    // record.
    ASSERT_EQ(size_t(listing.LineCount()), records.size());
    // The 24-bit address text is two characters longer, which shifts every later column by 2 or 4.
    const size_t bytesColumn = pc16 ? 8 : 10, mnemonicColumn = pc16 ? 18 : 22,
                 operandsColumn = pc16 ? 24 : 28;
    for (size_t i = 0; i < records.size(); ++i) {
        const DasmLineType &r = records[i];
        const std::string text = listing.LineText(int(i));
        ASSERT_FALSE(listing.IsComment(int(i)));
        ASSERT_EQ(listing.LineAddress(int(i)), r.Address) << i;
        ASSERT_EQ(text.substr(0, r.AddrText.size()), r.AddrText) << text;
        ASSERT_EQ(text.substr(bytesColumn, r.BytesText.size()), r.BytesText) << text;
        ASSERT_EQ(text.substr(mnemonicColumn, r.Mnemonic.size()), r.Mnemonic) << text;
        const std::string operands = text.size() > operandsColumn ? text.substr(operandsColumn) : "";
        ASSERT_EQ(operands, DasmWholeOperands(r)) << text;
        // The address read back from the text is masked to the core's width, 16 or 24 bits.
        ASSERT_EQ(ParseListingAddress(text), r.Address & (pc16 ? 0xFFFF : 0xFFFFFF));
    }
}

// Each test is named after the image's file stem plus _8051 or _80390.
INSTANTIATE_TEST_SUITE_P(SdccImages, SameAsListingFile, ::testing::ValuesIn(Images()),
                         [](const ::testing::TestParamInfo<Image> &info) {
                             return fs::path(info.param.Path).stem().string() +
                                    (info.param.Architecture == ARCH_ARVEL ? "_8051" : "_80390");
                         });

// ---------------------------------------------------------------------------------------------
// Columns

struct Layout {
    const char *Name;
    uint8_t Architecture;
    uint8_t Banking;
    uint8_t Bank;
    std::vector<std::string> Lines;
};

TEST_F(ListingTest, ColumnsOfEachCoreAndBankPrefix) {
    // LJMP 0x1234; MOV A,#0x12; NOP
    const std::vector<uint8_t> code = {0x02, 0x12, 0x34, 0x74, 0x12, 0x00};
    const Layout layouts[] = {
        {"8051",
         ARCH_ARVEL,
         0,
         0,
         {"0x0000  021234    LJMP  0x1234", "0x0003  7412      MOV   A, #0x12", "0x0005  00        NOP"}},
        {"banked 8051, bank 3",
         ARCH_GARRET,
         1,
         3,
         {"B03:0x0000  021234      LJMP  0x1234", "B03:0x0003  7412        MOV   A, #0x12",
          "B03:0x0005  00          NOP"}},
        {"banked 8051, bank 12",
         ARCH_ARVEL,
         1,
         12,
         {"B12:0x0000  021234      LJMP  0x1234", "B12:0x0003  7412        MOV   A, #0x12",
          "B12:0x0005  00          NOP"}},
        // On 80390 cores the LCALL at 4 runs past the end of code.
        {"80390, banked or not",
         ARCH_FENWICK,
         1,
         3,
         {"0x000000  02123474    LJMP  0x123474", "0x000004  1200????    LCALL 0x00????"}},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.Name);
        // The fixture resets only once per test, so each layout resets again to start clean.
        ResetGlobalState();
        LoadCode(code);
        UseArchitecture(layout.Architecture);
        ProjectSettings.Banking = layout.Banking;
        CpuState.CurrentBank = layout.Bank;
        ProgramListing listing(AsWritten);
        listing.Build();
        EXPECT_EQ(AllLines(listing), layout.Lines);
    }
}

// The "Bnn:" prefix is skipped. Under the default 16-bit core only four hex digits are read, so
// "0x00FFFE" gives 0xFF. ARCH_HOLLIN reads six digits and gives 0xFFFE. A line with no address
// text gives 0.
TEST_F(ListingTest, ParseListingAddressReadsTheAddressText) {
    EXPECT_EQ(ParseListingAddress("B01:0x1234  00          NOP"), 0x1234u);
    EXPECT_EQ(ParseListingAddress("0x00FFFE  00          NOP"), 0xFFu); // 8051: six characters
    UseArchitecture(ARCH_HOLLIN);
    EXPECT_EQ(ParseListingAddress("0x00FFFE  00          NOP"), 0xFFFEu);
    EXPECT_EQ(ParseListingAddress("    no address"), 0u);
}

// ---------------------------------------------------------------------------------------------
// Comment lines

TEST_F(ListingTest, SourceLinesStandBeforeTheFirstInstructionOfTheirAddress) {
    std::string source;
    for (int n = 1; n <= 12; ++n)
        source += n == 12 ? "\r\n" : n == 2 ? "\tint x;\r\n" : "line" + std::to_string(n) + "\r\n";
    WriteFile("main.c", source);
    ModuleTable.resize(2);
    ModuleTable[0].SourceFile = "main.c";
    ModuleTable[1].SourceFile = "missing.c";
    // LJMP 0x0005; NOP; NOP; NOP
    LoadCode({0x02, 0x00, 0x05, 0x00, 0x00, 0x00});
    // Descending by address, then by line; the lowest address last.
    LineRecords.vec() = {
        {0x0005, 0, 1000000000},                  // past the file's end
        {0x0005, 7, 3},                           // module past the table
        {0x0005, 0, 0},                           // line 0
        {0x0004, 1, 4},                           // missing file
        {0x0004, 0, 2},          {0x0003, 0, 12}, // an empty source line
        {0x0001, 0, 5},                           // inside the LJMP: no line
        {0x0000, 0, 11},         {0x0000, 0, 10},
    };
    ProgramListing listing(AsWritten);
    listing.Build();
    const std::vector<std::string> expected = {
        "    line10",
        "    line11",
        "0x0000  020005    LJMP  0x0005",
        "    ",
        "0x0003  00        NOP",
        "    \tint x;",
        "0x0004  00        NOP",
        "0x0005  00        NOP",
    };
    EXPECT_EQ(AllLines(listing), expected);
    EXPECT_TRUE(listing.IsComment(0));
    // A comment line reports the address of the instruction it stands before.
    EXPECT_EQ(listing.LineAddress(0), 0u);
    EXPECT_EQ(listing.LineAddress(5), 4u);
    EXPECT_EQ(listing.TextColor(3, -1), PrgLineColor::Red);
}

// Start point 0 lists the instruction at 0 twice, but its source line "one" stands only before the
// first copy.
TEST_F(ListingTest, LineRecordsOfARepeatedInstructionGiveOneCommentLine) {
    WriteFile("a.c", "one\ntwo\n");
    ModuleTable.resize(1);
    ModuleTable[0].SourceFile = "a.c";
    LoadCode({0x00, 0x00});
    LineRecords.vec() = {{1, 0, 2}, {0, 0, 1}};
    DasmStartPoints = {0}; // lists the instruction at 0 twice
    ProgramListing listing(AsWritten);
    listing.Build();
    EXPECT_EQ(AllLines(listing),
              (std::vector<std::string>{"    one", "0x0000  00        NOP", "0x0000  00        NOP",
                                        "    two", "0x0001  00        NOP"}));
}

// The 256-byte file, with '\n' swapped for 'n', is no valid UTF-8. Each byte becomes one Latin-1
// character: 128 one-byte and 128 two-byte UTF-8 characters after the four-space indent give 388
// bytes. The valid UTF-8 file stays as written. The empty file adds no line, so there are 4
// instructions and 3 comments. The 100000-byte line without a newline is kept whole.
TEST_F(ListingTest, SourceFileTextsBinaryEmptyAndLong) {
    std::string binary;
    for (int b = 0; b < 256; ++b)
        binary += char(b == '\n' ? 'n' : b);
    WriteFile("bin.c", binary + "\n");
    WriteFile("utf8.c", "caf\xC3\xA9\n");
    WriteFile("empty.c", "");
    WriteFile("long.c", std::string(100000, 'q'));
    ModuleTable.resize(4);
    ModuleTable[0].SourceFile = "bin.c";
    ModuleTable[1].SourceFile = "utf8.c";
    ModuleTable[2].SourceFile = "empty.c";
    ModuleTable[3].SourceFile = "long.c";
    LoadCode({0x00, 0x00, 0x00, 0x00});
    LineRecords.vec() = {{3, 3, 1}, {2, 2, 1}, {1, 1, 1}, {0, 0, 1}};
    ProgramListing listing(AsWritten);
    listing.Build();
    ASSERT_EQ(listing.LineCount(), 7);
    // Not UTF-8: each byte is a Latin-1 character.
    const std::string latin = listing.LineText(0);
    EXPECT_EQ(latin.size(), 4 + 128 + 2 * 128u);
    EXPECT_NE(latin.find("\xC3\xBF"), std::string::npos); // 0xFF
    EXPECT_EQ(listing.LineText(2), "    caf\xC3\xA9");
    EXPECT_EQ(listing.LineText(4), "0x0002  00        NOP"); // the empty file has no line 1
    EXPECT_EQ(listing.LineText(5), "    " + std::string(100000, 'q'));
}

TEST_F(ListingTest, ModuleNamesResolveLikeTheDebugInformation) {
    // The resolver looks names up with FindSourceFile, using the folder of this project file in
    // the current folder, as the debug information does.
    ProjectSettings.ProjectFile = (fs::current_path() / "p.vexo").string();
    const fs::path demo = SourceDir() / "data/demo";
    ASSERT_TRUE(ReadHexImage((demo / "demo.ihx").string(), CodeMemory).Ok);
    ASSERT_TRUE(ReadCdbFile((demo / "demo.cdb").string()).Ok);
    ASSERT_FALSE(LineRecords.empty());
    ProgramListing listing([](const std::string &file) { return FindSourceFile(file, ProjectFolder(), ""); });
    listing.Build();
    int comments = 0;
    for (int i = 0; i < listing.LineCount(); ++i)
        comments += listing.IsComment(i);
    EXPECT_GT(comments, 10);
    bool mainShown = false;
    for (int i = 0; i < listing.LineCount(); ++i)
        mainShown |= listing.IsComment(i) && listing.LineText(i).find("main") != std::string::npos;
    EXPECT_TRUE(mainShown);
}

TEST_F(ListingTest, TinyAndEmptyCodeMemory) {
    LoadCode({0x02});
    ProgramListing listing(AsWritten);
    listing.Build();
    EXPECT_EQ(AllLines(listing), std::vector<std::string>{"0x0000  02????    LJMP  0x????"});
    UseArchitecture(ARCH_FENWICK);
    listing.Build();
    EXPECT_EQ(listing.LineCount(), 1);
    LoadCode({});
    listing.Build();
    EXPECT_EQ(listing.LineCount(), 0);
}

TEST_F(ListingTest, ColoursComeFromTheMarksTakenAtTheLastRefresh) {
    LoadCode({0x00, 0x00, 0x00});
    ExecutedMarks.resize(3);
    ProgramListing listing(AsWritten);
    listing.Build();
    EXPECT_EQ(listing.TextColor(1, 0), PrgLineColor::Green);
    // A running command marks it: the listing shows it from the next refresh on.
    ExecutedMarks[1] = 1;
    EXPECT_EQ(listing.TextColor(1, 0), PrgLineColor::Green);
    listing.Refresh(TakeProgramImages());
    EXPECT_EQ(listing.TextColor(1, 0), PrgLineColor::Navy);
    EXPECT_EQ(listing.TextColor(1, 1), PrgLineColor::Black);
}

} // namespace
