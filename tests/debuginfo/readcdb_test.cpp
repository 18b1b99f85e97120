// The SDCC symbol-file reader, on programs compiled by SDCC and on single records.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/TextUtil.h"
#include "app/main/ProgramFiles.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReadCdb : public DebugInfoTest {
  protected:
    // Loads an SDCC program as the program loader does: the HEX image, then the symbol file.
    void LoadSdcc(const std::string &cdb) {
        std::vector<std::uint8_t> image = ReadIhxImage(cdb.substr(0, cdb.size() - 4) + ".ihx");
        CodeMemory.resize(image.size());
        std::copy(image.begin(), image.end(), CodeMemory.begin());
        LegacySymbolMode = true;
        EXPECT_TRUE(ShowReadReport(ReadCdbFile(cdb)));
    }

    // The line records the file's "L:C" records describe for one module, in file order.
    static std::vector<CommentsEntryType> CdbLines(const std::string &cdb, const std::string &file,
                                                   std::uint16_t module) {
        std::vector<CommentsEntryType> lines;
        std::regex re("^L:C\\$" + file + "\\$(\\d+)\\$[^:]*:([0-9A-Fa-f]+)\\r?$");
        std::istringstream in(ReadText(cdb));
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, re))
                lines.push_back(
                    {std::uint32_t(std::stoul(m[2], nullptr, 16)), module, std::uint32_t(std::stoul(m[1]))});
        }
        return lines;
    }

    static const LegacySymbolType *Symbol(const std::vector<LegacySymbolType> &symbols,
                                          const std::string &name) {
        for (const auto &s : symbols)
            if (s.Name == name) return &s;
        return nullptr;
    }

    // "address: shown, expected" of every code address whose line is not the one `runs` gives (the
    // first address of each run of one line's instructions, "FILE:LINE" or "-" for none), nor none
    // where `noLine` holds.
    static std::vector<std::string> WrongLines(const std::vector<std::pair<std::uint32_t, std::string>> &runs,
                                               const std::function<bool(std::uint32_t)> &noLine = {}) {
        std::vector<std::string> wrong;
        for (std::uint32_t a = 0; a < CodeMemory.size(); ++a) {
            const auto after = std::upper_bound(
                runs.begin(), runs.end(), a, [](std::uint32_t x, const auto &run) { return x < run.first; });
            const std::string expected =
                after == runs.begin() || (noLine && noLine(a)) ? "-" : std::prev(after)->second;
            const SourceLocation at = PcSourceLine(a);
            const std::string shown =
                at.Valid() ? FileNamePart(ModuleTable[at.Module].SourceFile) + ":" + std::to_string(at.Line)
                           : "-";
            std::ostringstream row;
            row << std::hex << a << ": " << shown << ", " << expected;
            if (shown != expected) wrong.push_back(row.str());
        }
        return wrong;
    }

    // name -> (block name or level, address) of every local of a module.
    static std::map<std::string, std::pair<std::string, std::uint32_t>> Locals(const DebugModuleType &m) {
        std::map<std::string, std::pair<std::string, std::uint32_t>> out;
        std::string function;
        for (const auto &b : m.Blocks) {
            if (!b.Name.empty()) function = b.Name;
            for (const auto &s : b.Symbols)
                out[s.Name] = {function + "/" + std::to_string(b.Number), s.Address};
        }
        return out;
    }
};

void ExpectLines(const std::vector<CommentsEntryType> &fileOrder) {
    // The line map holds the last record of each address; the records hold all of them, sorted.
    std::map<std::uint32_t, CommentsEntryType> last;
    for (const auto &l : fileOrder)
        last[l.Address] = l;
    for (const auto &[address, l] : last) {
        ASSERT_LT(address, LineMap.size());
        EXPECT_EQ(LineMap[address].Line, l.Line) << std::hex << address;
        EXPECT_EQ(LineMap[address].Module, l.Module) << std::hex << address;
        EXPECT_EQ(LineMap[address].LineStart, 1);
    }
    CommentsTableType sorted;
    for (const auto &l : fileOrder)
        sorted.push_back(l);
    SortLineRecords(sorted);
    ASSERT_EQ(LineRecords.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(LineRecords[i].Address, sorted[i].Address);
        EXPECT_EQ(LineRecords[i].Line, sorted[i].Line);
        EXPECT_EQ(LineRecords[i].Module, sorted[i].Module);
    }
}

