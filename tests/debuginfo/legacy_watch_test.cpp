// The legacy watch list: type copies, grid rows with nested nodes, scope rules of SDCC locals and the
// "v2.00" stream.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/debuginfo/LegacyWatch.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

class LegacyWatch : public DebugInfoTest {
  protected:
    // One module: pointer 0 (generic, to struct 0), struct 0 "rec" {int n @0; char s[2][3] @2 (array 0);
    // rec *next @8 (pointer 0)}, array 1: [2] of struct 0, array 2: [2][2][2] of unsigned char.
    void SetUp() override {
        DebugInfoTest::SetUp();
        ProjectSettings.FileType = FT_CDB;
        XdataMemory.Data.assign(0x10000, 0);
        DebugModuleType m;
        m.Name = "t";
        m.Pointers = {{3, T_STRUCTURE, MS_GENERIC, 0}};
        m.Structures = {
            {11, "rec", {{"n", T_SINT, 0, 0}, {"s", T_ARRAYS, 2, 0}, {"next", T_POINTERS, 8, 0}}}};
        m.Arrays = {{{2, 3}, T_UCHAR, 0}, {{2}, T_STRUCTURE, 0}, {{2, 2, 2}, T_UCHAR, 0}};
        ModuleTable = {m};
    }
    static LegacySymbolType Sym(const std::string &name, std::uint32_t a, std::uint8_t space,
                                std::uint8_t code, std::uint32_t index = 0) {
        return {name, a, space, code, index, 0};
    }
    static std::vector<std::string> Column(const std::vector<LegacyWatchRow> &rows,
                                           std::string LegacyWatchRow::*c) {
        std::vector<std::string> out;
        for (const LegacyWatchRow &r : rows)
            out.push_back(r.*c);
        return out;
    }
};

TEST_F(LegacyWatch, ArrayNodesArePreOrderedAndUnfoldLevelByLevel) {
    EXPECT_EQ(ArrayNodeCount({10}), 10u);
    EXPECT_EQ(ArrayNodeCount({2, 3}), 2u + 6u);
    EXPECT_EQ(ArrayNodeCount({2, 2, 2}), 2u * 3 + 8);
    EXPECT_EQ(SubArrayNode({2, 2, 2}, 1, 0, 1), 3u);
    EXPECT_EQ(SubArrayNode({2, 2, 2}, 2, 3, 1), 5u);
    // Four dimensions: no sub-array node shares its number with another or with an element.
    const std::vector<std::uint32_t> d{2, 2, 2, 2};
    std::vector<std::uint64_t> seen;
    for (std::uint64_t i = 0; i < 2; ++i) {
        const std::uint64_t a = SubArrayNode(d, 1, 0, i);
        seen.push_back(a);
        for (std::uint64_t j = 0; j < 2; ++j) {
            const std::uint64_t b = SubArrayNode(d, 2, a, j);
            seen.push_back(b);
            for (std::uint64_t k = 0; k < 2; ++k)
                seen.push_back(SubArrayNode(d, 3, b, k));
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_LT(seen.back(), ArrayNodeCount(d) - 16);

    for (int i = 0; i < 8; ++i)
        XdataMemory.Data[0x100 + i] = std::uint8_t(i);
    AddLegacyWatch(0, Sym("cube", 0x100, MS_XDATA, T_ARRAYS, 2), false);
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(1));
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(3)); // cube[1]
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(5)); // cube[1][1]
    rows = BuildLegacyWatchRows();
    EXPECT_EQ(Column(rows, &LegacyWatchRow::Name),
              (std::vector<std::string>{"cube", "[0]", "[1]", "  [0]", "  [1]", "    [0]", "    [1]"}));
    EXPECT_EQ(Column(rows, &LegacyWatchRow::Type),
              (std::vector<std::string>{"[2][2][2] unsigned char", "[2][2] unsigned char",
                                        "[2][2] unsigned char", "[2] unsigned char", "[2] unsigned char",
                                        "unsigned char", "unsigned char"}));
    EXPECT_EQ(rows[6].Value, " 7 '.'");
    EXPECT_EQ(rows[6].Address, "0x000107");
    EXPECT_EQ(rows[4].Address, "0x000106");
}

