// The default watch list: scope paths, unfolding, refresh after a command, and the "v2.02" file.
#include <fstream>

#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/debuginfo/WatchText.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace watch_list_test {

namespace {

class WatchList : public DebugInfoTest {
  protected:
    // A module MAIN with main { block { i } } and these types:
    //   pointer 0: 2-byte XDATA pointer to struct 0; struct 0 "node" (6 bytes): v int @0, tag char[3] @2,
    //   next pointer 0 @4; array 0: [3] of int.
    void SetUp() override {
        DebugInfoTest::SetUp();
        ProjectSettings.FileType = FT_OMF;
        XdataMemory.Data.assign(0x10000, 0);
        DebugModules = {{"MAIN", {{"main", 0}, {"", 1}, {"", 2}, {"", 2}}}};
        DebugPointerTypes = {{2, T_STRUCTURE, 0, MS_XDATA}};
        DebugStructTypes = {{6, "node", 0}};
        DebugMemberLists = {{3, {0, 1, 2}}};
        DebugStructMembers = {{"v", 0, T_SINT, 0}, {"tag", 2, T_ARRAYS, 1}, {"next", 4, T_POINTERS, 0}};
        DebugArrayTypes = {{3, T_SINT, 0}, {2, T_UCHAR, 0}};
    }
    static DebugSymbolType Symbol(const std::string &name, std::uint32_t address, std::uint8_t code,
                                  std::uint32_t index, std::uint32_t scope = 0, std::uint8_t depth = 0) {
        return {name, address, code, index, MS_XDATA, 0, scope, depth};
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const WatchType &w : WatchDebugList)
            names.push_back(w.Name);
        return names;
    }
    static void Put16(std::uint32_t a, std::uint16_t v) {
        XdataMemory.Data[a] = std::uint8_t(v >> 8);
        XdataMemory.Data[a + 1] = std::uint8_t(v);
    }
};

TEST_F(WatchList, ScopePaths) {
    DebugSymbolType p1{"P1", 0x90, T_UCHAR, 0, MS_DATA, 0, 0, 0};
    EXPECT_EQ(WatchScopePath(p1, true), "\\\\Global\\\\P1");
    EXPECT_EQ(WatchScopePath(Symbol("g", 0, T_UINT, 0), false), "\\\\MAIN\\\\g");
    EXPECT_EQ(WatchScopePath(Symbol("a", 0, T_UINT, 0, 1, 1), false), "\\\\MAIN\\\\main\\\\a");
    EXPECT_EQ(WatchScopePath(Symbol("i", 0, T_UINT, 0, 2, 2), false), "\\\\MAIN\\\\main\\\\Block\\\\i");
    DebugModules[0].Scopes = {{"", 1}};
    EXPECT_EQ(WatchScopePath(Symbol("x", 0, T_UINT, 0, 1, 1), false), "\\\\MAIN\\\\");
    DebugSymbolType lost = Symbol("y", 0, T_UINT, 0, 1, 1);
    lost.Module = 0xFFFFFFFF; // a symbol read before any module
    EXPECT_EQ(WatchScopePath(lost, false), "\\\\\\\\y");
}