TEST_F(ReadCdb, SdccProgramLoadsItsLinesLocalsAndGlobals) {
    std::string cdb = FixturePath("single/single.cdb");
    LoadSdcc(cdb);
    ASSERT_EQ(ModuleTable.size(), 1u);
    const DebugModuleType &m = ModuleTable[0];
    EXPECT_EQ(m.SourceFile, FixturePath("single/single.c"));
    EXPECT_EQ(m.LineCount, 58u);
    EXPECT_EQ(LineMap.size(), CodeMemory.size());
    ExpectLines(CdbLines(cdb, "single\\.c", 0));
    EXPECT_GT(LineRecords.size(), 25u);

    std::vector<std::pair<std::string, int>> blocks;
    for (const auto &b : m.Blocks)
        blocks.emplace_back(b.Name, b.Number);
    EXPECT_EQ(blocks,
              (std::vector<std::pair<std::string, int>>{
                  {"helper", 0}, {"rec", 0}, {"", 1}, {"", 1}, {"main", 0}, {"", 1}, {"", 3}, {"", 4}}));
    auto locals = Locals(m);
    // Register locals hold their register numbers from the least significant byte ("[r6,r7]"), 0xFF
    // where unused; "[]" (no location) leaves every byte unused.
    std::map<std::string, std::pair<std::string, std::uint32_t>> expectedLocals = {
        {"n", {"rec/1", 0xFFFF0706}}, {"r", {"rec/1", 0xFFFFFFFF}},  {"i", {"main/1", 0xFFFF0504}},
        {"sum", {"main/1", 0x14}},    {"t", {"main/3", 0xFFFFFF03}}, {"inner", {"main/4", 0x16}}};
    EXPECT_EQ(locals, expectedLocals);

    struct Global {
        std::string name;
        std::uint32_t address;
        int code, space;
    } globals[] = {{"table", 0x08, T_ARRAYS, MS_DATA},      {"counter", 0x0C, T_SINT, MS_DATA},
                   {"text_ptr", 0x0E, T_POINTERS, MS_DATA}, {"xptr", 0x11, T_POINTERS, MS_DATA},
                   {"file_static", 0x13, T_UCHAR, MS_DATA}, {"flag", 0, T_BIT, MS_BDATA},
                   {"pbyte", 0x01, T_UCHAR, MS_PDATA},      {"arr2", 0x03, T_ARRAYS, MS_XDATA},
                   {"pt", 0x1B, T_STRUCTURE, MS_XDATA},     {"pts", 0x21, T_ARRAYS, MS_XDATA},
                   {"helper", 0x62, 11, MS_CODE},           {"main", 0xA3, 11, MS_CODE},
                   {"P1", 0x90, T_UCHAR, MS_DATA},          {"TR0", 0x8C, T_BIT, MS_BIT}};
    for (const auto &g : globals) {
        SCOPED_TRACE(g.name);
        const LegacySymbolType *s = Symbol(m.Symbols, g.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Address, g.address);
        EXPECT_EQ(s->TypeCode, g.code);
        EXPECT_EQ(s->Space, g.space);
    }
    const auto &arr2 = m.Arrays.at(Symbol(m.Symbols, "arr2")->TypeIndex);
    EXPECT_EQ(arr2.Dimensions, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(arr2.ElementCode, T_SINT);
    const auto &point = m.Structures.at(Symbol(m.Symbols, "pt")->TypeIndex);
    EXPECT_EQ(point.TagName, "point");
    EXPECT_EQ(point.Size, 6u);
    ASSERT_EQ(point.Elements.size(), 3u);
    EXPECT_EQ(point.Elements[1].Name, "y");
    EXPECT_EQ(point.Elements[1].Offset, 2u);
    EXPECT_EQ(point.Elements[2].TypeCode, T_POINTERS);
    const auto &pts = m.Arrays.at(Symbol(m.Symbols, "pts")->TypeIndex);
    EXPECT_EQ(pts.ElementCode, T_STRUCTURE);
    EXPECT_EQ(pts.ElementIndex, Symbol(m.Symbols, "pt")->TypeIndex);
    const auto &xptr = m.Pointers.at(Symbol(m.Symbols, "xptr")->TypeIndex);
    EXPECT_EQ(xptr.Size, 2);
    EXPECT_EQ(xptr.Space, MS_XDATA);
    EXPECT_EQ(xptr.TargetCode, T_SINT);

    std::uint32_t main = 0;
    EXPECT_TRUE(FindMainAddress(main));
    EXPECT_EQ(main, 0xA3u);
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ReadCdb, TwoModuleProgramFindsItsMixedCaseSourceAnywhereCaseDiffers) {
    struct Variant {
        std::string name;
        std::string utilFile; // the other module's source as found on disk
        bool crlf;
    } variants[] = {
        {"as compiled", "Util.c", false}, {"upper case on disk", "UTIL.C", false}, {"CRLF", "Util.c", true}};
    for (const auto &v : variants) {
        SCOPED_TRACE(v.name);
        ResetGlobalState();
        fs::path folder = dir_ / "prog";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char *f : {"main.c", "main.ihx"})
            fs::copy_file(FixturePath(std::string("multi/") + f), folder / f);
        fs::copy_file(FixturePath("multi/Util.c"), folder / v.utilFile);
        std::string text = ReadText(FixturePath("multi/main.cdb"));
        if (v.crlf) text = std::regex_replace(text, std::regex("\n"), "\r\n");
        std::ofstream((folder / "main.cdb").string(), std::ios::binary) << text;

        LoadSdcc((folder / "main.cdb").string());
        ASSERT_EQ(ModuleTable.size(), 2u);
        EXPECT_EQ(ModuleTable[1].Name, "Util");
        EXPECT_EQ(ModuleTable[1].SourceFile, (folder / v.utilFile).string());
        std::vector<CommentsEntryType> lines = CdbLines(FixturePath("multi/main.cdb"), "main\\.c", 0);
        for (const auto &l : CdbLines(FixturePath("multi/main.cdb"), "Util\\.c", 1))
            lines.push_back(l);
        ExpectLines(lines);
        EXPECT_EQ(Locals(ModuleTable[0]), (std::map<std::string, std::pair<std::string, std::uint32_t>>{
                                              {"k", {"main/1", 0xFFFFFF07}}} /* [r7] */));
        // "buf" has an address record but no symbol record: nothing to attach it to.
        EXPECT_EQ(Locals(ModuleTable[1]), (std::map<std::string, std::pair<std::string, std::uint32_t>>{
                                              {"calls", {"util_add/1", 0x0A}}}));
    }
}

TEST_F(ReadCdb, ModuleWithoutItsSourceLendsItsRecordsToThePreviousOne) {
    fs::path folder = dir_ / "prog";
    fs::create_directories(folder);
    for (const char *f : {"main.c", "main.cdb", "main.ihx"})
        fs::copy_file(FixturePath(std::string("multi/") + f), folder / f);
    LoadSdcc((folder / "main.cdb").string());
    ASSERT_EQ(ModuleTable.size(), 1u);
    ExpectLines(CdbLines(FixturePath("multi/main.cdb"), "main\\.c", 0));
    EXPECT_NE(Symbol(ModuleTable[0].Symbols, "util_add"), nullptr);
}

TEST_F(ReadCdb, SourcesAreLookedUpInTheProjectFolderFirst) {
    fs::create_directories(dir_ / "project");
    fs::create_directories(dir_ / "out");
    std::ofstream((dir_ / "project" / "m.c").string()) << "1\n2\n3\n";
    std::ofstream((dir_ / "out" / "m.c").string()) << "1\n";
    std::ofstream((dir_ / "out" / "m.cdb").string()) << "M:m\nL:C$m.c$3$1_0$1:0\n";
    ProjectSettings.ProjectFile = (dir_ / "project" / "m.vxp").string();
    CodeMemory.resize(0x100);
    EXPECT_TRUE(ShowReadReport(ReadCdbFile((dir_ / "out" / "m.cdb").string())));
    ASSERT_EQ(ModuleTable.size(), 1u);
    EXPECT_EQ(ModuleTable[0].SourceFile, (dir_ / "project" / "m.c").string());
    EXPECT_EQ(LineRecords.size(), 1u);
}

