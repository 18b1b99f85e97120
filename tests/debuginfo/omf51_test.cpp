// The OMF-51 reader of the default symbol model.
#include "OmfWriter.h"
#include "app/debuginfo/omf51.h"
#include "app/main/ProgramFiles.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using Omf51 = DebugInfoTest;

// Returns the name and kind of each scope entry of one module; at() throws for a module that was
// never read, which fails the test.
std::vector<std::pair<std::string, int>> Scopes(std::size_t module) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto &s : DebugModules.at(module).Scopes)
        out.emplace_back(s.Name, s.Kind);
    return out;
}

TEST_F(Omf51, SdccObjectFileLoadsTheCodeOfItsHexImageAndItsScopes) {
    // Each fixture's code must equal its Intel HEX image byte for byte, with one line map entry
    // per code byte; SCOPED_TRACE names the fixture in a failure.
    for (const char *base : {"single/single", "multi/main"}) {
        SCOPED_TRACE(base);
        ResetGlobalState();
        EXPECT_TRUE(ShowReadReport(LoadOmf51File(FixturePath(std::string(base) + ".omf"))));
        EXPECT_EQ(CodeBytes(), ReadIhxImage(FixturePath(std::string(base) + ".ihx")));
        EXPECT_EQ(LineMap.size(), CodeMemory.size());
    }
    // The last program read is the two-module one.
    ASSERT_EQ(ModuleTable.size(), 3u);
    // Only multi/main's tables remain: Util is the second module, OTHER_SDCC_STUFF a third entry,
    // and Util holds util_add's begin and one end.
    EXPECT_EQ(ModuleTable[1].Name, "Util");
    EXPECT_EQ(DebugModules[2].ModuleName, "OTHER_SDCC_STUFF");
    EXPECT_EQ(Scopes(1), (std::vector<std::pair<std::string, int>>{{"util_add", 0}, {"", 2}}));
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(Omf51, SymbolsGoToTheirTablesWithScopeAndDepth) {
    OmfWriter w;
    // Scope record 0 begins a module, 2 a function and 1 a block; 4 ends the block, 5 the function
    // and 3 the module.
    w.scope(0, "M")
        .symbols(1, {{0, 2, 0x30, 3, "count"},
                     {0, 2, 0x90, 3, "P1"},
                     {0, 4, 0x8C, 1, "TR0"},
                     {0, 5, 0x100, 0, "label"}})
        .scope(2, "f")
        .symbols(0, {{0, 1, 0x10, 4, "x"}})
        .scope(1)
        .symbols(0, {{0, 3, 0x40, 2, "y"}})
        .scope(4)
        .scope(5, "f")
        .symbols(0, {{0, 9, 2, 5, "r"}})
        .scope(3, "M")
        .scope(0, "N")
        .symbols(1, {{0, 2, 0x90, 3, "P1"}, {0, 0x7F, 0x200, 3, "odd"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));

    // Spaces come from the second field: 2 data, 1 xdata, 3 idata, 9 the xdata stack, and the
    // unknown 0x7F code. Base types come from the fourth field: 3 unsigned char, 4 signed int, 2
    // signed char, 5 unsigned int. r is read after f's four scope entries have closed, so it has 4
    // and depth 0. label, of type 0, is not among the symbols.
    ExpectDebugSymbols({{"count", 0x30, T_UCHAR, MS_DATA, 0, 0, 0},
                        {"x", 0x10, T_SINT, MS_XDATA, 0, 1, 1},
                        {"y", 0x40, T_SCHAR, MS_IDATA, 0, 2, 2},
                        {"r", 2, T_UINT, MS_XDATA_STACK, 0, 4, 0},
                        {"odd", 0x200, T_UCHAR, MS_CODE, 1, 0, 0}});
    // SFR and SFR-bit symbols are global, one per name.
    ASSERT_EQ(DebugGlobalSymbols.size(), 2u);
    // P1 keeps module 0 from its first record, and N's repeated P1 adds no entry.
    EXPECT_EQ(DebugGlobalSymbols[0].Name, "P1");
    EXPECT_EQ(DebugGlobalSymbols[0].Module, 0u);
    EXPECT_EQ(DebugGlobalSymbols[1].Name, "TR0");
    EXPECT_EQ(DebugGlobalSymbols[1].Space, MS_BIT);
    EXPECT_EQ(Scopes(0), (std::vector<std::pair<std::string, int>>{{"f", 0}, {"", 1}, {"", 2}, {"", 2}}));
}

TEST_F(Omf51, ForwardTypesArePatchedWithinTheirScopeOnly) {
    OmfWriter w;
    // A type number holds only in the scope that defines it: f's 32 is the pointer and g's 32 the
    // array. lost's 40 is defined nowhere and stays unknown.
    w.scope(0, "M")
        .scope(2, "f")
        .symbols(0, {{0, 1, 0x10, 32, "p"}, {0, 1, 0x12, 40, "lost"}})
        .types({OmfWriter::pointer(0, 2, 2, 4)}) // 32: xdata pointer to int
        .scope(5, "f")
        .scope(2, "g")
        .types({OmfWriter::array({3, 4}, 3)}) // 32 again, now an array
        .symbols(0, {{0, 1, 0x20, 32, "a"}})
        .scope(5, "g")
        .scope(3, "M");
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
    ASSERT_EQ(DebugSymbols.size(), 3u);
    EXPECT_EQ(DebugSymbols[0].TypeCode, T_POINTERS);
    EXPECT_EQ(DebugSymbols[0].TypeIndex, 0u);
    EXPECT_EQ(DebugSymbols[1].TypeCode, T_UNKNOWN);
    EXPECT_EQ(DebugSymbols[2].TypeCode, T_ARRAYS);
    ASSERT_EQ(DebugPointerTypes.size(), 1u);
    EXPECT_EQ(DebugPointerTypes[0].Size, 2);
    EXPECT_EQ(DebugPointerTypes[0].Space, MS_XDATA);
    EXPECT_EQ(DebugPointerTypes[0].TargetCode, T_SINT);
    // The two-dimensional array becomes a chain of two array types, outer first: 3 elements of
    // array type 1, which holds 4 unsigned chars.
    ASSERT_EQ(DebugArrayTypes.size(), 2u);
    EXPECT_EQ(DebugArrayTypes[0].Count, 3u);
    EXPECT_EQ(DebugArrayTypes[0].ElementCode, T_ARRAYS);
    EXPECT_EQ(DebugArrayTypes[0].ElementIndex, 1u);
    EXPECT_EQ(DebugArrayTypes[1].Count, 4u);
    EXPECT_EQ(DebugArrayTypes[1].ElementCode, T_UCHAR);
}

TEST_F(Omf51, StructureTypesLinkMembersTagAndSelfPointer) {
    OmfWriter w;
    // Numbers run 32 to 36 in entry order. The member next names pointer 35 before it is read, and
    // 35 points back to structure 34, so the self-referring node resolves.
    w.scope(0, "M")
        .types({OmfWriter::memberList({{0, 4, "x"}, {2, 35, "next"}}), // 32, "next" refers forward to 35
                OmfWriter::structTag("node"),                          // 33
                OmfWriter::structure(5, 32, 33),                       // 34
                OmfWriter::pointer(1, 3, 0, 34),                       // 35: generic pointer to 34
                OmfWriter::function(3)})                               // 36
        .symbols(1, {{0, 1, 0x100, 34, "head"}, {0, 5, 0x200, 36, "fn"}})
        .scope(3, "M");
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
    ASSERT_EQ(DebugStructTypes.size(), 1u);
    EXPECT_EQ(DebugStructTypes[0].Size, 5u);
    EXPECT_EQ(DebugStructTypes[0].TagName, "node");
    // Member indexes point into DebugStructMembers: x is member 0 and next member 1.
    EXPECT_EQ(DebugStructTypes[0].MembersIndex, 0u);
    ASSERT_EQ(DebugMemberLists.size(), 1u);
    EXPECT_EQ(DebugMemberLists[0].Count, 2u);
    EXPECT_EQ(DebugMemberLists[0].Indexes, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(DebugStructMembers.size(), 2u);
    EXPECT_EQ(DebugStructMembers[1].Name, "next");
    EXPECT_EQ(DebugStructMembers[1].Offset, 2u);
    EXPECT_EQ(DebugStructMembers[1].TypeCode, T_POINTERS);
    EXPECT_EQ(DebugPointerTypes.at(0).Space, MS_GENERIC);
    EXPECT_EQ(DebugPointerTypes[0].TargetCode, T_STRUCTURE);
    EXPECT_EQ(DebugSymbols.at(0).TypeCode, T_STRUCTURE);
    EXPECT_EQ(DebugSymbols.at(1).TypeCode, T_FUNCTIONS);
    EXPECT_EQ(DebugStructNames, (std::vector<std::string>{"node"}));
}

TEST_F(Omf51, ContentGrowsCodeToTheLastBytesPage) {
    // The image grows to the end of the 256-byte page holding the last data byte. One byte at 0xFF
    // stays in page 0 (0x100), and two bytes reach 0x100 (0x200). 32 bytes from 0xFFF0 end at
    // 0x1000F, which gives 0x10100.
    struct Case {
        unsigned offset;
        std::size_t count;
        std::size_t size;
    } cases[] = {{0x0000, 1, 0x100}, {0x00FF, 1, 0x100}, {0x00FF, 2, 0x200}, {0xFFF0, 32, 0x10100}};
    for (const auto &c : cases) {
        ResetGlobalState();
        std::vector<std::uint8_t> code(c.count, 0xA5);
        OmfWriter w;
        w.content(c.offset, code);
        EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
        EXPECT_EQ(CodeMemory.size(), c.size);
        EXPECT_EQ(CodeMemory[c.offset + c.count - 1], 0xA5);
    }
}

TEST_F(Omf51, LineItemsFillTheLineMapAndRecords) {
    OmfWriter w;
    w.lines({{0x10, 99}}) // before any module: nowhere to go
        .scope(0, "M")
        .content(0, {0, 0, 0, 0})
        .lines({{0x02, 5}, {0x02, 7}, {0x300, 9}})
        .scope(3, "M");
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
    // The item at 0x300 needs 0x301 entries, although the content gives only four code bytes.
    ASSERT_GE(LineMap.size(), 0x301u); // line items grow the line map
    EXPECT_EQ(LineMap[2].Line, 7u);
    EXPECT_EQ(LineMap[2].LineStart, 1);
    EXPECT_EQ(LineMap[0x300].Line, 9u);
    // The item read before M is dropped. The other three come highest address first, with the
    // later item first at 0x02.
    ASSERT_EQ(LineRecords.size(), 3u);
    EXPECT_EQ(LineRecords[0].Address, 0x300u);
    EXPECT_EQ(LineRecords[1].Line, 7u);
    EXPECT_EQ(LineRecords[2].Line, 5u);
}

TEST_F(Omf51, SourcePathsResolveToFilesBesideTheProgram) {
    WriteText("main.c", "int x;\n");
    OmfWriter w;
    w.translatorPath("C51", "C:\\PROJ\\Main.c")
        .translatorPath("C51", "C:\\PROJ\\OTHER.C")
        .scope(0, "MAIN")
        .sourceName("MAIN.C")
        .sourceName("LATER.C") // a module keeps its first source name
        .scope(0, "OTHER")
        .sourceName("OTHER.C")
        .scope(0, "BARE")
        .sourceName("bare.c");
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.abs", w.bytes()))));
    ASSERT_EQ(ModuleTable.size(), 3u);
    // MAIN.C is found beside the program as main.c, the name on disk. OTHER.C is not there, so its
    // module keeps its translator record's full path; bare.c has neither and stays as written.
    EXPECT_EQ(ModuleTable[0].SourceFile, Scratch("main.c"));
    EXPECT_EQ(ModuleTable[1].SourceFile, "C:\\PROJ\\OTHER.C");
    EXPECT_EQ(ModuleTable[2].SourceFile, "bare.c");
}

TEST_F(Omf51, BankRecordsGiveSelectValuesAndImages) {
    // The values count down by one from last toward the first bank and stop at 0: 4 banks with
    // last 3 give 0,1,2,3, and with last 1 give 0,0,0,1.
    struct Case {
        unsigned count, last;
        std::vector<std::uint8_t> values;
    } cases[] = {{4, 3, {0, 1, 2, 3}}, {4, 1, {0, 0, 0, 1}}, {1, 7, {7}}};
    for (const auto &c : cases) {
        ResetGlobalState();
        OmfWriter w;
        w.bankSfr(c.count, c.last, 0x90);
        EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.abs", w.bytes()))));
        EXPECT_EQ(BankTable.BankCount, c.count);
        EXPECT_EQ(BankTable.BankSelectSfr, 0x90u);
        EXPECT_EQ(BankTable.BankSelectValues, c.values);
        EXPECT_EQ(BankTable.BankImages.size(), c.count);
    }
}

TEST_F(Omf51, BankedCodeGoesToItsBankCommonCodeToEveryBank) {
    OmfWriter w;
    // Two banks, select kind 1, SFR 0xFFFF. M's code is common to all banks, and a scope numbered
    // 16 + n holds code of bank n.
    w.bankAddress(2, 1, 0xFFFF)
        .scope(0, "M")
        .content(0x00, {0x11, 0x22})
        .lines({{0x00, 3}})
        .scope(16 + 1, "inbank1")
        .content(0x8000, {0x33})
        .lines({{0x8000, 4}})
        .scope(5, "inbank1")
        .scope(16 + 5, "nobank") // bank 5 of 2: its code and lines are dropped
        .content(0x9000, {0x44})
        .lines({{0x9000, 6}})
        .scope(5, "nobank");
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.abs", w.bytes()))));
    EXPECT_EQ(BankTable.BankSelectKind, 1);
    EXPECT_EQ(BankTable.BankSelectSfr, 0xFFFFu);
    ASSERT_EQ(BankTable.BankImages.size(), 2u);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(BankTable.BankImages[b][0], 0x11);
        EXPECT_EQ(BankTable.BankImages[b][1], 0x22);
        // Both images are sized to the page of the highest banked byte kept, 0x8000.
        EXPECT_EQ(BankTable.BankImages[b].size(), 0x8100u);
        ASSERT_FALSE(BankTable.BankLineRecords[b].empty());
        EXPECT_EQ(BankTable.BankLineRecords[b][BankTable.BankLineRecords[b].size() - 1].Line, 3u);
    }
    EXPECT_EQ(BankTable.BankImages[0][0x8000], 0);
    EXPECT_EQ(BankTable.BankImages[1][0x8000], 0x33);
    // The flag marks bytes common to every bank: 1 at M's 0x00, 0 at bank 1's 0x8000.
    EXPECT_EQ(BankTable.AllBanksFlags[0], 1);
    EXPECT_EQ(BankTable.AllBanksFlags[0x8000], 0);
    EXPECT_EQ(BankTable.BankLineRecords[0].size(), 1u);
    EXPECT_EQ(BankTable.BankLineRecords[1].size(), 2u);
    // Once the program is banked, its code and lines go only to the bank tables.
    EXPECT_TRUE(CodeMemory.empty());
    EXPECT_TRUE(LineRecords.empty());
}

TEST_F(Omf51, BankRecordWithoutBanksLeavesTheProgramUnbanked) {
    OmfWriter w;
    w.bankSfr(0, 0, 0x90).content(0, {1});
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.abs", w.bytes()))));
    // A bank count of 0 leaves the content in the plain code image, one page for one byte.
    EXPECT_EQ(BankTable.BankCount, 0);
    EXPECT_EQ(CodeMemory.size(), 0x100u);
}

TEST_F(Omf51, ReentrantStackPointersComeFromTheirSymbols) {
    OmfWriter w;
    w.scope(0, "M").symbols(
        1, {{0, 2, 0x08, 3, "?C_IBP"}, {0, 2, 0x0A, 4, "?C_XBP"}, {0, 2, 0x0C, 3, "?C_PBP"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
    EXPECT_EQ(ReentrantStackInfo.IbpAddress, 0x08u);
    EXPECT_EQ(ReentrantStackInfo.XbpAddress, 0x0Au);
    EXPECT_EQ(ReentrantStackInfo.PbpAddress, 0x0Cu);
    EXPECT_EQ(ReentrantStackInfo.XdataBase, 0u);
}

// An entry of an unknown tag is its tag byte alone and still takes a type number, so the entries after
// it keep their numbers.
TEST_F(Omf51, UnknownTypeTagTakesOneByteAndOneTypeNumber) {
    OmfWriter w;
    Bytes unknown;
    unknown.u8(0x26);
    // Numbers run 32, 33, 34: the 0x26 entry takes 33, so u's type is unknown, and q's 34 is still
    // the second pointer, of size 2.
    w.scope(0, "M")
        .types({OmfWriter::pointer(0, 1, 4, 3), unknown, OmfWriter::pointer(0, 2, 2, 3)})
        .symbols(1, {{0, 2, 0x30, 32, "p"}, {0, 2, 0x31, 33, "u"}, {0, 2, 0x32, 34, "q"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
    ASSERT_EQ(DebugPointerTypes.size(), 2u);
    ASSERT_EQ(DebugSymbols.size(), 3u);
    EXPECT_EQ(DebugSymbols[0].TypeCode, T_POINTERS);
    EXPECT_EQ(DebugSymbols[0].TypeIndex, 0u);
    EXPECT_EQ(DebugSymbols[1].TypeCode, T_UNKNOWN);
    EXPECT_EQ(DebugSymbols[2].TypeCode, T_POINTERS);
    EXPECT_EQ(DebugSymbols[2].TypeIndex, 1u);
    EXPECT_EQ(DebugPointerTypes[1].Size, 2u);
}

// Symbols given before the first module are kept with module -1; an SFR among them is a global symbol.
TEST_F(Omf51, SymbolsBeforeTheFirstModuleBelongToModuleMinusOne) {
    OmfWriter w;
    w.symbols(1, {{0, 2, 0x90, 3, "P1"}, {0, 1, 0x100, 3, "early"}})
        .scope(0, "M")
        .symbols(1, {{0, 2, 0x30, 3, "x"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w.bytes()))));
    ASSERT_EQ(DebugGlobalSymbols.size(), 1u);
    EXPECT_EQ(DebugGlobalSymbols[0].Name, "P1");
    // Unlike OMF2, where a global read before the first module gets module 0, P1 here keeps module
    // -1.
    EXPECT_EQ(DebugGlobalSymbols[0].Module, 0xFFFFFFFFu);
    ASSERT_EQ(DebugSymbols.size(), 2u);
    EXPECT_EQ(DebugSymbols[0].Name, "early");
    EXPECT_EQ(DebugSymbols[0].Module, 0xFFFFFFFFu);
    EXPECT_EQ(DebugSymbols[1].Module, 0u);
}

} // namespace
