// simrun on an SDCC program whose structures SDCC describes after their first use (fixtures/structs):
// a cell before the pair it holds, an anonymous typedef before the cell, and with --stack-auto the
// records of a function's locals before every structure's. Built in both forms and read with its
// records in every order a tool may write them, each member a watch names shows the value the program
// gave it; a structure never defined is an empty one; other.c's pair, of another layout, stays its own,
// also where other.c is missing and its records attach to the module before it. Bit-fields
// (bitfields.c), in every space and every record order, show their own bits.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A symbol file's lines, each module's records (from its "M:" line on) apart.
using Sections = std::vector<std::vector<std::string>>;

bool IsType(const std::string &line) {
    return line.rfind("T:", 0) == 0;
}

// Each module's structure records moved as `place` puts them: (the module's other records, its
// structure records) -> the module's records.
Sections MoveTypes(const Sections &sections,
                   const std::function<std::vector<std::string>(std::vector<std::string>,
                                                                std::vector<std::string>)> &place) {
    Sections moved;
    for (const std::vector<std::string> &section : sections) {
        std::vector<std::string> others, types;
        for (const std::string &line : section)
            (IsType(line) ? types : others).push_back(line);
        moved.push_back(place(others, types));
    }
    return moved;
}

struct Order {
    const char *name;
    std::function<Sections(const Sections &)> apply;
};

const Order Orders[] = {
    {"as written", [](const Sections &s) { return s; }},
    {"structures reversed",
     [](const Sections &sections) {
         Sections reversed = sections;
         for (std::vector<std::string> &section : reversed) {
             std::vector<std::string> types;
             for (const std::string &line : section)
                 if (IsType(line)) types.push_back(line);
             for (std::string &line : section)
                 if (IsType(line)) {
                     line = types.back();
                     types.pop_back();
                 }
         }
         return reversed;
     }},
    {"structures before the module's other records",
     [](const Sections &sections) {
         return MoveTypes(sections, [](std::vector<std::string> others, std::vector<std::string> types) {
             others.insert(others.begin() + 1, types.begin(), types.end()); // after the "M:" line
             return others;
         });
     }},
    {"structures after the module's other records",
     [](const Sections &sections) {
         return MoveTypes(sections, [](std::vector<std::string> others, std::vector<std::string> types) {
             others.insert(others.end(), types.begin(), types.end());
             return others;
         });
     }},
};

class SimrunStructs : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        for (const char *f : {"structs.c", "other.c", "bitfields.c"})
            fs::copy_file(FixturePath(std::string("structs/") + f), dir_ / f);
    }

    // `program` (structs or structs_auto) as p.ihx, p.map (its stack's frame pointer) and p.cdb, its
    // records in `order`, with a project.
    void Write(const std::string &program, const Order &order) {
        for (const char *ext : {".ihx", ".map"})
            fs::copy_file(FixturePath("structs/" + program + ext), dir_ / (std::string("p") + ext),
                          fs::copy_options::overwrite_existing);
        std::ifstream in(FixturePath("structs/" + program + ".cdb"));
        Sections sections;
        for (std::string line; std::getline(in, line);) {
            if (sections.empty() || line.rfind("M:", 0) == 0) sections.emplace_back();
            sections.back().push_back(line);
        }
        std::string text;
        for (const std::vector<std::string> &section : order.apply(sections))
            for (const std::string &line : section)
                text += line + "\n";
        WriteText("p.cdb", text);
        WriteText("p.vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\n[PROGRAM]\n"
                            "FILE_TYPE=CDB\nFILE_PATH=./p.cdb\nUSE_CODE_FILE=TRUE\n");
    }

    // Runs the program to the line of `source` marked `stop` and shows each watch; expression -> the
    // watch's `key` (its value, its type...).
    std::map<std::string, std::string> Watch(const std::string &source, const std::string &stop,
                                             const std::vector<std::string> &watches, int status = 0,
                                             const std::string &key = "value") {
        std::string arguments = "--project '" + Scratch("p.vexo") + "' --break-line " + source + ":" +
                                std::to_string(StopLine(Scratch(source), stop)) + " --commands run";
        for (const std::string &w : watches)
            arguments += " --watch '" + w + "'";
        const SimrunResult run = RunSimrun(arguments);
        EXPECT_EQ(run.Status, status) << run.Output;
        std::map<std::string, std::string> shown;
        for (std::size_t n = 1; n <= watches.size(); ++n)
            shown[watches[n - 1]] = run.Keys.count("watch" + std::to_string(n) + "." + key) != 0
                                        ? run.Keys.at("watch" + std::to_string(n) + "." + key)
                                        : "(none)";
        return shown;
    }

    // Each of the builds `programs` of `source`, its records in every order, run to each stop: every
    // watch of the stop shows its value (expression -> value).
    void ExpectInEveryOrder(const std::string &source, const std::vector<std::string> &programs,
                            const std::map<std::string, std::map<std::string, std::string>> &byStop) {
        for (const std::string &program : programs) {
            for (const Order &order : Orders) {
                SCOPED_TRACE(program + ", " + order.name);
                Write(program, order);
                for (const auto &[stop, expected] : byStop) {
                    std::vector<std::string> watches;
                    for (const auto &[expression, value] : expected)
                        watches.push_back(expression);
                    EXPECT_EQ(Watch(source, stop, watches), expected);
                }
            }
        }
    }
};

