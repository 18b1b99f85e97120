// Loading a project's program: Intel HEX and binary images, paths written on Windows, and the
// failures that must leave a usable model behind.
#include <gtest/gtest.h>

#include <map>

#include "app/main/ProgramFiles.h"
#include "app/main/loader.h"
#include "app/model/GlobalReset.h"
#include "app/model/ProjectFile.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "tests/model/project_test_support.h"

namespace {

using project_test::ScratchTest;
namespace fs = std::filesystem;

// Base text of every HEX reader failure; the cases add the "HEX file error: " caption in front,
// and one appends a second line naming the offending record.
const char *const kHexCorrupt = "Selected project source file is corrupted or it is not Intel HEX.";

// Each test works in the scratch folder that ScratchTest provides and resets the global model
// itself before each case, so no case sees code memory, settings or messages left by an earlier
// one.
class LoaderTest : public ScratchTest {
  protected:
    // The texts (caption: text) of the messages shown so far.
    std::vector<std::string> Shown() const {
        // Joining caption and text lets a case check both which reader complained and what it
        // said, e.g. "HEX file error: ...".
        std::vector<std::string> out;
        for (const auto &m : messages.Messages())
            out.push_back(m.caption + ": " + m.text);
        return out;
    }
    // Every per-address table covers the whole code memory.
    void ExpectTablesSized() const {
        // After any load, including a failed one, these per-address tables must be exactly as long
        // as CodeMemory, so that indexing any of them by a code address stays in range.
        EXPECT_EQ(ExecutedMarks.size(), CodeMemory.size());
        EXPECT_EQ(SoftwareBreakpoints.size(), CodeMemory.size());
        EXPECT_EQ(OpcodeBreakpoints.size(), CodeMemory.size());
        EXPECT_EQ(LineMap.size(), CodeMemory.size());
    }
    // Collects the messages shown while the code under test runs; Shown() and Texts() read it, and
    // Clear() empties it between cases.
    platform::MessageRecorder messages;
};

// CodeMemory ends up as the highest loaded address rounded up to the next multiple of 0x100, e.g.
// last byte 0x107 gives 0x200, 0x300 gives 0x400 and 0x10001 gives 0x10100; a record type 04 sets
// the upper address bits, so 0x0001 with offset 0x2000 puts the data at 0x12000.
TEST_F(LoaderTest, HexRecordsAndTheirFaults) {
    struct Case {
        const char *what;
        std::string text;
        std::size_t size;
        std::map<std::size_t, int> bytes; // address -> expected byte
        std::vector<std::string> shown;
    };
    // End-of-file record: no data, type 01, checksum FF.
    const std::string eof = ":00000001FF\n";
    // Each case gives the file text, the expected CodeMemory size (0 when nothing loads), sample
    // bytes by address and the exact messages; faults found after good records keep those records,
    // while faults in the first record leave memory empty.
    const Case cases[] = {
        {"extended address 0x0001 then data at 0x2000",
         ":020000040001F9\n:022000001122AB\n" + eof,
         0x12100,
         {{0x12000, 0x11}, {0x12001, 0x22}, {0x2000, 0}},
         {}},
        {"16 bytes at 0x00F8",
         ":1000F800000102030405060708090A0B0C0D0E0F80\n" + eof,
         0x200,
         {{0xF8, 0x00}, {0x107, 0x0F}},
         {}},
        {"gap between records stays zero",
         ":0100000055AA\n:010300006696\n" + eof,
         0x400,
         {{0x000, 0x55}, {0x001, 0}, {0x300, 0x66}},
         {}},
        {"overlapping records, the later wins",
         ":020010001122BB\n:010011007777\n" + eof,
         0x100,
         {{0x10, 0x11}, {0x11, 0x77}},
         {}},
        {"checksum error keeps what came before",
         ":0100000055AA\n:0100010066FF\n" + eof,
         0x100,
         {{0x00, 0x55}, {0x01, 0}},
         {std::string("HEX file error: ") + kHexCorrupt}},
        {"count longer than the line",
         ":0400000011223344\n" + eof,
         0,
         {},
         {std::string("HEX file error: ") + kHexCorrupt}},
        {"non-hex digit",
         ":0100000055AA\n:01000100G0FF\n" + eof,
         0x100,
         {{0x00, 0x55}},
         {"HEX file error: 'G0' is not a valid integer value"}},
        {"blank lines after the end record", ":0100000055AA\n" + eof + "\n\n\r\n", 0x100, {{0x00, 0x55}}, {}},
        {"blank line before the end record",
         ":0100000055AA\n\n" + eof,
         0x100,
         {{0x00, 0x55}},
         {std::string("HEX file error: ") + kHexCorrupt}},
        {"CRLF lines", ":0100000055AA\r\n:00000001FF\r\n", 0x100, {{0x00, 0x55}}, {}},
        {"cut short before the end record",
         ":0100000055AA\n:01000100",
         0x100,
         {{0x00, 0x55}},
         {std::string("HEX file error: ") + kHexCorrupt}},
        {"a record running across 64 KB",
         ":020000040000FA\n:04FFFE00A1A2A3A475\n" + eof,
         0x10100,
         {{0xFFFE, 0xA1}, {0x10001, 0xA4}},
         {}},
        {"the top of the 24-bit space",
         ":0200000400FFFB\n:04FF0000CAFEBABEBD\n" + eof,
         0x1000000,
         {{0xFFFF00, 0xCA}, {0xFFFF03, 0xBE}},
         {}},
        {"past the 24-bit space",
         ":0200000400FFFB\n:04FFFE00A1A2A3A475\n" + eof,
         0,
         {},
         {std::string("HEX file error: ") + kHexCorrupt +
          "\nLine 2 puts code at 0xFFFFFE, beyond the core's code space (0x1000000 bytes)."}},
        {"binary garbage",
         std::string("\x7f\x45LF\x02\x01\x01\0\0\0", 10),
         0,
         {},
         {std::string("HEX file error: ") + kHexCorrupt}},
        {"empty file", "", 0, {}, {std::string("HEX file error: ") + kHexCorrupt}},
    };
    // Each case begins from a reset model and an empty message list, so sizes and messages belong
    // only to that case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        messages.Clear();
        LoadHexFile(Write("prog.hex", c.text).string());
        EXPECT_EQ(CodeMemory.size(), c.size);
        for (const auto &[address, value] : c.bytes) {
            // Checked first so that a wrong size stops the case instead of indexing past the end
            // of CodeMemory.
            ASSERT_LT(address, CodeMemory.size());
            EXPECT_EQ(CodeMemory[address], value) << std::hex << address;
        }
        EXPECT_EQ(Shown(), c.shown);
    }
}