TEST_F(LegacyWatch, PointerToStructureUnfoldsThroughTheTarget) {
    XdataMemory.Data[0x20] = 0x00; // generic pointer 0x000040 in SDCC byte order: low byte first
    XdataMemory.Data[0x21] = 0x02;
    XdataMemory.Data[0x22] = 0x00;  // tag 0x00: XDATA
    XdataMemory.Data[0x200] = 0x39; // n = 0x3039 = 12345, low byte first
    XdataMemory.Data[0x201] = 0x30;
    AddLegacyWatch(0, Sym("p", 0x20, MS_XDATA, T_POINTERS, 0), false);
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    EXPECT_EQ(rows[0].Value, "0x000200");
    EXPECT_EQ(rows[0].Type, "* rec");
    ASSERT_TRUE(ToggleLegacyRow(1));
    rows = BuildLegacyWatchRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Name, "  |--> *");
    EXPECT_EQ(rows[1].Value, "{...}");
    EXPECT_EQ(rows[1].Type, " rec");
    ASSERT_TRUE(ToggleLegacyRow(2));
    rows = BuildLegacyWatchRows();
    EXPECT_EQ(Column(rows, &LegacyWatchRow::Name),
              (std::vector<std::string>{"p", "  |--> *", "    |--> n", "    |--> s", "    |--> next"}));
    EXPECT_EQ(rows[2].Value, "12345");
    EXPECT_EQ(rows[2].Address, "0x000200");
    EXPECT_EQ(rows[3].Value, "[...]");
    EXPECT_EQ(rows[3].Type, "[2][3] unsigned char");
    DeleteLegacyRow(3); // a nested row removes nothing
    EXPECT_EQ(LegacyWatches.WatchList.size(), 1u);
    DeleteLegacyRow(1);
    EXPECT_TRUE(LegacyWatches.WatchList.empty());
}

// A pointer target row's Address text: the target address itself, 6 digits for code, XDATA and
// HDATA targets of OMF2 programs, 2 for DATA, 4 for the others.
TEST_F(LegacyWatch, PointerTargetRowsShowTheTargetAddressInTheirDigits) {
    struct Case {
        const char *Name;
        std::uint8_t FileType;
        std::uint8_t Size, Space;
        std::uint32_t Value;
        const char *Address;
    };
    const Case cases[] = {
        {"OMF XDATA", FT_OMF, 2, MS_XDATA, 0x1234, "0x1234"},
        {"OMF IDATA", FT_OMF, 1, MS_IDATA, 0x12, "0x0012"},
        {"OMF DATA", FT_OMF, 1, MS_DATA, 0x12, "0x12"},
        {"OMF CODE", FT_OMF, 2, MS_CODE, 0xABCD, "0xABCD"},
        {"OMF PDATA", FT_OMF, 1, MS_PDATA, 0x34, "0x0034"},
        {"OMF2 XDATA", FT_OMF2, 2, MS_XDATA, 0x1234, "0x001234"},
        {"OMF2 CODE", FT_OMF2, 2, MS_CODE, 0xABCD, "0x00ABCD"},
        {"OMF2 generic HDATA", FT_OMF2, 3, MS_GENERIC, 0x021234, "0x011234"},
        {"OMF2 DATA", FT_OMF2, 1, MS_DATA, 0x12, "0x12"},
        {"CDB generic XDATA", FT_CDB, 3, MS_GENERIC, 0x000200, "0x0200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        LegacyWatches = LegacyWatchLists{};
        ProjectSettings.FileType = c.FileType;
        ModuleTable[0].Pointers = {{c.Size, T_UCHAR, c.Space, 0}};
        // The pointer's bytes at XDATA 0x20, high byte first (SDCC programs: low byte first).
        for (std::uint8_t k = 0; k < c.Size; ++k) {
            const std::uint8_t byte = std::uint8_t(c.Value >> (8 * (c.Size - 1 - k)));
            XdataMemory.Data[0x20 + (c.FileType == FT_CDB ? c.Size - 1 - k : k)] = byte;
        }
        AddLegacyWatch(0, Sym("p", 0x20, MS_XDATA, T_POINTERS, 0), false);
        BuildLegacyWatchRows();
        ASSERT_TRUE(ToggleLegacyRow(1));
        const std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].Address, c.Address);
    }
}

