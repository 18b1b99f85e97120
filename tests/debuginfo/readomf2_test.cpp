// The legacy OMF2 reader.
#include <functional>

#include "OmfWriter.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/main/ProgramFiles.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using ReadOmf2 = DebugInfoTest;

// A file with what the reader requires around the given records.
OmfWriter Omf2(const std::function<void(OmfWriter &)> &body) {
    // Tests the OMF2 reader on files built with OmfWriter. Each test writes the bytes to a scratch
    // file, reads it with ReadOmf2File, passes the result through ShowReadReport and then inspects
    // the global ModuleTable. Omf2 surrounds a test's records with a translator record naming
    // OMF2, a module record and one content record; the first test shows that dropping any one of
    // these fails the read. The other tests cover how scope records become numbered blocks, and
    // how type references are copied for each symbol while self-referential structures keep the
    // copying bounded.
    OmfWriter w;
    w.translator("C251 OMF2").module2("MAIN");
    // The body runs after the module record and before the content record, so the test's records
    // always sit between the two.
    body(w);
    w.content2(0, {0x22});
    return w;
}

// Each file lacks exactly one of the three required records, and each must fail with the same
// single message.
TEST_F(ReadOmf2, EachMissingMarkGivesTheMessage) {
    OmfWriter noTranslator, noModule, noContent;
    noTranslator.module2("M").content2(0, {1});
    noModule.translator("OMF2").content2(0, {1});
    noContent.translator("OMF2").module2("M");
    for (const OmfWriter *w : {&noTranslator, &noModule, &noContent}) {
        // Global tables and collected messages are cleared for each file, so the message count
        // reflects only the current case.
        ResetGlobalState();
        messages_.Clear();
        EXPECT_FALSE(ShowReadReport(ReadOmf2File(WriteFile("p.abs", w->bytes()))));
        ASSERT_EQ(messages_.Messages().size(), 1u);
        EXPECT_EQ(messages_.Messages()[0].caption, "OMF2 file error");
        EXPECT_EQ(messages_.Messages()[0].text,
                  "Selected project source file is corrupted or it is not Keil OMF2.");
    }
    // ModuleTable now holds what the last case read before failing: the content-less file's one
    // module, "M".
    EXPECT_TRUE(ModuleTable.size() == 1 && ModuleTable[0].Name == "M"); // what was read stays
}

// Symbols before the first scope are dropped, and later symbols attach to the most recent block.
TEST_F(ReadOmf2, ScopesBecomeBlocksWithNestingNumbers) {
    OmfWriter w = Omf2([](OmfWriter &w) {
        w.symbols2(0x8C, {{0, 2, 0x10, 3, "lost"}}) // no block yet: dropped
            .scopeBegin2("main")
            .symbols2(0x8C, {{0, 2, 0x11, 14, "c"}, {0, 2, 0x12, 10, "fn"}})
            .scopeBegin2("")
            .scopeBegin2("")
            .scopeEnd2()
            .scopeEnd2()
            .scopeBegin2("")
            .symbols2(0x8C, {{0, 9, 0x13, 5, "pd"}})
            .source2("MAIN.C", "C:\\X\\")
            .source2("OTHER.C", "");
    });
    EXPECT_TRUE(ShowReadReport(ReadOmf2File(WriteFile("p.abs", w.bytes()))));
    const auto &m = ModuleTable.at(0);
    std::vector<std::pair<std::string, int>> blocks;
    for (const auto &b : m.Blocks)
        blocks.emplace_back(b.Name, b.Number);
    // Trace: "main" opens at depth 0, two unnamed scopes nest at 1 and 2, and both end; the next
    // unnamed scope opens inside "main" again, so it is numbered 1.
    EXPECT_EQ(blocks, (std::vector<std::pair<std::string, int>>{{"main", 0}, {"", 1}, {"", 2}, {"", 1}}));
    ASSERT_EQ(m.Blocks[0].Symbols.size(), 2u);
    EXPECT_EQ(m.Blocks[0].Symbols[0].TypeCode, T_UCHAR); // base type 14
    EXPECT_EQ(m.Blocks[0].Symbols[1].TypeCode, 11);      // base type 10: a function
    ASSERT_EQ(m.Blocks[3].Symbols.size(), 1u);
    EXPECT_EQ(m.Blocks[3].Symbols[0].Space, MS_PDATA);
    // The second source record, with an empty directory, does not replace the first, which is
    // joined as directory followed by name.
    EXPECT_EQ(m.SourceFile, "C:\\X\\MAIN.C");
}