// One record after a module "m" whose source has 100 lines.
class CdbRecord : public ReadCdb {
  protected:
    void Read(const std::string &records) {
        std::string source;
        for (int i = 0; i < 100; ++i)
            source += "x\n";
        WriteText("m.c", source);
        CodeMemory.resize(0x200);
        EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("m.cdb", "M:m\n" + records))));
        ASSERT_EQ(ModuleTable.size(), 1u);
    }
    const DebugModuleType &M() { return ModuleTable[0]; }
};

TEST_F(CdbRecord, BaseTypesAndSpacesTable) {
    struct Case {
        std::string record;
        int code, space;
    } cases[] = {
        {"S:G$P0$0$0({1}SC:U),I,0,0", T_UCHAR, MS_DATA},   {"S:G$v$0_0$0({1}SC:S),E,0,0", T_SCHAR, MS_DATA},
        {"S:G$v$0_0$0({2}SI:U),F,0,0", T_UINT, MS_XDATA},  {"S:G$v$0_0$0({4}SL:S),G,0,0", T_SLONG, MS_IDATA},
        {"S:G$v$0_0$0({4}SL:U),D,0,0", T_ULONG, MS_CODE},  {"S:G$v$0_0$0({4}SF:S),C,0,0", T_FLOAT, MS_CODE},
        {"S:G$v$0_0$0({1}SX:U),J,0,0", T_BIT, MS_BIT},     {"S:G$v$0_0$0({1}SB0$1:U),H,0,0", T_BIT, MS_BDATA},
        {"S:G$v$0_0$0({1}SC:U),P,0,0", T_UCHAR, MS_PDATA}, {"S:G$v$0_0$0({2}DF,SV:S),C,0,0", 11, MS_CODE},
        {"S:G$v$0_0$0({1}QQ:U),Z,0,0", 14, MS_CODE},       {"S:Fm$v$0_0$0({1}SC:U),E,0,0", T_UCHAR, MS_DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        ResetGlobalState();
        Read(c.record + "\n");
        ASSERT_EQ(M().Symbols.size(), 1u);
        EXPECT_EQ(M().Symbols[0].TypeCode, c.code);
        EXPECT_EQ(M().Symbols[0].Space, c.space);
    }
}

TEST_F(CdbRecord, PointerTypesTable) {
    struct Case {
        std::string text;
        int size, space, target;
    } cases[] = {{"{3}DG,SC:U", 3, MS_GENERIC, T_UCHAR},      {"{2}DX,SI:S", 2, MS_XDATA, T_SINT},
                 {"{0}DX,SI:S", 2, MS_XDATA, T_SINT},         {"{0}DD,SC:U", 1, MS_DATA, T_UCHAR},
                 {"{0}DG,SC:U", 3, MS_GENERIC, T_UCHAR},      {"{1}DI,SC:U", 1, MS_IDATA, T_UCHAR},
                 {"{1}DP,SC:U", 1, MS_PDATA, T_UCHAR},        {"{2}DC,SC:U", 2, MS_CODE, T_UCHAR},
                 {"{3}DG,DG,SC:U", 3, MS_GENERIC, T_POINTERS}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ResetGlobalState();
        Read("S:G$p$0_0$0(" + c.text + "),E,0,0\n");
        ASSERT_EQ(M().Symbols.at(0).TypeCode, T_POINTERS);
        const auto &p = M().Pointers.at(M().Symbols[0].TypeIndex);
        EXPECT_EQ(p.Size, c.size);
        EXPECT_EQ(p.Space, c.space);
        EXPECT_EQ(p.TargetCode, c.target);
    }
}

TEST_F(CdbRecord, ArrayTypesTable) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> dims;
        int element;
    } cases[] = {{"{20}DA10,SI:S", {10}, T_SINT},
                 {"{24}DA3d,DA4d,SI:S", {3, 4}, T_SINT},
                 {"{6}DA2d,DG,SC:U", {2}, T_POINTERS}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ResetGlobalState();
        Read("S:G$a$0_0$0(" + c.text + "),F,0,0\n");
        const auto &a = M().Arrays.at(M().Symbols.at(0).TypeIndex);
        EXPECT_EQ(a.Dimensions, c.dims);
        EXPECT_EQ(a.ElementCode, c.element);
    }
}