TEST_F(LegacyWatch, SdccLocalsShowWhyThereIsNoValue) {
    ReentrantStackInfo.IbpAddress = 0x0D;
    CpuState.Iram[0x0D].Value = 0x30;
    CpuState.Iram[0x31].Value = 0x22;
    CpuState.Iram[0x32].Value = 0x11;
    CpuState.Iram[0x06].Value = 0x05;
    DebugBlockType f{"f", 0, {}, 0x100, 0x1FF};
    LegacySymbolType onStack = Sym("s", 1, MS_IDATA_STACK, T_UINT);
    LegacySymbolType inRegs = Sym("r", 0xFFFFFF06, MS_REGISTERS, T_UCHAR);
    LegacySymbolType gone = Sym("g", 0xFFFFFFFF, MS_REGISTERS, T_UCHAR);
    LegacySymbolType unknown = Sym("u", 0, MS_DATA, T_UCHAR);
    unknown.NoAddress = true;
    AddLegacyWatch(0, onStack, true, LocalScope(onStack, f));
    AddLegacyWatch(0, inRegs, true, LocalScope(inRegs, f));
    AddLegacyWatch(0, gone, true, LocalScope(gone, f));
    AddLegacyWatch(0, unknown, false, LocalScope(unknown, f));
    CpuState.Pc = 0x180;
    EXPECT_EQ(Column(BuildLegacyWatchRows(), &LegacyWatchRow::Value),
              (std::vector<std::string>{"4386", " 5 '.'", "no location", "?"}));
    EXPECT_EQ(BuildLegacyWatchRows()[0].Address, "0x31");
    CpuState.Pc = 0x200;
    EXPECT_EQ(Column(BuildLegacyWatchRows(), &LegacyWatchRow::Value),
              (std::vector<std::string>{"not in scope", "not in scope", "not in scope", "?"}));
    // A data local is bound to its function only inside the overlay segment.
    ReentrantStackInfo.OsegStart = 0x0E;
    ReentrantStackInfo.OsegSize = 2;
    EXPECT_EQ(LocalScope(Sym("o", 0x0F, MS_DATA, T_UCHAR), f).CodeEnd, 0x1FFu);
    EXPECT_EQ(LocalScope(Sym("d", 0x10, MS_DATA, T_UCHAR), f).CodeEnd, 0u);
}

