// Watches of module symbols read back into a program relinked since they were written: a watch of a
// module's static shows its own module's static of that name wherever the link put it, or "not in scope"
// where the program no longer has it; a watch of a public global shows the public global of its name.
// The legacy window's "v2.00" files with an SDCC program of a public cnt and four modules' statics cnt,
// linked in every order of four, three and two modules (fixtures/watch/statics); the default window's
// "v2.02" files with an OMF-51 program of the same shape written here.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "OmfWriter.h"
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/main/ProgramFiles.h"
#include "app/model/vars.h"
#include "test_support.h"
#include "watch_readback.h"

namespace {

namespace fs = std::filesystem;

using Keys = WatchReadBack::Keys;

// The builds of fixtures/watch/statics, named by their link order: m the module main (the public cnt,
// 99), 1 to 4 the module sK (its static cnt, 11 x K). Each cnt takes the next byte of DATA from 0x08 in
// link order.
const char *const LinkOrders[] = {
    "m1234", "1m243", "13m24", "134m2", "1423m", "m1432", "2m134", "21m43", "231m4", "2341m",
    "m2413", "2m431", "31m24", "314m2", "3214m", "m3241", "3m412", "34m21", "412m3", "4132m",
    "m4213", "4m231", "43m12", "432m1", "m123",  "1m32",  "21m3",  "231m",  "m312",  "3m21",
    "m234",  "3m14",  "12m4",  "m12",   "21m",   "m1",    "m21",
};

// The value the cnt of a character of a link order holds.
unsigned ValueOf(char c) {
    return c == 'm' ? 99 : 11 * unsigned(c - '0');
}

// A cnt's value as the legacy window shows an unsigned char (the default window without the space).
std::string CharText(unsigned value) {
    const char shown = value == 33 ? '!' : value == 44 ? ',' : value == 99 ? 'c' : '.';
    return " " + std::to_string(value) + " '" + shown + "'";
}

std::string DataAddress(unsigned address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", address);
    return text;
}

// The rows of watches of every count of the build `written` read into the build `read`, each
// NAME|VALUE|ADDRESS + tail: the value `value` gives for its module at its place in `read` (DATA from
// `first` in link order), or "not in scope" at its place in `written` where `read` lacks its module.
std::vector<std::string> Shown(const std::string &name, const std::string &written, const std::string &read,
                               unsigned first, const std::function<std::string(char)> &value,
                               const std::string &tail) {
    std::vector<std::string> rows;
    for (std::size_t k = 0; k < written.size(); ++k) {
        const std::size_t at = read.find(written[k]);
        const bool lacked = at == std::string::npos;
        rows.push_back(name + "|" + (lacked ? "not in scope" : value(written[k])) + "|" +
                       DataAddress(first + unsigned(lacked ? k : at)) + tail);
    }
    return rows;
}

class StaticsReadBack : public WatchReadBack {
  protected:
    // The build of this link order as the project's program, run to main (every cnt holds its value).
    Keys RunLink(const std::string &order, const std::string &arguments) {
        for (const char *source : {"main.c", "s1.c", "s2.c", "s3.c", "s4.c"})
            if (!fs::exists(dir_ / source))
                fs::copy_file(FixturePath(std::string("watch/statics/") + source), dir_ / source);
        for (const char *ext : {".cdb", ".ihx"})
            fs::copy_file(FixturePath("watch/statics/link_" + order + ext),
                          dir_ / (std::string("prog") + ext), fs::copy_options::overwrite_existing);
        return RunProject("CDB", "./prog.cdb", "--commands main " + arguments);
    }

    // The build of this link order loaded as the program loader loads it.
    static void LoadLink(const std::string &order) {
        ClearReaderTables();
        const std::string cdb = FixturePath("watch/statics/link_" + order + ".cdb");
        const std::vector<std::uint8_t> image = ReadIhxImage(cdb.substr(0, cdb.size() - 4) + ".ihx");
        CodeMemory.resize(image.size());
        std::copy(image.begin(), image.end(), CodeMemory.begin());
        LegacySymbolMode = true;
        ProjectSettings.FileType = FT_CDB;
        ASSERT_TRUE(ShowReadReport(ReadCdbFile(cdb)));
    }

    // The "v2.00" stream of a watch of every module's cnt of the program loaded, in module order.
    static std::vector<std::uint8_t> WatchEveryCnt() {
        LegacyWatches = {};
        for (std::size_t m = 0; m < ModuleTable.size(); ++m)
            for (const LegacySymbolType &s : ModuleTable[m].Symbols)
                if (s.Name == "cnt") AddLegacyWatch(m, s, false);
        return EncodeLegacyWatches(LegacyWatches);
    }