// A binary image fills memory from address 0, and the size is rounded up to whole kilobytes: 0
// bytes give 0, 1 and 1024 give 1024, and 1025 gives 2048.
TEST_F(LoaderTest, BinaryImagesGrowInKilobytes) {
    struct Case {
        std::size_t length;
        std::size_t size;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1024}, Case{1024, 1024}, Case{1025, 2048}}) {
        ResetGlobalState();
        // Byte i holds i*7 truncated to 8 bits, so misplaced bytes show up and the zero padding
        // after the image can be told apart from loaded data.
        std::string bytes(c.length, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        // Memory is made larger than any expected result beforehand, so the checks show the loader
        // replaces it rather than keeping the old size or contents.
        CodeMemory.resize(4096); // emptied first
        LoadBinFile(Write("prog.bin", bytes).string());
        ASSERT_EQ(CodeMemory.size(), c.size) << c.length;
        for (std::size_t i = 0; i < c.size; ++i) {
            EXPECT_EQ(CodeMemory[i], i < c.length ? static_cast<uint8_t>(i * 7) : 0) << i;
        }
    }
    // None of the four loads may show a message.
    EXPECT_TRUE(messages.Texts().empty());
}

// A project written by the Windows version: CRLF, upper-cased relative paths with backslashes.
TEST_F(LoaderTest, WindowsProjectOpensBesideLowerCaseFiles) {
    // The files on disk have lower-case names, while the project names them in upper or mixed case
    // with backslashes; the three bytes at 0 make a 0x100-byte image whose first byte is 0x02.
    Write("out/prog.hex", ":03000000020003F8\n:00000001FF\n");
    // Three bytes of binary round up to one kilobyte.
    Write("image.bin", std::string("\x75\x81\x30", 3));
    struct Case {
        const char *fileType;
        const char *filePath;
        std::size_t size;
    };
    const Case cases[] = {
        {"HEX", ".\\OUT\\PROG.HEX", 0x100}, {"hex", "OUT\\Prog.Hex", 0x100}, {"BIN", ".\\IMAGE.BIN", 1024}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filePath);
        ResetGlobalState();
        // The project text uses CRLF line ends, as written on Windows.
        ProjectSettings.ProjectFile =
            Write(
                "demo.vexo",
                std::string("[GENERAL]\r\nTYPE=SIMULATOR\r\nARCHITECTURE=Garret\r\n[PROGRAM]\r\nFILE_TYPE=") +
                    c.fileType + "\r\nFILE_PATH=" + c.filePath + "\r\nUSE_CODE_FILE=TRUE\r\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        LoadProgram();
        EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
        ASSERT_EQ(CodeMemory.size(), c.size);
        // A non-zero first byte shows the file's contents were loaded, not just memory of the
        // right size.
        EXPECT_NE(CodeMemory[0], 0);
        ExpectTablesSized();
    }
    EXPECT_TRUE(messages.Texts().empty());
}

