// Kind detection and the legacy OMF-51 reader.
#include <fstream>
#include <functional>
#include <iterator>

#include "OmfWriter.h"
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReadOmf.h"
#include "app/main/ProgramFiles.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

using ReadOmf = DebugInfoTest;

// Tests DetectOmfKind and the OMF-51 reader on files built with OmfWriter, on SDCC fixture objects
// and on bank files. Reading tests write bytes to a scratch file, pass ReadOmfFile's result to
// ShowReadReport and then inspect globals such as ModuleTable, PublicSymbols, LineRecords,
// LineMap, BankTable and CodeMemory. Complete wraps a test's records with the translator path and
// module header before them and the content and module end after them; the missing-record test
// shows the reader needs all four. OmfError is the one message every failed read is expected to
// report.
const char *const OmfError = "Selected project source file is corrupted or it is not Keil OMF.";

std::vector<std::uint8_t> FileBytes(const std::string &path) {
    // A file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The four records every OMF-51 file holds, around the given ones.
OmfWriter Complete(const std::function<void(OmfWriter &)> &body) {
    OmfWriter w;
    w.translatorPath("C51", "C:\\P\\MAIN.C").moduleHeader("MAIN");
    body(w);
    w.content(0, {0x22}).moduleEnd("MAIN");
    return w;
}

// DetectOmfKind returns 0 for input it does not take as OMF, 1 for OMF-51 and 2 only when an OMF2
// translator record directly follows the first translator record. An OMF2 translator after another
// kind of record still gives 1, and so do short or malformed inputs that start like a translator
// record.
TEST_F(ReadOmf, DetectOmfKindTable) {
    OmfWriter omf51, omf2Second, omf2Late, emptyTranslator;
    omf51.translatorPath("C51", "a.c").moduleHeader("A");
    omf2Second.translatorPath("C51", "a.c").translator("L251 OMF2").moduleHeader("A");
    omf2Late.translatorPath("C51", "a.c").moduleHeader("A").translator("OMF2");
    emptyTranslator.record(0x70, Bytes());
    std::vector<std::uint8_t> zeroLength{0x70, 0x00, 0x00, 0x02, 0x01, 0x00, 0xFD};
    // Five bytes end inside the first translator record, so the OMF2 translator record is never
    // reached.
    std::vector<std::uint8_t> cut(omf2Second.bytes().begin(), omf2Second.bytes().begin() + 5);
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int kind;
    } cases[] = {
        {"empty", {}, 0},
        {"one byte", {0x70}, 1},
        {"three bytes", {0x70, 0x10, 0x00}, 1},
        {"sdcc", FileBytes(FixturePath("single/single.omf")), 0},
        {"omf51", omf51.bytes(), 1},
        {"omf2 in second translator", omf2Second.bytes(), 2},
        {"omf2 after another record", omf2Late.bytes(), 1},
        {"translator of length 1", emptyTranslator.bytes(), 1},
        {"translator of length 0", zeroLength, 1},
        {"cut translator", cut, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectOmfKind(WriteFile("k.obj", c.bytes)), c.kind) << c.name;
    // A missing path and a directory both give 0, the same as an empty file.
    EXPECT_EQ(DetectOmfKind(Scratch("missing.obj")), 0);
    EXPECT_EQ(DetectOmfKind(dir_.string()), 0);
    // Detection posts no messages, even for missing or unreadable inputs.
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ReadOmf, EachMissingMarkGivesTheMessageAndKeepsWhatWasRead) {
    struct Case {
        std::string missing;
        OmfWriter file;
    };
    // Four cases each lack one record; the fifth has all of them and serves as the control.
    std::vector<Case> cases(5);
    cases[0] = {"translator", OmfWriter()};
    cases[0].file.moduleHeader("M").scope(0, "M").content(0, {1}).moduleEnd("M");
    cases[1] = {"module header", OmfWriter()};
    cases[1].file.translatorPath("C51", "m.c").scope(0, "M").content(0, {1}).moduleEnd("M");
    cases[2] = {"module end", OmfWriter()};
    cases[2].file.translatorPath("C51", "m.c").moduleHeader("M").scope(0, "M").content(0, {1});
    cases[3] = {"content", OmfWriter()};
    cases[3].file.translatorPath("C51", "m.c").moduleHeader("M").scope(0, "M").moduleEnd("M");
    cases[4] = {"nothing", OmfWriter()};
    cases[4].file.translatorPath("C51", "m.c").moduleHeader("M").scope(0, "M").content(0, {1}).moduleEnd("M");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missing);
        // The global tables are reset for each case so that the ModuleTable count below reflects
        // only this file.
        ResetGlobalState();
        messages_.Clear();
        bool ok = ShowReadReport(ReadOmfFile(WriteFile("m.obj", c.file.bytes())));
        // The complete file must read cleanly with no message.
        if (c.missing == "nothing") {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(messages_.Messages().empty());
            continue;
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(messages_.Messages().size(), 1u);
        EXPECT_EQ(messages_.Messages()[0].caption, "OMF file error");
        EXPECT_EQ(messages_.Messages()[0].text, OmfError);
        // A file that does not start with its translator record is not read at all.
        EXPECT_EQ(ModuleTable.size(), c.missing == "translator" ? 0u : 1u);
    }
}