    // Rows as NAME|in|ADDRESS or NAME|not in scope|ADDRESS (the memory of a program not run is 0).
    static std::vector<std::string> Bindings() {
        std::vector<std::string> rows;
        for (const LegacyWatchRow &r : BuildLegacyWatchRows())
            rows.push_back(r.Name + "|" + (r.Value == "not in scope" ? r.Value : "in") + "|" + r.Address);
        return rows;
    }
};

// The rebuilds: s1's cnt watched in main + s1 (0x09), then s2 linked before s1 (s2's cnt at 0x09,
// s1's at 0x0A): the watch shows s1's 11 at its new place. s2's cnt watched in main + s2 + s1 (0x09), then
// s2 removed (s1's cnt at 0x09): "not in scope". The public cnt watched at 0x08 in m1234, then linked
// after s2 and s1 (s2's cnt at 0x08): the public's 99 at 0x0A.
TEST_F(StaticsReadBack, AStaticShowsItsOwnModulesStaticAfterARelink) {
    struct Case {
        const char *written, *watch, *read, *row;
    } cases[] = {
        {"m1", "s1:cnt", "m21", "cnt| 11 '.'|0x0A|DATA|unsigned char"},
        {"m21", "s2:cnt", "m1", "cnt|not in scope|0x09|DATA|unsigned char"},
        {"m1234", "main:cnt", "21m", "cnt| 99 'c'|0x0A|DATA|unsigned char"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.watch) + " of " + c.written + " read into " + c.read);
        const std::string file = WatchFile("PROG.WCH");
        const Keys keys = RunLink(c.written, std::string("--watch ") + c.watch + " --save-watch " + file);
        ASSERT_NE(keys.count("watch1.value"), 0u);
        EXPECT_EQ(Rows(RunLink(c.read, "--watch-file " + file)), std::vector<std::string>{c.row});
    }
}

// Watches of the public cnt and of each module's static cnt, written in m1234 and read into every build:
// each shows its own value at the place the build gives it, or "not in scope" (at its stored place)
// where the build lacks its module.
TEST_F(StaticsReadBack, EveryModulesCntInEveryLinkOrder) {
    const std::string file = WatchFile("PROG.WCH");
    const Keys written = RunLink(
        "m1234",
        "--watch main:cnt --watch s1:cnt --watch s2:cnt --watch s3:cnt --watch s4:cnt --save-watch " + file);
    ASSERT_EQ(written.at("watch5.value"), CharText(44));
    for (const std::string read : LinkOrders) {
        SCOPED_TRACE("read into " + read);
        EXPECT_EQ(Rows(RunLink(read, "--watch-file " + file)),
                  Shown(
                      "cnt", "m1234", read, 0x08, [](char c) { return CharText(ValueOf(c)); },
                      "|DATA|unsigned char"));
    }
}

// Every build's watches of every cnt read into every build, in-process: each binds to its own module's
// cnt at the place the reading build gives it, or is "not in scope" where that build lacks the module,
// and again once written back and read.
// Files edited by hand, each read into m1234 and into a relinked 21m43: a watch naming another module
// binds to that module's cnt; one whose spares name no module this debugger writes (a local's function,
// an unknown kind, a module the program lacks) and a name the program lacks are "not in scope"; one
// whose spares are 0 (another program's, an earlier version's) binds as before, by name and stored place.
TEST_F(StaticsReadBack, EveryBuildsWatchesInEveryBuild) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const std::string order : LinkOrders) {
        LoadLink(order);
        files[order] = WatchEveryCnt();
    }
    for (const std::string read : LinkOrders) {
        LoadLink(read);
        for (const std::string written : LinkOrders) {
            SCOPED_TRACE(written + " read into " + read);
            ASSERT_EQ(LoadWatchList(WriteFile("PROG.WCH", files[written])), LegacyFileResult::Loaded);
            const std::vector<std::string> expected = Shown(
                "cnt", written, read, 0x08, [](char) { return "in"; }, "");
            ASSERT_EQ(Bindings(), expected);
            // Written back and read again, as the window's list is when the project closes and reopens.
            ASSERT_TRUE(SaveWatchList(Scratch("AGAIN.WCH")));
            ASSERT_EQ(LoadWatchList(Scratch("AGAIN.WCH")), LegacyFileResult::Loaded);
            ASSERT_EQ(Bindings(), expected);
        }
    }

    LoadLink("m1234");
    LegacyWatchLists m1234;
    ASSERT_TRUE(DecodeLegacyWatches(files["m1234"], m1234));
    ASSERT_EQ(m1234.WatchList.size(), 5u);
    const WatchSymbolType s1 = m1234.WatchList[1], s2 = m1234.WatchList[2];
    ASSERT_NE(s1.Spare1, s2.Spare1); // each names its own module
    ASSERT_EQ(s1.Spare2, s2.Spare2);
    const auto edited = [](WatchSymbolType w, std::uint32_t spare1, std::uint32_t spare2,
                           const char *name = "cnt") {
        w.Spare1 = spare1;
        w.Spare2 = spare2;
        w.Name = name;
        return w;
    };
    const DebugBlockType &function = ModuleTable.at(1).Blocks.at(0); // s1_cnt
    ASSERT_NE(function.CodeEnd, 0u);
    const WatchSpares local = SparesOf(function);
    struct Case {
        const char *what;
        WatchSymbolType watch;
        const char *inM1234, *in21m43;
    } cases[] = {
        {"as written", s1, "cnt|in|0x09", "cnt|in|0x09"},
        {"s2 named", edited(s1, s2.Spare1, s2.Spare2), "cnt|in|0x0A", "cnt|in|0x08"},
        {"a function's spares", edited(s1, local.Spare1, local.Spare2), "cnt|not in scope|0x09",
         "cnt|not in scope|0x09"},
        {"an unknown kind", edited(s1, s1.Spare1, 7), "cnt|not in scope|0x09", "cnt|not in scope|0x09"},
        {"a module the program lacks", edited(s1, s1.Spare1 ^ 0x100, s1.Spare2), "cnt|not in scope|0x09",
         "cnt|not in scope|0x09"},
        {"a name the program lacks", edited(s1, s1.Spare1, s1.Spare2, "cnt2"), "cnt2|not in scope|0x09",
         "cnt2|not in scope|0x09"},
        // By name and the stored place, as before (in 21m43 s1's cnt is at 0x09 too).
        {"spares 0", edited(s1, 0, 0), "cnt|in|0x09", "cnt|in|0x09"},
    };
    for (const char *read : {"m1234", "21m43"}) {
        LoadLink(read);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", read into " + read);
            LegacyWatchLists lists;
            lists.WatchList.push_back(c.watch);
            ASSERT_EQ(LoadWatchList(WriteFile("EDITED.WCH", EncodeLegacyWatches(lists))),
                      LegacyFileResult::Loaded);
            EXPECT_EQ(Bindings(),
                      std::vector<std::string>{std::string(read) == "m1234" ? c.inM1234 : c.in21m43});
        }
    }
}