// A stored path with doubled separators, "." and ".." steps opens the file in the project's folder, as
// written; one far too long for a path names no file and gets the missing file's message.
TEST_F(LoaderTest, StoredPathFormsOpenTheProjectsOwnFile) {
    // The program sits in Out under the project's folder Proj; every path form below must reach
    // this one file.
    Write("Proj/Out/prog.hex", ":03000000020003F8\n:00000001FF\n");
    // Opens the project from a fresh model and message list, so each path form is judged on its
    // own.
    const auto open = [this](const std::string &filePath) {
        ResetGlobalState();
        messages.Clear();
        ProjectSettings.ProjectFile =
            Write("Proj/demo.vexo", "[GENERAL]\r\nTYPE=SIMULATOR\r\nARCHITECTURE=Garret\r\n"
                                    "[PROGRAM]\r\nFILE_TYPE=HEX\r\nFILE_PATH=" +
                                        filePath + "\r\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        LoadProgram();
    };
    // Doubled and mixed separators, upper case, "." steps, and ".." steps that leave Proj and come
    // back into it; each must load the same 0x100 bytes with no message.
    for (const char *filePath :
         {".//Out/prog.hex", ".\\\\Out\\prog.hex", ".\\/OUT//PROG.HEX", "././/Out//./prog.hex",
          "..//Proj//Out//prog.hex", ".\\..\\\\Proj\\Out\\prog.hex"}) {
        SCOPED_TRACE(filePath);
        open(filePath);
        EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
        EXPECT_EQ(Shown(), std::vector<std::string>());
        ASSERT_EQ(CodeMemory.size(), 0x100u);
        EXPECT_EQ(CodeMemory[0], 0x02);
    }

    // Each "Out\..\" step cancels out, so the path names the right file, but at 8 MB it is far too
    // long; the expected result is the missing-file message and a closed project.
    std::string tooLong = ".\\";
    while (tooLong.size() < (std::size_t(8) << 20))
        tooLong += "Out\\..\\";
    open(tooLong + "Out\\prog.hex");
    EXPECT_EQ(ProjectSettings.ProjectOpen, 0);
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"Program source file Error: The program file do not exists."});
}