TEST_F(WatchList, UnfoldingAndFoldingTouchOnlyTheDescendants) {
    Put16(0x100, 0x0200); // p -> 0x200
    Put16(0x200, 0xFFFE); // node.v
    AddWatchDebugSymbol(Symbol("before", 0x300, T_UINT, 0), false);
    AddWatchDebugSymbol(Symbol("p", 0x100, T_POINTERS, 0), false);
    AddWatchDebugSymbol(Symbol("after", 0x302, T_UINT, 0), false);
    ASSERT_TRUE(ToggleWatchExpansion(1));
    ASSERT_TRUE(ToggleWatchExpansion(2)); // the node
    ASSERT_TRUE(ToggleWatchExpansion(4)); // its tag array
    EXPECT_EQ(Names(), (std::vector<std::string>{"before", "p", "  |-->*", "    |-->v", "    |-->tag",
                                                 "      [0]", "      [1]", "    |-->next", "after"}));
    EXPECT_EQ(WatchDebugList[2].Address, 0x200u);
    EXPECT_EQ(WatchValueText(WatchDebugList[3]), "-2");
    EXPECT_EQ(WatchDebugList[6].Address, 0x203u);
    EXPECT_EQ(WatchDebugList[4].ScopePath, "\\\\MAIN\\\\p\\\\ |-->*\\\\tag");
    EXPECT_EQ(WatchDebugList[5].ScopePath, "\\\\MAIN\\\\p\\\\ |-->*\\\\tag\\\\    |-->tag  [0]");
    EXPECT_EQ(WatchMarkText(WatchDebugList[4]), "-");
    EXPECT_EQ(WatchTypeText(WatchDebugList[2].TypeCode, WatchDebugList[2].TypeIndex), "node");

    DeleteWatchRow(3); // a child row is not deleted alone
    EXPECT_EQ(WatchDebugList.size(), 9u);
    ASSERT_TRUE(ToggleWatchExpansion(1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"before", "p", "after"}));
    DeleteWatchRow(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(WatchList, NewTokensNeverMatchLoadedOnes) {
    for (std::uint32_t loaded : {1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        WatchDebugList.clear();
        AddWatchDebugSymbol(Symbol("a", 0x10, T_ARRAYS, 0), false);
        ASSERT_TRUE(ToggleWatchExpansion(0));
        for (std::size_t k = 1; k <= 3; ++k)
            WatchDebugList[k].Parent = loaded;
        AddWatchDebugSymbol(Symbol("b", 0x20, T_ARRAYS, 0), false);
        ASSERT_TRUE(ToggleWatchExpansion(4));
        EXPECT_NE(WatchDebugList[5].Parent, loaded);
        EXPECT_NE(WatchDebugList[5].Parent, 0u);
        ASSERT_TRUE(ToggleWatchExpansion(0)); // folding the first leaves the second's rows
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "  [0]", "  [1]", "  [2]"}));
    }
}

TEST_F(WatchList, RunUpdateMarksOnlyWhatChangedAndMovesChildren) {
    Put16(0x100, 0x0200);
    AddWatchDebugSymbol(Symbol("p", 0x100, T_POINTERS, 0), false);
    AddWatchDebugSymbol(Symbol("a", 0x400, T_ARRAYS, 0), false);
    ASSERT_TRUE(ToggleWatchExpansion(0));
    ASSERT_TRUE(ToggleWatchExpansion(2));
    EXPECT_EQ(WatchDebugRunUpdate(), std::vector<bool>(6, false));
    Put16(0x402, 7);
    Put16(0x100, 0x0210);
    std::vector<bool> red = WatchDebugRunUpdate();
    EXPECT_EQ(red, (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_EQ(WatchDebugList[1].Address, 0x210u);
    EXPECT_EQ(WatchValueText(WatchDebugList[4]), "7");
}

TEST_F(WatchList, FormatCommands) {
    AddWatchDebugSymbol(Symbol("b", 0x10, T_BIT, 0), false);
    AddWatchDebugSymbol(Symbol("l", 0x10, T_SLONG, 0), false);
    CycleWatchDisplayFormat(0);
    EXPECT_EQ(WatchDebugList[0].DisplayFormat, AS_DEFAULT);
    for (std::uint8_t expected : {AS_HEX, AS_BIN, AS_DEFAULT}) {
        CycleWatchDisplayFormat(1);
        EXPECT_EQ(WatchDebugList[1].DisplayFormat, expected);
    }
}

// A record as the file holds it, with garbage wherever the format gives no meaning.
std::vector<std::uint8_t> GoldenRecord(const std::string &name, std::uint16_t kind, std::uint32_t data,
                                       std::uint8_t code, std::uint32_t parent, std::uint8_t expanded) {
    std::vector<std::uint8_t> r(WatchRecordSize, 0xA5);
    r[0] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), r.begin() + 1);
    r[256] = std::uint8_t(kind);
    r[257] = std::uint8_t(kind >> 8);
    for (int i = 0; i < 4; ++i) {
        r[264 + i] = std::uint8_t(0xDEADBE00u >> (8 * i)) | std::uint8_t(data >> (8 * i));
        r[272 + i] = std::uint8_t(0x1234 >> (8 * i));
        r[280 + i] = 0;
        r[288 + i] = 0;
        r[292 + i] = 0;
        r[300 + i] = std::uint8_t(parent >> (8 * i));
        r[304 + i] = 0;
    }
    r[276] = code;
    r[284] = MS_XDATA;
    r[296] = 0;
    r[297] = AS_HEX;
    r[308] = 0x77; // Expandable is recomputed
    r[309] = expanded;
    r[310] = 3;
    r[311] = 'x';
    r[312] = 'y';
    r[313] = 'z';
    return r;
}