// The OMF-51 program of the link order: MAIN with a public count (99) and its code, which sets every
// count and stops at SJMP $; the modules S1 to S4 each with a static count (11 x K). Each count takes the
// next byte of DATA from 0x30 in link order.
std::vector<std::uint8_t> OmfStatics(const std::string &order) {
    std::vector<std::uint8_t> code;
    for (std::size_t k = 0; k < order.size(); ++k) // MOV direct,#value
        code.insert(code.end(), {0x75, std::uint8_t(0x30 + k), std::uint8_t(ValueOf(order[k]))});
    code.insert(code.end(), {0x80, 0xFE});
    OmfWriter w;
    w.translatorPath("C51", "C:\\WORK\\PROG.C");
    for (std::size_t k = 0; k < order.size(); ++k) {
        const unsigned address = 0x30 + unsigned(k);
        if (order[k] == 'm') {
            w.moduleHeader("MAIN")
                .scope(0, "MAIN")
                .symbols(1, {{0, 2, address, 3, "count"}})
                .scope(2, "main")
                .scope(5, "main")
                .content(0, code)
                .scope(3, "MAIN")
                .moduleEnd("MAIN");
            continue;
        }
        const std::string module = std::string("S") + order[k];
        w.moduleHeader(module)
            .scope(0, module)
            .symbols(0, {{0, 2, address, 3, "count"}})
            .scope(3, module)
            .moduleEnd(module);
    }
    return w.bytes();
}

// The default window holds the same rule by the scope path its rows carry: watches of MAIN's public
// count and of each module's static count, written in m1234 and read into every link order, each show
// their own value at the place the order gives them, or "not in scope" where the order lacks the module.
TEST_F(StaticsReadBack, DefaultWatchesOfEveryModulesCountInEveryLinkOrder) {
    const auto run = [this](const std::string &order, const std::string &arguments) {
        WriteFile("prog.omf", OmfStatics(order));
        // Until the SJMP $ after the moves.
        return RunProject("OMF", "./prog.omf",
                          "--until " + DataAddress(3 * unsigned(order.size())) + " " + arguments);
    };
    const std::string file = WatchFile("prog.wch");
    const Keys written = run("m1234", "--watch MAIN:count --watch S1:count --watch S2:count --watch S3:count "
                                      "--watch S4:count --save-watch " +
                                          file);
    ASSERT_EQ(written.at("watch5.value"), CharText(44).substr(1));
    for (const std::string read : LinkOrders) {
        SCOPED_TRACE("read into " + read);
        EXPECT_EQ(Rows(run(read, "--watch-file " + file)),
                  Shown(
                      "count", "m1234", read, 0x30, [](char c) { return CharText(ValueOf(c)).substr(1); },
                      "|DATA|unsigned char"));
    }
}

} // namespace