// A missing file, an empty path, an absent image and an unreadable OMF file close the project
// (ProjectOpen 0); a corrupt HEX file and a folder leave it open. Every case still leaves the
// tables sized.
TEST_F(LoaderTest, ProgramFileProblemsCloseTheProjectWithTheirMessage) {
    Write("prog.hex", ":0100000055AA\n:00000001FF\n");
    // Only the CDB file exists, with no image beside it, so the CDB case expects the missing-file
    // message.
    Write("demo.cdb", "M:demo\n");
    Write("broken.hex", ":0100000055AA\n:0100010066FF\n:00000001FF\n");
    // A folder named like a HEX file: the path exists, so the HEX reader's own open error is
    // reported, with the system's "Is a directory" text.
    fs::create_directory(dir() / "folder.hex");
    struct Case {
        const char *what;
        uint8_t fileType;
        std::string filePath;
        std::vector<std::string> shown;
        uint8_t projectOpen;
    };
    const std::string missing = "Program source file Error: The program file do not exists.";
    const Case cases[] = {
        {"missing file", FT_HEX, "nothere.hex", {missing}, 0},
        {"empty path", FT_HEX, "", {}, 0},
        {"CDB without its image", FT_CDB, ".\\DEMO.CDB", {missing}, 0},
        {"OMF project whose file is no object file",
         FT_OMF,
         "prog.hex",
         {"OMF file error: Selected project source file is corrupted or it is not Keil OMF."},
         0},
        {"corrupt HEX loads what precedes the fault",
         FT_HEX,
         "broken.hex",
         {std::string("HEX file error: ") + kHexCorrupt},
         1},
        // Something is there: the reader says why it cannot read it.
        {"a folder is no program file",
         FT_HEX,
         "folder.hex",
         {"HEX file error: Cannot open file \"" + (dir() / "folder.hex").string() + "\". Is a directory"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        messages.Clear();
        // The settings are set directly instead of being read from a project file, so each case
        // varies only the file type and path.
        ProjectSettings.ProjectFile = (dir() / "demo.vexo").string();
        ProjectSettings.ProjectOpen = 1;
        ProjectSettings.UseCodeFile = 1;
        ProjectSettings.FileType = c.fileType;
        ProjectSettings.FilePath = c.filePath;
        LoadProgram();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(ProjectSettings.ProjectOpen, c.projectOpen);
        ExpectTablesSized();
    }
}

// The object-file kind decides, whatever the project says; the project file is corrected.
TEST_F(LoaderTest, ObjectFileKindCorrectsTheProjectFileType) {
    // One translator record: type 0x70, length 8 (7 content bytes and a checksum).
    const std::string omf2 = std::string("\x70\x08\x00", 3) + "XX OMF2" + std::string("\x00", 1);
    // Differs from omf2 only in the last character of the translator text, "5" instead of "2";
    // that alone decides the kind.
    const std::string omf51 = std::string("\x70\x08\x00", 3) + "XX OMF5" + std::string("\x00", 1);
    struct Case {
        const char *stated;
        std::string content;
        uint8_t fileType;
        const char *written;
    };
    // The stated type is the opposite of the content's kind. The expected "FILE_TYPE=OMF\n"
    // includes the line end so that it cannot match inside "FILE_TYPE=OMF2".
    const Case cases[] = {{"OMF", omf2, FT_OMF2, "FILE_TYPE=OMF2"},
                          {"OMF2", omf51, FT_OMF, "FILE_TYPE=OMF\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stated);
        ResetGlobalState();
        Write("prog.abs", c.content);
        ProjectSettings.ProjectFile =
            Write("demo.vexo", std::string("[GENERAL]\nTYPE=SIMULATOR\n[PROGRAM]\nFILE_TYPE=") + c.stated +
                                   "\nFILE_PATH=prog.abs\n[OpenWindows]\nPrg=1\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        LoadProgram();
        EXPECT_EQ(ProjectSettings.FileType, c.fileType);
        EXPECT_NE(Read(ProjectSettings.ProjectFile).find(c.written), std::string::npos);
        EXPECT_NE(Read(ProjectSettings.ProjectFile).find("[OpenWindows]\nPrg=1\n"), std::string::npos);
        ExpectTablesSized();
    }
}

// The project names the CDB file in upper case with a backslash; the load is expected to take code
// from the demo.ihx copied beside it.
TEST_F(LoaderTest, SdccImageLoadsThroughItsCdbPath) {
    const fs::path demo = project_test::SourceDir() / "data" / "demo";
    fs::copy_file(demo / "demo.ihx", dir() / "demo.ihx");
    fs::copy_file(demo / "demo.cdb", dir() / "demo.cdb");
    ProjectSettings.ProjectFile = (dir() / "demo.vexo").string();
    ProjectSettings.ProjectOpen = 1;
    ProjectSettings.UseCodeFile = 1;
    ProjectSettings.FileType = FT_CDB;
    ProjectSettings.FilePath = ".\\DEMO.CDB";
    LoadProgram();
    EXPECT_TRUE(LegacySymbolMode);
    EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
    ASSERT_GE(CodeMemory.size(), 0x100u);
    EXPECT_EQ(CodeMemory[0], 0x02); // SDCC's reset vector: LJMP
    ExpectTablesSized();
}

// One byte less than CodeSize KB: 64 KB gives 65535 bytes.
TEST_F(LoaderTest, WithoutProgramFileCodeMemoryIsOneByteLessThanCodeSizeKilobytes) {
    // 0 KB gives an empty memory, 1 KB gives 1023 bytes and 64 KB gives 65535.
    for (uint16_t kb : {uint16_t{0}, uint16_t{1}, uint16_t{64}}) {
        ResetGlobalState();
        ProjectSettings.UseCodeFile = 0;
        ProjectSettings.CodeSize = kb;
        // Old contents of a different size and a non-zero byte show that LoadProgram replaces
        // memory with a zero-filled block.
        CodeMemory.resize(10);
        CodeMemory[0] = 0xAA;
        LoadProgram();
        EXPECT_EQ(CodeMemory.size(), kb == 0 ? 0u : kb * 1024u - 1);
        for (uint8_t byte : CodeMemory)
            ASSERT_EQ(byte, 0);
        ExpectTablesSized();
    }
}

// [PROGRAM] SIZE is bounded by the core's code space; a value that is no number stops the opening.
TEST_F(LoaderTest, CodeSizeIsBoundedByTheCoreCodeSpace) {
    // On Garret, "2" gives 2047 bytes and "64" gives 0xFFFF, while "-1" and "65535" give the whole
    // 0x10000-byte space. On Hollin, 128 gives 0x1FFFF. "4294967295" and "0x" make ReadProjectFile
    // fail.
    struct Case {
        const char *architecture, *size;
        bool read;
        std::size_t bytes;
    } cases[] = {
        {"Garret", "2", true, 2047},      {"Garret", "-1", true, 0x10000}, {"Garret", "65535", true, 0x10000},
        {"Hollin", "128", true, 0x1FFFF}, {"Garret", "64", true, 0xFFFF},  {"Garret", "4294967295", false, 0},
        {"Garret", "0x", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.architecture) + " SIZE=" + c.size);
        ResetGlobalState();
        messages.Clear();
        ProjectSettings.ProjectFile =
            Write("p.vexo", std::string("[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=") + c.architecture +
                                "\n[PROGRAM]\nFILE_TYPE=HEX\nSIZE=" + c.size + "\nUSE_CODE_FILE=FALSE\n")
                .string();
        // A SIZE that cannot be read fails the whole read and shows the caption-less "Error"
        // message, so no load is attempted for that case.
        ASSERT_EQ(ReadProjectFile(), c.read);
        if (!c.read) {
            EXPECT_EQ(Shown(), std::vector<std::string>{"Error: '" + std::string(c.size) +
                                                        "' is not a valid integer value"});
            continue;
        }
        LoadProgram();
        EXPECT_EQ(CodeMemory.size(), c.bytes);
        ExpectTablesSized();
    }
}

// SimNewSession is expected to reload the program, reset the CPU and empty both UART terminal
// buffers while keeping the project open.
TEST_F(LoaderTest, SessionStartLoadsResetsAndEmptiesTheTerminals) {
    ProjectSettings.ProjectFile = (dir() / "demo.vexo").string();
    Write("prog.hex", ":03000000020100FA\n:00000001FF\n");
    ProjectSettings.ProjectOpen = 1;
    ProjectSettings.UseCodeFile = 1;
    ProjectSettings.FileType = FT_HEX;
    ProjectSettings.FilePath = "prog.hex";
    // Memory is larger than the new image and the program counter and terminals are non-empty, so
    // each expectation shows something the session start changed: a 0x100-byte image, PC 0 and
    // empty buffers.
    CodeMemory.resize(0x8000);
    Uart0TermBuffer.Append('x');
    Uart1TermBuffer.Append('y');
    CpuState.Pc = 0x1234;
    SimNewSession();
    EXPECT_EQ(CodeMemory.size(), 0x100u); // the previous code is gone
    EXPECT_EQ(CpuState.Pc, 0u);
    EXPECT_EQ(Uart0TermBuffer.Size(), 0u);
    EXPECT_EQ(Uart1TermBuffer.Size(), 0u);
    EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
}

} // namespace
