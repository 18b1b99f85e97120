// Loading a project's program through the readers: the loader shows what they report, refuses banks
// it cannot switch, and survives files that are too big, unreadable or no files at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "OmfWriter.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/ReadOmf.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"
#include "app/main/loader.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

const char *const kImage = ":0300000002000FEC\n:00000001FF\n";

class LoadProgramTest : public DebugInfoTest {
  protected:
    // Loads `file` of the given type as an opened project's program; the messages shown, as
    // "caption: text".
    std::vector<std::string> Load(std::uint8_t fileType, const std::string &file) {
        messages_.Clear();
        ProjectSettings.ProjectFile = Scratch("demo.vexo");
        ProjectSettings.ProjectOpen = 1;
        ProjectSettings.UseCodeFile = 1;
        ProjectSettings.FileType = fileType;
        ProjectSettings.FilePath = file;
        DasmStartPoints.push_back(0x1234); // left over from an earlier program
        LoadProgram();
        EXPECT_TRUE(DasmStartPoints.empty());
        std::vector<std::string> shown;
        for (const auto &m : messages_.Messages())
            shown.push_back(m.caption + ": " + m.text);
        return shown;
    }
    std::string Io(const std::string &caption, const std::string &name, const char *reason) const {
        return caption + ": Cannot open file \"" + Scratch(name) + "\". " + reason;
    }
};

const std::string kOmfCorrupt =
    "OMF file error: Selected project source file is corrupted or it is not Keil OMF.";
const std::string kBankingError = "Code banking Error: The bank-select register of the project is not an SFR "
                                  "address (0x80 to 0xFF).";