// A "v2.00" stream built item by item.
struct Stream {
    // From an array: GCC 12 reports a member built from a braced list as maybe uninitialised.
    static constexpr std::uint8_t kHeader[] = {0x20, 5, 'v', '2', '.', '0', '0'};
    std::vector<std::uint8_t> b{std::begin(kHeader), std::end(kHeader)};
    Stream &u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Stream &u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    Stream &str(const std::string &s) {
        b.push_back(std::uint8_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Stream &watch(const std::string &name, std::uint8_t code) {
        return u8(0x21).str(name).u32(0x40).u8(MS_XDATA).u8(code).u8(1).u32(7).u32(9).u8(AS_HEX).u8(1).u32(3);
    }
    Stream &pointer(std::uint8_t target) {
        return u8(0x23).u8(3).u8(target).u8(MS_GENERIC).u8(1).u32(0xDEAD);
    }
    Stream &structure(const std::string &tag, std::uint32_t members) {
        u8(0x24).str(tag).u32(4).u32(members);
        for (std::uint32_t i = 0; i < members; ++i)
            u8(1);
        u32(members);
        for (std::uint32_t i = 0; i < members; ++i)
            u32(0);
        return *this;
    }
    Stream &member(const std::string &name, std::uint8_t code, std::uint32_t offset) {
        return u8(0x25).str(name).u8(code).u32(offset);
    }
    Stream &array2x2(std::uint8_t element, std::uint32_t size) {
        u8(0x22).u8(2).u32(2).u32(2).u8(element).u32(size).u32(6);
        for (int i = 0; i < 6; ++i)
            u8(i == 0);
        u32(6);
        for (int i = 0; i < 6; ++i)
            u32(0);
        return *this;
    }
};

TEST_F(LegacyWatch, GoldenStreamsLoadAndRoundTrip) {
    Stream s;
    s.watch("c", T_UCHAR);
    s.watch("pp", T_POINTERS)
        .pointer(T_POINTERS)
        .pointer(T_STRUCTURE)
        .structure("rec", 2)
        .member("n", T_SINT, 0)
        .member("q", T_POINTERS, 2)
        .pointer(T_UCHAR);
    s.watch("grid", T_ARRAYS).array2x2(T_STRUCTURE, 4);
    for (int e = 0; e < 4; ++e)
        s.structure("cell", 1).member("v", T_ARRAYS, 0).array2x2(T_UCHAR, 1);
    LegacyWatchLists l;
    ASSERT_TRUE(DecodeLegacyWatches(s.b, l));
    ASSERT_EQ(l.WatchList.size(), 3u);
    EXPECT_EQ(l.WatchList[0].Spare1, 7u);
    EXPECT_EQ(l.WatchList[0].DisplayFormat, AS_HEX);
    ASSERT_EQ(l.WatchTypes.size(), 3u);
    EXPECT_EQ(l.WatchTypes[l.WatchTypes[l.WatchList[1].Descriptor].TargetDescriptor].TargetCode, T_STRUCTURE);
    EXPECT_EQ(l.WatchArrays[l.WatchList[2].Descriptor].Descriptors.size(), 4u);
    EXPECT_EQ(l.WatchStructures.size(), 5u);
    for (const WatchArrayType &a : l.WatchArrays)
        EXPECT_EQ(a.Formats, std::vector<std::uint8_t>(6, 0));

    // Writing gives the same stream again, but for the descriptor indexes a file cannot keep.
    std::vector<std::uint8_t> again = EncodeLegacyWatches(l);
    LegacyWatchLists l2;
    ASSERT_TRUE(DecodeLegacyWatches(again, l2));
    EXPECT_EQ(EncodeLegacyWatches(l2), again);
    EXPECT_EQ(again.size(), s.b.size());

    // Through a file, under a mixed-case name.
    LegacyWatches = l;
    const std::string path = Scratch("Mixed.WCH");
    ASSERT_TRUE(SaveWatchList(path));
    LegacyWatches = {};
    ASSERT_EQ(LoadWatchList(path), LegacyFileResult::Loaded);
    EXPECT_EQ(EncodeLegacyWatches(LegacyWatches), again);
}

TEST_F(LegacyWatch, DamagedStreamsKeepWhatCameBefore) {
    Stream s;
    s.watch("a", T_UINT);
    s.watch("pp", T_POINTERS).pointer(T_STRUCTURE).structure("rec", 1).member("n", T_SINT, 0);
    const std::vector<std::uint8_t> whole = s.b;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        LegacyWatchLists l;
        const bool ok = DecodeLegacyWatches(std::span(whole.data(), n), l);
        EXPECT_EQ(ok, n > 0);
        EXPECT_LE(l.WatchList.size(), 2u);
    }
    struct Case {
        const char *what;
        Stream stream;
        std::size_t watches;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"wrong nested tag", Stream().watch("a", T_UINT).watch("p", T_POINTERS).structure("x", 0), 1});
    cases.push_back(
        {"huge count", Stream().watch("s", T_STRUCTURE).u8(0x24).str("x").u32(4).u32(0xFFFFFFFF), 0});
    cases.push_back({"unknown item", Stream().watch("a", T_UINT).u8(0x99).watch("b", T_UINT), 1});
    Stream deep;
    deep.watch("deep", T_POINTERS);
    for (int i = 0; i < 10000; ++i)
        deep.pointer(T_POINTERS);
    cases.push_back({"10 000 nested pointers", deep, 0});
    for (const Case &c : cases) {
        LegacyWatchLists l;
        ASSERT_TRUE(DecodeLegacyWatches(c.stream.b, l)) << c.what;
        EXPECT_EQ(l.WatchList.size(), c.watches) << c.what;
    }
    // A file of the other window empties the list; a missing one keeps it.
    LegacyWatches.WatchList.push_back({});
    EXPECT_EQ(LoadWatchList("/nonexistent-vexo-folder/NONE.WCH"), LegacyFileResult::Refused);
    EXPECT_EQ(LegacyWatches.WatchList.size(), 1u);
    EXPECT_EQ(LoadWatchList(WriteFile("new.wch", {5, 'v', '2', '.', '0', '2'})), LegacyFileResult::Refused);
    EXPECT_TRUE(LegacyWatches.WatchList.empty());
}

