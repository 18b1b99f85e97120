// The OMF2 reader of the default symbol model.
#include "OmfWriter.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/omf251.h"
#include "app/main/ProgramFiles.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using Omf251 = DebugInfoTest;

// A small OMF2 program: two modules, scopes, symbols of every record kind, lines and code.
OmfWriter SampleOmf2() {
    // Types written here are numbered from 128 in the order written, so ptr's type 128 is the
    // pointer record and buf's 129 the array record. Each scopeBegin2 and each scopeEnd2 adds one
    // scope entry to its module. typeEnd2 closes MAIN's type section before UTIL begins.
    OmfWriter w;
    w.translator("C251 COMPILER V5, OMF2 OBJECT")
        .module2("MAIN")
        .source2("MAIN.C", "C:\\SRC\\")
        .pointer2(16, 1, 4) // 128: xdata pointer to int
        .array2({300}, 3)   // 129
        .symbols2(0x88, {{0, 2, 0x30, 128, "ptr"}, {0, 1, 0x100, 129, "buf"}, {0, 9, 0x10, 14, "pcount"}})
        .scopeBegin2("main")
        .symbols2(0x8C, {{0, 2, 0x31, 3, "i"}})
        .scopeBegin2("")
        .symbols2(0x8C, {{0, 0x40, 4, 4, "frame"}})
        .scopeEnd2()
        .scopeEnd2()
        .lines2({{0x10000, 10}, {0x10003, 11}, {0x10003, 12}})
        .content2(0x10000, {0x75, 0x81, 0x07, 0x22})
        .typeEnd2()
        .module2("UTIL")
        .scopeBegin2("util")
        .symbols2(0x8C, {{0, 2, 0x40, 3, "u"}})
        .scopeEnd2()
        .lines2({{0x20, 3}})
        .content2(0x20, {0xE4, 0x22});
    return w;
}

TEST_F(Omf251, RecordLayoutsFillTheDefaultModel) {
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", SampleOmf2().bytes()))));
    ASSERT_EQ(ModuleTable.size(), 2u);
    EXPECT_EQ(ModuleTable[0].Name, "MAIN");
    EXPECT_EQ(ModuleTable[0].SourceFile, "C:\\SRC\\MAIN.C");
    EXPECT_EQ(DebugModules[1].ModuleName, "UTIL");

    // Each symbol's second field selects the space: 2 data, 1 xdata, 9 pdata, 0x40 the xdata
    // stack. A type number below 128 selects a base type: 3 unsigned char, 4 signed int, 14
    // unsigned int. The last two numbers are the scope entries the module had when the symbol was
    // read and the nesting depth. So frame, inside main's inner block, has 2 and 2, and u in
    // module 1 counts from 0 again.
    ExpectDebugSymbols({{"ptr", 0x30, T_POINTERS, MS_DATA, 0, 0, 0},
                        {"buf", 0x100, T_ARRAYS, MS_XDATA, 0, 0, 0},
                        {"pcount", 0x10, T_UINT, MS_PDATA, 0, 0, 0},
                        {"i", 0x31, T_UCHAR, MS_DATA, 0, 1, 1},
                        {"frame", 4, T_SINT, MS_XDATA_STACK, 0, 2, 2},
                        {"u", 0x40, T_UCHAR, MS_DATA, 1, 1, 1}});
    // pointer2 gives its size in bits, so 16 bits become a 2-byte pointer into xdata to a signed
    // int.
    ASSERT_EQ(DebugPointerTypes.size(), 1u);
    EXPECT_EQ(DebugPointerTypes[0].Size, 2);
    EXPECT_EQ(DebugPointerTypes[0].Space, MS_XDATA);
    EXPECT_EQ(DebugPointerTypes[0].TargetCode, T_SINT);
    ASSERT_EQ(DebugArrayTypes.size(), 1u);
    EXPECT_EQ(DebugArrayTypes[0].Count, 300u);
    EXPECT_EQ(DebugArrayTypes[0].ElementCode, T_UCHAR);

    std::vector<std::pair<std::string, int>> scopes;
    for (const auto &s : DebugModules[0].Scopes)
        scopes.emplace_back(s.Name, s.Kind);
    // There is one entry per begin and one per end: main's begin has kind 0, the unnamed block's
    // begin 1, and each of the two ends 2.
    EXPECT_EQ(scopes, (std::vector<std::pair<std::string, int>>{{"main", 0}, {"", 1}, {"", 2}, {"", 2}}));

    // Content at 0x10000 lies past 64K, so the image grows in whole pages through page 0x100.
    // UTIL's two bytes at 0x20 do not change its size.
    ASSERT_EQ(CodeMemory.size(), 0x10100u);
    EXPECT_EQ(CodeMemory[0x10000], 0x75);
    EXPECT_EQ(CodeMemory[0x10003], 0x22);
    EXPECT_EQ(CodeMemory[0x21], 0x22);
    EXPECT_EQ(LineMap[0x10003].Line, 12u);
    EXPECT_EQ(LineMap[0x20].Module, 1);
    ASSERT_EQ(LineRecords.size(), 4u);
    EXPECT_EQ(LineRecords[0].Line, 12u);
    EXPECT_EQ(LineRecords[3].Address, 0x20u);
}