TEST_F(CdbRecord, AddressesAndLinesTable) {
    Read("F:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
         "S:G$counter$0$0({2}SI:S),E,0,0\n"
         "S:Lf$x$1$1({1}SC:U),E,0,0\n"
         "S:Lm.f$y$2_0$7({1}SC:U),E,0,0\n"
         "L:G$counter$0$0:1A\n"
         "L:Lf$x$1$1:2B\n"
         "L:Lm.f$y$2_0$7:2C\n"
         "L:C$m.c$120$1$1:10\n"
         "L:C$M.C$100$1$1:11\n"
         "L:C$m.c$5$1$1:300\n"
         "L:C$other.c$5$1$1:12\n");
    EXPECT_EQ(M().Symbols.at(0).Address, 0x1Au);
    std::vector<std::pair<int, std::size_t>> blocks;
    for (const auto &b : M().Blocks)
        blocks.emplace_back(b.Number, b.Symbols.size());
    EXPECT_EQ(blocks, (std::vector<std::pair<int, std::size_t>>{{0, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(M().Blocks[1].Symbols[0].Address, 0x2Bu);
    EXPECT_EQ(M().Blocks[2].Symbols[0].Address, 0x2Cu);
    ASSERT_EQ(LineRecords.size(), 2u);         // line 120 of 100 and the unknown file are dropped
    EXPECT_EQ(LineRecords[0].Address, 0x300u); // beyond the line map: a record only
    EXPECT_EQ(LineRecords[1].Line, 100u);
    EXPECT_EQ(LineMap[0x11].Line, 100u);
    EXPECT_EQ(LineMap.size(), 0x200u);
}

// A function f from 0x10 with its end label at `label`, g from 0x30: f ends at the return that follows
// its label through moves and pops (its epilogue), at the byte before g where the label is g's start
// (past a naked function's return), else at the label itself.
TEST_F(CdbRecord, AFunctionEndsAtTheReturnItsEndLabelLeadsTo) {
    struct Case {
        const char *name;
        std::uint32_t label;
        std::vector<std::uint8_t> code; // at the label
        std::uint32_t end;
    } cases[] = {
        {"at its return", 0x20, {0x22}, 0x20},
        {"before the moves that load its value", 0x20, {0x8D, 0x82, 0xF5, 0x83, 0x22}, 0x24},
        {"before pops and an interrupt's return", 0x20, {0xD0, 0x08, 0xD0, 0xE0, 0x32}, 0x24},
        {"before a jump", 0x20, {0x80, 0xFE, 0x22}, 0x20},
        {"before more moves than an epilogue holds",
         0x20,
         {0xE5, 0x82, 0xE5, 0x82, 0xE5, 0x82, 0xE5, 0x82, 0xE5, 0x82, 0xE5, 0x82, 0xE5, 0x82, 0xE5, 0x82,
          0x22},
         0x20},
        {"before moves that run into the next function", 0x2C, {0x8D, 0x82, 0xF5, 0x83, 0x22}, 0x2C},
        {"past its return, at the next function", 0x30, {0x22}, 0x2F},
        {"at the last byte of the code", 0x1FF, {0x8D}, 0x1FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetGlobalState();
        CodeMemory.resize(0x200);
        for (std::size_t i = 0; i < c.code.size() && c.label + i < CodeMemory.size(); ++i)
            CodeMemory[c.label + i] = c.code[i];
        std::ostringstream label;
        label << std::hex << std::uppercase << c.label;
        Read("F:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
             "F:G$g$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
             "L:G$f$0$0:10\n"
             "L:G$g$0$0:30\n"
             "L:XG$f$0$0:" +
             label.str() + "\n");
        ASSERT_EQ(M().Blocks.size(), 2u);
        EXPECT_EQ(M().Blocks[0].CodeEnd, c.end);
        ASSERT_EQ(FunctionRanges.size(), 1u);
        EXPECT_EQ(FunctionRanges[0].End, c.end);
    }
}

// A structure of bit-fields of every width from 1 to 16 at bit positions 0 to 15 of the bytes at their
// offsets (SDCC writes 0 to 7; a higher one, written by hand, reaches into the next bytes), unsigned and
// signed, each planted among bits that are all set: every member shows its own bits, with its width in
// its type text, and so it does again after a round trip through the watch file. A width of 0 or above
// 16 is no type that can be read.
TEST_F(CdbRecord, BitFieldsOfEveryWidthAndPositionShowTheirOwnBits) {
    ProjectSettings.FileType = FT_CDB;
    constexpr std::uint32_t At = 0x100;
    XdataMemory.Data.assign(0x1000, 0xFF);
    std::string members;
    std::vector<std::pair<std::string, std::string>> shown; // value and type text of each member
    for (unsigned width = 1; width <= 16; ++width) {
        for (unsigned position = 0; position < 16; ++position) {
            for (const bool sign : {false, true}) {
                const std::uint32_t offset = std::uint32_t(shown.size()) * 4;
                const std::uint32_t bits =
                    (0x5A3Cu * width + 0x1F1u * position + (sign ? 0x93u : 0u)) & ((1u << width) - 1);
                // Planted bit by bit, the first byte holding the lowest bits.
                for (unsigned i = 0; i < width; ++i) {
                    std::uint8_t &byte = XdataMemory.Data[At + offset + (position + i) / 8];
                    const std::uint8_t mask = std::uint8_t(1u << ((position + i) % 8));
                    byte = (bits >> i & 1) != 0 ? byte | mask : byte & std::uint8_t(~mask);
                }
                const bool negative = sign && (bits >> (width - 1) & 1) != 0;
                shown.emplace_back(negative ? std::to_string(std::int32_t(bits) - std::int32_t(1u << width))
                                            : std::to_string(bits),
                                   (sign ? "signed:" : "unsigned:") + std::to_string(width));
                members += "({" + std::to_string(offset) + "}S:S$f" + std::to_string(shown.size()) +
                           "$0_0$0({2}SB" + std::to_string(position) + "$" + std::to_string(width) +
                           (sign ? ":S" : ":U") + "),Z,0,0)";
            }
        }
    }
    for (const char *unreadable : {"{1}SB0$0:U", "{4}SB0$17:U", "{2}SB3:U"}) {
        members += "({0}S:S$bad$0_0$0(" + std::string(unreadable) + "),Z,0,0)";
        shown.emplace_back("?", "?");
    }
    Read("T:Fm$bits[" + members + "]\nS:G$s$0_0$0({2048}STbits:S),F,0,0\nL:G$s$0_0$0:100\n");
    AddLegacyWatch(0, M().Symbols.at(0), false);
    BuildLegacyWatchRows();
    ASSERT_TRUE(ToggleLegacyRow(1));
    const auto membersShown = [](const std::vector<LegacyWatchRow> &rows) {
        std::vector<std::pair<std::string, std::string>> out;
        for (std::size_t r = 1; r < rows.size(); ++r)
            out.emplace_back(rows[r].Value, rows[r].Type);
        return out;
    };
    EXPECT_EQ(membersShown(BuildLegacyWatchRows()), shown);
    ASSERT_TRUE(SaveWatchList(Scratch("BITS.WCH")));
    LegacyWatches = {};
    ASSERT_EQ(LoadWatchList(Scratch("BITS.WCH")), LegacyFileResult::Loaded);
    EXPECT_EQ(membersShown(BuildLegacyWatchRows()), shown);
}

TEST_F(CdbRecord, UnreadableFieldsDropTheirRecordOnly) {
    Read("L:C$m.c$x$1$1:10\n"
         "L:C$m.c$3$1$1:1G\n"
         "S:Lf$x$1$1({1}SC:U),E,0,0\n" // no function f: dropped
         "T:Fm$s[({0}S:S$a$0_0$0({2}SI:S),Z,0,0)]\n"
         "S:G$s$0_0$0({2}STs:S),E,0,0\n"
         "L:C$m.c$4$1$1:20\n");
    ASSERT_EQ(LineRecords.size(), 1u);
    EXPECT_EQ(LineRecords[0].Line, 4u);
    ASSERT_EQ(M().Structures.size(), 1u);
    EXPECT_EQ(M().Structures[0].Size, 2u);
    EXPECT_EQ(M().Symbols.at(0).TypeIndex, 0u);
}

} // namespace

// Records find their symbols, functions and source files by name. With names repeated across modules
// and scopes: an address record of a global reaches every module-level symbol and every global function
// of that name; a static function's record only those of modules named like its file (exactly, also a
// module that comes twice); a line record the first module of the file it names as written, else the
// first module of that file in any case.
TEST_F(ReadCdb, RecordsReachEveryModuleTheirScopeNames) {
    for (const char *source : {"a.c", "b.c", "Util.c", "util.c"})
        WriteText(source, "1\n2\n3\n4\n");
    const auto function = [](const std::string &scopeAndName) {
        return "F:" + scopeAndName + "$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n";
    };
    const std::string counter = "S:G$counter$0_0$0({2}SI:S),E,0,0\n";
    const std::string records = "M:a\n" + function("G$f") + function("Fa$helper") + counter + //
                                "M:b\n" + function("G$f") + function("Fb$helper") + counter + //
                                "M:Util\n" + function("FUtil$helper") +                       //
                                "M:util\n" + function("Futil$helper") +                       //
                                "M:a\n" + function("Fa$helper") +                             //
                                "L:G$counter$0_0$0:30\n"
                                "L:G$f$0_0$0:10\n"
                                "L:XG$f$0_0$0:1F\n"
                                "L:Fa$helper$0_0$0:20\n"
                                "L:XFb$helper$0_0$0:3F\n"
                                "L:Futil$helper$0_0$0:40\n"
                                "L:FUTIL$helper$0_0$0:50\n"
                                "L:C$b.c$1$0$0:60\n"
                                "L:C$A.C$2$0$0:61\n"
                                "L:C$util.c$3$0$0:62\n"
                                "L:C$UTIL.C$4$0$0:63\n";
    CodeMemory.resize(0x100);
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("p.cdb", records))));
    ASSERT_EQ(ModuleTable.size(), 5u);
    // (module, block name, code start, code end) of every block.
    std::vector<std::tuple<std::string, std::string, std::uint32_t, std::uint32_t>> blocks;
    for (const DebugModuleType &m : ModuleTable)
        for (const DebugBlockType &b : m.Blocks)
            blocks.emplace_back(m.Name, b.Name, b.CodeStart, b.CodeEnd);
    EXPECT_EQ(blocks, (decltype(blocks){{"a", "f", 0x10, 0x1F},
                                        {"a", "helper", 0x20, 0},
                                        {"b", "f", 0x10, 0x1F},
                                        {"b", "helper", 0, 0x3F},
                                        {"Util", "helper", 0, 0},
                                        {"util", "helper", 0x40, 0},
                                        {"a", "helper", 0x20, 0}}));
    for (std::size_t m : {0, 1}) {
        ASSERT_EQ(ModuleTable[m].Symbols.size(), 1u);
        EXPECT_EQ(ModuleTable[m].Symbols[0].Address, 0x30u) << m;
    }
    std::vector<std::pair<std::uint32_t, std::uint16_t>> lines;
    for (std::uint32_t address = 0x60; address <= 0x63; ++address)
        lines.emplace_back(address, LineMap[address].Module);
    EXPECT_EQ(lines, (decltype(lines){{0x60, 1}, {0x61, 0}, {0x62, 3}, {0x63, 2}}));
}

// A function record is dropped when a block is already named like its name in lower case; other
// lookups compare names exactly, and the first block of a name takes the records of that name. The
// blocks of locals follow their function's block.
TEST_F(CdbRecord, FunctionNamesKeepTheirCaseAndTheFirstBlockOfANameTakesItsRecords) {
    const std::string function = "$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n";
    Read("F:G$Main" + function + "F:G$Main" + function + "F:G$main" + function + "F:G$MAIN" + function +
         "F:G$after" + function +
         "S:LMain$x$1$1({1}SC:U),E,0,0\n"
         "S:Lmain$y$1$1({1}SC:U),E,0,0\n"
         "L:G$Main$0_0$0:10\n"
         "L:G$main$0_0$0:20\n"
         "L:XG$main$0_0$0:2F\n"
         "L:G$MAIN$0_0$0:30\n"
         "L:LMain$x$1$1:40\n"
         "L:Lmain$y$1$1:50\n");
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::vector<std::uint32_t>>> blocks;
    for (const DebugBlockType &b : M().Blocks) {
        std::vector<std::uint32_t> addresses;
        for (const LegacySymbolType &s : b.Symbols)
            addresses.push_back(s.Address);
        blocks.emplace_back(b.Name, b.CodeStart, b.CodeEnd, addresses);
    }
    EXPECT_EQ(blocks, (decltype(blocks){{"Main", 0x10, 0, {}},
                                        {"", 0, 0, {0x40}},
                                        {"Main", 0, 0, {}},
                                        {"main", 0x20, 0x2F, {}},
                                        {"", 0, 0, {0x50}},
                                        {"after", 0, 0, {}}}));
}

// A read into tables that hold modules already (the records of a module without its source attach to
// the module before it, here one of the earlier read): its records find those modules' functions,
// symbols and source files as they find their own, and its blocks of locals follow those already there.
TEST_F(ReadCdb, ARecordFindsTheModulesOfAnEarlierRead) {
    WriteText("a.c", "1\n2\n");
    CodeMemory.resize(0x100);
    const std::string first = "M:a\n"
                              "F:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
                              "S:G$v$0_0$0({1}SC:U),E,0,0\n"
                              "S:Lf$a$1$1({1}SC:U),E,0,0\n";
    const std::string second = "M:gone\n"
                               "F:G$g$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
                               "S:Lf$b$1$1({1}SC:U),E,0,0\n"
                               "L:G$f$0_0$0:10\n"
                               "L:G$g$0_0$0:20\n"
                               "L:G$v$0_0$0:30\n"
                               "L:C$a.c$2$0$0:40\n";
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("first.cdb", first))));
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("second.cdb", second))));
    ASSERT_EQ(ModuleTable.size(), 1u);
    // (block name, or its first symbol's, and its code start) of every block.
    std::vector<std::pair<std::string, std::uint32_t>> blocks;
    for (const DebugBlockType &b : ModuleTable[0].Blocks)
        blocks.emplace_back(b.Symbols.empty() ? b.Name : b.Symbols[0].Name, b.CodeStart);
    EXPECT_EQ(blocks, (decltype(blocks){{"f", 0x10}, {"a", 0}, {"b", 0}, {"g", 0x20}}));
    EXPECT_EQ(ModuleTable[0].Symbols.at(0).Address, 0x30u);
    EXPECT_EQ(LineMap[0x40].Line, 2u);
}

