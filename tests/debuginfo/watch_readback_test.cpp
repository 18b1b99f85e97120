// Watch files read back into a program rebuilt since they were written, through simrun's "Load from
// file" and "Save to file": each watch shows its own variable as the program has it now, or "not in
// scope", never another variable under its name. The legacy window's "v2.00" files with SDCC programs
// built twice (fixtures/watch/memlocal.c, wtype.c), files that name no function for their locals,
// hand-edited files and two modules' statics of one name; the default window's "v2.02" files with
// OMF-51 programs written twice here (one committed), and with a program that has no symbols.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "OmfWriter.h"
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/model/vars.h"
#include "test_support.h"
#include "watch_readback.h"

namespace {

namespace fs = std::filesystem;

using Keys = WatchReadBack::Keys;

// memlocal.c as written and rebuilt: the global g moves from 0x08 to 0x09 (other comes before it), and
// one and two change places, each taking the other's whole code range and its local v the other's
// place (two functions of one size). Watches of g and of one's and two's v (locals held in memory:
// DSEG in the small model, XSEG in the large one), written inside one, show inside two and inside one of
// the rebuild: g at its new place with its own value; each v "not in scope", never the other
// function's v that holds its place now (two's 19 inside two). In the program they were written for
// they show their own values.
TEST_F(WatchReadBack, LegacyWatchesOfARebuiltProgramShowTheirOwnVariables) {
    struct Model {
        const char *base, *rebuilt;
        const char *g, *gRebuilt;
        const char *oneV, *twoV; // one's v and two's v as they were written, two's v in the rebuild
    } models[] = {
        {"memlocal", "memlocal_rebuilt", "g| 33 '!'|0x08|DATA|unsigned char",
         "g| 33 '!'|0x09|DATA|unsigned char", "v|%|0x0F|DATA|unsigned char", "v|%|0x10|DATA|unsigned char"},
        {"memlocal_large", "memlocal_large_rebuilt", "g| 33 '!'|0x00000A|XDATA|unsigned char",
         "g| 33 '!'|0x00000A|XDATA|unsigned char", "v|%|0x000007|XDATA|unsigned char",
         "v|%|0x000008|XDATA|unsigned char"},
    };
    const auto row = [](std::string pattern, const std::string &value) {
        return pattern.replace(pattern.find('%'), 1, value);
    };
    for (const Model &m : models) {
        SCOPED_TRACE(m.base);
        const std::string file = WatchFile("MEMLOCAL.WCH");
        Keys keys = RunBuild(m.base, "one", "--watch g --watch one/v --watch two/v --save-watch " + file);
        ASSERT_EQ(keys["watch2.value"], " 74 'J'");
        ASSERT_EQ(keys["watch3.value"], " 0 '.'");
        keys = RunBuild(m.base, "two", "--watch-file " + file);
        EXPECT_EQ(Rows(keys),
                  (std::vector<std::string>{m.g, row(m.oneV, " 74 'J'"), row(m.twoV, " 19 '.'")}));
        // Inside two and inside one of the rebuild; the last row is a watch of two's v added there, at
        // one's old place.
        for (const char *stop : {"two", "one-rebuilt"}) {
            SCOPED_TRACE(std::string("rebuilt, inside ") + stop);
            keys = RunBuild(m.rebuilt, stop, "--watch-file " + file + " --watch two/v");
            const char *twoNow = std::string(stop) == "two" ? " 19 '.'" : " 0 '.'";
            EXPECT_EQ(Rows(keys),
                      (std::vector<std::string>{m.gRebuilt, row(m.oneV, "not in scope"),
                                                row(m.twoV, "not in scope"), row(m.oneV, twoNow)}));
        }
    }
}

// three's static v lives at 0x30 in both builds, in a function of one code range: as written in DATA,
// in the other build in XDATA (fixtures/watch/memlocal.c, -DV_XDATA). Its watch read back into the
// other build is "not in scope": the function and the number are its, but the place is another (the
// second row, a watch of v added there, shows where v is now).
TEST_F(WatchReadBack, ALocalMovedToAnotherSpaceIsNotInScope) {
    const std::string file = WatchFile("THREE.WCH");
    Keys keys = RunBuild("memlocal", "three", "--watch three/v --save-watch " + file);
    ASSERT_EQ(keys["watch1.value"], " 57 '9'");
    ASSERT_EQ(keys["watch1.address"], "0x30");
    keys = RunBuild("memlocal_vx", "three", "--watch-file " + file + " --watch three/v");
    EXPECT_EQ(Rows(keys), (std::vector<std::string>{"v|not in scope|0x30|DATA|unsigned char",
                                                    "v| 57 '9'|0x000030|XDATA|unsigned char"}));
    keys = RunBuild("memlocal", "three", "--watch-file " + file);
    EXPECT_EQ(Rows(keys), std::vector<std::string>{"v| 57 '9'|0x30|DATA|unsigned char"});
}

// Watch files that name no function for their locals (Spare1 and Spare2 0, as another program or an
// earlier version of this one writes them), read back into the build they were written from: each local
// shows the local of its name and stored place in the function the PC is in, whether in memory
// (memlocal's v of one and of two: DSEG, and XSEG in the large model), in registers (regscope's v of
// mix in R7, wauto's x of sum3 in R6 and R7) or on the stack (wauto's y and z of sum3); in a function
// without one, "not in scope".
TEST_F(WatchReadBack, ALegacyFileThatNamesNoFunctionShowsItsLocalsWhereThePcIs) {
    struct Stop {
        const char *stop;
        std::vector<std::string> rows;
    };
    struct Case {
        const char *program, *build, *written, *watches;
        std::vector<Stop> stops;
    } cases[] = {
        {"memlocal",
         "memlocal",
         "one",
         "--watch g --watch one/v --watch two/v",
         {{"one",
           {"g| 33 '!'|0x08|DATA|unsigned char", "v| 74 'J'|0x0F|DATA|unsigned char",
            "v|not in scope|0x10|DATA|unsigned char"}},
          {"two",
           {"g| 33 '!'|0x08|DATA|unsigned char", "v|not in scope|0x0F|DATA|unsigned char",
            "v| 19 '.'|0x10|DATA|unsigned char"}}}},
        {"memlocal",
         "memlocal_large",
         "one",
         "--watch one/v --watch two/v",
         {{"one", {"v| 74 'J'|0x000007|XDATA|unsigned char", "v|not in scope|0x000008|XDATA|unsigned char"}},
          {"two",
           {"v|not in scope|0x000007|XDATA|unsigned char", "v| 19 '.'|0x000008|XDATA|unsigned char"}}}},
        {"regscope",
         "regscope",
         "mix",
         "--watch mix/v",
         {{"mix", {"v| 89 'Y'|R7|REGISTERS|unsigned char"}},
          {"main", {"v|not in scope|R7|REGISTERS|unsigned char"}}}},
        // sum3's x in R6 and R7, y and z on the stack (the stack's frame out of sum3 is another's).
        {"wauto",
         "wauto",
         "sum3",
         "--watch sum3/x --watch sum3/y --watch sum3/z",
         {{"sum3",
           {"x|1|R6,R7|REGISTERS|signed int", "y|2|0x0B|IDATA|signed int", "z|3|0x09|IDATA|signed int"}},
          {"rec",
           {"x|not in scope|R6,R7|REGISTERS|signed int", "y|not in scope|0xFFFFFFFC|IDATA|signed int",
            "z|not in scope|0xFFFFFFFA|IDATA|signed int"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build);
        const std::string file = WatchFile("WRITTEN.WCH");
        RunBuildOf(c.program, c.build, c.written, std::string(c.watches) + " --save-watch " + file);
        // As another program writes the file: no function for any local.
        std::ifstream in(Scratch("WRITTEN.WCH"), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        LegacyWatchLists lists;
        ASSERT_TRUE(DecodeLegacyWatches(bytes, lists));
        for (WatchSymbolType &w : lists.WatchList) {
            if (w.Local == 0) continue;
            ASSERT_NE(w.Spare1 | w.Spare2, 0u);
            w.Spare1 = w.Spare2 = 0;
        }
        WriteFile("OTHER.WCH", EncodeLegacyWatches(lists));
        // Each stop writes the list back (as the window does when it closes), and the next reads that.
        std::string read = WatchFile("OTHER.WCH");
        for (const Stop &stop : c.stops) {
            SCOPED_TRACE(std::string("inside ") + stop.stop);
            EXPECT_EQ(Rows(RunBuildOf(c.program, c.build, stop.stop,
                                      "--watch-file " + read + " --save-watch " + WatchFile("AGAIN.WCH"))),
                      stop.rows);
            read = WatchFile("AGAIN.WCH");
        }
    }
}

// Modules a and b of fixtures/names each have a static count (a's 5 at 0x09, b's 16 at 0x0B once the
// program has run). Watches of both, read back, show each its own; a hand-edited count at a place
// neither has is "not in scope", as is a global the program lacks and a local of a function it does not
// hold (an older version's file, or one of another program); a global whose type and space the file
// gets wrong shows the program's.
TEST_F(WatchReadBack, HandEditedAndOtherProgramsLegacyWatchesShowTheirOwnVariableOrNotInScope) {
    for (const char *f : {"main.cdb", "main.ihx", "main.c", "a.c", "b.c", "Util.c", "util.c"})
        fs::copy_file(FixturePath(std::string("names/") + f), dir_ / f);
    const std::string saved = WatchFile("NAMES.WCH");
    const std::string until = "--break 0x7A --commands run ";
    Keys keys =
        RunProject("CDB", "./main.cdb", until + "--watch a:count --watch b:count --save-watch " + saved);
    ASSERT_EQ(keys["watch1.value"], " 5 '.'");
    ASSERT_EQ(keys["watch2.value"], " 16 '.'");
    EXPECT_EQ(Rows(RunProject("CDB", "./main.cdb", until + "--watch-file " + saved)),
              (std::vector<std::string>{"count| 5 '.'|0x09|DATA|unsigned char",
                                        "count| 16 '.'|0x0B|DATA|unsigned char"}));

    // Watches as another writer may have left them, each read back alone.
    const auto watch = [](const char *name, std::uint32_t address, std::uint8_t space, std::uint8_t code,
                          std::uint8_t local, std::uint32_t spare1 = 0, std::uint32_t spare2 = 0) {
        WatchSymbolType w;
        w.Name = name;
        w.Address = address;
        w.Space = space;
        w.TypeCode = code;
        w.Local = local;
        w.Spare1 = spare1;
        w.Spare2 = spare2;
        return w;
    };
    struct Case {
        const char *what;
        WatchSymbolType watch;
        const char *row;
    } cases[] = {
        {"a count at a place neither has", watch("count", 0x30, MS_DATA, T_UCHAR, 0),
         "count|not in scope|0x30|DATA|unsigned char"},
        {"b's count", watch("count", 0x0B, MS_DATA, T_UCHAR, 0), "count| 16 '.'|0x0B|DATA|unsigned char"},
        {"a global the program lacks", watch("gone", 0x09, MS_DATA, T_UCHAR, 0),
         "gone|not in scope|0x09|DATA|unsigned char"},
        {"a type and space changed", watch("result", 0x100, MS_XDATA, T_SLONG, 0),
         "result| 13 '.'|0x08|DATA|unsigned char"},
        {"a local of a function the program lacks", watch("calls", 0x0A, MS_DATA, T_UCHAR, 1, 0x0500, 0x0510),
         "calls|not in scope|0x0A|DATA|unsigned char"},
        {"a local of an older version's file", watch("calls", 0x0A, MS_DATA, T_UCHAR, 1),
         "calls|not in scope|0x0A|DATA|unsigned char"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LegacyWatchLists lists;
        lists.WatchList.push_back(c.watch);
        const std::vector<std::uint8_t> stream = EncodeLegacyWatches(lists);
        WriteFile("EDITED.WCH", stream);
        EXPECT_EQ(Rows(RunProject("CDB", "./main.cdb", until + "--watch-file " + WatchFile("EDITED.WCH"))),
                  std::vector<std::string>{c.row});
    }
}

// The code of OmfProgram: it sets every variable and stops at its last instruction, SJMP $.
std::vector<std::uint8_t> OmfCode(bool rebuilt) {
    const std::vector<std::pair<unsigned, unsigned>> moves =
        rebuilt ? std::vector<std::pair<unsigned, unsigned>>{{0x30, 5},  {0x31, 33}, {0x38, 1},  {0x39, 3},
                                                             {0x3A, 1},  {0x3B, 2},  {0x3C, 10}, {0x3D, 11},
                                                             {0x3E, 12}, {0x3F, 13}, {0x41, 4},  {0x40, 9},
                                                             {0x09, 7},  {0x08, 85}, {0x50, 99}}
                : std::vector<std::pair<unsigned, unsigned>>{{0x30, 33}, {0x38, 1},  {0x39, 1},  {0x3A, 2},
                                                             {0x3C, 10}, {0x3D, 11}, {0x3E, 12}, {0x40, 4},
                                                             {0x41, 9},  {0x08, 7},  {0x50, 99}};
    std::vector<std::uint8_t> bytes;
    for (const auto &[address, value] : moves) // MOV direct,#value
        bytes.insert(bytes.end(), {0x75, std::uint8_t(address), std::uint8_t(value)});
    bytes.insert(bytes.end(), {0x80, 0xFE});
    return bytes;
}

// An OMF-51 program of three modules, as written and rebuilt. As written: MAIN's g at 0x30, pr (struct
// pair {a; unsigned int b}) at 0x38, arr (unsigned char[3]) at 0x3C, gone at 0x50 and main's i at 0x08;
// the statics count of modules A (0x40) and B (0x41). Rebuilt: other before g (g at 0x31), pair with a
// member c between a and b, arr of 4, main's i at 0x09, gone removed and the two counts swapped.
std::vector<std::uint8_t> OmfProgram(bool rebuilt) {
    const auto statics = [](OmfWriter &w, const char *module, unsigned address) {
        w.moduleHeader(module)
            .scope(0, module)
            .symbols(0, {{0, 2, address, 3, "count"}})
            .scope(3, module)
            .moduleEnd(module);
    };
    OmfWriter w;
    w.translatorPath("C51", "C:\\WORK\\PROG.C");
    statics(w, "A", rebuilt ? 0x41 : 0x40);
    w.moduleHeader("MAIN").scope(0, "MAIN");
    if (!rebuilt)
        w.types({OmfWriter::memberList({{0, 3, "a"}, {1, 5, "b"}}), OmfWriter::structTag("pair"),
                 OmfWriter::structure(3, 32, 33), OmfWriter::array({3}, 3)})
            .symbols(1, {{0, 2, 0x30, 3, "g"},
                         {0, 2, 0x38, 34, "pr"},
                         {0, 2, 0x3C, 35, "arr"},
                         {0, 2, 0x50, 3, "gone"}});
    else
        w.types({OmfWriter::memberList({{0, 3, "a"}, {1, 3, "c"}, {2, 5, "b"}}), OmfWriter::structTag("pair"),
                 OmfWriter::structure(4, 32, 33), OmfWriter::array({4}, 3)})
            .symbols(1, {{0, 2, 0x30, 3, "other"},
                         {0, 2, 0x31, 3, "g"},
                         {0, 2, 0x38, 34, "pr"},
                         {0, 2, 0x3C, 35, "arr"}});
    w.scope(2, "main")
        .symbols(0, {{0, 2, rebuilt ? 0x09u : 0x08u, 3, "i"}})
        .scope(5, "main")
        .content(0, OmfCode(rebuilt))
        .scope(3, "MAIN")
        .moduleEnd("MAIN");
    statics(w, "B", rebuilt ? 0x40 : 0x41);
    return w.bytes();
}

// The last instruction of OmfProgram.
std::string OmfStop(bool rebuilt) {
    return rebuilt ? "--until 0x2D" : "--until 0x21";
}

std::string OmfFixture(bool rebuilt) {
    return FixturePath(rebuilt ? "watch/omfwatch_rebuilt.omf" : "watch/omfwatch.omf");
}

// The two builds of OmfProgram are committed for the tests of the main window, which reads them as a
// user's program: they are what the writer makes. VEXO_WRITE_FIXTURES=1 writes them anew.
TEST_F(WatchReadBack, TheCommittedOmfProgramsAreTheWriters) {
    for (const bool rebuilt : {false, true}) {
        const std::vector<std::uint8_t> made = OmfProgram(rebuilt);
        if (std::getenv("VEXO_WRITE_FIXTURES") != nullptr)
            std::ofstream(OmfFixture(rebuilt), std::ios::binary)
                .write(reinterpret_cast<const char *>(made.data()), std::streamsize(made.size()));
        std::ifstream in(OmfFixture(rebuilt), std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), made) << rebuilt;
    }
}

// Watches of the OMF program's variables, pr and arr unfolded, read back into the rebuild: each shows
// its own symbol as the rebuild has it (g at its new place, each count its own module's, main's i at
// its new place), pr and arr unfolded from their new types; gone is "not in scope". Into the program
// they were written for, they come back as they were. In a project whose program has no symbols (the
// rebuild's code as a BIN file) the rows keep their stored places.
TEST_F(WatchReadBack, DefaultWatchesOfARebuiltOmfProgramShowTheirOwnVariables) {
    const auto program = [this](bool rebuilt) {
        fs::copy_file(OmfFixture(rebuilt), dir_ / "prog.omf", fs::copy_options::overwrite_existing);
    };
    program(false);
    const std::string file = WatchFile("prog.wch");
    Keys keys =
        RunProject("OMF", "./prog.omf",
                   OmfStop(false) + " --watch g --watch A:count --watch B:count --watch main/i --watch pr.b" +
                       " --watch 'arr[2]' --watch gone --save-watch " + file);
    const std::map<std::string, std::string> written = {
        {"watch1.value", "33 '!'"}, {"watch2.value", "4 '.'"}, {"watch3.value", "9 '.'"},
        {"watch4.value", "7 '.'"},  {"watch5.value", "258"},   {"watch6.value", "12 '.'"},
        {"watch7.value", "99 'c'"},
    };
    for (const auto &[key, value] : written)
        ASSERT_EQ(keys[key], value) << key;

    program(true);
    EXPECT_EQ(Rows(RunProject("OMF", "./prog.omf", OmfStop(true) + " --watch-file " + file)),
              (std::vector<std::string>{
                  "g|33 '!'|0x31|DATA|unsigned char",
                  "count|4 '.'|0x41|DATA|unsigned char",
                  "count|9 '.'|0x40|DATA|unsigned char",
                  "i|7 '.'|0x09|DATA|unsigned char",
                  "pr|{..}|0x38|DATA|pair",
                  "  |-->a|1 '.'|0x38|DATA|unsigned char",
                  "  |-->c|3 '.'|0x39|DATA|unsigned char",
                  "  |-->b|258|0x3A|DATA|unsigned int",
                  "arr|[..]|0x3C|DATA|[4]unsigned char",
                  "  [0]|10 '.'|0x3C|DATA|unsigned char",
                  "  [1]|11 '.'|0x3D|DATA|unsigned char",
                  "  [2]|12 '.'|0x3E|DATA|unsigned char",
                  "  [3]|13 '.'|0x3F|DATA|unsigned char",
                  "gone|not in scope|0x50|DATA|unsigned char",
              }));

    program(false);
    EXPECT_EQ(Rows(RunProject("OMF", "./prog.omf", OmfStop(false) + " --watch-file " + file)),
              (std::vector<std::string>{
                  "g|33 '!'|0x30|DATA|unsigned char",
                  "count|4 '.'|0x40|DATA|unsigned char",
                  "count|9 '.'|0x41|DATA|unsigned char",
                  "i|7 '.'|0x08|DATA|unsigned char",
                  "pr|{..}|0x38|DATA|pair",
                  "  |-->a|1 '.'|0x38|DATA|unsigned char",
                  "  |-->b|258|0x39|DATA|unsigned int",
                  "arr|[..]|0x3C|DATA|[3]unsigned char",
                  "  [0]|10 '.'|0x3C|DATA|unsigned char",
                  "  [1]|11 '.'|0x3D|DATA|unsigned char",
                  "  [2]|12 '.'|0x3E|DATA|unsigned char",
                  "gone|99 'c'|0x50|DATA|unsigned char",
              }));

    // A program without symbols (the rebuild's code alone): the rows at their stored places, whatever
    // these hold now; the unfolded rows of types the program does not describe are folded.
    WriteFile("prog.bin", OmfCode(true));
    EXPECT_EQ(Rows(RunProject("BIN", "./prog.bin", OmfStop(true) + " --watch-file " + file)),
              (std::vector<std::string>{
                  "g|5 '.'|0x30|DATA|unsigned char", "count|9 '.'|0x40|DATA|unsigned char",
                  "count|4 '.'|0x41|DATA|unsigned char", "i|85 'U'|0x08|DATA|unsigned char",
                  "pr|?|0x38|DATA|?", "arr|?|0x3C|DATA|?", "gone|99 'c'|0x50|DATA|unsigned char"}));
}

// A watch of wprog's nodes (fixtures/watch: struct node {int v; unsigned char tag; struct node *next}
// nodes[3] in XDATA at 2, 6 bytes each) as a file of another build stored it: an array of 2 of a
// structure {v; gone} of 3 bytes, unfolded, its element 0 unfolded. Read back, it shows the program's
// type: three elements of node, element 0 still unfolded, into node's members with the values main gave
// them (nodes[0].next is &nodes[1]).
TEST_F(WatchReadBack, ALegacyWatchWhoseStructureAndArrayChangedShowsTheProgramsType) {
    for (const char *ext : {".c", ".cdb", ".ihx", ".map", ".rst"})
        fs::copy_file(FixturePath(std::string("watch/wprog") + ext), dir_ / (std::string("wprog") + ext));
    LegacyWatchLists lists;
    WatchStructureType old;
    old.TagName = "node";
    old.Size = 3;
    old.Elements = {{"v", T_SINT, 0, 0, 0}, {"gone", T_UCHAR, 2, 0, 0}};
    old.ExpandedFlags = {0, 0};
    old.Rows = {0, 0};
    lists.WatchStructures = {old, old};
    WatchArrayType array;
    array.Dimensions = {2};
    array.ElementCode = T_STRUCTURE;
    array.Descriptors = {0, 1};
    array.ElementSize = 3;
    array.ExpandedFlags = {1, 0};
    array.Rows = {2, 5};
    array.Formats = {0, 0};
    lists.WatchArrays = {array};
    WatchSymbolType nodes;
    nodes.Name = "nodes";
    nodes.Address = 2;
    nodes.Space = MS_XDATA;
    nodes.TypeCode = T_ARRAYS;
    nodes.Expanded = 1;
    lists.WatchList = {nodes};
    WriteFile("NODES.WCH", EncodeLegacyWatches(lists));
    // done() loops until the bound.
    const Keys keys =
        RunProject("CDB", "./wprog.cdb",
                   "--commands main,run --max-steps 20000 --watch-file " + WatchFile("NODES.WCH"), 1);
    EXPECT_EQ(Rows(keys), (std::vector<std::string>{
                              "nodes|[...]|0x000002|XDATA|[3] node",
                              "[0]|{..}|0x000002|XDATA|node",
                              "    |--> v|-50|0x000002|XDATA|signed int",
                              "    |--> tag| 97 'a'|0x000004|XDATA|unsigned char",
                              "    |--> next|0x000008|0x000005|XDATA|* node",
                              "[1]|{..}|0x000008|XDATA|node",
                              "[2]|{..}|0x00000E|XDATA|node",
                          }));
}

// wtype.c as written and rebuilt (-DREBUILT), its watches unfolded: s (struct pair) and its member a;
// w, a struct pair, and its member p (a pointer) then an array of 3; q, a pointer, then a struct pair;
// arr, an array of 2 pointers, and its element 0, then a pointer; r's member p, a pointer, then a
// structure. Read back into the rebuild, each watch whose type changed between structure, array and
// pointer shows its new type folded (its unfolding starts anew, and no other watch takes its old
// unfoldings), as does r's member p; s stays as it was.
TEST_F(WatchReadBack, ALegacyWatchWhoseTypeChangedStartsItsUnfoldingAnew) {
    const std::string file = WatchFile("WTYPE.WCH");
    RunBuildOf("wtype", "wtype", nullptr,
               "--watch s.a --watch '*w.p' --watch '*q' --watch '*arr[0]' --watch '*r.p' --save-watch " +
                   file);
    ASSERT_EQ(Rows(RunBuildOf("wtype", "wtype", nullptr, "--watch-file " + file)),
              (std::vector<std::string>{
                  "s|{..}|0x09|DATA|pair",
                  "  |--> a| 1 '.'|0x09|DATA|unsigned char",
                  "  |--> p|0x400008|0x0A|DATA|* unsigned char",
                  "w|{..}|0x0D|DATA|pair",
                  "  |--> a| 2 '.'|0x0D|DATA|unsigned char",
                  "  |--> p|0x400008|0x0E|DATA|* unsigned char",
                  "    |--> *| 42 '*'|0x0008|IDATA| unsigned char",
                  "q|0x400008|0x11|DATA|* unsigned char",
                  "  |--> *| 42 '*'|0x0008|IDATA| unsigned char",
                  "arr|[...]|0x14|DATA|[2] * unsigned char",
                  "[0]|0x400008|0x14|DATA|* unsigned char",
                  "    |--> *| 42 '*'|0x0008|IDATA| unsigned char",
                  "[1]|0x400008|0x17|DATA|* unsigned char",
                  "r|{..}|0x1A|DATA|rec",
                  "  |--> k| 4 '.'|0x1A|DATA|unsigned char",
                  "  |--> p|0x400008|0x1B|DATA|* unsigned char",
                  "    |--> *| 42 '*'|0x0008|IDATA| unsigned char",
              }));
    EXPECT_EQ(Rows(RunBuildOf("wtype", "wtype_rebuilt", nullptr, "--watch-file " + file)),
              (std::vector<std::string>{
                  "s|{..}|0x09|DATA|pair",
                  "  |--> a| 1 '.'|0x09|DATA|unsigned char",
                  "  |--> p|0x400008|0x0A|DATA|* unsigned char",
                  "w|[...]|0x0D|DATA|[3] unsigned char",
                  "q|{..}|0x10|DATA|pair",
                  "arr|0x400008|0x14|DATA|* unsigned char",
                  "r|{..}|0x17|DATA|rec",
                  "  |--> k| 4 '.'|0x17|DATA|unsigned char",
                  "  |--> p|{..}|0x18|DATA|inner",
              }));
}

// An OMF-51 program whose main has two blocks side by side, each with a local x (0x20, set to 11, and
// 0x21, set to 22): one name and one scope path. Rebuilt, a function init comes before main (every
// scope entry after it renumbered) and the places stay.
std::vector<std::uint8_t> OmfSiblings(bool rebuilt) {
    OmfWriter w;
    w.translatorPath("C51", "C:\\WORK\\PROG.C");
    w.moduleHeader("MAIN").scope(0, "MAIN");
    if (rebuilt) w.scope(2, "init").symbols(0, {{0, 2, 0x22, 3, "k"}}).scope(5, "init");
    w.scope(2, "main")
        .scope(1)
        .symbols(0, {{0, 2, 0x20, 3, "x"}})
        .scope(4)
        .scope(1)
        .symbols(0, {{0, 2, 0x21, 3, "x"}})
        .scope(4)
        .scope(5, "main")
        .content(0, {0x75, 0x20, 11, 0x75, 0x21, 22, 0x80, 0xFE})
        .scope(3, "MAIN")
        .moduleEnd("MAIN");
    return w.bytes();
}

// Watches of both x of OmfSiblings, read back into the program and into its rebuild: each shows its own
// block's x, told apart by its stored place.
TEST_F(WatchReadBack, DefaultWatchesOfSiblingBlocksLocalsOfOneNameShowTheirOwn) {
    const auto run = [this](bool rebuilt, const std::string &arguments) {
        WriteFile("prog.omf", OmfSiblings(rebuilt));
        return RunProject("OMF", "./prog.omf", "--until 0x06 " + arguments);
    };
    const std::string file = WatchFile("prog.wch");
    const Keys keys = run(false, "--watch main/x#1 --watch main/x#2 --save-watch " + file);
    ASSERT_EQ(keys.at("watch2.address"), "0x21");
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "as written");
        EXPECT_EQ(Rows(run(rebuilt, "--watch-file " + file)),
                  (std::vector<std::string>{"x|11 '.'|0x20|DATA|unsigned char",
                                            "x|22 '.'|0x21|DATA|unsigned char"}));
    }
}

// A legacy list read where the program has no symbols (a HEX or BIN program, or none yet) keeps its
// stored places: memlocal's g and one's v show what their places hold; a local whose place holds its
// value only while its function runs (one's v in R7, edited so) cannot say when, and is not in scope.
TEST_F(WatchReadBack, ALegacyListReadWithoutSymbolsKeepsItsPlaces) {
    const std::string file = WatchFile("MEMLOCAL.WCH");
    ASSERT_EQ(RunBuild("memlocal", "one", "--watch g --watch one/v --save-watch " + file)["watch2.value"],
              " 74 'J'");
    ASSERT_EQ(LoadWatchList(Scratch("MEMLOCAL.WCH")), LegacyFileResult::Loaded);
    ASSERT_EQ(LegacyWatches.WatchList.size(), 2u);
    LegacyWatches.WatchList.push_back(LegacyWatches.WatchList[1]);
    LegacyWatches.WatchList[2].Space = MS_REGISTERS;
    LegacyWatches.WatchList[2].Address = 0xFFFFFF07;
    ASSERT_TRUE(SaveWatchList(Scratch("EDITED.WCH")));
    CpuState.Iram[0x08].Value = 33;
    CpuState.Iram[0x0F].Value = 74;
    CpuState.Iram[0x07].Value = 74;
    for (const bool hexProgram : {true, false}) {
        SCOPED_TRACE(hexProgram ? "a HEX program" : "no program");
        ModuleTable.clear();
        if (hexProgram) ModuleTable.push_back({}); // a module without symbols
        ASSERT_EQ(LoadWatchList(Scratch("EDITED.WCH")), LegacyFileResult::Loaded);
        std::vector<std::string> rows;
        for (const LegacyWatchRow &r : BuildLegacyWatchRows())
            rows.push_back(r.Name + "|" + r.Value + "|" + r.Address);
        EXPECT_EQ(rows, (std::vector<std::string>{"g| 33 '!'|0x08", "v| 74 'J'|0x0F", "v|not in scope|R7"}));
    }
}

// Files that name a large type many times, read back in-process. A legacy file of 20 watches of big, an
// array of a million nodes: each copy of its type is a million nodes, so the copies stop at a bound and
// the watches after it show "?"; one watch of a type of 16 million nodes is not copied either. A default file
// of 4 unfolded rows of arr, an array of 65535 elements whose element rows the file does not hold: the rows
// unfolded anew stop at what a file can hold.
TEST_F(WatchReadBack, FilesNamingALargeTypeManyTimesStayBounded) {
    DebugModuleType m;
    m.Name = "big";
    m.Arrays = {{{1000, 1000}, T_UCHAR, 0}};
    m.Symbols = {{"big", 0x100, MS_XDATA, T_ARRAYS, 0, 0}};
    ModuleTable = {m};
    LegacyWatchLists lists;
    for (int k = 0; k < 20; ++k) {
        WatchSymbolType w;
        w.Name = "big";
        w.Address = 0x100;
        w.Space = MS_XDATA;
        w.TypeCode = T_UCHAR;
        lists.WatchList.push_back(w);
    }
    ASSERT_EQ(LoadWatchList(WriteFile("BIG.WCH", EncodeLegacyWatches(lists))), LegacyFileResult::Loaded);
    ASSERT_EQ(LegacyWatches.WatchList.size(), 20u);
    std::size_t nodes = 0;
    for (const WatchArrayType &a : LegacyWatches.WatchArrays)
        nodes += a.ExpandedFlags.size();
    EXPECT_GE(nodes, ArrayNodeCount({1000, 1000}));
    EXPECT_LE(nodes, std::size_t(8) << 20);
    EXPECT_EQ(LegacyWatches.WatchList.front().TypeCode, T_ARRAYS);
    EXPECT_NE(LegacyWatches.WatchList.back().TypeCode, T_ARRAYS);

    // One watch of 16 structures that each hold big's million nodes, added: too large a copy, "?".
    LegacyWatches = {};
    ModuleTable[0].Structures = {{1000000, "s", {{"a", T_ARRAYS, 0, 0}}}};
    ModuleTable[0].Arrays.push_back({{16}, T_STRUCTURE, 0});
    AddLegacyWatch(0, {"many", 0x100, MS_XDATA, T_ARRAYS, 1, 0}, false);
    ASSERT_EQ(LegacyWatches.WatchList.size(), 1u);
    EXPECT_NE(LegacyWatches.WatchList[0].TypeCode, T_ARRAYS);
    EXPECT_TRUE(LegacyWatches.WatchArrays.empty());

    DebugModules = {{"MAIN", {}}};
    DebugArrayTypes = {{65535, T_UCHAR, 0}};
    DebugSymbols = {{"arr", 0x100, T_ARRAYS, 0, MS_XDATA, 0, 0, 0}};
    std::string file("\x05v2.02", 6);
    for (int k = 0; k < 4; ++k) {
        WatchType row;
        row.Name = "arr";
        row.Address = 0x100;
        row.Space = MS_XDATA;
        row.TypeCode = T_ARRAYS;
        row.Expanded = 1;
        row.ScopePath = WatchScopePath(DebugSymbols[0], false);
        const std::vector<std::uint8_t> record = EncodeWatchRecord(row);
        file.append(record.begin(), record.end());
    }
    ASSERT_EQ(LoadWatchDebugList(WriteText("ARR.WCH", file)), WatchFileResult::Loaded);
    EXPECT_LE(WatchDebugList.size(), (std::size_t(64) << 20) / WatchRecordSize);
    EXPECT_EQ(WatchDebugList.size(), 4u + 65535u); // the first unfolds, the others stay folded
}

} // namespace