TEST_F(WatchList, GoldenRecordsLoadMaskedAndRepaired) {
    std::vector<std::uint8_t> file{5, 'v', '2', '.', '0', '2'};
    auto add = [&](std::vector<std::uint8_t> r) { file.insert(file.end(), r.begin(), r.end()); };
    add(GoldenRecord("c", WV_BYTE, 0x41, T_UCHAR, 0, 0));
    add(GoldenRecord("arr", WV_EMPTY, 0, T_ARRAYS, 0, 1)); // unfolded, two children follow
    add(GoldenRecord("  [0]", WV_WORD, 1, T_SINT, 0x7FFFFFFF, 0));
    add(GoldenRecord("  [1]", WV_WORD, 2, T_SINT, 0x7FFFFFFF, 0));
    add(GoldenRecord("orphan", WV_WORD, 2, T_SINT, 9, 0)); // a child without its parent
    add(GoldenRecord("p", 0x100, 5, T_POINTERS, 0, 1));    // unknown kind, no child follows
    file.insert(file.end(), {1, 2, 3});                    // trailing bytes
    ASSERT_EQ(LoadWatchDebugList(WriteFile("golden.wch", file)), WatchFileResult::Loaded);
    ASSERT_EQ(Names(), (std::vector<std::string>{"c", "arr", "  [0]", "  [1]", "p"}));
    const WatchType &c = WatchDebugList[0];
    EXPECT_EQ(c.Address, 0x1234u);
    EXPECT_EQ(c.DisplayFormat, AS_HEX);
    EXPECT_EQ(c.ScopePath, "xyz");
    EXPECT_EQ(c.Expandable, 0);
    EXPECT_EQ(WatchDebugList[1].ChildCount, 2u);
    EXPECT_EQ(WatchDebugList[1].Expandable, 1);
    EXPECT_EQ(WatchDebugList[4].Expanded, 0); // no child to show: folded
    // The stored values stay, cut to their kind (the garbage above 0x41 is gone), until the next
    // RunUpdate reads them; an unknown kind is no value.
    EXPECT_EQ(c.Value, (WatchValue{WV_BYTE, 0x41}));
    EXPECT_EQ(WatchDebugList[4].Value, WatchValue{});

    // Round trip: what is saved loads to the same rows, and saves to the same bytes.
    const std::string saved = Scratch("saved.wch");
    ASSERT_TRUE(SaveWatchDebugList(saved));
    const std::vector<WatchType> before = WatchDebugList;
    std::ifstream in(saved, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.size(), 6 + 5 * WatchRecordSize);
    // The bytes without meaning are written as the file held them (every one set here): reserved
    // ones, the value's unused ones and the tails of the two strings.
    const std::size_t unused[][2] = {{2, 256},   {258, 264}, {268, 272}, {277, 280},
                                     {285, 288}, {298, 300}, {314, 566}, {566, 568}};
    for (const auto &range : unused)
        for (std::size_t at = range[0]; at < range[1]; ++at)
            ASSERT_EQ(bytes[6 + at], file[6 + at]) << "byte " << at;
    EXPECT_EQ(bytes[6 + 264], 0x41); // the value itself, zero-extended
    EXPECT_EQ(bytes[6 + 265], 0);
    WatchDebugList.clear();
    ASSERT_EQ(LoadWatchDebugList(saved), WatchFileResult::Loaded);
    ASSERT_EQ(WatchDebugList.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(EncodeWatchRecord(WatchDebugList[i]), EncodeWatchRecord(before[i])) << i;
}

std::vector<std::uint8_t> FileContents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A file written by hand from the record layout (fixtures/wch/golden.py) loads field by field and is
// written back byte for byte, before and after a refresh that changes nothing.
TEST_F(WatchList, GoldenFileLoadsAndIsWrittenBackIdentically) {
    DebugModules = {{"MAIN", {{"main", 0}, {"", 1}}}};
    DebugArrayTypes = {{2, T_UCHAR, 0}};
    DebugPointerTypes = {{2, T_STRUCTURE, 0, MS_XDATA}};
    DebugStructTypes = {{3, "pair", 0}};
    DebugMemberLists = {{2, {0, 1}}};
    DebugStructMembers = {{"a", 0, T_UCHAR, 0}, {"b", 1, T_SINT, 0}};
    const std::string golden = FixturePath("wch/golden-v202.wch");
    const std::vector<std::uint8_t> bytes = FileContents(golden);
    ASSERT_EQ(bytes.size(), 6 + 7 * WatchRecordSize);
    ASSERT_EQ(LoadWatchDebugList(golden), WatchFileResult::Loaded);
    ASSERT_EQ(Names(), (std::vector<std::string>{"count", "flag", "arr", "  [0]", "  [1]", "p", "ftemp"}));
    const WatchType &count = WatchDebugList[0];
    EXPECT_EQ(count.Value, (WatchValue{WV_WORD, 0x1234}));
    EXPECT_EQ(count.Address, 0x100u);
    EXPECT_EQ(count.TypeCode, T_UINT);
    EXPECT_EQ(count.DisplayFormat, AS_HEX);
    EXPECT_EQ(count.ScopePath, "\\\\MAIN\\\\count");
    EXPECT_EQ(WatchValueText(count), "0x1234");
    EXPECT_EQ(WatchDebugList[1].Value, (WatchValue{WV_BOOLEAN, 0xFFFF}));
    EXPECT_EQ(WatchValueText(WatchDebugList[1]), "TRUE");
    EXPECT_EQ(WatchDebugList[2].ChildCount, 2u);
    EXPECT_EQ(WatchDebugList[2].Expanded, 1);
    EXPECT_EQ(WatchDebugList[3].Parent, 7u);
    EXPECT_EQ(WatchValueText(WatchDebugList[4]), "01000010B 'B'");
    const WatchType &p = WatchDebugList[5];
    EXPECT_EQ(p.Expanded, 0);
    EXPECT_EQ(p.ChildCount, 1u); // folded after one unfolding
    EXPECT_EQ(WatchValueText(p), "0x0400");
    EXPECT_EQ(WatchValueText(WatchDebugList[6]), "00111111110000000000000000000000B");

    const std::string saved = Scratch("saved.wch");
    ASSERT_TRUE(SaveWatchDebugList(saved));
    EXPECT_EQ(FileContents(saved), bytes);
    // The memory holds what the file stored: a refresh changes no value and no byte.
    XdataMemory.Data[0x100] = 0x12;
    XdataMemory.Data[0x101] = 0x34;
    XdataMemory.Data[0x200] = 0x41;
    XdataMemory.Data[0x201] = 0x42;
    XdataMemory.Data[0x300] = 0x04;
    XdataMemory.Data[0x310] = 0x3F;
    XdataMemory.Data[0x311] = 0xC0;
    CpuState.Iram[0x21].Value = 0x02;
    EXPECT_EQ(WatchDebugRunUpdate(), std::vector<bool>(7, false));
    ASSERT_TRUE(SaveWatchDebugList(saved));
    EXPECT_EQ(FileContents(saved), bytes);

    // Cut through the header, at and beside every record's end, and at bytes in between: whole records
    // only, their subtrees repaired.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::size_t inRecord = n < 6 ? 0 : (n - 6) % WatchRecordSize;
        if (n > 8 && inRecord > 1 && inRecord < WatchRecordSize - 1 && n % 97 != 0) continue;
        WatchDebugList.clear();
        LoadWatchDebugList(WriteFile("cut.wch", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n)));
        EXPECT_LE(WatchDebugList.size(), n < 6 ? 0 : (n - 6) / WatchRecordSize);
    }
}