// SDCC's output of modules sharing names (fixtures/names): a.c and b.c each have a static "count" and
// a static function "init" with a static local "calls"; Util.c and util.c differ only in case, util.c
// being the longer. Each module's static, function and local keeps its own address, and each file its
// own lines, util.c's past Util.c's length too.
TEST_F(ReadCdb, ModulesSharingNamesKeepTheirOwnStaticsLocalsAndLines) {
    const std::string cdb = FixturePath("names/main.cdb");
    LoadSdcc(cdb);
    std::vector<std::string> modules;
    for (const DebugModuleType &m : ModuleTable)
        modules.push_back(m.Name + " " + FileNamePart(m.SourceFile));
    ASSERT_EQ(modules,
              (std::vector<std::string>{"main main.c", "a a.c", "b b.c", "Util Util.c", "util util.c"}));
    struct Static {
        std::size_t module;
        std::string name;
        std::uint32_t address;
    } statics[] = {{1, "count", 0x09}, {2, "count", 0x0B}, {1, "init", 0x7D}, {2, "init", 0x91}};
    for (const Static &s : statics) {
        SCOPED_TRACE(s.name + " of " + ModuleTable[s.module].Name);
        const LegacySymbolType *symbol = Symbol(ModuleTable[s.module].Symbols, s.name);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->Address, s.address);
        EXPECT_TRUE(symbol->FileScope);
    }
    EXPECT_EQ(Locals(ModuleTable[1]),
              (std::map<std::string, std::pair<std::string, std::uint32_t>>{{"calls", {"init/1", 0x0A}}}));
    EXPECT_EQ(Locals(ModuleTable[2]),
              (std::map<std::string, std::pair<std::string, std::uint32_t>>{{"calls", {"init/1", 0x0C}}}));
    for (const auto &[module, start, end] : {std::tuple{1, 0x7Du, 0x85u}, std::tuple{2, 0x91u, 0x9Bu}}) {
        ASSERT_EQ(ModuleTable[module].Blocks.at(0).Name, "init");
        EXPECT_EQ(ModuleTable[module].Blocks[0].CodeStart, start);
        EXPECT_EQ(ModuleTable[module].Blocks[0].CodeEnd, end);
    }
    std::vector<CommentsEntryType> lines;
    const char *files[] = {"main\\.c", "a\\.c", "b\\.c", "Util\\.c", "util\\.c"};
    for (std::uint16_t m = 0; m < 5; ++m)
        for (const CommentsEntryType &l : CdbLines(cdb, files[m], m))
            lines.push_back(l);
    ExpectLines(lines);
    EXPECT_EQ(LineMap[0xC8].Line, 18u); // util.c's line beyond Util.c's five
    // Both statics are entries of the public list, each naming its own module's symbol.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> counts;
    for (const PublicSymbolType &p : PublicSymbols)
        if (p.Name == "count")
            counts.emplace_back(p.Module, ModuleTable[p.Module].Symbols[p.SymbolIndex].Address);
    EXPECT_EQ(counts, (decltype(counts){{1, 0x09}, {2, 0x0B}}));
}