// Each symbol that refers to a structure gets its own copy of that structure. A pointer's target
// becomes a further copy, and a type number that no record defines falls back to a default code.
TEST_F(ReadOmf2, SymbolsGetTheirOwnCopiesOfTheirTypes) {
    OmfWriter w = Omf2([](OmfWriter &w) {
        w.member2(0, 3, "ip_addr")       // 128
            .member2(1, 4, "IP_ADDR")    // 129
            .memberList2({128, 129})     // 130
            .structure2(3, 130, "net")   // 131
            .pointer2(24, 7, 131)        // 132
            .array2({}, 3)               // 133
            .memberList2({})             // 134
            .structure2(0, 134, "empty") // 135
            .symbols2(0x88, {{0, 1, 0x10, 131, "a"},
                             {0, 1, 0x20, 131, "b"},
                             {0, 2, 0x30, 132, "p"},
                             {0, 1, 0x40, 133, "arr"},
                             {0, 1, 0x50, 135, "e"},
                             {0, 1, 0x60, 200, "bad"}});
    });
    EXPECT_TRUE(ShowReadReport(ReadOmf2File(WriteFile("p.abs", w.bytes()))));
    const auto &m = ModuleTable.at(0);
    ASSERT_EQ(m.Symbols.size(), 6u);
    // Two symbols of one structure: two copies; the pointer makes a third.
    ASSERT_EQ(m.Structures.size(), 4u);
    EXPECT_EQ(m.Symbols[0].TypeIndex, 0u);
    EXPECT_EQ(m.Symbols[1].TypeIndex, 1u);
    ASSERT_EQ(m.Structures[0].Elements.size(), 2u);
    // The member written as "ip_addr" is expected back as "_ip_addr", while "IP_ADDR" keeps its
    // name.
    EXPECT_EQ(m.Structures[0].Elements[0].Name, "_ip_addr");
    EXPECT_EQ(m.Structures[0].Elements[1].Name, "IP_ADDR");
    EXPECT_EQ(m.Structures[0].Elements[1].Offset, 1u);
    EXPECT_EQ(m.Structures[0].Elements[1].TypeCode, T_SINT);
    EXPECT_EQ(m.Structures[0].Size, 3u);
    EXPECT_EQ(m.Structures[0].TagName, "net");
    ASSERT_EQ(m.Pointers.size(), 1u);
    EXPECT_EQ(m.Pointers[0].Space, MS_GENERIC);
    EXPECT_EQ(m.Pointers[0].Size, 3);
    EXPECT_EQ(m.Pointers[0].TargetCode, T_STRUCTURE);
    // The pointer's target is the third structure copy, made after those of a and b.
    EXPECT_EQ(m.Pointers[0].TargetIndex, 2u);
    ASSERT_EQ(m.Arrays.size(), 1u);
    EXPECT_TRUE(m.Arrays[0].Dimensions.empty());
    EXPECT_TRUE(m.Structures[3].Elements.empty());
    // Type number 200 names no record, so "bad" ends with code 14 and index 0.
    EXPECT_EQ(m.Symbols[5].TypeCode, 14);
    EXPECT_EQ(m.Symbols[5].TypeIndex, 0u);
}

TEST_F(ReadOmf2, SelfReferenceIsCopiedSixteenLevelsDeep) {
    OmfWriter w = Omf2([](OmfWriter &w) {
        w.member2(0, 3, "v")            // 128
            .member2(1, 131, "next")    // 129
            .memberList2({128, 129})    // 130
            .pointer2(16, 1, 132)       // 131
            .structure2(3, 130, "node") // 132
            .symbols2(0x88, {{0, 1, 0x10, 132, "head"}});
    });
    EXPECT_TRUE(ShowReadReport(ReadOmf2File(WriteFile("p.abs", w.bytes()))));
    const auto &m = ModuleTable.at(0);
    // Structure and pointer copies are counted together: the self-reference through "next" stops
    // after sixteen of them.
    EXPECT_EQ(m.Structures.size() + m.Pointers.size(), 16u);
    // Follow the chain: every reference leads to a later copy until the last one is cut.
    std::uint8_t code = T_STRUCTURE;
    std::uint32_t index = m.Symbols.at(0).TypeIndex;
    unsigned steps = 0;
    while (code == T_STRUCTURE || code == T_POINTERS) {
        // A guard against a chain that never ends: sixteen copies need fewer than twenty steps.
        ASSERT_LT(++steps, 20u);
        if (code == T_STRUCTURE) {
            // Element 1 is "next", the member that leads back to the pointer.
            const auto &next = m.Structures.at(index).Elements.at(1);
            code = next.TypeCode;
            index = next.TypeIndex;
        } else {
            code = m.Pointers.at(index).TargetCode;
            index = m.Pointers.at(index).TargetIndex;
        }
    }
    // Where the chain is cut, the reference takes the same code 14 and index 0 as an undefined
    // type number.
    EXPECT_EQ(code, 14);
    EXPECT_EQ(index, 0u);
}

TEST_F(ReadOmf2, TypesReachedAlongManyPathsStayBounded) {
    // A tree node with two pointers to its own structure would double at every level if every path
    // were copied on its own.
    OmfWriter w = Omf2([](OmfWriter &w) {
        w.member2(0, 131, "left")       // 128
            .member2(2, 131, "right")   // 129
            .memberList2({128, 129})    // 130
            .pointer2(16, 1, 132)       // 131
            .structure2(4, 130, "tree") // 132
            .symbols2(0x88, {{0, 1, 0x10, 132, "root"}, {0, 1, 0x20, 132, "other"}});
    });
    EXPECT_TRUE(ShowReadReport(ReadOmf2File(WriteFile("p.abs", w.bytes()))));
    const auto &m = ModuleTable.at(0);
    // Two symbols give 32 copies in total rather than a count that grows with the number of paths
    // through left and right.
    EXPECT_EQ(m.Structures.size() + m.Pointers.size(), 32u);
    const auto &root = m.Structures.at(m.Symbols.at(0).TypeIndex);
    // left and right share one pointer copy at each level, which is what keeps the total bounded.
    EXPECT_EQ(root.Elements.at(0).TypeIndex, root.Elements.at(1).TypeIndex);
}

} // namespace