// Folding sets Expanded to 0 and keeps ChildCount; unfolding again makes the rows anew.
TEST_F(WatchList, FoldingKeepsTheChildCount) {
    AddWatchDebugSymbol(Symbol("a", 0x400, T_ARRAYS, 0), false);
    ASSERT_TRUE(ToggleWatchExpansion(0));
    ASSERT_EQ(WatchDebugList.size(), 4u);
    ASSERT_TRUE(ToggleWatchExpansion(0));
    ASSERT_EQ(WatchDebugList.size(), 1u);
    EXPECT_EQ(WatchDebugList[0].Expanded, 0);
    EXPECT_EQ(WatchDebugList[0].ChildCount, 3u);
    EXPECT_EQ(EncodeWatchRecord(WatchDebugList[0])[304], 3);
    ASSERT_TRUE(ToggleWatchExpansion(0));
    EXPECT_EQ(WatchDebugList.size(), 4u);
}

// An unfolded array of no element has no child row: folding it removes none of the rows after it.
TEST_F(WatchList, AnEmptyUnfoldedArrayTakesNoRowWhenFolded) {
    DebugStructMembers[1] = {"tag", 2, T_ARRAYS, 2};
    DebugArrayTypes.push_back({0, T_UCHAR, 0});
    Put16(0x100, 0x0200);
    AddWatchDebugSymbol(Symbol("p", 0x100, T_POINTERS, 0), false);
    ASSERT_TRUE(ToggleWatchExpansion(0));
    ASSERT_TRUE(ToggleWatchExpansion(1));
    ASSERT_EQ(Names(),
              (std::vector<std::string>{"p", "  |-->*", "    |-->v", "    |-->tag", "    |-->next"}));
    ASSERT_TRUE(ToggleWatchExpansion(3)); // unfolds to nothing
    EXPECT_EQ(WatchDebugList[3].Expanded, 1);
    WatchDebugRunUpdate();
    EXPECT_EQ(WatchDebugList[4].Address, 0x204u);
    ASSERT_TRUE(ToggleWatchExpansion(3));
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"p", "  |-->*", "    |-->v", "    |-->tag", "    |-->next"}));
}