// Util.c gone, util.c there: module Util is not given util.c, the file module util is named after. Its
// lines are those of a missing file; util's stay util's.
TEST_F(ReadCdb, ASourceFoundOnlyInTheCaseOfAnotherModulesNameIsThatModules) {
    for (const char *f : {"main.c", "a.c", "b.c", "util.c", "main.cdb", "main.ihx"})
        fs::copy_file(FixturePath(std::string("names/") + f), dir_ / f);
    LoadSdcc(Scratch("main.cdb"));
    std::vector<std::string> modules;
    for (const DebugModuleType &m : ModuleTable)
        modules.push_back(m.Name + " " + FileNamePart(m.SourceFile));
    ASSERT_EQ(modules, (std::vector<std::string>{"main main.c", "a a.c", "b b.c", "util util.c"}));
    const std::string cdb = FixturePath("names/main.cdb");
    std::vector<CommentsEntryType> lines;
    const char *files[] = {"main\\.c", "a\\.c", "b\\.c", "util\\.c"};
    for (std::uint16_t m = 0; m < 4; ++m)
        for (const CommentsEntryType &l : CdbLines(cdb, files[m], m))
            lines.push_back(l);
    ExpectLines(lines);
    EXPECT_EQ(MissingSourceLines, (std::map<std::uint32_t, std::string>{{0xA7, "Util.c"}, {0xAD, "Util.c"}}));
}