// The early local is dropped, and the three module-level symbols land in m.Symbols and
// PublicSymbols rather than in a block.
TEST_F(ReadOmf, BlocksNumberDoBlocksByDepthAndSymbolsFollowThem) {
    OmfWriter w = Complete([](OmfWriter &w) {
        w.scope(0, "MAIN")
            .symbols(0, {{0, 2, 0x08, 3, "early"}}) // a local before any block: dropped
            .symbols(1, {{0, 2, 0x09, 3, "g"}, {0, 5, 0x100, 0, "lbl"}, {0, 5, 0x110, 3, "tbl"}})
            .scope(2, "main")
            .symbols(0, {{0, 2, 0x0A, 4, "i"}})
            .scope(1)
            .scope(1)
            .symbols(0, {{0, 3, 0x80, 2, "deep"}})
            .scope(4)
            .scope(4)
            .scope(1)
            .scope(4)
            .scope(5, "main");
    });
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("m.obj", w.bytes()))));
    ASSERT_EQ(ModuleTable.size(), 1u);
    const auto &m = ModuleTable[0];
    std::vector<std::pair<std::string, int>> blocks;
    for (const auto &b : m.Blocks)
        blocks.emplace_back(b.Name, b.Number);
    // This matches the nesting: "main" at 0, two nested unnamed blocks at 1 and 2, and, after both
    // close, a sibling back at 1.
    EXPECT_EQ(blocks, (std::vector<std::pair<std::string, int>>{{"main", 0}, {"", 1}, {"", 2}, {"", 1}}));
    ASSERT_EQ(m.Blocks[0].Symbols.size(), 1u);
    EXPECT_EQ(m.Blocks[0].Symbols[0].TypeCode, T_SINT);
    // Blocks[2] is the depth-2 block holding "deep".
    ASSERT_EQ(m.Blocks[2].Symbols.size(), 1u);
    EXPECT_EQ(m.Blocks[2].Symbols[0].Space, MS_IDATA);
    ASSERT_EQ(m.Symbols.size(), 3u);
    EXPECT_EQ(m.Symbols[1].TypeCode, 15); // CODE symbol of no known type
    // tbl has the same second field as lbl but type 3, so it keeps T_UCHAR; only lbl, with type 0,
    // gets code 15.
    EXPECT_EQ(m.Symbols[2].TypeCode, T_UCHAR);
    EXPECT_EQ(m.SourceFile, "C:\\P\\MAIN.C");
    // There are three entries, one for each module-level symbol.
    ASSERT_EQ(PublicSymbols.size(), 3u);
}

TEST_F(ReadOmf, TheNthModuleTakesTheNthTranslatorPath) {
    // This is the file that the second translator path is expected to resolve to.
    WriteText("SECOND.C", "x\n");
    OmfWriter w;
    w.translatorPath("C51", "C:\\P\\ZZZ.C").translatorPath("A51", "C:\\P\\second.c").moduleHeader("A");
    // The scope records yield three modules, so the third module has no translator path of its
    // own.
    w.scope(0, "A").scope(3, "A").scope(0, "B").scope(0, "C").content(0, {1}).moduleEnd("A");
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("m.obj", w.bytes()))));
    ASSERT_EQ(ModuleTable.size(), 3u);
    EXPECT_EQ(ModuleTable[0].SourceFile, "C:\\P\\ZZZ.C");
    // The second path is replaced by the scratch directory's SECOND.C despite the different letter
    // case, while ZZZ.C, which is not created, is kept as written.
    EXPECT_EQ(ModuleTable[1].SourceFile, Scratch("SECOND.C"));
    // With no third translator path, the third module's source stays empty.
    EXPECT_EQ(ModuleTable[2].SourceFile, "");
}

