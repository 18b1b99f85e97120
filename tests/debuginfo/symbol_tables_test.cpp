// Operations on the debug-information tables shared by both symbol models.
#include "app/debuginfo/DebugInfo.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using SymbolTables = DebugInfoTest;

TEST_F(SymbolTables, SortLineRecordsByAddressThenLineDescendingStable) {
    CommentsTableType records;
    // (address, module, line); module tells records equal in both keys apart.
    for (CommentsEntryType e : std::vector<CommentsEntryType>{
             {0x10, 0, 5}, {0x20, 0, 1}, {0x10, 1, 7}, {0x10, 2, 5}, {0x20, 1, 3}, {0x05, 0, 9}})
        records.push_back(e);
    SortLineRecords(records);
    std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>> got;
    for (const auto &r : records)
        got.emplace_back(r.Address, r.Module, r.Line);
    EXPECT_EQ(got, (std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>>{
                       {0x20, 1, 3}, {0x20, 0, 1}, {0x10, 1, 7}, {0x10, 0, 5}, {0x10, 2, 5}, {0x05, 0, 9}}));
}

TEST_F(SymbolTables, SortLineRecordsComparesAddressesAsSigned) {
    CommentsTableType records;
    // Compared as a signed 32-bit value, 0x80000000 is negative. It therefore sorts after 0x10 in
    // the descending order, leaving 0x10 at index 0.
    records.push_back({0x80000000u, 0, 1});
    records.push_back({0x10, 0, 1});
    SortLineRecords(records);
    EXPECT_EQ(records[0].Address, 0x10u);
}

TEST_F(SymbolTables, PublicSymbolsAreUniqueFirstModuleWinsOrderedByCodeThenName) {
    ModuleTable.resize(2);
    ModuleTable[0].Symbols = {{"counter", 1, MS_DATA, T_UINT, 0, 0},
                              {"Beta", 2, MS_DATA, T_UCHAR, 0, 0},
                              {"main", 3, MS_CODE, 11, 0, 0}};
    ModuleTable[1].Symbols = {{"counter", 9, MS_DATA, T_SINT, 0, 0},
                              {"alpha", 4, MS_DATA, T_UCHAR, 0, 0},
                              {"beta", 5, MS_DATA, T_UCHAR, 0, 0}};
    // The "counter" in module 0 comes first in reading order, so the one in module 1 is dropped.
    // Each expected tuple gives the owning module and the symbol's index in that module's Symbols.
    BuildPublicSymbols();
    std::vector<std::tuple<std::string, int, int>> got;
    for (const auto &p : PublicSymbols)
        got.emplace_back(p.Name, p.Module, int(p.SymbolIndex));
    // Case variants are both kept; within one code, lower-cased names order them, ties by reading order.
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, int>>{
                       {"alpha", 1, 1}, {"Beta", 0, 1}, {"beta", 1, 2}, {"counter", 0, 0}, {"main", 0, 2}}));
}

TEST_F(SymbolTables, FindMainAddressTakesTheLastMatchOfTheActiveModel) {
    std::uint32_t address = 0x1234;
    // With no symbols loaded the lookup fails, and the address passed in must stay exactly as it
    // was.
    EXPECT_FALSE(FindMainAddress(address));
    EXPECT_EQ(address, 0x1234u);

    DebugSymbols = {{"MAIN", 0x100, T_FUNCTIONS, 0, MS_CODE, 0, 0, 0},
                    {"main", 0x200, T_FUNCTIONS, 0, MS_CODE, 0, 0, 0}};
    // Both entries are candidates here. The result 0x200 comes from the later entry in
    // DebugSymbols.
    EXPECT_TRUE(FindMainAddress(address));
    EXPECT_EQ(address, 0x200u);

    // In legacy mode the lookup reads PublicSymbols instead of DebugSymbols. PublicSymbols is
    // still empty until BuildPublicSymbols runs below.
    LegacySymbolMode = true;
    EXPECT_FALSE(FindMainAddress(address)); // the legacy model has no public symbols yet
    ModuleTable.resize(1);
    ModuleTable[0].Symbols = {{"main", 0x62, MS_CODE, 11, 0, 0}};
    BuildPublicSymbols();
    PublicSymbols.push_back({"main", 11, 7, 0}); // names a module that does not exist: ignored
    EXPECT_TRUE(FindMainAddress(address));
    EXPECT_EQ(address, 0x62u);
}

TEST_F(SymbolTables, ClearDebugInfoEmptiesEveryDefaultTable) {
    DebugModules.resize(1);
    DebugSymbols.resize(2);
    DebugGlobalSymbols.resize(1);
    DebugPointerTypes.resize(1);
    DebugArrayTypes.resize(1);
    DebugStructTypes.resize(1);
    DebugMemberLists.resize(1);
    DebugStructMembers.resize(1);
    DebugStructNames.resize(1);
    // Every field starts non-zero so the check below can show that ClearDebugInfo resets this
    // structure as well as the tables.
    ReentrantStackInfo = {1, 2, 3, 4};
    ClearDebugInfo();
    EXPECT_TRUE(DebugModules.empty() && DebugSymbols.empty() && DebugGlobalSymbols.empty() &&
                DebugPointerTypes.empty() && DebugArrayTypes.empty() && DebugStructTypes.empty() &&
                DebugMemberLists.empty() && DebugStructMembers.empty() && DebugStructNames.empty());
    // Adding the four fields together checks all of them with a single comparison.
    EXPECT_EQ(ReentrantStackInfo.XbpAddress + ReentrantStackInfo.XdataBase + ReentrantStackInfo.PbpAddress +
                  ReentrantStackInfo.IbpAddress,
              0u);
}

} // namespace
