// The symbol explorers' trees as rows, and what their nodes offer.
#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/SymbolTree.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using SymbolTree = DebugInfoTest;

std::vector<std::string> Paths(const std::vector<SymbolTreeRow> &rows) {
    std::vector<std::string> paths;
    for (std::size_t r = 0; r < rows.size(); ++r)
        paths.push_back(std::to_string(rows[r].Depth) + " " + SymbolRowPath(rows, r));
    return paths;
}

// Two modules: "main" with function main (a block at level 1 and one at level 3 that skips a level)
// and a library function "_mul"; "util" with function add.
void LegacyTables() {
    DebugModuleType main;
    main.Name = "main";
    main.Symbols = {{"counter", 0x30, MS_DATA, T_UCHAR, 0, 0}, {"main", 0x100, MS_CODE, LT_FUNCTION, 0, 0}};
    main.Blocks = {
        {"main", 0, {{"i", 0x08, MS_DATA, T_UINT, 0, 0}}},
        {"Block", 1, {{"t", 0x0A, MS_DATA, T_UCHAR, 0, 0}}},
        {"Block", 3, {{"deep", 0x0B, MS_DATA, T_UCHAR, 0, 0}, {"lbl", 0x120, MS_CODE, LT_CODE_LABEL, 0, 0}}}};
    main.LibraryFunctions = {{0x200, "_mul"}};
    DebugModuleType util;
    util.Name = "util";
    util.Symbols = {{"add", 0x180, MS_CODE, LT_FUNCTION, 0, 0}, {"Counter", 0x31, MS_DATA, T_UCHAR, 0, 0}};
    util.Blocks = {{"add", 0, {}}};
    ModuleTable = {main, util};
    PublicSymbols = {{"counter", T_UCHAR, 0, 0},
                     {"main", LT_FUNCTION, 0, 1},
                     {"add", LT_FUNCTION, 1, 0},
                     {"Counter", T_UCHAR, 1, 1},
                     {"_mul", T_UCHAR, 0, 0}};
}

TEST_F(SymbolTree, LegacyRowsClampDepthJumpsAndWriteTreeIndexes) {
    LegacyTables();
    const std::vector<SymbolTreeRow> rows = LegacySymbolRows();
    EXPECT_EQ(Paths(rows),
              (std::vector<std::string>{
                  "0 Global Symbols", "1 Global Symbols/counter", "1 Global Symbols/main",
                  "1 Global Symbols/add", "1 Global Symbols/Counter", "1 Global Symbols/_mul", "0 main",
                  "1 main/main", "2 main/main/i", "2 main/main/Block", "3 main/main/Block/t",
                  "3 main/main/Block/Block", // level 3 after a level-1 block: one below it, not below t
                  "4 main/main/Block/Block/deep", "4 main/main/Block/Block/lbl", "1 main/_mul", "0 util",
                  "1 util/add"}));
    EXPECT_EQ(ModuleTable[0].Blocks[0].Symbols[0].TreeIndex, 8u);
    EXPECT_EQ(ModuleTable[0].Blocks[2].Symbols[1].TreeIndex, 13u);
    EXPECT_EQ(rows[6].Image, 19); // a module with library functions
    EXPECT_EQ(rows[15].Image, 1);
    EXPECT_EQ(rows[8].Image, 15); // unsigned int
}

