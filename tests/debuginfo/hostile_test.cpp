// Hostile and broken files: every reader ends in its message with what it read kept, and never reads
// past the end, hangs or grows without bound. Run under the sanitizers.
#include <functional>

#include "OmfWriter.h"
#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/ReadOmf.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"
#include "app/main/ProgramFiles.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

// An OMF-51 file with every record kind the readers handle.
OmfWriter Omf51Sample() {
    // Builds an OMF-51 image with two content records: five bytes at 0x10 and two bytes at 0x200.
    // The tests below expect code memory of 0x100 after only the first of these and 0x300 after
    // both.
    OmfWriter w;
    w.translatorPath("C51", "C:\\P\\MAIN.C").moduleHeader("MAIN").scope(0, "MAIN").sourceName("MAIN.C");
    w.types({OmfWriter::memberList({{0, 4, "x"}, {2, 35, "n"}}), OmfWriter::structTag("s"),
             OmfWriter::structure(5, 32, 33), OmfWriter::pointer(1, 3, 0, 34), OmfWriter::array({2, 3}, 4),
             OmfWriter::function(0)});
    w.publics({{0, 0, 0x10, 0, "pub"}});
    w.symbols(1, {{0, 2, 0x30, 34, "g"}, {0, 2, 0x90, 3, "P1"}})
        .scope(2, "main")
        .symbols(0, {{0, 1, 0x10, 36, "arr"}});
    // The lines at 0x10 and 0x12 fall inside the five content bytes written at 0x10.
    w.scope(1).scope(4).content(0x10, {1, 2, 3, 4, 5}).lines({{0x10, 3}, {0x12, 4}}).scope(5, "main");
    w.scope(3, "MAIN").content(0x200, {6, 7}).moduleEnd("MAIN");
    return w;
}

// The OMF2 counterpart of Omf51Sample. It has the same two content placements and the same two
// lines, so the tests can expect the same code memory sizes for either format.
OmfWriter Omf2Sample() {
    OmfWriter w;
    w.translator("C251 OMF2").module2("MAIN").source2("MAIN.C", "C:\\P\\");
    w.member2(0, 4, "x")
        .member2(2, 131, "n")
        .memberList2({128, 129})
        .pointer2(24, 0, 132)
        .structure2(5, 130, "s");
    w.array2({2, 3}, 4).function2(0);
    w.symbols2(0x88, {{0, 2, 0x30, 132, "g"}}).scopeBegin2("main").symbols2(0x8C, {{0, 1, 0x10, 133, "arr"}});
    w.scopeEnd2().lines2({{0x10, 3}, {0x12, 4}}).content2(0x10, {1, 2, 3, 4, 5}).typeEnd2();
    w.symbols2(0xD0, {{0, 4, 0x0701, 1, "B"}}).content2(0x200, {6, 7});
    return w;
}

// What a cut file must still hold for a reader to accept it: the legacy readers check for records.
enum class Needs { WholeRecords, EveryRecord, FirstContent };

// One reader under test. omf2 selects both the sample to feed it and the message caption expected
// on failure. needs sets the shortest cut that the reader must still accept.
struct Reader {
    std::string name;
    std::function<bool(const std::string &)> read;
    bool omf2;
    Needs needs;
};

// Every reader wraps its result in ShowReadReport, so the bool returned is what the tests compare,
// and any failure is expected to leave exactly one message.
const Reader Readers[] = {
    {"LoadOmf51File", [](const std::string &p) { return ShowReadReport(LoadOmf51File(p)); }, false,
     Needs::WholeRecords},
    {"ReadOmfFile", [](const std::string &p) { return ShowReadReport(ReadOmfFile(p)); }, false,
     Needs::EveryRecord},
    {"ReadOmfBankFile", [](const std::string &p) { return ShowReadReport(ReadOmfBankFile(p, true)); }, false,
     Needs::EveryRecord},
    {"LoadOmf251File", [](const std::string &p) { return ShowReadReport(LoadOmf251File(p)); }, true,
     Needs::WholeRecords},
    {"ReadOmf2File", [](const std::string &p) { return ShowReadReport(ReadOmf2File(p)); }, true,
     Needs::FirstContent},
};

using Hostile = DebugInfoTest;

