// Skip by source line where no line follows, in the main window with a real SDCC program: from the
// program's last line and from library code placed after all of the program's own code, F4 passes one
// instruction and the PC stays inside the program; F7 then steps on to the caller's next line. At the
// program's last instruction F4 leaves the PC where it is, and it never puts the PC on a byte the
// program's file left empty (a closing line one past the image, a gap below a constant table).
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <vector>

#include "app/main/SourceDebug.h"
#include "app/main/ui/MainForm.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::WaitFor;
namespace fs = std::filesystem;

// lastline.map and its listing: main at 0x68 calls finish at 0x6B (line 13) and goes on at 0x6E
// (line 14); finish's line 22 starts at 0x8B, its last line 23 (the closing brace, RET) at 0x90; the
// library's __mulint follows at 0x91 (MOV A,DPL: 2 bytes) and the start-up hook ends the image at
// 0xB2 with its RET at 0xB1. The code memory is 0x100 bytes: past the last line the line map ends there.
constexpr uint32_t Line22 = 0x8B, Line23 = 0x90, Mulint = 0x91, MulintSecond = 0x93, Line14 = 0x6E,
                   LastRet = 0xB1, ImageEnd = 0xB2;

class SkipEndTest : public main_test::MainWindowFixture {
  protected:
    // A program of the fixtures in the scratch folder as the demo's project names its program.
    std::string Project(const std::string &program = "lastline") {
        const fs::path from = main_test::SourceDir() / "tests/main/fixtures";
        for (const char *extension : {".c", ".cdb", ".ihx"})
            fs::copy_file(from / (program + extension), scratch_.dir() / (program + extension));
        std::string text = main_test::ReadText(scratch_.project());
        text.replace(text.find("./demo.cdb"), 10, "./" + program + ".cdb");
        const fs::path project = scratch_.dir() / (program + ".vexo");
        main_test::WriteText(project, text);
        return project.string();
    }
    void Press(Qt::Key key) {
        QTest::keyClick(form_.get(), key);
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    // Opened and stepped by line into finish's line 22: into finish, then over the library call.
    void OpenAtLine22() {
        Open(Project()); // stopped at main
        ASSERT_FALSE(PrgWinOpen);
        for (int i = 0; i < 3; ++i)
            Press(Qt::Key_F7);
        ASSERT_EQ(CpuState.Pc, Line22);
    }
};

TEST_F(SkipEndTest, SkipWhereNoLineFollowsPassesOneInstructionInsideTheProgram) {
    OpenAtLine22();
    ASSERT_TRUE(IsLineStart(Line23));
    ASSERT_EQ(CodeMemory.size(), 0x100u);
    struct Skip {
        const char *from;
        uint32_t pc; // after F4
    };
    const Skip skips[] = {{"line 22: to the last line", Line23},
                          {"the last line: past its RET, into the library code", Mulint},
                          {"library code after every line: one instruction", MulintSecond}};
    const uint64_t cycles = InstructionCycles;
    for (const Skip &skip : skips) {
        SCOPED_TRACE(skip.from);
        Press(Qt::Key_F4);
        EXPECT_EQ(CpuState.Pc, skip.pc);
        EXPECT_LT(CpuState.Pc, ImageEnd);
    }
    EXPECT_EQ(InstructionCycles, cycles); // Skip executes nothing
    // The step goes on from there: the rest of __mulint runs, and its RET (finish's, skipped) returns
    // to main, whose next line the step stops at.
    Press(Qt::Key_F7);
    EXPECT_EQ(CpuState.Pc, Line14);
    EXPECT_GT(InstructionCycles, cycles);
}

// F4 from the last line walks the library code and the start-up hook one instruction at a time, up to
// the image's last instruction, and there it stays: past it lies no code of the program.
TEST_F(SkipEndTest, SkipAtTheProgramsLastInstructionLeavesThePcThere) {
    OpenAtLine22();
    const uint64_t cycles = InstructionCycles;
    for (int i = 0; i < 40 && CpuState.Pc != LastRet; ++i) {
        Press(Qt::Key_F4);
        ASSERT_LT(CpuState.Pc, ImageEnd);
    }
    ASSERT_EQ(CpuState.Pc, LastRet);
    for (int i = 0; i < 2; ++i) {
        Press(Qt::Key_F4);
        EXPECT_EQ(CpuState.Pc, LastRet);
    }
    EXPECT_EQ(InstructionCycles, cycles);
}

// The program is the bytes its file filled, not its image up to the last one: F4 from main walks the
// lines and never puts the PC on a byte the file left empty.
// - nakedend (nakedend.map and its listing): main at 0x66 loops at line 19 (0x69, LCALL spin) and line
//   20 (0x6E); spin at 0x6F (INC _count, 2 bytes) ends in SJMP $ at 0x71, the image's last instruction,
//   and SDCC writes spin's closing line at 0x73, one past the image: F4 at spin's line stays there.
// - hightable: main at 0x66 ends in its RET at 0x76 (line 18), the code's last byte; the constant table
//   fills 0x200 to 0x203, and the bytes between the code and the table are no program: F4 at the RET
//   stays there.
TEST_F(SkipEndTest, SkipByLineNeverPutsThePcOnAByteTheProgramDoesNotHold) {
    const struct {
        const char *program;
        std::vector<uint32_t> pcs; // after each F4, the last one at the end
    } cases[] = {{"nakedend", {0x69, 0x6E, 0x6F}}, {"hightable", {0x6D, 0x76}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        Open(Project(c.program)); // stopped at main
        ASSERT_EQ(CpuState.Pc, 0x66u);
        ASSERT_FALSE(PrgWinOpen);
        const uint64_t cycles = InstructionCycles;
        std::vector<uint32_t> pcs;
        for (std::size_t i = 0; i < c.pcs.size() + 2; ++i) {
            Press(Qt::Key_F4);
            pcs.push_back(CpuState.Pc);
        }
        std::vector<uint32_t> expected = c.pcs;
        expected.insert(expected.end(), 2, c.pcs.back());
        EXPECT_EQ(pcs, expected);
        EXPECT_EQ(InstructionCycles, cycles);
        CloseProject();
    }
}

} // namespace