TEST_F(LoadProgramTest, ObjectFileBanksNeedAnSfrToSelectThem) {
    struct Case {
        const char *what;
        OmfWriter file;
        std::vector<std::string> shown;
        std::uint8_t banking;
    };
    const Case cases[] = {
        {"P1 selects", OmfWriter().translator("C51").bankSfr(2, 1, 0x90).content(0, {0x00}), {}, 1},
        {"register below the SFRs",
         OmfWriter().translator("C51").bankSfr(2, 1, 0x20).content(0, {0}),
         {kBankingError},
         0},
        {"selected by an address",
         OmfWriter().translator("C51").bankAddress(2, 1, 0x8000).content(0, {0}),
         {kBankingError},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        c.file.save(Scratch("banked.abs"));
        EXPECT_EQ(Load(FT_OMF, "banked.abs"), c.shown);
        EXPECT_EQ(ProjectSettings.Banking, c.banking);
        EXPECT_EQ(ProjectSettings.ProjectOpen, c.banking);
        SimStep(); // never reads or switches out of range
    }
}

// The symbols are read after the HEX message too (the records before the bad line stay), never after
// a field that is no number or an image that cannot be read.
TEST_F(LoadProgramTest, SymbolFileIsReadAfterTheHexMessageNotAfterAFailedLoad) {
    WriteText("m.c", "void main(void) {}\n");
    WriteText("m.cdb", "M:m\nL:C$m.c$1$1_0$3:0\n");
    const std::string corrupt =
        "HEX file error: Selected project source file is corrupted or it is not Intel HEX.";
    const struct Case {
        const char *what, *image;
        std::vector<std::string> shown;
        bool symbols;
    } cases[] = {
        {"whole", kImage, {}, true},
        {"a bad line after a record", ":0100000055AA\nnot a record\n:00000001FF\n", {corrupt}, true},
        {"an empty line after a record", ":0100000055AA\n\n:00000001FF\n", {corrupt}, true},
        {"a checksum fault", ":0100000055AA\n:0100010066FF\n:00000001FF\n", {corrupt}, true},
        {"a field that is no number",
         ":0100000055AA\n:01000100G6FF\n:00000001FF\n",
         {"HEX file error: 'G6' is not a valid integer value"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        WriteText("m.IHX", c.image);
        EXPECT_EQ(Load(FT_CDB, "m.cdb"), c.shown);
        EXPECT_EQ(ModuleTable.size(), c.symbols ? 1u : 0u);
        EXPECT_EQ(LineRecords.size(), c.symbols ? 1u : 0u);
        ASSERT_FALSE(CodeMemory.empty());
        EXPECT_EQ(CodeMemory[0], c.image == kImage ? 0x02 : 0x55); // what was read before stays
    }
}

TEST_F(LoadProgramTest, SymbolFolderGetsTheInputOutputMessage) {
    WriteText("d.IHX", kImage);
    std::filesystem::create_directory(Scratch("d.cdb"));
    EXPECT_EQ(Load(FT_CDB, "d.cdb"),
              std::vector<std::string>{Io("Program source file Error", "d.cdb", "Is a directory")});
    EXPECT_EQ(CodeMemory[0], 0x02); // the image stays
}

// A FIFO where the symbol file should be is never opened for reading, so it cannot block the load.
TEST_F(LoadProgramTest, SymbolFifoGetsTheInputOutputMessage) {
    WriteText("x.IHX", kImage);
    ASSERT_EQ(::mkfifo(Scratch("x.cdb").c_str(), 0600), 0);
    EXPECT_EQ(Load(FT_CDB, "x.cdb"),
              std::vector<std::string>{Io("Program source file Error", "x.cdb", "Not a regular file")});
    EXPECT_EQ(CodeMemory[0], 0x02);
}

TEST_F(LoadProgramTest, SymbolFileWithoutReadPermissionGetsTheInputOutputMessage) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    WriteText("l.IHX", kImage);
    ASSERT_EQ(::chmod(WriteText("l.cdb", "M:l\n").c_str(), 0200), 0);
    EXPECT_EQ(Load(FT_CDB, "l.cdb"),
              std::vector<std::string>{Io("Program source file Error", "l.cdb", "Permission denied")});
}

// An image over the reader's limit was not read at all: its message, which begins with the HEX message,
// ends the load, and no symbols are read for code that is not there.
TEST_F(LoadProgramTest, SymbolFileIsNotReadAfterAnImageOverTheReadersLimit) {
    WriteText("m.c", "void main(void) {}\n");
    WriteText("m.cdb", "M:m\nL:C$m.c$1$1_0$3:0\n");
    WriteText("m.IHX", kImage);
    std::filesystem::resize_file(Scratch("m.IHX"), MaxHexFileSize + 1);
    EXPECT_EQ(
        Load(FT_CDB, "m.cdb"),
        std::vector<std::string>{"HEX file error: Selected project source file is corrupted or it is not "
                                 "Intel HEX.\nThe file is larger than 64 MB, the most this reader takes."});
    EXPECT_TRUE(ModuleTable.empty());
    EXPECT_TRUE(LineRecords.empty());
    EXPECT_TRUE(CodeMemory.empty());
}

TEST_F(LoadProgramTest, FifoAsTheProgramFileEndsInAMessage) {
    ASSERT_EQ(::mkfifo(Scratch("pipe.hex").c_str(), 0600), 0);
    EXPECT_EQ(Load(FT_HEX, "pipe.hex"),
              std::vector<std::string>{Io("HEX file error", "pipe.hex", "Not a regular file")});
    EXPECT_TRUE(CodeMemory.empty());
    EXPECT_EQ(Load(FT_OMF, "pipe.hex"), std::vector<std::string>{kOmfCorrupt});
    EXPECT_EQ(ProjectSettings.ProjectOpen, 0);
}

// A file of 2 GB whose first record is a translator record: only its first bytes are ever read.
TEST_F(LoadProgramTest, HugeFilesAreRefusedWithTheReadersMessage) {
    const std::string path = OmfWriter().translator("C51").save(Scratch("huge.obj"));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
    ::close(fd);

    EXPECT_EQ(Load(FT_OMF, "huge.obj"), std::vector<std::string>{kOmfCorrupt});
    struct Case {
        const char *reader;
        platform::ReadReport report;
        const char *caption;
    };
    const Case cases[] = {
        {"ReadOmfFile", ReadOmfFile(path), "OMF file error"},
        {"ReadOmfBankFile", ReadOmfBankFile(path, true), "OMF file error"},
        {"LoadOmf251File", LoadOmf251File(path), "OMF2 file error"},
        {"ReadOmf2File", ReadOmf2File(path), "OMF2 file error"},
        {"ReadCdbFile", ReadCdbFile(path), "Program source file Error"},
        {"ReadHexImage", ReadHexImage(path, CodeMemory), "HEX file error"},
        {"ReadBinImage", ReadBinImage(path, CodeMemory), "Program source file Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reader);
        EXPECT_FALSE(c.report.Ok);
        EXPECT_EQ(c.report.Caption, c.caption);
    }
    EXPECT_EQ(messages_.Messages().size(), 1u); // the readers themselves show nothing
}

} // namespace
