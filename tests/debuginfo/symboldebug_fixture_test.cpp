// The OMF-51 project behind the default explorer's picture: written here by the test writer and
// committed; the test checks that the committed file is what the writer makes and what the
// explorer shows of it. VEXO_WRITE_FIXTURES=1 writes it anew.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "OmfWriter.h"
#include "app/debuginfo/SymbolTree.h"
#include "app/debuginfo/omf51.h"
#include "app/main/ProgramFiles.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

// The chained writer calls lay out the records in file order. The symbols given after each scope
// call become that scope's children in the explorer. For example, "t" follows the unnamed scope(1)
// inside "main", and the test expects it as "EXPLORER/main/Block/t".
std::vector<std::uint8_t> ExplorerProgram() {
    OmfWriter w;
    w.translatorPath("C51", "C:\\WORK\\EXPLORER.C")
        .moduleHeader("EXPLORER")
        .scope(0, "EXPLORER")
        .types({OmfWriter::array({8}, 3), OmfWriter::pointer(1, 3, 0, 2), OmfWriter::function(0)})
        .symbols(1, {{0, 2, 0x30, 3, "ticks"},
                     {0, 1, 0x0000, 32, "table"},
                     {0, 2, 0x32, 33, "cursor"},
                     {0, 2, 0x90, 2, "P1"},
                     {0, 4, 0xAF, 1, "EA"}})
        .symbols(0, {{0, 5, 0x0010, 34, "main"}, {0, 5, 0x0020, 34, "count"}})
        .scope(2, "main")
        .symbols(0, {{0, 2, 0x08, 4, "i"}})
        .scope(1)
        .symbols(0, {{0, 2, 0x0A, 2, "t"}})
        .scope(4)
        .scope(5, "main")
        .scope(2, "count")
        .symbols(0, {{0, 2, 0x0B, 2, "n"}})
        .scope(5, "count")
        .content(0x0000, {0x02, 0x00, 0x10})
        .content(0x0010, {0x12, 0x00, 0x20, 0x80, 0xFE})
        .content(0x0020, {0x05, 0x30, 0x22})
        .lines({{0x10, 5}, {0x13, 6}, {0x20, 10}, {0x22, 11}})
        .scope(3, "EXPLORER")
        .moduleEnd("EXPLORER");
    // The test compares these bytes one for one with the committed file. Any change to the calls
    // above therefore needs the fixture written again with VEXO_WRITE_FIXTURES set.
    return w.bytes();
}

using SymbolDebugFixture = DebugInfoTest;

TEST_F(SymbolDebugFixture, TheCommittedProgramIsTheWritersAndShowsItsSymbols) {
    const std::string path = FixturePath("symboldebug/explorer.omf");
    const std::vector<std::uint8_t> made = ExplorerProgram();
    // Only presence is checked, so any value, even an empty one, writes the file. Writing comes
    // before reading, so the comparison below then passes and the explorer checks run on the new
    // file.
    if (std::getenv("VEXO_WRITE_FIXTURES") != nullptr) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(made.data()), std::streamsize(made.size()));
    }
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty vector. The EXPECT_EQ below then fails but lets the test go
    // on to the load.
    const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(committed, made);
    // The load must report success, otherwise the row checks stop here.
    ASSERT_TRUE(ShowReadReport(LoadOmf51File(path)));
    const std::vector<SymbolTreeRow> rows = DefaultSymbolRows();
    std::vector<std::string> paths;
    for (std::size_t r = 0; r < rows.size(); ++r)
        paths.push_back(SymbolRowPath(rows, r));
    // Each path only has to appear somewhere among the rows. Order and extra rows are not checked.
    for (const char *expected :
         {"Global Symbols/EA", "Global Symbols/P1", "EXPLORER/ticks", "EXPLORER/table", "EXPLORER/main",
          "EXPLORER/main/i", "EXPLORER/main/Block/t", "EXPLORER/count/n"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;
}

} // namespace