// For each reader, reads the whole sample once to capture the reference code bytes. It then feeds
// every proper prefix of the file and checks the result, the message count and that no byte
// differs from the full read.
TEST_F(Hostile, EveryCutOfAnObjectFileEndsInTheMessageKeepingWhatWasRead) {
    for (const Reader &r : Readers) {
        SCOPED_TRACE(r.name);
        std::vector<std::uint8_t> full = (r.omf2 ? Omf2Sample() : Omf51Sample()).bytes();
        ResetGlobalState();
        ASSERT_TRUE(r.read(WriteFile("full.obj", full)));
        std::vector<std::uint8_t> fullCode = CodeBytes();
        // boundary has one more entry than the file has bytes so that index full.size() is valid;
        // it marks each offset where a record starts, and a cut is expected to succeed only when
        // it lands on one of these.
        std::vector<bool> boundary(full.size() + 1, false);
        std::size_t firstContentEnd = 0;
        OmfRecordWalker walker(full);
        OmfRecord record;
        while (walker.next(record)) {
            boundary[record.Start] = true;
            // A record occupies its type byte, two length bytes and Length more bytes, so it ends
            // at Start + 3 + Length; for example, a record at 10 with Length 8 ends at 21. Only
            // the first 0x94 record sets firstContentEnd.
            if (record.Type == 0x94 && firstContentEnd == 0)
                firstContentEnd = record.Start + 3 + record.Length;
        }
        boundary[full.size()] = true;
        // EveryRecord gives full.size(), which no cut in the loop below reaches, so every cut must
        // fail. FirstContent requires the prefix to hold the whole first content record.
        // WholeRecords accepts any record boundary.
        std::size_t shortest = r.needs == Needs::EveryRecord    ? full.size()
                               : r.needs == Needs::FirstContent ? firstContentEnd
                                                                : 0;

        for (std::size_t cut = 1; cut < full.size(); ++cut) {
            SCOPED_TRACE(cut);
            // Tables and messages are cleared on every cut, so the message count and code memory
            // checked below belong to this cut alone.
            ClearReaderTables();
            messages_.Clear();
            std::vector<std::uint8_t> part(full.begin(), full.begin() + std::ptrdiff_t(cut));
            bool ok = r.read(WriteFile("cut.obj", part));
            bool expectOk = boundary[cut] && cut >= shortest;
            ASSERT_EQ(ok, expectOk);
            // A failing read leaves exactly one message and a successful read leaves none.
            ASSERT_EQ(messages_.Messages().size(), ok ? 0u : 1u);
            if (!ok) {
                EXPECT_EQ(messages_.Messages()[0].caption, r.omf2 ? "OMF2 file error" : "OMF file error");
            }
            // Nonzero bytes must match the full read. Zero bytes are skipped because a cut read
            // may leave them unfilled without being wrong.
            ASSERT_LE(CodeMemory.size(), fullCode.size());
            for (std::size_t a = 0; a < CodeMemory.size(); ++a)
                if (CodeMemory[a] != 0) {
                    ASSERT_EQ(CodeMemory[a], fullCode[a]) << a;
                }
        }
    }
}

// Whatever the verdict on these few bytes, the message count has to agree with it, and no code
// memory may be created.
TEST_F(Hostile, TinyFilesTable) {
    const std::vector<std::uint8_t> files[] = {{},     {0x70},       {0x70, 0x01, 0x00},
                                               {0x06}, {0x94, 0xFF}, {0x02, 0x02, 0x00}};
    for (const Reader &r : Readers) {
        for (const auto &bytes : files) {
            SCOPED_TRACE(r.name + " " + std::to_string(bytes.size()));
            ResetGlobalState();
            messages_.Clear();
            bool ok = r.read(WriteFile("tiny.obj", bytes));
            EXPECT_EQ(messages_.Messages().size(), ok ? 0u : 1u);
            EXPECT_TRUE(CodeMemory.empty());
        }
    }
}

// XOR with 0x5A always changes the byte, so every record's checksum becomes wrong. The read still
// has to succeed and place both content records, giving 0x300.
TEST_F(Hostile, ChecksumsAreNeverTested) {
    for (const Reader &r : Readers) {
        SCOPED_TRACE(r.name);
        std::vector<std::uint8_t> bytes = (r.omf2 ? Omf2Sample() : Omf51Sample()).bytes();
        OmfRecordWalker walker(bytes);
        OmfRecord record;
        std::vector<std::size_t> checksums;
        while (walker.next(record))
            checksums.push_back(record.Start + 2 + record.Length);
        for (std::size_t at : checksums)
            bytes[at] ^= 0x5A;
        ResetGlobalState();
        EXPECT_TRUE(r.read(WriteFile("sum.obj", bytes)));
        EXPECT_EQ(CodeMemory.size(), 0x300u);
    }
}