std::vector<std::uint8_t> FileContents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A stream written by hand from the item layout (fixtures/wch/golden.py) loads item by item and is
// written back byte for byte, before and after the grid is built from it: the rows it stores, hidden
// nodes' included, are the rows the grid gives.
TEST_F(LegacyWatch, GoldenFileLoadsAndIsWrittenBackIdentically) {
    const std::string golden = FixturePath("wch/golden-v200.wch");
    const std::vector<std::uint8_t> bytes = FileContents(golden);
    ASSERT_EQ(bytes.size(), 265u);
    ASSERT_EQ(LoadWatchList(golden), LegacyFileResult::Loaded);
    const LegacyWatchLists &l = LegacyWatches;
    ASSERT_EQ(l.WatchList.size(), 4u);
    EXPECT_EQ(l.WatchList[0].Spare1, 0x11111111u);
    EXPECT_EQ(l.WatchList[0].Spare2, 0x22222222u);
    EXPECT_EQ(l.WatchList[0].DisplayFormat, AS_HEX);
    EXPECT_EQ(l.WatchList[2].Local, 1);
    ASSERT_EQ(l.WatchTypes.size(), 2u);
    EXPECT_EQ(l.WatchTypes[0].TargetCode, T_STRUCTURE);
    EXPECT_EQ(l.WatchTypes[0].TargetDescriptor, 0u);
    ASSERT_EQ(l.WatchStructures.size(), 2u);
    EXPECT_EQ(l.WatchStructures[0].Elements[1].Descriptor, 1u);
    ASSERT_EQ(l.WatchArrays.size(), 1u);
    EXPECT_EQ(l.WatchArrays[0].Rows, (std::vector<std::uint32_t>{5, 8, 6, 7, 9, 10}));

    const std::string saved = Scratch("SAVED.WCH");
    ASSERT_TRUE(SaveWatchList(saved));
    EXPECT_EQ(FileContents(saved), bytes);
    // The spare fields set by another writer mean nothing here: the watch is shown.
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    EXPECT_EQ(Column(rows, &LegacyWatchRow::Name),
              (std::vector<std::string>{"c", "pp", "  |--> *", "grid", "[0]", "  [0]", "  [1]", "[1]", "s"}));
    EXPECT_EQ(rows[0].Value, " 0x00 '.'");
    ASSERT_TRUE(SaveWatchList(saved));
    EXPECT_EQ(FileContents(saved), bytes);

    // Cut at every byte: the watches before the cut, never more.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        LegacyWatchLists cut;
        ASSERT_TRUE(DecodeLegacyWatches(std::span(bytes.data(), n), cut));
        EXPECT_LE(cut.WatchList.size(), 4u);
    }

    // Row 9 is the watch s and the hidden element grid[1][0]: a double-click flips both.
    ASSERT_TRUE(ToggleLegacyRow(9));
    EXPECT_EQ(l.WatchList[3].Expanded, 1);
    EXPECT_EQ(l.WatchArrays[0].ExpandedFlags[4], 1);
}