// The image reaches ((A + L - 5) div 256 + 1) pages for a record of length L: six bytes past the last
// data byte, so 256 bytes that end just below a page boundary take the next page too.
TEST_F(Omf251, CodeImageSizeCountsTheRecordLength) {
    // Each case writes count bytes at address and expects the image and the line map to reach
    // size. One byte at 0xF8 still fits the first page, while one byte at 0xF9 already takes the
    // second, because the record's length, not its data alone, decides the pages.
    struct Case {
        std::uint32_t address;
        std::size_t count;
        std::size_t size;
    } cases[] = {{0x20000 - 256, 256, 0x20100},
                 {0x10000 - 256, 256, 0x10100},
                 {0, 1, 0x100},
                 {0xF8, 1, 0x100},
                 {0xF9, 1, 0x200},
                 {0xFF, 2, 0x200}};
    for (const auto &c : cases) {
        ResetGlobalState();
        OmfWriter w;
        w.content2(c.address, std::vector<std::uint8_t>(c.count, 1));
        EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", w.bytes()))));
        EXPECT_EQ(CodeMemory.size(), c.size);
        EXPECT_EQ(LineMap.size(), c.size);
    }
}

// Symbols before the first module are kept: module and local ones with module -1, global ones with 0.
TEST_F(Omf251, SymbolsBeforeTheFirstModuleAreKept) {
    OmfWriter w;
    // 0xD0 records go to the global symbol table and 0x88 records to the module's symbols; P1 and
    // early both come before module M.
    w.symbols2(0xD0, {{0, 2, 0x90, 3, "P1"}}).symbols2(0x88, {{0, 2, 0x30, 3, "early"}}).module2("M");
    w.symbols2(0x88, {{0, 2, 0x31, 3, "x"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", w.bytes()))));
    ASSERT_EQ(DebugGlobalSymbols.size(), 1u);
    EXPECT_EQ(DebugGlobalSymbols[0].Name, "P1");
    EXPECT_EQ(DebugGlobalSymbols[0].Module, 0u);
    ASSERT_EQ(DebugSymbols.size(), 2u);
    // Module -1 held in the unsigned 32-bit field reads as 0xFFFFFFFF; x, read after M began,
    // belongs to module 0.
    EXPECT_EQ(DebugSymbols[0].Module, 0xFFFFFFFFu);
    EXPECT_EQ(DebugSymbols[1].Module, 0u);
}

TEST_F(Omf251, GlobalBitSymbolsGetBitAddresses) {
    OmfWriter w;
    w.module2("M").symbols2(0xD0, {{0, 4, 0x0701, 1, "ACC_1"},
                                   {0, 4, 0x0444, 1, "TR0"},
                                   {0, 2, 0x0701, 3, "NOTBIT"},
                                   {0, 2, 0x99, 3, "TR0"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", w.bytes()))));
    // One of the four records is passed over: the second TR0, since the first record of a name is
    // kept. NOTBIT, whose second field 2 is not the bit space 4, keeps its written address 0x0701
    // unconverted.
    ASSERT_EQ(DebugGlobalSymbols.size(), 3u);
    EXPECT_EQ(DebugGlobalSymbols[0].Address, 0xE1u);
    EXPECT_EQ(DebugGlobalSymbols[1].Address, 0x84u); // the conversion drops bit 3 of the byte address
    EXPECT_EQ(DebugGlobalSymbols[2].Address, 0x0701u);
    EXPECT_EQ(DebugGlobalSymbols[1].Space, MS_BIT);
}

TEST_F(Omf251, TypesAreNumberedPerSectionAndPatchedAtItsEnd) {
    OmfWriter w;
    w.module2("M")
        .symbols2(0x88, {{0, 1, 0, 130, "s"}}) // structure defined below
        .member2(0, 4, "a")                    // 128
        .member2(2, 131, "next")               // 129, a pointer defined below
        .structure2(5, 132, "node")            // 130
        .pointer2(24, 0, 130)                  // 131: generic pointer to 130
        .memberList2({128, 129})               // 132
        .typeEnd2()
        .pointer2(8, 3, 2) // 128 again, in a new section
        .symbols2(0x88, {{0, 2, 0x10, 128, "ip"}});
    // Type numbers run 128 to 132 in this section. s names 130 before that record is written, next
    // names the pointer 131, and node names its member list 132, all ahead of them. After
    // typeEnd2, 128 names the idata pointer rather than member a, so ip gets pointer type 1.
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", w.bytes()))));
    ASSERT_EQ(DebugSymbols.size(), 2u);
    EXPECT_EQ(DebugSymbols[0].TypeCode, T_STRUCTURE);
    EXPECT_EQ(DebugSymbols[0].TypeIndex, 0u);
    EXPECT_EQ(DebugSymbols[1].TypeCode, T_POINTERS);
    EXPECT_EQ(DebugSymbols[1].TypeIndex, 1u);
    EXPECT_EQ(DebugStructTypes.at(0).TagName, "node");
    EXPECT_EQ(DebugStructTypes[0].Size, 5u);
    EXPECT_EQ(DebugStructTypes[0].MembersIndex, 0u);
    EXPECT_EQ(DebugMemberLists.at(0).Indexes, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(DebugStructMembers.at(1).TypeCode, T_POINTERS);
    // Bit sizes convert to bytes: 24 gives 3 for the generic pointer and 8 gives 1 for the idata
    // one.
    EXPECT_EQ(DebugPointerTypes.at(0).Space, MS_GENERIC);
    EXPECT_EQ(DebugPointerTypes[0].Size, 3);
    EXPECT_EQ(DebugPointerTypes.at(1).Space, MS_IDATA);
    EXPECT_EQ(DebugPointerTypes[1].Size, 1);
}

TEST_F(Omf251, PaddedRecordsDoNotShiftTheNextOnes) {
    OmfWriter w;
    Bytes padded;
    // A symbol entry for x followed by two zero bytes that belong to no field; y's record must
    // still be read from where this record ends.
    padded.zeros(3).le24(0x30).u8(0).u8(2).u8(0).le16(3).name("x").zeros(2);
    w.module2("M").record(0x88, padded).symbols2(0x88, {{0, 2, 0x31, 3, "y"}});
    Bytes paddedLines;
    // A line item followed by three spare zero bytes; the item still counts, so the records number
    // two.
    paddedLines.zeros(4).le16(7).u8(0).le24(0x05).u8(0).zeros(3);
    w.record(0x92, paddedLines).lines2({{0x06, 8}});
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", w.bytes()))));
    ASSERT_EQ(DebugSymbols.size(), 2u);
    EXPECT_EQ(DebugSymbols[1].Name, "y");
    ASSERT_EQ(LineRecords.size(), 2u);
    EXPECT_EQ(LineRecords[0].Line, 8u);
}

TEST_F(Omf251, XdataStartSetsTheBaseOfTheReentrantStack) {
    OmfWriter w;
    w.module2("M").symbols2(0x88, {{0, 1, 0x012345, 0, "XDATASTART"}, {0, 2, 0x20, 4, "?C_XBP"}});
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("p.abs", w.bytes()))));
    // The low 16 bits of XDATASTART's address are cleared, so 0x012345 becomes 0x010000.
    EXPECT_EQ(ReentrantStackInfo.XdataBase, 0x010000u);
    EXPECT_EQ(ReentrantStackInfo.XbpAddress, 0x20u);
}

TEST_F(Omf251, BothOmf2ReadersAgreeOnCodeLinesAndModules) {
    std::string path = WriteFile("p.abs", SampleOmf2().bytes());
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(path)));
    // auto holds copies of the returned contents, so they outlast the reset below.
    auto code = CodeBytes();
    auto lineMap = LineMap.vec();
    auto records = LineRecords.vec();
    std::vector<std::string> modules;
    for (const auto &m : ModuleTable)
        modules.push_back(m.Name);

    // The reset lets the second reader fill empty tables, so any agreement comes from its own
    // reading.
    ResetGlobalState();
    EXPECT_TRUE(ShowReadReport(ReadOmf2File(path)));
    EXPECT_EQ(CodeBytes(), code);
    ASSERT_EQ(LineMap.size(), lineMap.size());
    for (std::size_t i = 0; i < lineMap.size(); ++i) {
        EXPECT_EQ(LineMap[i].Line, lineMap[i].Line) << i;
        EXPECT_EQ(LineMap[i].Module, lineMap[i].Module) << i;
    }
    ASSERT_EQ(LineRecords.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(LineRecords[i].Address, records[i].Address);
        EXPECT_EQ(LineRecords[i].Line, records[i].Line);
    }
    std::vector<std::string> legacyModules;
    for (const auto &m : ModuleTable)
        legacyModules.push_back(m.Name);
    EXPECT_EQ(legacyModules, modules);
    EXPECT_TRUE(messages_.Messages().empty());
}

} // namespace