TEST_F(Hostile, RecordLengthPastTheEndStopsTheRead) {
    for (const Reader &r : Readers) {
        SCOPED_TRACE(r.name);
        OmfWriter w = r.omf2 ? Omf2Sample() : Omf51Sample();
        std::vector<std::uint8_t> bytes = w.bytes();
        // The last content record claims 64 KB.
        OmfRecordWalker walker(bytes);
        // Keeps the last record of either content type, 0x06 or 0x94, as seen by the walker.
        OmfRecord record, last;
        while (walker.next(record))
            if (record.Type == 0x06 || record.Type == 0x94) last = record;
        // Bytes Start + 1 and Start + 2 hold the record length, so setting both gives a length of
        // 0xFFFF that runs past the end of the file.
        bytes[last.Start + 1] = 0xFF;
        bytes[last.Start + 2] = 0xFF;
        ResetGlobalState();
        messages_.Clear();
        EXPECT_FALSE(r.read(WriteFile("long.obj", bytes)));
        EXPECT_EQ(messages_.Messages().size(), 1u);
        EXPECT_EQ(CodeMemory.size(), 0x100u); // the first content record stays
    }
}

TEST_F(Hostile, SelfReferringAndHugeTypes) {
    // OMF-51: a pointer to itself and a member list that claims 2^16 - 1 members.
    OmfWriter w51;
    Bytes huge;
    huge.u8(0x20).le16(0xFFFF).le16(0).u8(3).name("a");
    w51.translatorPath("C51", "m.c").moduleHeader("M").scope(0, "M");
    w51.types({OmfWriter::pointer(0, 2, 2, 32), huge})
        .symbols(1, {{0, 2, 0x30, 32, "p"}, {0, 2, 0x32, 33, "s"}});
    w51.content(0, {1}).moduleEnd("M");
    // The self-referring pointer must keep itself as its target, T_POINTERS index 0. The list that
    // claims 0xFFFF members must keep a count of 1, the one member actually written.
    EXPECT_TRUE(ShowReadReport(LoadOmf51File(WriteFile("a.obj", w51.bytes()))));
    EXPECT_EQ(DebugPointerTypes.at(0).TargetCode, T_POINTERS);
    EXPECT_EQ(DebugPointerTypes.at(0).TargetIndex, 0u);
    EXPECT_EQ(DebugMemberLists.at(0).Count, 1u);
    ResetGlobalState();
    EXPECT_TRUE(ShowReadReport(ReadOmfFile(WriteFile("a.obj", w51.bytes()))));
    EXPECT_EQ(ModuleTable.at(0).Structures.at(0).Elements.size(), 1u);

    // OMF2: a member list of 2^16 - 1 members, all of them pointers to the structure itself.
    OmfWriter w2;
    w2.translator("OMF2").module2("M").member2(0, 130, "m");
    Bytes list;
    list.u8(0x21).le16(0xFFFF);
    // The list claims 0xFFFF entries but holds 0x7FF0 of them, each index 128, so the kept count
    // is 0x7FF0 rather than the claimed one.
    for (int i = 0; i < 0x7FF0; ++i)
        list.le16(128);
    w2.record(0x98, list).pointer2(16, 1, 131).structure2(2, 129, "s").symbols2(0x88, {{0, 1, 0, 131, "v"}});
    w2.content2(0, {1});
    ResetGlobalState();
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("b.abs", w2.bytes()))));
    EXPECT_EQ(DebugMemberLists.at(0).Count, 0x7FF0u);
    ResetGlobalState();
    EXPECT_TRUE(ShowReadReport(ReadOmf2File(WriteFile("b.abs", w2.bytes()))));
    const auto &m = ModuleTable.at(0);
    // Following the pointers back into the same structure must not keep expanding, so ReadOmf2File
    // stops with at most 16 structures and pointers together.
    EXPECT_LE(m.Structures.size() + m.Pointers.size(), 16u);
}