TEST_F(ReadOmf, TypeRecordsBuildModuleTypes) {
    OmfWriter w = Complete([](OmfWriter &w) {
        w.scope(0, "MAIN")
            .types({OmfWriter::memberList({{0, 4, "x"}, {2, 3, "y"}}), // 32
                    OmfWriter::structTag("pt"),                        // 33
                    OmfWriter::structure(3, 32, 33),                   // 34
                    OmfWriter::pointer(1, 3, 0, 34),                   // 35
                    OmfWriter::array({2, 5}, 35),                      // 36
                    OmfWriter::function(0)})                           // 37
            .symbols(1, {{0, 1, 0x10, 34, "p"},
                         {0, 1, 0x20, 36, "arr"},
                         {0, 5, 0x300, 37, "f"},
                         {0, 1, 0x30, 38, "none"}});
    });
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("m.obj", w.bytes()))));
    const auto &m = ModuleTable.at(0);
    // Both p and the array's pointers reach type 34, yet there is only one structure: this reader
    // does not copy types for each symbol.
    ASSERT_EQ(m.Structures.size(), 1u);
    EXPECT_EQ(m.Structures[0].TagName, "pt");
    EXPECT_EQ(m.Structures[0].Size, 3u);
    ASSERT_EQ(m.Structures[0].Elements.size(), 2u);
    EXPECT_EQ(m.Structures[0].Elements[1].Name, "y");
    EXPECT_EQ(m.Structures[0].Elements[1].Offset, 2u);
    EXPECT_EQ(m.Structures[0].Elements[1].TypeCode, T_UCHAR);
    ASSERT_EQ(m.Pointers.size(), 1u);
    EXPECT_EQ(m.Pointers[0].Space, MS_GENERIC);
    EXPECT_EQ(m.Pointers[0].TargetCode, T_STRUCTURE);
    ASSERT_EQ(m.Arrays.size(), 1u);
    EXPECT_EQ(m.Arrays[0].Dimensions, (std::vector<std::uint32_t>{2, 5}));
    // The array's element type is the pointer entry, number 35.
    EXPECT_EQ(m.Arrays[0].ElementCode, T_POINTERS);
    std::vector<int> codes;
    for (const auto &s : m.Symbols)
        codes.push_back(s.TypeCode);
    // The codes are: p is a structure, arr an array, f a function (11), and "none" refers to
    // number 38, which no entry defines, so it gets 14.
    EXPECT_EQ(codes, (std::vector<int>{T_STRUCTURE, T_ARRAYS, 11, 14}));
}