TEST_F(WatchList, BadFilesKeepTheList) {
    AddWatchDebugSymbol(Symbol("kept", 0x10, T_UINT, 0), false);
    EXPECT_EQ(LoadWatchDebugList(WriteFile("header.wch", {5, 'v', '2', '.', '0', '2'})),
              WatchFileResult::Loaded);
    EXPECT_EQ(LoadWatchDebugList(WriteFile("old.wch", {0x20, 5, 'v', '2', '.', '0', '0'})),
              WatchFileResult::Refused);
    EXPECT_EQ(LoadWatchDebugList(Scratch("missing.wch")), WatchFileResult::Refused);
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept"}));

    // Cut at every byte: never more rows than whole records, never a crash.
    std::vector<std::uint8_t> file{5, 'v', '2', '.', '0', '2'};
    for (int k = 0; k < 2; ++k) {
        std::vector<std::uint8_t> r = GoldenRecord("x", WV_LONG, 0xFFFFFFFF, T_ARRAYS, k ? 0xFFFFFFFF : 0, 1);
        file.insert(file.end(), r.begin(), r.end());
    }
    for (std::size_t n = 0; n <= file.size(); n += 7) {
        WatchDebugList.clear();
        LoadWatchDebugList(WriteFile("cut.wch", std::vector<std::uint8_t>(file.begin(), file.begin() + n)));
        EXPECT_LE(WatchDebugList.size(), n < 6 ? 0 : (n - 6) / WatchRecordSize);
    }
}

} // namespace

} // namespace watch_list_test