// A new watch of a local bound to its function keeps the function's code range, and its spare fields
// carry the function (first address, end) into the file; a watch of a module's symbol carries its module
// (a check of its name, then 2 for a public global, 1 for a static).
TEST_F(LegacyWatch, SpareFieldsCarryALocalsFunctionAndAGlobalsModule) {
    AddLegacyWatch(0, Sym("x", 0x10, MS_XDATA, T_UCHAR), true, {0x100, 0x1FF});
    AddLegacyWatch(0, Sym("y", 0x11, MS_XDATA, T_UCHAR), false);
    const WatchSymbolType &w = LegacyWatches.WatchList[0];
    EXPECT_EQ(w.Spare1, 0x100u);
    EXPECT_EQ(w.Spare2, 0x200u);
    CpuState.Pc = 0x200;
    EXPECT_EQ(BuildLegacyWatchRows()[0].Value, "not in scope");
    const std::vector<std::uint8_t> stream = EncodeLegacyWatches(LegacyWatches);
    // header 7, tag 1, name 2, address 4, space, code, local: the spares follow at 17; the second
    // watch's 24 bytes later
    const std::vector<std::uint8_t> spares{0x00, 0x01, 0, 0, 0x00, 0x02, 0, 0};
    EXPECT_TRUE(std::equal(spares.begin(), spares.end(), stream.begin() + 17));
    // FNV-1a of "t": 0xF10C3DA3.
    const std::vector<std::uint8_t> module{0xA3, 0x3D, 0x0C, 0xF1, 0x02, 0, 0, 0};
    EXPECT_TRUE(std::equal(module.begin(), module.end(), stream.begin() + 17 + 24));
    LegacySymbolType fileStatic = Sym("z", 0x12, MS_XDATA, T_UCHAR);
    fileStatic.FileScope = true;
    AddLegacyWatch(0, fileStatic, false);
    EXPECT_EQ(LegacyWatches.WatchList[2].Spare1, 0xF10C3DA3u);
    EXPECT_EQ(LegacyWatches.WatchList[2].Spare2, 1u);
}

// Type texts: an array names its element's own type; a pointer to no known type is "* void".
TEST_F(LegacyWatch, TypeTextsNameTheElementAndVoid) {
    ModuleTable[0].Structures.push_back({2, "B", {{"x", T_UCHAR, 0, 0}}});
    ModuleTable[0].Arrays.push_back({{3}, T_STRUCTURE, 1});
    ModuleTable[0].Pointers.push_back({2, 14, MS_XDATA, 0});
    AddLegacyWatch(0, Sym("a", 0x100, MS_XDATA, T_STRUCTURE, 0), false);
    AddLegacyWatch(0, Sym("arr", 0x200, MS_XDATA, T_ARRAYS, 3), false);
    AddLegacyWatch(0, Sym("v", 0x300, MS_XDATA, T_POINTERS, 1), false);
    EXPECT_EQ(Column(BuildLegacyWatchRows(), &LegacyWatchRow::Type),
              (std::vector<std::string>{"rec", "[3] B", "* void"}));
}

// Bits come from RAM byte 0x20 + bit div 8 below 0x80 and from the SFR at bit AND 0xF8 above, on every
// core; a PDATA address shows its own four digits.
TEST_F(LegacyWatch, BitsAndPdataOnEveryCore) {
    CpuState.Iram[0x21].Value = 0x02;
    CpuState.Iram[0x08].Value = 0x00;
    SfrAt(0x90).Value = 0x04;
    SfrAt(0xA0).Value = 0x12; // the PDATA page plays no part in the text
    for (std::uint8_t core : {ARCH_GARRET, ARCH_ARVEL, ARCH_HOLLIN, ARCH_FENWICK}) {
        ProjectSettings.Architecture = core;
        LegacyWatches = {};
        AddLegacyWatch(0, Sym("b", 0x09, MS_BIT, T_BIT), false);
        AddLegacyWatch(0, Sym("p12", 0x92, MS_BIT, T_BIT), false);
        AddLegacyWatch(0, Sym("pd", 0x34, MS_PDATA, T_UCHAR), false);
        const std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
        EXPECT_EQ(Column(rows, &LegacyWatchRow::Value)[0], "1") << int(core);
        EXPECT_EQ(Column(rows, &LegacyWatchRow::Address),
                  (std::vector<std::string>{"0x21.1", "0x90.2", "0x0034"}))
            << int(core);
        EXPECT_EQ(rows[1].Value, "1") << int(core);
    }
}