TEST_F(SymbolTree, LegacySelectionAndJump) {
    LegacyTables();
    const std::vector<SymbolTreeRow> rows = LegacySymbolRows();
    struct Case {
        std::size_t row;
        int selection;
        bool jumps;
        std::uint32_t address;
    };
    for (const Case &c :
         std::vector<Case>{{0, 0, false, 0},
                           {1, 1, false, 0},    // a global byte
                           {2, 2, true, 0x100}, // main
                           {5, 1, true, 0x200}, // "_mul" as a public data symbol; the jump finds the function
                           {6, 0, false, 0},    // a module
                           {7, 2, true, 0x100}, // function block "main"
                           {8, 1, false, 0},    // block symbol i
                           {13, 2, true, 0x120}, // a code label in a block
                           {14, 2, true, 0x200}, // the library function decides
                           {16, 2, true, 0x180}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(LegacySelection(rows, c.row), c.selection);
        std::uint32_t address = 0;
        EXPECT_EQ(LegacyJumpAddress(rows, c.row, address), c.jumps);
        if (c.jumps) {
            EXPECT_EQ(address, c.address);
        }
    }
}

TEST_F(SymbolTree, LegacyNamesDifferingInCaseUnderAModuleTakeTheLastPublicSymbol) {
    LegacyTables();
    ModuleTable[1].Blocks = {{"counter", 0, {}}};
    PublicSymbols[3].TypeCode = LT_FUNCTION; // "Counter" is code, the last of the two
    const std::vector<SymbolTreeRow> rows = LegacySymbolRows();
    EXPECT_EQ(LegacySelection(rows, 16), 2);
}

// Two modules' statics of one name (SDCC) are two entries of "Global Symbols", in module order; a
// global of one name in both stays one entry. Each static function's node, and each module's function
// of that name, jumps to its own module's code.
TEST_F(SymbolTree, StaticsOfOneNameInTwoModulesAreEntriesOfTheirOwn) {
    for (const char *name : {"a", "b"}) {
        const std::uint32_t at = name[0] == 'a' ? 0x100 : 0x200;
        DebugModuleType m;
        m.Name = name;
        m.Symbols = {{"count", at / 0x20, MS_DATA, T_UCHAR, 0, 0, false, true},
                     {"init", at, MS_CODE, LT_FUNCTION, 0, 0, false, true},
                     {"shared", 0x30, MS_DATA, T_UCHAR, 0, 0}};
        m.Blocks = {{"init", 0, {}}};
        ModuleTable.push_back(m);
    }
    BuildPublicSymbols();
    const std::vector<SymbolTreeRow> rows = LegacySymbolRows();
    EXPECT_EQ(Paths(rows), (std::vector<std::string>{"0 Global Symbols", "1 Global Symbols/count",
                                                     "1 Global Symbols/count", "1 Global Symbols/shared",
                                                     "1 Global Symbols/init", "1 Global Symbols/init", "0 a",
                                                     "1 a/init", "0 b", "1 b/init"}));
    std::vector<std::pair<std::uint16_t, std::uint32_t>> entries;
    for (const PublicSymbolType &p : PublicSymbols)
        entries.emplace_back(p.Module, ModuleTable[p.Module].Symbols[p.SymbolIndex].Address);
    EXPECT_EQ(entries, (decltype(entries){{0, 0x08}, {1, 0x10}, {0, 0x30}, {0, 0x100}, {1, 0x200}}));
    for (const auto &[row, address] :
         std::vector<std::pair<std::size_t, std::uint32_t>>{{4, 0x100}, {5, 0x200}, {7, 0x100}, {9, 0x200}}) {
        SCOPED_TRACE(row);
        std::uint32_t jump = 0;
        ASSERT_TRUE(LegacyJumpAddress(rows, row, jump));
        EXPECT_EQ(jump, address);
    }
}

// One module "m": scopes main { Block { } } and f { }, an end closing the module node, then g.
void DefaultTables() {
    DebugModules = {
        {"m", {{"main", 0}, {"", 1}, {"", 2}, {"", 2}, {"f", 0}, {"", 2}, {"", 2}, {"g", 0}, {"", 2}}}};
    DebugSymbols = {{"zeta", 0x30, T_UCHAR, 0, MS_DATA, 0, 0, 0},
                    {"main", 0x100, T_FUNCTIONS, 0, MS_CODE, 0, 0, 0}, // shown by its scope node
                    {"Alpha", 0x31, T_UCHAR, 0, MS_DATA, 0, 0, 0},
                    {"i", 0x08, T_UINT, 0, MS_DATA, 0, 1, 1},
                    {"t", 0x09, T_UCHAR, 0, MS_DATA, 0, 2, 2},
                    {"gone", 0x0A, T_UCHAR, 0, MS_DATA, 0, 3, 1}, // its scope is an end
                    {"f", 0x150, T_FUNCTIONS, 0, MS_CODE, 0, 0, 0},
                    {"lbl", 0x160, T_LABEL, 0, MS_CODE, 0, 5, 1}};
    DebugGlobalSymbols = {{"P1", 0x90, T_UCHAR, 0, MS_DATA, 0, 0, 0},
                          {"EA", 0xAF, T_BIT, 0, MS_DATA, 0, 0, 0}};
}

TEST_F(SymbolTree, DefaultRowsFollowTheScopes) {
    DefaultTables();
    const std::vector<SymbolTreeRow> rows = DefaultSymbolRows();
    EXPECT_EQ(Paths(rows),
              (std::vector<std::string>{"0 Global Symbols", "1 Global Symbols/EA", "1 Global Symbols/P1",
                                        "0 m", "1 m/Alpha", "1 m/zeta", "1 m/main", "2 m/main/i",
                                        "2 m/main/Block", "3 m/main/Block/t", "1 m/f", "2 m/f/lbl", "0 g"}));
    // Opening again gives the same tree.
    EXPECT_EQ(Paths(DefaultSymbolRows()), Paths(rows));
    EXPECT_TRUE(DefaultWatchable(rows[4]));
    EXPECT_FALSE(DefaultJumpable(rows[4]));
    EXPECT_TRUE(DefaultJumpable(rows[6])); // main's scope node is its symbol
    EXPECT_FALSE(DefaultWatchable(rows[6]));
    EXPECT_EQ(DefaultSymbolAddress(rows[6]), 0x100u);
    EXPECT_TRUE(DefaultJumpable(rows[11]));
    EXPECT_FALSE(DefaultWatchable(rows[8])); // a block
    EXPECT_TRUE(DefaultWatchable(rows[1]));
    EXPECT_EQ(DefaultSymbolAddress(rows[1]), 0xAFu);
}

} // namespace
