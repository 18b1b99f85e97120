// OMF, OMF2 and CDB projects opened and run headless by simrun --project: the program loaded from
// its debug file runs exactly like its Intel HEX image.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/wait.h>

#include "OmfWriter.h"
#include "test_support.h"
#include "tests/support/run_command.h"

namespace simrun_project_test {

namespace {

namespace fs = std::filesystem;

// Runs simrun with `arguments`, stderr merged into its output, and returns the keys parsed from
// `output`. The run's output is appended to `output`, not put in its place, so the keys come from
// everything gathered there since the caller last cleared it.
std::map<std::string, std::string> Simrun(const std::string &arguments, int &status, std::string &output) {
    // Without VEXO_BINARY_DIR the binary is looked for under build/test, relative to the working
    // directory.
    const char *binary = std::getenv("VEXO_BINARY_DIR");
    std::string command =
        (fs::path(binary ? binary : "build/test") / "tests/support/simrun/simrun").string() + " " +
        arguments + " 2>&1";
    const testing_support::CommandRun run = testing_support::RunCommand(command);
    status = run.Status;
    output += run.Output;
    return testing_support::OutputKeys(output);
}

// Reads the whole file as raw bytes, in binary mode so no line endings are translated.
std::vector<std::uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using SimrunDebugProject = DebugInfoTest;

TEST_F(SimrunDebugProject, ObjectAndSymbolFileProjectsRunLikeTheirImage) {
    const std::string single = FixturePath("single/single");
    // OMF-51: SDCC's object file behind a translator record; OMF2: the image in OMF2 content records.
    OmfWriter omf;
    omf.translatorPath("C51", "single.c");
    std::vector<std::uint8_t> omfBytes = omf.bytes();
    std::vector<std::uint8_t> sdcc = FileBytes(single + ".omf");
    omfBytes.insert(omfBytes.end(), sdcc.begin(), sdcc.end());
    WriteFile("single.omf", omfBytes);
    std::vector<std::uint8_t> image = ReadIhxImage(single + ".ihx");
    OmfWriter omf2;
    omf2.translator("C251 OMF2").module2("SINGLE");
    // The image goes into OMF2 content records of at most 200 bytes each. A 450-byte image gives
    // records at 0, 200 and 400, the last holding 50 bytes, since each record's end is clamped to
    // the image's size.
    for (std::size_t at = 0; at < image.size(); at += 200)
        omf2.content2(
            at, std::vector<std::uint8_t>(image.begin() + std::ptrdiff_t(at),
                                          image.begin() + std::ptrdiff_t(std::min(at + 200, image.size()))));
    WriteFile("single.o2", omf2.bytes());
    for (const char *f : {"single.c", "single.cdb", "single.ihx"})
        fs::copy_file(FixturePath(std::string("single/") + f), dir_ / f);

    const std::string cores =
        std::string(std::getenv("VEXO_SOURCE_DIR") ? std::getenv("VEXO_SOURCE_DIR") : ".") + "/data/INI";
    // The reference run and every project run share the same core directory, step limit and XRAM
    // range, so their states can be compared.
    const std::string run = " --core-dir '" + cores + "' --max-steps 3000 --xram 0:0x30";
    int status = -1;
    std::string output;
    auto reference = Simrun("--arch arvel" + run + " '" + single + ".ihx'", status, output);
    // The image run's status; each project run below must end with this same status.
    ASSERT_EQ(status, 1) << output;

    struct Case {
        std::string type, file;
    } cases[] = {{"CDB", "single.cdb"}, {"OMF", "single.omf"}, {"OMF2", "single.o2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        std::ofstream(Scratch("p.vexo"))
            << "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\n[PROGRAM]\nFILE_TYPE=" << c.type
            << "\nFILE_PATH=./" << c.file << "\nUSE_CODE_FILE=TRUE\n";
        // Cleared because Simrun appends, so the previous case's output would otherwise feed this
        // case's keys.
        output.clear();
        auto keys = Simrun("--project '" + Scratch("p.vexo") + "'" + run, status, output);
        ASSERT_EQ(status, 1) << output;
        for (const char *key : {"steps", "PC", "InstructionCycles", "IRAM", "XRAM"})
            EXPECT_EQ(keys[key], reference[key]) << key;
    }
}

} // namespace

} // namespace simrun_project_test
