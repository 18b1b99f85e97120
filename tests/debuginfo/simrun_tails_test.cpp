// simrun on a large-model SDCC program whose offset() has its end label before the moves that load the
// value it returns (fixtures/epilogue: "mov dpl,r5; mov dph,a; ret" from 0x70): at each of those
// instructions the PC has the function's closing line, and its parameter v, kept in R6 and R7, shows
// the value main passed; once offset has returned to main, v is out of scope.
#include <filesystem>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class SimrunTails : public DebugInfoTest {};

TEST_F(SimrunTails, TheMovesAfterAFunctionsEndLabelKeepItsLineAndLocals) {
    for (const char *f : {"tails.c", "tails.cdb", "tails.ihx"})
        fs::copy_file(FixturePath(std::string("epilogue/") + f), dir_ / f);
    WriteText("tails.vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\n[PROGRAM]\n"
                            "FILE_TYPE=CDB\nFILE_PATH=./tails.cdb\nUSE_CODE_FILE=TRUE\n");
    struct Stop {
        const char *until, *line, *v;
    } stops[] = {{"0x70", "tails.c:12", "1000"},
                 {"0x72", "tails.c:12", "1000"},
                 {"0x74", "tails.c:12", "1000"},
                 {"0x8A", "tails.c:26", "not in scope"}};
    for (const Stop &stop : stops) {
        SCOPED_TRACE(stop.until);
        const SimrunResult run = RunSimrun("--project '" + Scratch("tails.vexo") + "' --until " + stop.until +
                                           " --watch offset/v");
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(run.Keys.at("source_line"), stop.line);
        EXPECT_EQ(run.Keys.at("watch1.value"), stop.v);
        EXPECT_EQ(run.Keys.at("watch1.address"), "R6,R7");
    }
}

} // namespace