TEST_F(Hostile, AddressesFarOutStayWithinTheCodeSpace) {
    OmfWriter w;
    // Four bytes at 0xFFFFFE run past the last address 0xFFFFFF. Only the first two fit, so the
    // byte at 0xFFFFFF is 2 and code memory stops at 0x1000000.
    w.translator("OMF2").module2("M").content2(0xFFFFFE, {1, 2, 3, 4}).lines2({{0xFFFFFF, 1}});
    EXPECT_TRUE(ShowReadReport(LoadOmf251File(WriteFile("far.abs", w.bytes()))));
    EXPECT_EQ(CodeMemory.size(), 0x1000000u);
    EXPECT_EQ(CodeMemory[0xFFFFFF], 2);
    EXPECT_EQ(LineMap.size(), 0x1000000u);
}

// A line far out in a file that turns out bad costs nothing; in a good file it gets its entry.
TEST_F(Hostile, Omf2LineMapGrowsOnlyForAGoodFile) {
    // This file has line records but no content, and the read fails. The lines are still kept in
    // LineRecords, but LineMap is never grown to reach 0xFFFFFF.
    OmfWriter bad;
    bad.translator("OMF2").module2("M").lines2({{0x10, 3}, {0xFFFFFF, 1}});
    EXPECT_FALSE(ShowReadReport(ReadOmf2File(WriteFile("bad.abs", bad.bytes()))));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"OMF2 file error"}));
    EXPECT_TRUE(LineMap.empty());
    EXPECT_EQ(LineRecords.size(), 2u);

    // The copy keeps the failing file's lines and adds content plus two more lines. Address 0x10
    // then has line records for 3 and 5, and address 0x12 gets none, so its LineStart stays 0.
    OmfWriter good = bad;
    good.content2(0x10, {1, 2}).lines2({{0x11, 4}, {0x10, 5}});
    ResetGlobalState();
    ASSERT_TRUE(ShowReadReport(ReadOmf2File(WriteFile("good.abs", good.bytes()))));
    ASSERT_EQ(LineMap.size(), 0x1000000u);
    EXPECT_EQ(LineMap[0xFFFFFF].Line, 1u);
    EXPECT_EQ(LineMap[0x10].Line, 5u); // the later record of an address wins
    EXPECT_EQ(LineMap[0x11].Line, 4u);
    EXPECT_EQ(LineMap[0x12].LineStart, 0);
}

TEST_F(Hostile, CdbLinesOfAnyShape) {
    WriteText("m.c", "a\nb\nc\n");
    std::string deepPointer = "S:G$p$0_0$0({3}";
    for (int i = 0; i < 33000; ++i)
        deepPointer += "DG,";
    deepPointer += "SC:U),E,0,0";
    std::string manyMembers = "T:Fm$s[";
    for (int i = 0; i < 5000; ++i)
        manyMembers += "({0}S:S$a$0_0$0({2}SI:S),Z,0,0)";
    manyMembers += "]";
    const std::string lines[] = {
        "L:C$" + std::string(100000, 'x'),
        deepPointer,
        manyMembers,
        "S:G$a$0_0$0({9}DA1,DA2,DA3,),E,0,0",
        "S:G$a$0_0$0({9}DA1,",
        "T:Fm$s[({",
        "T:x)",
        "S:Lm.$x$1_0$1(",
        "L:Lm.f$x$99999999999999999$1:FFFFFFFFFF",
        std::string(1, '\0') + ":\r",
        "M",
        "F:G",
        "L:C$m.c$3$1_0$1:",
    };
    for (const std::string &line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        ResetGlobalState();
        // Giving the reader a code image lets the line at 0x10 land in LineMap. The last test
        // shows that without an image, lines stay only as records.
        CodeMemory.resize(0x100);
        EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText(
            "m.cdb", "M:m\nF:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n" + line + "\nL:C$m.c$2$1_0$1:10\n"))));
        ASSERT_EQ(LineRecords.size(), 1u); // the line after it is still read
        EXPECT_EQ(LineMap[0x10].Line, 2u);
    }
    EXPECT_TRUE(messages_.Messages().empty());
}