// SDCC's output of static and global functions of one name (fixtures/names/scope): m1.c's static init
// beside z.c's global init, m1.c's static function tick beside z.c's global variable tick, linked with
// the static's module first and last. Every address has the line of the instruction holding it in
// SDCC's listing, and none outside the program's functions; each function keeps its own code range.
TEST_F(ReadCdb, StaticAndGlobalFunctionsOfOneNameKeepTheirOwnLines) {
    struct Program {
        const char *name;
        // From SDCC's listing: the first address of each run of one line's instructions; "-" from the
        // end of the last function on. The symbol file keeps one of the two records z.c's loop line
        // writes under one name (the later, at its increment): the loop's test stays on line 11.
        std::vector<std::pair<std::uint32_t, std::string>> lines;
        // (module, function, static, first and last address) of init and tick.
        std::vector<std::tuple<std::string, std::string, bool, std::uint32_t, std::uint32_t>> functions;
    };
    const Program programs[] = {
        {"static_first",
         {{0x62, "main.c:13"}, {0x65, "main.c:14"}, {0x6D, "main.c:17"}, {0x6E, "m1.c:7"},  {0x73, "m1.c:8"},
          {0x74, "m1.c:10"},   {0x76, "m1.c:12"},   {0x78, "m1.c:13"},   {0x7F, "m1.c:14"}, {0x8E, "m1.c:13"},
          {0x91, "m1.c:15"},   {0x93, "m1.c:16"},   {0x94, "m1.c:20"},   {0x9A, "m1.c:21"}, {0x9B, "z.c:8"},
          {0xA1, "z.c:9"},     {0xA2, "z.c:11"},    {0xAB, "z.c:15"},    {0xB9, "z.c:14"},  {0xBC, "z.c:16"},
          {0xBD, "-"}},
         {{"m1", "tick", true, 0x6E, 0x73},
          {"m1", "init", true, 0x74, 0x93},
          {"z", "init", false, 0xA2, 0xBC}}},
        {"global_first",
         {{0x62, "main.c:13"}, {0x65, "main.c:14"}, {0x6D, "main.c:17"}, {0x6E, "z.c:8"},   {0x74, "z.c:9"},
          {0x75, "z.c:11"},    {0x7E, "z.c:15"},    {0x8C, "z.c:14"},    {0x8F, "z.c:16"},  {0x90, "m1.c:7"},
          {0x95, "m1.c:8"},    {0x96, "m1.c:10"},   {0x98, "m1.c:12"},   {0x9A, "m1.c:13"}, {0xA1, "m1.c:14"},
          {0xB0, "m1.c:13"},   {0xB3, "m1.c:15"},   {0xB5, "m1.c:16"},   {0xB6, "m1.c:20"}, {0xBC, "m1.c:21"},
          {0xBD, "-"}},
         {{"z", "init", false, 0x75, 0x8F},
          {"m1", "tick", true, 0x90, 0x95},
          {"m1", "init", true, 0x96, 0xB5}}},
    };
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        ResetGlobalState();
        LoadSdcc(FixturePath(std::string("names/scope/") + p.name + ".cdb"));
        EXPECT_EQ(WrongLines(p.lines), std::vector<std::string>{});
        std::vector<std::tuple<std::string, std::string, bool, std::uint32_t, std::uint32_t>> functions;
        for (const DebugModuleType &m : ModuleTable)
            for (const DebugBlockType &b : m.Blocks)
                if (b.Name == "init" || b.Name == "tick")
                    functions.emplace_back(m.Name, b.Name, b.FileScope, b.CodeStart, b.CodeEnd);
        EXPECT_EQ(functions, p.functions);
    }
}

// SDCC's end labels in a large-model program (fixtures/epilogue): offset's before the moves that load
// the value it returns ("mov dpl,r5; mov dph,a; ret"), bump's at its return, the naked step's past its
// return, where main starts. Every byte of each function up to its return has the line of the
// instruction holding it in SDCC's listing, none after main's; so also with the end labels' records
// before every other address record. Without offset's end label the reader knows no
// range of it: only its line starts have their lines. Without the image (an empty line map) no
// address has a line.
TEST_F(ReadCdb, EveryByteOfAFunctionUpToItsReturnHasItsLine) {
    const std::vector<std::pair<std::uint32_t, std::string>> listing = {
        {0x62, "tails.c:8"},  {0x66, "tails.c:10"}, {0x70, "tails.c:12"}, {0x75, "tails.c:14"},
        {0x7B, "tails.c:15"}, {0x80, "tails.c:16"}, {0x81, "tails.c:22"}, {0x84, "tails.c:26"},
        {0x97, "tails.c:27"}, {0xA3, "tails.c:28"}, {0xA6, "tails.c:29"}, {0xA8, "tails.c:31"},
        {0xA9, "-"}};
    using Ranges = std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>;
    const Ranges toReturns = {
        {"offset", 0x62, 0x74}, {"bump", 0x75, 0x80}, {"step", 0x81, 0x83}, {"main", 0x84, 0xA8}};
    const std::string text = ReadText(FixturePath("epilogue/tails.cdb"));
    // The records other than addresses, the end labels' and the other addresses', each in file order.
    std::string records, ends, addresses, withoutOffsetsEnd;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        (line.rfind("L:X", 0) == 0 ? ends : line.rfind("L:", 0) == 0 ? addresses : records) += line + "\n";
        if (line.rfind("L:XG$offset$", 0) != 0) withoutOffsetsEnd += line + "\n";
    }
    const std::set<std::uint32_t> offsetsLineStarts = {0x62, 0x66, 0x70};
    struct Variant {
        const char *name;
        std::string cdb;
        std::function<bool(std::uint32_t)> noLine;
        Ranges ranges;
    } variants[] = {
        {"as written", text, {}, toReturns},
        {"end labels first", records + ends + addresses, {}, toReturns},
        {"without offset's end label",
         withoutOffsetsEnd,
         [&](std::uint32_t a) { return a >= 0x62 && a <= 0x74 && offsetsLineStarts.count(a) == 0; },
         {{"offset", 0x62, 0}, {"bump", 0x75, 0x80}, {"step", 0x81, 0x83}, {"main", 0x84, 0xA8}}},
    };
    fs::copy_file(FixturePath("epilogue/tails.c"), dir_ / "tails.c");
    fs::copy_file(FixturePath("epilogue/tails.ihx"), dir_ / "tails.ihx");
    for (const Variant &v : variants) {
        SCOPED_TRACE(v.name);
        ResetGlobalState();
        WriteText("tails.cdb", v.cdb);
        LoadSdcc(Scratch("tails.cdb"));
        ASSERT_EQ(ModuleTable.size(), 1u);
        EXPECT_EQ(WrongLines(listing, v.noLine), std::vector<std::string>{});
        Ranges ranges;
        for (const DebugBlockType &b : ModuleTable[0].Blocks)
            if (!b.Name.empty()) ranges.emplace_back(b.Name, b.CodeStart, b.CodeEnd);
        EXPECT_EQ(ranges, v.ranges);
    }
    ResetGlobalState();
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(Scratch("tails.cdb"))));
    EXPECT_TRUE(LineMap.empty());
    for (std::uint32_t a = 0; a < 0x100; ++a)
        EXPECT_FALSE(PcSourceLine(a).Valid()) << a;
}