// A structure pointing to its own kind refers to an entry later in its type record, whichever comes
// first: the member list (its "next" member of the pointer defined after it) or the pointer (its target
// the structure defined after it). Either way "next" is a pointer to the structure, and the watch of a
// node unfolds to its next node's members. A number that no entry of the record defines stays unknown.
TEST_F(ReadOmf, TypesReferToEntriesLaterInTheirRecord) {
    struct Order {
        const char *name;
        std::vector<Bytes> entries;
        unsigned node; // the structure's type number
    } orders[] = {
        {"member list first",
         {OmfWriter::memberList({{0, 4, "v"}, {2, 35, "next"}, {5, 40, "lost"}}), // 32: next is 35
          OmfWriter::structTag("node"),                                           // 33
          OmfWriter::structure(6, 32, 33),                                        // 34
          OmfWriter::pointer(1, 3, 0, 34)},                                       // 35
         34},
        {"pointer first",
         {OmfWriter::pointer(1, 3, 0, 35),                                        // 32: to 35
          OmfWriter::memberList({{0, 4, "v"}, {2, 32, "next"}, {5, 40, "lost"}}), // 33
          OmfWriter::structTag("node"),                                           // 34
          OmfWriter::structure(6, 33, 34)},                                       // 35
         35},
    };
    for (const Order &order : orders) {
        SCOPED_TRACE(order.name);
        // Globals are reset for each order because both orders write the same module and symbol
        // names.
        ResetGlobalState();
        OmfWriter w = Complete([&](OmfWriter &w) {
            w.scope(0, "MAIN").types(order.entries).symbols(1, {{0, 1, 0x10, order.node, "head"}});
        });
        EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("m.obj", w.bytes()))));
        const DebugModuleType &m = ModuleTable.at(0);
        ASSERT_EQ(m.Structures.size(), 1u);
        ASSERT_EQ(m.Pointers.size(), 1u);
        ASSERT_EQ(m.Structures[0].Elements.size(), 3u);
        EXPECT_EQ(m.Structures[0].Elements[1].TypeCode, T_POINTERS);
        // Whichever entry comes first, the single pointer and the single structure are each stored
        // at index 0 and refer to each other.
        EXPECT_EQ(m.Structures[0].Elements[1].TypeIndex, 0u);
        EXPECT_EQ(m.Structures[0].Elements[2].TypeCode, 14);
        EXPECT_EQ(m.Pointers[0].TargetCode, T_STRUCTURE);
        EXPECT_EQ(m.Pointers[0].TargetIndex, 0u);
        // head.next -> its node: v, next and lost.
        AddLegacyWatch(0, m.Symbols.at(0), false);
        // Unfold head, then its next member, then the node that next points to, in that order;
        // each name is looked up in freshly built rows because unfolding shifts them.
        for (const char *unfold : {"head", "  |--> next", "    |--> *"}) {
            const std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
            std::uint32_t row = 0;
            // Row numbers are one-based: 0 means the name was not found, so ToggleLegacyRow is
            // expected to fail for it.
            for (std::size_t r = 0; r < rows.size() && row == 0; ++r)
                if (rows[r].Name == unfold) row = std::uint32_t(r + 1);
            EXPECT_TRUE(ToggleLegacyRow(row)) << unfold;
        }
        std::vector<std::string> names;
        for (const LegacyWatchRow &r : BuildLegacyWatchRows())
            names.push_back(r.Name);
        // The pointed-to node's three members are indented under "*", and head's own "lost" member
        // follows after them.
        EXPECT_EQ(names,
                  (std::vector<std::string>{"head", "  |--> v", "  |--> next", "    |--> *", "      |--> v",
                                            "      |--> next", "      |--> lost", "  |--> lost"}));
    }
}

// An entry of an unknown tag is passed over as its tag byte, taking one type number of no known type.
TEST_F(ReadOmf, UnknownTypeTagIsPassedOverAsOneByte) {
    // A lone byte of a tag the reader does not know, forming one entry.
    Bytes unknown;
    unknown.u8(0x26);
    OmfWriter w = Complete([&](OmfWriter &w) {
        w.scope(0, "MAIN")
            .types({OmfWriter::pointer(0, 2, 2, 3), unknown, OmfWriter::pointer(0, 1, 4, 3)}) // 32, 33, 34
            .symbols(1, {{0, 1, 0x10, 32, "a"}, {0, 1, 0x20, 33, "u"}, {0, 1, 0x30, 34, "b"}});
    });
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("m.obj", w.bytes()))));
    const auto &m = ModuleTable.at(0);
    // Only two pointers exist, but b, with number 34, refers to index 1, so the unknown entry
    // still took number 33.
    ASSERT_EQ(m.Pointers.size(), 2u);
    ASSERT_EQ(m.Symbols.size(), 3u);
    EXPECT_EQ(m.Symbols[0].TypeCode, T_POINTERS);
    EXPECT_EQ(m.Symbols[1].TypeCode, 14);
    EXPECT_EQ(m.Symbols[2].TypeCode, T_POINTERS);
    EXPECT_EQ(m.Symbols[2].TypeIndex, 1u);
    // A size of 1 comes from b's own entry, showing that reading resumed at the right byte after
    // the skipped one.
    EXPECT_EQ(m.Pointers[1].Size, 1u);
}