// Array dimensions whose product passes 64 bits, or thousands of them: the array is kept with at most
// 16 dimensions, and the size of its structure elements stays unknown unless the dimensions fit the
// array's size.
TEST_F(Hostile, CdbArrayDimensionsOfAnySize) {
    // 65536 to the fourth power is 2^64, which passes 64 bits. In the third case the 24 bytes over
    // 2 × 3 elements give a structure size of 4.
    const std::string d65536 = "DA65536d,";
    std::string manyDimensions = "{2}";
    for (int i = 0; i < 10000; ++i)
        manyDimensions += "DA1d,";
    struct Case {
        std::string type;
        std::size_t dimensions;
        std::uint32_t structureSize;
    } cases[] = {
        {"{2}" + d65536 + d65536 + d65536 + d65536 + "SC:U", 4, 0},
        {"{8}" + d65536 + d65536 + d65536 + d65536 + "STs:S", 4, 0},
        {"{24}DA2d,DA3d,STs:S", 2, 4},
        {"{24}DA2d,DA0d,STs:S", 2, 12},
        {"{4294967295}DA4294967295d,DA4294967295d,STs:S", 2, 0},
        {manyDimensions + "STs:S", 16, 0},
    };
    WriteText("m.c", "a\nb\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.substr(0, 60));
        ResetGlobalState();
        EXPECT_TRUE(
            ShowReadReport(ReadCdbFile(WriteText("m.cdb", "M:m\nS:G$arr$0_0$0(" + c.type + "),E,0,0\n"))));
        const DebugModuleType &m = ModuleTable.at(0);
        ASSERT_EQ(m.Symbols.size(), 1u);
        EXPECT_EQ(m.Symbols[0].TypeCode, T_ARRAYS);
        EXPECT_EQ(m.Arrays.at(m.Symbols[0].TypeIndex).Dimensions.size(), c.dimensions);
        if (c.type.find("STs") != std::string::npos) {
            EXPECT_EQ(m.Structures.at(0).Size, c.structureSize);
        }
    }

    // Many such symbols cost their names, not their dimensions.
    std::string many = "M:m\n";
    // 200 symbols each declare 10000 dimensions. With each kept to 16 dimensions, the total is
    // 3200, not two million.
    for (int i = 0; i < 200; ++i)
        many += "S:G$a" + std::to_string(i) + "$0_0$0(" + manyDimensions + "SC:U),E,0,0\n";
    ResetGlobalState();
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("many.cdb", many))));
    std::size_t kept = 0;
    for (const ArraySymbolType &a : ModuleTable.at(0).Arrays)
        kept += a.Dimensions.size();
    EXPECT_EQ(ModuleTable[0].Symbols.size(), 200u);
    EXPECT_EQ(kept, 200u * 16);
    EXPECT_TRUE(messages_.Messages().empty());
}

// Every prefix, from empty to the whole text, must read successfully. The line records kept must
// always come out in non-increasing address order.
TEST_F(Hostile, EveryCutOfACdbFileReadsWithoutFault) {
    WriteText("m.c", "1\n2\n3\n4\n5\n");
    const std::string text =
        "M:m\nF:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\nT:Fm$s[({0}S:S$a$0_0$0({2}SI:S),Z,0,0)({2}S:S$n$0_0$0({3}"
        "DG,STs:S),Z,0,0)]\n"
        "S:G$g$0_0$0({10}DA5d,SI:S),E,0,0\nS:Lm.f$x$1_0$3({5}STs:S),E,0,0\nL:G$g$0_0$0:8\nL:Lm.f$x$1_0$3:14\n"
        "L:C$m.c$2$1_0$3:10\nL:C$m.c$5$1_0$3:12\n";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        ClearReaderTables();
        CodeMemory.resize(0x100);
        EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("m.cdb", text.substr(0, cut)))));
        for (std::size_t i = 1; i < LineRecords.size(); ++i)
            ASSERT_GE(LineRecords[i - 1].Address, LineRecords[i].Address);
    }
}

// The fixture is read without any code image, so LineMap stays empty and the lines are kept only
// as records. A missing file fails with one source-file error.
TEST_F(Hostile, CdbWithoutItsImageKeepsLinesAsRecords) {
    std::string cdb = FixturePath("single/single.cdb");
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(cdb)));
    EXPECT_TRUE(LineMap.empty());
    EXPECT_GT(LineRecords.size(), 25u);
    ResetGlobalState();
    messages_.Clear();
    EXPECT_FALSE(ShowReadReport(ReadCdbFile(Scratch("none.cdb"))));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Program source file Error"}));
}

} // namespace
