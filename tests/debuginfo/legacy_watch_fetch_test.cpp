// Object sizes in the two symbol models, and the target reads a hardware project makes for the legacy
// watch list.
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/LegacyWatchFetch.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

class LegacyWatchFetch : public DebugInfoTest {
  protected:
    // Pointer 0: 3 bytes, generic; struct 0 "pair" of 6 bytes; struct 1 "bare" without a recorded
    // size, members at 0 and 5; array 0: [3][4] unsigned int; array 1: [2] of struct 0.
    void SetUp() override {
        DebugInfoTest::SetUp();
        ProjectSettings.FileType = FT_CDB;
        DebugModuleType m;
        m.Name = "t";
        m.Pointers = {{3, T_UCHAR, MS_GENERIC, 0}};
        m.Structures = {{6, "pair", {{"a", T_SINT, 0, 0}, {"b", T_SLONG, 2, 0}}},
                        {0, "bare", {{"a", T_UCHAR, 0, 0}, {"b", T_UCHAR, 5, 0}}}};
        m.Arrays = {{{3, 4}, T_UINT, 0}, {{2}, T_STRUCTURE, 0}};
        ModuleTable = {m};
    }
    static void Add(const std::string &name, std::uint32_t a, std::uint8_t space, std::uint8_t code,
                    std::uint32_t index = 0, LegacyScope scope = {}) {
        AddLegacyWatch(0, {name, a, space, code, index, 0}, scope.CodeEnd != 0, scope);
    }
    static std::vector<std::string> Fetch() {
        RecordingLink link;
        FetchWatchMemory(link);
        return link.calls;
    }
};

// Codes 0 to 7 mean the same in both models; 14 and 15 are function and void in the default model
// (read as longs) but an unknown type and a code item in the legacy one, which have no size there.
TEST_F(LegacyWatchFetch, ElementSizesAgreeExceptForTheCodesTheModelsReadDifferently) {
    struct Case {
        std::uint8_t code;
        std::uint32_t legacy, defaultModel;
    };
    const Case cases[] = {{T_BIT, 1, 1},       {T_SCHAR, 1, 1}, {T_UCHAR, 1, 1}, {T_SINT, 2, 2},
                          {T_UINT, 2, 2},      {T_SLONG, 4, 4}, {T_ULONG, 4, 4}, {T_FLOAT, 4, 4},
                          {T_FUNCTIONS, 0, 4}, {T_VOID, 0, 4},  {T_LABEL, 0, 0}, {T_UNKNOWN, 0, 0}};
    for (const Case &c : cases) {
        ModuleTable[0].Arrays = {{{2}, c.code, 0}};
        LegacyWatches = {};
        Add("a", 0x100, MS_XDATA, T_ARRAYS);
        ASSERT_EQ(LegacyWatches.WatchArrays.size(), 1u);
        EXPECT_EQ(LegacyWatches.WatchArrays[0].ElementSize, c.legacy) << int(c.code);
        DebugArrayTypes = {{2, c.code, 0}};
        EXPECT_EQ(WatchObjectSize(T_ARRAYS, 0), 2 * c.defaultModel) << int(c.code);
    }
}

// The run-time refresh reads a pointer as 3 bytes and an array or structure as 20, and no bit.
TEST_F(LegacyWatchFetch, EverySpaceButCodeHdataAndBitIsRead) {
    ReentrantStackInfo.IbpAddress = 0x0D;
    CpuState.Iram[0x0D].Value = 0x40;
    Add("flag", 0x7A, MS_BIT, T_BIT);              // never fetched
    Add("acc", 0xE0, MS_DATA, T_UCHAR);            // an SFR
    Add("grid", 0x1000, MS_XDATA, T_ARRAYS, 0);    // 20 bytes
    Add("pairs", 0x2000, MS_XDATA, T_ARRAYS, 1);   // 20 bytes
    Add("bare", 0x3000, MS_XDATA, T_STRUCTURE, 1); // 20 bytes
    Add("p", 0x50, MS_IDATA, T_POINTERS, 0);       // 3 bytes
    Add("s", 2, MS_IDATA_STACK, T_UINT);           // 0x40 + 2
    Add("r", 0xFFFF0706, MS_REGISTERS, T_UINT);    // the four banks
    Add("code", 0x10, MS_CODE, T_UCHAR);           // never fetched
    Add("far", 0x20000, MS_HDATA, T_UCHAR);        // never fetched
    Add("pd", 0x34, MS_PDATA, T_UINT);             // in the page of P2
    SfrAt(0xA0).Value = 0x50;
    EXPECT_EQ(Fetch(), (std::vector<std::string>{"sfr 224+1", "idm 0+83", "xdm 4096+20", "xdm 8192+20",
                                                 "xdm 12288+20", "xdm 20532+2"}));
}

TEST_F(LegacyWatchFetch, LocalsOutOfScopeReadNothingAndOtherTypesTwentyBytes) {
    const LegacyScope f{0x100, 0x1FF};
    Add("x", 0x4000, MS_XDATA_STACK, T_UINT, 0, f);
    Add("u", 0x5000, MS_XDATA, 14); // an unresolved type
    ReentrantStackInfo.XbpAddress = 0x10;
    CpuState.Pc = 0x200;
    EXPECT_EQ(Fetch(), (std::vector<std::string>{"xdm 20480+20"}));
    CpuState.Pc = 0x180;
    CpuState.Iram[0x10].Value = 0x20; // the external frame pointer, low byte first
    EXPECT_EQ(Fetch(), (std::vector<std::string>{"xdm 16416+2", "xdm 20480+20"}));
}

// A rebuild reads each watch in external memory whole: a char 1 byte, an int 2, a long, float or
// pointer 4, an array its elements, a structure to a long past its last member; elsewhere nothing.
TEST_F(LegacyWatchFetch, WatchedObjectsAreWholeObjectsInExternalMemory) {
    SfrAt(0xA0).Value = 0x12;
    Add("c", 0x10, MS_XDATA, T_UCHAR);
    Add("i", 0x20, MS_PDATA, T_SINT);
    Add("p", 0x30, MS_HDATA, T_POINTERS, 0);
    Add("grid", 0x1000, MS_XDATA, T_ARRAYS, 0);
    Add("bare", 0x3000, MS_XDATA, T_STRUCTURE, 1);
    Add("d", 0x30, MS_DATA, T_UCHAR);
    struct Case {
        std::uint32_t address, size;
    };
    const Case cases[] = {{0x10, 1}, {0x1220, 2}, {0x30, 4}, {0x1000, 24}, {0x3000, 9}, {0, 0}};
    ASSERT_EQ(LegacyWatches.WatchList.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const WatchedObjectRead read = WatchedObject(LegacyWatches.WatchList[k]);
        EXPECT_EQ(read.Size, cases[k].size) << k;
        if (cases[k].size != 0) {
            EXPECT_EQ(read.Address, cases[k].address) << k;
        }
    }
}

} // namespace