// A click remembers a watch, or one level below an unfolded watch; rows further down remember nothing.
TEST_F(LegacyWatch, ClicksRememberOnlyOneLevelBelowAWatch) {
    AddLegacyWatch(0, Sym("r", 0x100, MS_XDATA, T_STRUCTURE, 0), false); // rec {n; s[2][3]; next}
    AddLegacyWatch(0, Sym("cube", 0x200, MS_XDATA, T_ARRAYS, 2), false);
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(1));
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(3)); // r.s
    std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
    ASSERT_EQ(
        Column(rows, &LegacyWatchRow::Name),
        (std::vector<std::string>{"r", "  |--> n", "  |--> s", "  [0]", "  [1]", "  |--> next", "cube"}));
    EXPECT_EQ(LegacyItemAtRow(1).Kind, LegacyItemKind::Watch);
    EXPECT_EQ(LegacyItemAtRow(2).Kind, LegacyItemKind::Member);
    EXPECT_EQ(LegacyItemAtRow(2).Node, 0u);
    EXPECT_EQ(LegacyItemAtRow(4).Kind, LegacyItemKind::None); // inside a member array
    ASSERT_TRUE(ToggleLegacyRow(7));
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(9)); // cube[1]
    rows = BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(11)); // cube[1][1]
    rows = BuildLegacyWatchRows();
    ASSERT_EQ(rows[12].Name, "    [1]");
    EXPECT_EQ(LegacyItemAtRow(8).Kind, LegacyItemKind::None);  // a sub-array node
    EXPECT_EQ(LegacyItemAtRow(11).Kind, LegacyItemKind::None); // another
    EXPECT_EQ(LegacyItemAtRow(13).Kind, LegacyItemKind::ArrayNode);
    EXPECT_EQ(LegacyItemAtRow(13).Node, 6u + 7u);
}

// The auto refresh's values: each scalar or pointer watch's text, for the row it was shown in.
TEST_F(LegacyWatch, WatchValuesAreTheRowsOfScalarsAndPointers) {
    XdataMemory.Data[0x10] = 0x41;
    AddLegacyWatch(0, Sym("r", 0x100, MS_XDATA, T_STRUCTURE, 0), false);
    AddLegacyWatch(0, Sym("c", 0x10, MS_XDATA, T_UCHAR), false);
    AddLegacyWatch(0, Sym("p", 0x20, MS_XDATA, T_POINTERS, 0), false);
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(1));
    BuildLegacyWatchRows();
    XdataMemory.Data[0x10] = 0x42;
    const std::vector<LegacyWatchValue> values = LegacyWatchValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Row, 5u);
    EXPECT_EQ(values[0].Text, " 66 'B'");
    EXPECT_EQ(values[1].Row, 6u);
    EXPECT_EQ(values[1].Text, "0x000000");
}

TEST(LegacyWatchFile, ProjectWatchFileNames) {
    struct Case {
        const char *project, *watch;
    } cases[] = {
        {"/p/demo.vexo", "/p/DEMO.WCH"},
        {"/p/Demo.VEXO", "/p/DEMO.WCH"},
        {"/p/other.prj", "/p/WCH"},
        {"/p/vexodemo.vexo", "/p/WCH"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectWatchFileName(c.project), c.watch);
}

} // namespace
