// simrun --listing: the program window's listing after a run, written to a file, with its keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

#include "tests/disasm/DasmTestSupport.h"
#include "tests/support/run_command.h"

namespace {

// Exit status of one simrun run and the key-value pairs parsed from its combined output.
struct SimrunRun {
    int Status = -1;
    std::map<std::string, std::string> Keys;
};

SimrunRun Simrun(const std::string &arguments) {
    // stderr is merged into the captured output, so keys and messages from both streams are seen.
    const testing_support::CommandRun run =
        testing_support::RunCommand(std::string(SIMRUN_EXE) + " " + arguments + " 2>&1");
    return {run.Status, testing_support::OutputKeys(run.Output)};
}

std::string ReadAll(const std::string &name) {
    // Binary mode keeps the file's bytes as written, so the line counts and the final character
    // can be checked exactly.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SimrunListing, PcInsideAnInstructionIsListedAfterOneRebuild) {
    ScopedWorkFolder folder;
    // SJMP 0x0003; LJMP ... (3 bytes from 2); the SJMP lands inside the LJMP, on SJMP $.
    std::ofstream("jump.bin", std::ios::binary) << std::string("\x80\x01\x02\x80\xFE\x00", 6);
    SimrunRun run = Simrun("--max-steps 1 --listing listing.txt jump.bin");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Keys["PC"], "0x0003");
    // pc_line is zero-based: 0x0003 is the third line of the head below, after 0x0000 and 0x0002.
    EXPECT_EQ(run.Keys["pc_line"], "2");
    EXPECT_EQ(run.Keys["start_points"], "0");
    // The image is padded with zeros to the smallest code memory: NOPs up to its end.
    const std::string text = ReadAll("listing.txt");
    const std::string head = "0x0000  8001      SJMP  0x01\n"
                             "0x0002  0280FE    LJMP  0x80FE\n"
                             "0x0003  80FE      SJMP  0xFE\n"
                             "0x0005  00        NOP\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The file has no final newline, so it has one line more than it has newline characters.
    EXPECT_EQ(std::to_string(std::count(text.begin(), text.end(), '\n') + 1), run.Keys["listing_lines"]);
    EXPECT_NE(text.back(), '\n');
}

TEST(SimrunListing, SourceLinesOfTheDemoProject) {
    ScopedWorkFolder folder;
    const std::string source = std::getenv("VEXO_SOURCE_DIR") ? std::getenv("VEXO_SOURCE_DIR") : ".";
    // The project path is built from VEXO_SOURCE_DIR, or from the current folder when that is
    // unset.
    SimrunRun run = Simrun("--project " + source + "/data/demo/demo.vexo --max-steps 2000 --listing l.txt");
    ASSERT_EQ(run.Status, 1);
    const std::string text = ReadAll("l.txt");
    EXPECT_EQ(std::to_string(std::count(text.begin(), text.end(), '\n') + 1), run.Keys["listing_lines"]);
    // A source line of the demo appears in the listing as a whole line between two newlines.
    EXPECT_NE(text.find("\n    void done(void) {\n"), std::string::npos);
    EXPECT_EQ(run.Keys["start_points"], "0");
    EXPECT_FALSE(run.Keys["pc_line"].empty());
}

TEST(SimrunListing, UnwritableFileFails) {
    ScopedWorkFolder folder;
    // A one-byte image; this test is only about the listing path.
    std::ofstream("nop.bin", std::ios::binary) << std::string(1, '\0');
    // A listing path inside a folder that does not exist makes simrun end with status 2, not the 1
    // of a completed run.
    EXPECT_EQ(Simrun("--max-steps 1 --listing no/such/folder/l.txt nop.bin").Status, 2);
}

} // namespace