// Static and global functions of one name: a global's address records reach the global functions of its
// name only, a static's its own file's static function; a global variable's no function. So in any
// order of the records; also where z's source is missing and its global init, with its local, follows
// m1's static init into module m1, there a function of its own.
TEST_F(ReadCdb, StaticAndGlobalFunctionsOfOneNameAreTwoFunctionsInAnyRecordOrder) {
    WriteText("m1.c", "1\n2\n");
    const std::string records = "M:m1\n"
                                "F:Fm1$init$0_0$0({2}DF,SC:U),C,0,0,0,0,0\n"
                                "F:Fm1$tick$0_0$0({2}DF,SC:U),C,0,0,0,0,0\n"
                                "S:Lm1.init$n$1_0$3({1}SC:U),R,0,0,[r7]\n"
                                "M:z\n"
                                "F:G$init$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
                                "S:G$tick$0_0$0({1}SC:U),E,0,0\n"
                                "S:Lz.init$k$1_0$3({1}SC:U),R,0,0,[r6]\n";
    const std::vector<std::string> addresses = {
        "L:Fm1$init$0$0:10\n", "L:XFm1$init$0$0:1F\n", "L:Fm1$tick$0$0:20\n", "L:XFm1$tick$0$0:2F\n",
        "L:G$init$0$0:30\n",   "L:XG$init$0$0:3F\n",   "L:G$tick$0_0$0:9\n"};
    // (module, block name, code range, its symbols) of every block, then (module, symbol, address).
    using Blocks =
        std::vector<std::tuple<std::string, std::string, std::uint32_t, std::uint32_t, std::string>>;
    using Symbols = std::vector<std::tuple<std::string, std::string, std::uint32_t>>;
    const Blocks twoModules = {{"m1", "init", 0x10, 0x1F, ""},
                               {"m1", "", 0, 0, "n"},
                               {"m1", "tick", 0x20, 0x2F, ""},
                               {"z", "init", 0x30, 0x3F, ""},
                               {"z", "", 0, 0, "k"}};
    const Blocks zMissing = {{"m1", "init", 0x10, 0x1F, ""},
                             {"m1", "", 0, 0, "n"},
                             {"m1", "tick", 0x20, 0x2F, ""},
                             {"m1", "init", 0x30, 0x3F, ""},
                             {"m1", "", 0, 0, "k"}};
    for (const bool zThere : {true, false}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(zThere ? "z.c there" : "z.c missing") + (reversed ? ", reversed" : ""));
            ResetGlobalState();
            if (zThere)
                WriteText("z.c", "1\n2\n");
            else
                fs::remove(dir_ / "z.c");
            std::string text = records;
            for (std::size_t r = 0; r < addresses.size(); ++r)
                text += addresses[reversed ? addresses.size() - 1 - r : r];
            CodeMemory.resize(0x100);
            EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("p.cdb", text))));
            Blocks blocks;
            Symbols symbols;
            for (const DebugModuleType &m : ModuleTable) {
                for (const DebugBlockType &b : m.Blocks) {
                    std::string names;
                    for (const LegacySymbolType &s : b.Symbols)
                        names += s.Name;
                    blocks.emplace_back(m.Name, b.Name, b.CodeStart, b.CodeEnd, names);
                }
                for (const LegacySymbolType &s : m.Symbols)
                    symbols.emplace_back(m.Name, s.Name, s.Address);
            }
            EXPECT_EQ(blocks, zThere ? twoModules : zMissing);
            EXPECT_EQ(symbols, (Symbols{{zThere ? "z" : "m1", "tick", 0x09}}));
        }
    }
}

// Statics and static functions' locals of one name in several modules, a module without its source
// (its records attach to the module before it) and a global of that name: each address record reaches
// the symbols of its own scope only, in any order of the records.
TEST_F(ReadCdb, StaticsAndLocalsOfOneNameInManyModulesKeepTheirOwnAddresses) {
    for (const char *source : {"a.c", "b.c", "d.c"})
        WriteText(source, "1\n2\n");
    const auto module = [](const std::string &name) {
        return "M:" + name + "\nF:F" + name + "$init$0_0$0({2}DF,SV:S),C,0,0,0,0,0\nS:F" + name +
               "$count$0_0$0({1}SC:U),E,0,0\nS:L" + name + ".init$i$1_0$2({1}SC:U),E,0,0\n";
    };
    const std::string records = module("a") + module("b") + module("gone") +
                                "M:d\nS:G$count$0_0$0({1}SC:U),E,0,0\n"
                                "L:Lb.init$i$1_0$2:31\n"
                                "L:Fgone$count$0_0$0:22\n"
                                "L:G$count$0_0$0:40\n"
                                "L:La.init$i$1_0$2:30\n"
                                "L:Fb$count$0_0$0:21\n"
                                "L:Lgone.init$i$1_0$2:32\n"
                                "L:Fa$count$0_0$0:20\n";
    CodeMemory.resize(0x100);
    EXPECT_TRUE(ShowReadReport(ReadCdbFile(WriteText("p.cdb", records))));
    // Per module: the module-level symbols' addresses, then each block's symbols' addresses.
    std::vector<std::pair<std::string, std::vector<std::vector<std::uint32_t>>>> seen;
    for (const DebugModuleType &m : ModuleTable) {
        std::vector<std::vector<std::uint32_t>> addresses(1);
        for (const LegacySymbolType &s : m.Symbols)
            addresses[0].push_back(s.Address);
        for (const DebugBlockType &b : m.Blocks) {
            addresses.emplace_back();
            for (const LegacySymbolType &s : b.Symbols)
                addresses.back().push_back(s.Address);
        }
        seen.emplace_back(m.Name, addresses);
    }
    // "gone"'s count and its init went to module b, its init a function of its own there with its local.
    EXPECT_EQ(seen, (decltype(seen){{"a", {{0x20}, {}, {0x30}}},
                                    {"b", {{0x21, 0x22}, {}, {0x31}, {}, {0x32}}},
                                    {"d", {{0x40}}}}));
}