TEST_F(ReadOmf, LibraryFunctionsAndLinesOfARealSdccObject) {
    // SDCC's object file with a translator record in front reads as a Keil file: its Intel debug
    // items give the library functions, and its code equals the HEX image.
    OmfWriter w;
    w.translatorPath("C51", "main.c");
    std::vector<std::uint8_t> bytes = w.bytes();
    std::vector<std::uint8_t> sdcc = FileBytes(FixturePath("multi/main.omf"));
    // The translator record goes in front of the SDCC bytes, which themselves start with a module
    // header.
    bytes.insert(bytes.end(), sdcc.begin(), sdcc.end());
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("main.omf", bytes))));
    EXPECT_EQ(CodeBytes(), ReadIhxImage(FixturePath("multi/main.ihx")));
    ASSERT_EQ(ModuleTable.size(), 3u);
    std::vector<std::pair<std::string, std::uint32_t>> functions;
    for (const auto &f : ModuleTable[0].LibraryFunctions)
        functions.emplace_back(f.Name, f.Address);
    // The names and addresses of the library functions come from the first module.
    EXPECT_EQ(functions, (std::vector<std::pair<std::string, std::uint32_t>>{
                             {"main", 0x62}, {"total", 0x08}, {"util_add", 0x87}}));
    std::vector<std::string> blocks;
    for (const auto &b : ModuleTable[1].Blocks)
        blocks.push_back(b.Name);
    // The second module holds exactly one block, named after its function.
    EXPECT_EQ(blocks, (std::vector<std::string>{"util_add"}));
}

TEST_F(ReadOmf, LineItemsOutsideTheLineMapStayInTheRecordsOnly) {
    OmfWriter w = Complete([](OmfWriter &w) { w.scope(0, "MAIN").lines({{0x00, 4}, {0x5000, 9}}); });
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("m.obj", w.bytes()))));
    ASSERT_EQ(LineRecords.size(), 2u);
    // The item at 0x5000 comes first in LineRecords, although it was written second.
    EXPECT_EQ(LineRecords[0].Address, 0x5000u);
    // The 0x5000 item lies beyond the map's 0x100 entries, so it exists only in LineRecords.
    ASSERT_EQ(LineMap.size(), 0x100u); // the content comes after the lines here
    EXPECT_EQ(LineMap[0].LineStart, 0);
}

// The common file is read with the flag true and sets up the bank flags and common code. A bank
// file is then read with the flag false; it needs no translator record and relies on the modules
// already known.
TEST_F(ReadOmf, BankFilesSplitCommonAndBankedCode) {
    OmfWriter common;
    common.translatorPath("C51", "m.c")
        .moduleHeader("M")
        .scope(0, "M")
        .symbols(1, {{0, 5, 0x100, 0, "lbl"}})
        .content(0x00, {1, 2})
        .scope(16, "banked")
        .content(0x8000, {3})
        .scope(5, "banked")
        .content(0x8100, {4})
        .lines({{0x00, 1}}) // no lines from the common file
        .moduleEnd("M");
    // Content between the two "banked" scope records is flagged 0, and content outside them is
    // flagged 1.
    EXPECT_TRUE(ShowReadReport(ReadOmfBankFile(WriteFile("common.abs", common.bytes()), true)));
    ASSERT_EQ(BankTable.AllBanksFlags.size(), 0x8200u);
    EXPECT_EQ(BankTable.AllBanksFlags[0], 1);
    EXPECT_EQ(BankTable.AllBanksFlags[0x8000], 0);
    EXPECT_EQ(BankTable.AllBanksFlags[0x8100], 1);
    // Line items of the common file are not kept.
    EXPECT_TRUE(LineRecords.empty());
    EXPECT_EQ(ModuleTable.at(0).Symbols.at(0).TypeCode, 14); // no code-15 rule for bank files

    // The bank file has no translator record; its first module, "M", matches the module read from
    // the common file.
    OmfWriter bank;
    bank.moduleHeader("B")
        .scope(0, "M")
        .content(0x8000, {9})
        .lines({{0x8000, 7}})
        .scope(0, "X")
        .lines({{0x8001, 8}});
    EXPECT_TRUE(ShowReadReport(ReadOmfBankFile(WriteFile("bank0.abs", bank.bytes()), false)));
    // Banked content lands in CodeMemory without overwriting the common byte at address 0.
    EXPECT_EQ(CodeMemory[0x8000], 9);
    EXPECT_EQ(CodeMemory[0], 1);
    ASSERT_EQ(LineRecords.size(), 1u); // the second module of the bank file is unknown
    EXPECT_EQ(LineRecords[0].Module, 0);
    // The kept line item of module "M" also reaches LineMap at its address.
    EXPECT_EQ(LineMap[0x8000].Line, 7u);
}

} // namespace