// The values main gave the globals, spread's local copy of c1 with range.hi raised by 10 (on the stack
// with --stack-auto), and other.c's pair; "{...}" is the structure that is never defined, unfolded.
TEST_F(SimrunStructs, MembersOfStructuresDescribedAfterTheirUseShowTheirValuesInAnyRecordOrder) {
    const std::map<std::string, std::string> atMain = {
        {"c1.range.lo", "-5"}, {"c1.range.hi", "7"},       {"cells[1].range.hi", "-200"},
        {"pp->lo", "100"},     {"box.c.range.hi", "1234"}, {"uw.b[0]", " 52 '4'"},
        {"n1.next->v", "22"},  {"other_pair.c", " 3 '.'"}, {"*hidden", "{...}"}};
    const std::map<std::string, std::string> inSpread = {
        {"spread/local.range.lo", "-5"}, {"spread/local.range.hi", "17"}, {"spread/local.key", " 4 '.'"}};
    ExpectInEveryOrder("structs.c", {"structs", "structs_auto"}, {{"main", atMain}, {"spread", inSpread}});
}

// Without other.c its records follow structs.c's into that module: its pair is still a structure of
// its own, with its own members and none of structs.c's pair.
TEST_F(SimrunStructs, AStructureOfAModuleWithoutItsSourceStaysItsOwn) {
    fs::remove(dir_ / "other.c");
    for (const char *program : {"structs", "structs_auto"}) {
        SCOPED_TRACE(program);
        Write(program, Orders[0]);
        EXPECT_EQ(Watch("structs.c", "main", {"other_pair.c", "c1.range.lo", "pp->hi"}),
                  (std::map<std::string, std::string>{
                      {"other_pair.c", " 3 '.'"}, {"c1.range.lo", "-5"}, {"pp->hi", "-200"}}));
        Watch("structs.c", "main", {"other_pair.lo"}, 2); // names no element
    }
}

// Each bit-field member shows its own bits as the program set them, unsigned or signed as its record
// says, with its width in its type text: widths 1 to 16 at bit offsets 0 to 7 and across byte boundaries
// in IDATA; in DATA beside a whole byte; in XDATA, in an array inside a structure and through a pointer
// to a structure named before its definition; in a PDATA union; in CODE; in a function's local
// structure, on the stack with --stack-auto. In any record order.
TEST_F(SimrunStructs, BitFieldsShowTheirOwnBitsInEverySpaceAndRecordOrder) {
    const std::map<std::string, std::string> atMain = {{"g.lo", "5"},
                                                       {"g.mid", "9"},
                                                       {"g.top", "1"},
                                                       {"g.wide", "777"},
                                                       {"g.after", " 66 'B'"},
                                                       {"h.f[1].wide", "1000"},
                                                       {"h.f[1].mid", "9"},
                                                       {"h.next->neg", "-16"},
                                                       {"h.next->pos", "-1"},
                                                       {"h.next->all", "40000"},
                                                       {"h.next->low", "255"},
                                                       {"wi.w1", "1"},
                                                       {"wi.w2", "2"},
                                                       {"wi.w3", "5"},
                                                       {"wi.w4", "9"},
                                                       {"wi.w5", "21"},
                                                       {"wi.w6", "45"},
                                                       {"wi.w7", "100"},
                                                       {"wi.w8", "200"},
                                                       {"wi.w9", "300"},
                                                       {"wi.b1", "1"},
                                                       {"wi.b2", "0"},
                                                       {"wi.b4", "1"},
                                                       {"wi.b7", "1"},
                                                       {"wi.w10", "700"},
                                                       {"wi.w11", "1500"},
                                                       {"wi.w12", "3000"},
                                                       {"wi.w13", "6000"},
                                                       {"wi.w14", "12000"},
                                                       {"wi.w15", "30000"},
                                                       {"wi.w16", "60000"},
                                                       {"u.n.lo", "12"},
                                                       {"u.n.hi", "11"},
                                                       {"u.w13", "6844"},
                                                       {"c_later.neg", "-9"},
                                                       {"c_later.pos", "3"},
                                                       {"c_later.all", "65535"},
                                                       {"c_later.low", "200"}};
    const std::map<std::string, std::string> inProbe = {{"probe/local.lo", "2"},
                                                        {"probe/local.mid", "15"},
                                                        {"probe/local.top", "0"},
                                                        {"probe/local.wide", "513"},
                                                        {"probe/local.after", " 1 '.'"}};
    ExpectInEveryOrder("bitfields.c", {"bitfields", "bitfields_auto"},
                       {{"main", atMain}, {"probe", inProbe}});
    EXPECT_EQ(Watch("bitfields.c", "main", {"g.lo", "g.wide", "h.next->neg", "wi.w16", "g.after"}, 0, "type"),
              (std::map<std::string, std::string>{{"g.lo", "unsigned:3"},
                                                  {"g.wide", "unsigned:10"},
                                                  {"h.next->neg", "signed:5"},
                                                  {"wi.w16", "unsigned:16"},
                                                  {"g.after", "unsigned char"}}));
}

} // namespace
