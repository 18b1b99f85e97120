// Reading and writing the project file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/model/CoreIni.h"
#include "app/model/GlobalReset.h"
#include "app/model/ProjectFile.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "tests/model/project_test_support.h"

namespace {

using project_test::ScratchTest;

// A complete simulator project as the new-project wizard writes it.
const char *const kBase =
    "[GENERAL]\nNAME=demo\nTYPE=SIMULATOR\nARCHITECTURE=Arvel\nCPUNAME=ARVEL\nCLKFREQ=20\n"
    "[BANKING]\nENABLE=FALSE\n"
    "[PROGRAM]\nUPLOAD=FALSE\nDOWNLOAD=FALSE\nFILE_TYPE=HEX\nFILE_PATH=.\\prog.hex\nSIZE=64\n"
    "USE_CODE_FILE=TRUE\nRUNTOMAIN=TRUE\n"
    "[QLB_INTERFACE]\nTYPE=USB\n[CPU_INTERFACE]\nTYPE=JTAG\nDR_PREFIX=1\nIR_PREFIX=2\nDR_POSTFIX=3\nIR_"
    "POSTFIX=4\n"
    "[PERIPHERALS]\nPORT0=TRUE\nTIMER0=TRUE\nUART0=TRUE\nMDU=FALSE\n"
    "[FEATURES]\nDPTR1=TRUE\n"
    "[FLASH]\nENABLE=FALSE\n[ROM]\nENABLE=FALSE\n";

// kBase with each `from` replaced by its `to`.
std::string Edit(std::initializer_list<std::pair<std::string, std::string>> edits) {
    // Each pair replaces only the first place its `from` text occurs, and the pairs apply in
    // order, so a later pair sees the earlier results. "ENABLE=FALSE\n" occurs under [BANKING],
    // [FLASH] and [ROM]; callers anchor it with "[PROGRAM]" or the section header to pick one.
    std::string text = kBase;
    for (const auto &[from, to] : edits) {
        const auto at = text.find(from);
        // A `from` that is not in the text fails the test without stopping it, prints that text,
        // and its replacement is skipped.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}
std::string Edit(const std::string &from, const std::string &to) {
    return Edit({{from, to}});
}

// Each test starts with the global model reset and a new scratch folder from ScratchTest;
// `messages` holds the texts the reader reports during the test.
class ProjectFileTest : public ScratchTest {
  protected:
    // Every call writes to the same name, demo.vexo, so it replaces the previous test file. The
    // result is ReadProjectFile's own: false when reading stopped early.
    bool Open(const std::string &text) {
        ProjectSettings.ProjectFile = Write("demo.vexo", text).string();
        return ReadProjectFile();
    }
    platform::MessageRecorder messages;
};

TEST_F(ProjectFileTest, BaseProjectFillsTheSettings) {
    ASSERT_TRUE(Open(kBase));
    EXPECT_EQ(ProjectSettings.TargetType, 0);
    EXPECT_EQ(ProjectSettings.Architecture, 1);
    EXPECT_EQ(ProjectSettings.CpuName, "ARVEL");
    EXPECT_EQ(ProjectSettings.ClkFreq, 20);
    EXPECT_EQ(ProjectSettings.FileType, FT_HEX);
    EXPECT_EQ(ProjectSettings.FilePath, ".\\prog.hex");
    EXPECT_EQ(ProjectSettings.CodeSize, 64);
    EXPECT_EQ(ProjectSettings.UseCodeFile, 1);
    EXPECT_EQ(ProjectSettings.RunToMainEnabled, 1);
    EXPECT_EQ(ProjectSettings.CpuInterface, CI_JTAG);
    EXPECT_EQ(ProjectSettings.IrPostfix, 4);
    // A peripheral gets a name only from its key in [PERIPHERALS]; TIMER1 has no key in kBase, so
    // its name stays empty.
    EXPECT_EQ(CpuState.Peripherals[PI_TIMER0].Name, "TIMER0");
    EXPECT_EQ(CpuState.Peripherals[PI_TIMER0].Enabled, 1);
    EXPECT_EQ(CpuState.Peripherals[PI_MDU].Name, "MDU");
    EXPECT_EQ(CpuState.Peripherals[PI_MDU].Enabled, 0);
    EXPECT_EQ(CpuState.Peripherals[PI_TIMER1].Name, "");
    EXPECT_EQ(CpuState.Features[FI_DPTR1].Enabled, 1);
    EXPECT_EQ(ProjectSettings.Uart0Terminal.Baud, 3); // defaults: 1200 baud, 8 data bits, no parity
    EXPECT_EQ(ProjectSettings.Uart0Terminal.DataBits, 3);
    EXPECT_EQ(ProjectSettings.Uart0Terminal.FlowCtrl, 2);
    EXPECT_TRUE(messages.Texts().empty());
}

// Every case starts from reset globals, so a value one case sets cannot pass another case's check.
// No case may produce a message.
TEST_F(ProjectFileTest, EdgeCasesOfTheFormat) {
    struct Case {
        const char *what;
        std::string text;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"no TYPE is a hardware project", Edit("TYPE=SIMULATOR\n", ""),
         [] { EXPECT_EQ(ProjectSettings.TargetType, 1); }},
        {"lower-case simulator is hardware too", Edit("TYPE=SIMULATOR", "TYPE=simulator"),
         [] { EXPECT_EQ(ProjectSettings.TargetType, 1); }},
        {"no CPUNAME takes the architecture", Edit("CPUNAME=ARVEL\n", ""),
         [] { EXPECT_EQ(ProjectSettings.CpuName, "Arvel"); }},
        {"unknown architecture leaves the field", Edit("ARCHITECTURE=Arvel", "ARCHITECTURE=garret"),
         [] { EXPECT_EQ(ProjectSettings.Architecture, 0); }},
        {"MODE=UPLOAD sets both, later FALSE keys never clear",
         Edit("[PROGRAM]\n", "[PROGRAM]\nMODE=UPLOAD\n"),
         [] {
             // MODE=UPLOAD is read before the UPLOAD=FALSE and DOWNLOAD=FALSE keys of kBase, and
             // those keys leave both flags set.
             EXPECT_EQ(ProjectSettings.Upload, 1);
             EXPECT_EQ(ProjectSettings.Download, 1);
         }},
        {"MODE=DOWNLOAD", Edit("[PROGRAM]\n", "[PROGRAM]\nMODE=DOWNLOAD\n"),
         [] {
             // DOWNLOAD mode sets only its own flag.
             EXPECT_EQ(ProjectSettings.Upload, 0);
             EXPECT_EQ(ProjectSettings.Download, 1);
         }},
        {"old INTERFACE alone",
         Edit("[QLB_INTERFACE]\nTYPE=USB\n[CPU_INTERFACE]\nTYPE=JTAG\n", "[INTERFACE]\nTYPE=COM2\n"),
         [] {
             // Without a [CPU_INTERFACE] section the CPU interface is CI_KEWT, and the QLB
             // interface comes from the old section's TYPE.
             EXPECT_EQ(ProjectSettings.QlbInterface, QI_COM2);
             EXPECT_EQ(ProjectSettings.CpuInterface, CI_KEWT);
         }},
        {"QLB_INTERFACE wins over INTERFACE",
         Edit("[QLB_INTERFACE]\n", "[INTERFACE]\nTYPE=COM2\n[QLB_INTERFACE]\n"),
         [] { EXPECT_EQ(ProjectSettings.QlbInterface, QI_USB); }},
        {"peripheral keys match without regard to case", Edit("UART0=TRUE", "uart0=true"),
         [] {
             // The lower-case key still fills in the peripheral's upper-case name.
             EXPECT_EQ(CpuState.Peripherals[PI_UART0].Name, "UART0");
             EXPECT_EQ(CpuState.Peripherals[PI_UART0].Enabled, 1);
         }},
        {"FILE_TYPE compares in upper case", Edit("FILE_TYPE=HEX", "FILE_TYPE=bin"),
         [] { EXPECT_EQ(ProjectSettings.FileType, FT_BIN); }},
        {"FILE_PATH without USE_CODE_FILE loads the file", Edit("USE_CODE_FILE=TRUE\n", ""),
         [] { EXPECT_EQ(ProjectSettings.UseCodeFile, 1); }},
        {"no FILE_PATH and no USE_CODE_FILE",
         Edit("FILE_PATH=.\\prog.hex\nSIZE=64\nUSE_CODE_FILE=TRUE\n", ""),
         [] {
             // With SIZE removed too, CodeSize falls back to 1.
             EXPECT_EQ(ProjectSettings.UseCodeFile, 0);
             EXPECT_EQ(ProjectSettings.CodeSize, 1);
         }},
        {"hex and dollar numbers", Edit("CLKFREQ=20", "CLKFREQ=$1F"),
         [] { EXPECT_EQ(ProjectSettings.ClkFreq, 31); }},
        {"bad chain length takes its default", Edit("DR_PREFIX=1", "DR_PREFIX=lots"),
         [] { EXPECT_EQ(ProjectSettings.DrPrefix, 0); }},
        {"NUMBER=16 reads BANK00 to BANK0F",
         Edit("ENABLE=FALSE\n[PROGRAM]",
              "ENABLE=TRUE\nREGISTER=0x90\nNUMBER=16\nBANK0A=0x0A\nBANK0F=15\nBANK10=99\n[PROGRAM]"),
         [] {
             // REGISTER=0x90 and NUMBER=16 size the table to 16 values, read from BANK00 through
             // BANK0F. BANK0A=0x0A gives index 10 and BANK0F=15 gives 15. BANK10 would be index
             // 16, past the count, so it is not read. BANK01 is missing and stays 0.
             EXPECT_EQ(ProjectSettings.Banking, 1);
             EXPECT_EQ(BankTable.BankSelectSfr, 0x90u);
             ASSERT_EQ(BankTable.BankSelectValues.size(), 16u);
             EXPECT_EQ(BankTable.BankSelectValues[10], 10);
             EXPECT_EQ(BankTable.BankSelectValues[15], 15);
             EXPECT_EQ(BankTable.BankSelectValues[1], 0);
         }},
        {"ROM areas up to 16 MB",
         Edit("[ROM]\nENABLE=FALSE\n",
              "[ROM]\nENABLE=TRUE\nSIZE_0=0x1000000\nSIZE_1=0x1000001\nADDRESS_1=-5\nCOMPARE_1=TRUE\n"),
         [] {
             // 0x1000000 (16 MiB) is kept, while 0x1000001 reads as 0. The negative address also
             // reads as 0 with no message and no refusal. COMPARE_1 of the same area is still
             // read.
             EXPECT_EQ(ProjectSettings.RomAreas[0].Size, 0x1000000u);
             EXPECT_EQ(ProjectSettings.RomAreas[1].Size, 0u);
             EXPECT_EQ(ProjectSettings.RomAreas[1].Address, 0u);
             EXPECT_EQ(ProjectSettings.RomAreas[1].Compare, 1);
         }},
        {"ROM keys read only when enabled",
         Edit("[ROM]\nENABLE=FALSE\n", "[ROM]\nENABLE=FALSE\nSIZE_0=0x100\n"),
         [] { EXPECT_EQ(ProjectSettings.RomAreas[0].Size, 0u); }},
        {"flash options and areas",
         Edit("[FLASH]\nENABLE=FALSE\n",
              "[FLASH]\nENABLE=TRUE\nDEVICE=AM29F010\nVERIFY=TRUE\nERASE_CHIP=true\nADDRESS_2=0x8000\n"),
         [] {
             EXPECT_EQ(ProjectSettings.FlashEnable, 1);
             EXPECT_EQ(ProjectSettings.FlashDevice, "AM29F010");
             EXPECT_EQ(ProjectSettings.FlashOptions[7], 1);
             // Slot 4 stays 0 because ERASE_CHIP is written as "true" in lower case.
             EXPECT_EQ(ProjectSettings.FlashOptions[4], 0); // exactly "TRUE"
             // Only area 2 gets the hex address; the other areas keep their reset values.
             EXPECT_EQ(ProjectSettings.FlashAreas[2].Address, 0x8000u);
         }},
        {"terminal texts and numbers",
         std::string(kBase) + "[UART1_TERMINAL]\nPORT=COM2\nBAUDRATE=9600\nSTOPBITS=1.5\nDATABITS=7\nPARITY="
                              "MARK\nFLOWCTRL=CUSTOM\n",
         [] {
             // The section is added after kBase. Its values are stored as table indexes: COM2 is
             // 1, 9600 is 6, 1.5 stop bits is 1, 7 data bits is 2, MARK is 3 and CUSTOM is 3.
             const TerminalSettingsType &t = ProjectSettings.Uart1Terminal;
             EXPECT_EQ(t.Port, 1);
             EXPECT_EQ(t.Baud, 6);
             EXPECT_EQ(t.StopBits, 1);
             EXPECT_EQ(t.DataBits, 2);
             EXPECT_EQ(t.Parity, 3);
             EXPECT_EQ(t.FlowCtrl, 3);
         }},
    };
    // Open always writes the same file name, and the reset here clears the globals the previous
    // case read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        ASSERT_TRUE(Open(c.text));
        c.check();
        EXPECT_TRUE(messages.Texts().empty());
    }
}

// SIZE comes after FILE_TYPE in [PROGRAM], which is itself after [GENERAL], so the values read
// before the bad one stay in place, and RUNTOMAIN after it is never read.
TEST_F(ProjectFileTest, BadNumberStopsTheReadingAndKeepsWhatWasRead) {
    ASSERT_FALSE(Open(Edit("SIZE=64", "SIZE=64k")));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"'64k' is not a valid integer value"});
    EXPECT_EQ(ProjectSettings.FileType, FT_HEX); // read before SIZE
    EXPECT_EQ(ProjectSettings.ClkFreq, 20);
    EXPECT_EQ(ProjectSettings.RunToMainEnabled, 0); // after it

    // Clearing the recorder lets the second check expect exactly one message.
    messages.Clear();
    // An empty value is also rejected, and the message quotes it as ''.
    ASSERT_FALSE(Open(Edit("CLKFREQ=20", "CLKFREQ=")));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"'' is not a valid integer value"});
}

// Prefixes with no digits and trailing text both fail. The passing cases agree with a 32-bit value
// kept to its low 16 bits: -1 gives 0xFFFF, 0x10000 gives 0 and $FFFFFFFF gives 0xFFFF. 4294967296
// is one past 32 bits and fails.
TEST_F(ProjectFileTest, NumbersAtTheEdges) {
    struct Case {
        const char *value;
        bool ok;
        int clkFreq;
    };
    const Case cases[] = {{"0x", false, 0},         {"$", false, 0},      {"-1", true, 0xFFFF},
                          {"4294967296", false, 0}, {"0x10000", true, 0}, {"$FFFFFFFF", true, 0xFFFF},
                          {"12 MHz", false, 0},     {"0X1f", true, 31}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ResetGlobalState();
        // A passing case expects no message and a failing one exactly one, so the texts of the
        // previous case must go.
        messages.Clear();
        EXPECT_EQ(Open(Edit("CLKFREQ=20", std::string("CLKFREQ=") + c.value)), c.ok);
        if (c.ok) {
            EXPECT_EQ(ProjectSettings.ClkFreq, c.clkFreq);
            EXPECT_TRUE(messages.Texts().empty());
        } else {
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{"'" + std::string(c.value) +
                                                                 "' is not a valid integer value"});
        }
    }
}

// One file covers several edge cases: a UTF-8 byte-order mark before the first section, a
// lower-case section name, CRLF line ends, and a 300-character value. It also has a key repeated
// in another case, a second [GENERAL] section, and empty FILE_PATH and FILE_TYPE values. An empty
// FILE_TYPE raises no message, unlike an empty number.
TEST_F(ProjectFileTest, DuplicatesLongLinesAndEmptyValues) {
    const std::string longName(300, 'x');
    ASSERT_TRUE(
        Open("\xEF\xBB\xBF[general]\r\nTYPE=SIMULATOR\r\nNAME=" + longName +
             "\r\narchitecture=Hollin\r\nARCHITECTURE=Garret\r\n[GENERAL]\r\nCLKFREQ=99\r\n"
             "[PROGRAM]\r\nFILE_PATH=\r\nFILE_TYPE=\r\n[PERIPHERALS]\r\nTIMER0=TRUE\r\ntimer0=FALSE\r\n"));
    EXPECT_EQ(ProjectSettings.TargetType, 0);
    EXPECT_EQ(ProjectSettings.Architecture, 2); // the first key wins
    EXPECT_EQ(ProjectSettings.ClkFreq, 1);      // only the first section counts
    EXPECT_EQ(ProjectSettings.FilePath, "");
    EXPECT_EQ(ProjectSettings.UseCodeFile, 0);
    // The later lower-case timer0=FALSE does not clear the first key's TRUE.
    EXPECT_EQ(CpuState.Peripherals[PI_TIMER0].Enabled, 1);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(ProjectFileTest, NothingOfThePreviousProjectLeaksIntoTheNext) {
    // The first file sets upload mode and then stops at SIZE=x. The second turns banking on and
    // stops at NUMBER=x. Both reads fail and leave partial settings behind.
    ASSERT_FALSE(Open(Edit({{"[PROGRAM]\n", "[PROGRAM]\nMODE=UPLOAD\n"}, {"SIZE=64", "SIZE=x"}})));
    ASSERT_FALSE(Open(Edit("ENABLE=FALSE\n[PROGRAM]", "ENABLE=TRUE\nREGISTER=0x90\nNUMBER=x\n[PROGRAM]")));
    // This field is set between the reads to show that the reader keeps it, while it clears the
    // other settings.
    ProjectSettings.PreviousProjectFile = "/old/one.vexo";
    ASSERT_TRUE(Open(kBase));
    EXPECT_EQ(ProjectSettings.Upload, 0);
    EXPECT_EQ(ProjectSettings.Download, 0);
    EXPECT_EQ(ProjectSettings.Banking, 0);
    EXPECT_EQ(BankTable.BankSelectSfr, 0u);
    EXPECT_EQ(ProjectSettings.PreviousProjectFile, "/old/one.vexo");
    EXPECT_EQ(ProjectSettings.ProjectFile, (dir() / "demo.vexo").string());
}

// A program path of `size` characters: one folder, then "\\prog.hex".
std::string PathOfSize(std::size_t size) {
    // The 9 characters of "\\prog.hex" are subtracted, so `size` must be at least 9:
    // PathOfSize(12) gives "ddd\\prog.hex".
    return std::string(size - 9, 'd') + "\\prog.hex";
}

// A path too long to name a file gets no bank names (the loader refuses it as a missing file); the
// banks' own lists are sized all the same.
TEST_F(ProjectFileTest, BankFileNamesFollowTheProgramFile) {
    struct Case {
        const char *type;
        std::string path;
        int count;
        std::vector<std::string> names;
    };
    // The table expects bank names for a path of this length and none for one character more.
    const std::string longest = PathOfSize(PATH_MAX - 1);
    // OMF keeps the path itself and adds ".Bnn" for each bank, with two decimal digits: count 11
    // gives "p" plus p.B00 to p.B10, 12 names. HEX replaces the last extension with ".Hnn", giving
    // count names. BIN and a count of 0 give none.
    const Case cases[] = {
        {"OMF", "prog", 2, {"prog", "prog.B00", "prog.B01"}},
        {"OMF",
         "p",
         11,
         {"p", "p.B00", "p.B01", "p.B02", "p.B03", "p.B04", "p.B05", "p.B06", "p.B07", "p.B08", "p.B09",
          "p.B10"}},
        {"HEX",
         "prog.hex",
         12,
         {"prog.H00", "prog.H01", "prog.H02", "prog.H03", "prog.H04", "prog.H05", "prog.H06", "prog.H07",
          "prog.H08", "prog.H09", "prog.H10", "prog.H11"}},
        {"HEX", ".\\out\\PROG.IHX", 2, {".\\out\\PROG.H00", ".\\out\\PROG.H01"}},
        {"BIN", "prog.bin", 2, {}},
        {"HEX", "prog.hex", 0, {}},
        {"OMF", longest, 2, {longest, longest + ".B00", longest + ".B01"}},
        {"OMF", PathOfSize(PATH_MAX), 255, {}},
        {"HEX", PathOfSize(PATH_MAX), 2, {}},
    };
    // Paths run up to PATH_MAX characters, so the trace shows only the first 40 and the length.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40) + " (" + std::to_string(c.path.size()) + " characters)");
        ResetGlobalState();
        // Each case turns banking on with NUMBER set to its count, and sets the file type and
        // path.
        ASSERT_TRUE(Open(Edit({{"ENABLE=FALSE\n[PROGRAM]", "ENABLE=TRUE\nREGISTER=0x90\nNUMBER=" +
                                                               std::to_string(c.count) + "\n[PROGRAM]"},
                               {"FILE_TYPE=HEX", std::string("FILE_TYPE=") + c.type},
                               {"FILE_PATH=.\\prog.hex", "FILE_PATH=" + c.path}})));
        EXPECT_EQ(BankTable.BankFileNames, c.names);
        // The image and breakpoint lists follow the count even when no names are made.
        EXPECT_EQ(BankTable.BankImages.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(BankTable.BankSoftwareBreakpoints.size(), static_cast<std::size_t>(c.count));
        // The check needs two images, so counts below 2 skip it.
        if (c.count >= 2) {
            EXPECT_FALSE(BankTable.BankImages[0].SharesWith(BankTable.BankImages[1]));
        }
    }
}

TEST_F(ProjectFileTest, TerminalSettingsRoundTripAndKeepTheRestOfTheFile) {
    // A file made on Windows: CRLF, a comment, keys in an order of their own.
    const std::string original =
        "[GENERAL]\r\nTYPE=SIMULATOR\r\n; keep me\r\n[UART0_TERMINAL]\r\nFLOWCTRL=NONE\r\nPORT=COM1\r\n"
        "BAUDRATE=1000\r\n[OpenWindows]\r\nSfrWin=1\r\n";
    // The file is written directly, not opened as a project; only the UART 0 terminal section is
    // read.
    ProjectSettings.ProjectFile = Write("demo.vexo", original).string();
    ProjectSettings.Uart0Terminal.Baud = 6;
    ReadUart0TerminalSettings();
    EXPECT_EQ(ProjectSettings.Uart0Terminal.Baud, 6); // 1000 is no rate of the table: unchanged

    ProjectSettings.Uart0Terminal = TerminalSettingsType{1, 12, 2, 3, 2, 0};
    // The writer rewrites the three existing keys where they stand and adds the missing STOPBITS,
    // DATABITS and PARITY at the end of the section. It does this before [OpenWindows], keeping
    // the comment line, the CRLF line ends and the other sections byte for byte.
    WriteUart0TerminalSettings();
    const std::string written = Read(ProjectSettings.ProjectFile);
    EXPECT_EQ(
        written,
        "[GENERAL]\r\nTYPE=SIMULATOR\r\n; keep me\r\n[UART0_TERMINAL]\r\nFLOWCTRL=HARDWARE\r\nPORT=COM2\r\n"
        "BAUDRATE=115200\r\nSTOPBITS=2\r\nDATABITS=8\r\nPARITY=EVEN\r\n[OpenWindows]\r\nSfrWin=1\r\n");

    ProjectSettings.Uart1Terminal = TerminalSettingsType{0, 15, 0, 0, 0, 0}; // baud index outside the table
    WriteUart1TerminalSettings();
    // Both are reset to defaults so that the values checked next can only come from the file.
    ProjectSettings.Uart0Terminal = TerminalSettingsType{};
    ProjectSettings.Uart1Terminal = TerminalSettingsType{};
    ReadUart0TerminalSettings();
    ReadUart1TerminalSettings();
    EXPECT_EQ(ProjectSettings.Uart0Terminal.Baud, 12);
    EXPECT_EQ(ProjectSettings.Uart0Terminal.Parity, 2);
    EXPECT_EQ(ProjectSettings.Uart1Terminal.Baud, 3); // no key written: the default 1200
    EXPECT_EQ(Read(ProjectSettings.ProjectFile).find("BAUDRATE=256000"), std::string::npos);
}

TEST_F(ProjectFileTest, FileTypeWriterChangesOneLine) {
    ProjectSettings.ProjectFile = Write("demo.vexo", kBase).string();
    ProjectSettings.FileType = FT_OMF2;
    // Only the FILE_TYPE line changes; every other byte matches kBase.
    WriteProjectFileType();
    EXPECT_EQ(Read(ProjectSettings.ProjectFile), Edit("FILE_TYPE=HEX", "FILE_TYPE=OMF2"));
    ProjectSettings.FileType = FT_CDB; // never written
    WriteProjectFileType();
    EXPECT_EQ(Read(ProjectSettings.ProjectFile), Edit("FILE_TYPE=HEX", "FILE_TYPE=OMF2"));
}

TEST_F(ProjectFileTest, ProjectAppliesItsCore) {
    // The core descriptions come from the source tree's data/INI folder; the project's CPUNAME
    // picks one of them.
    ASSERT_TRUE(ReadCoreIniFolder(project_test::SourceDir() / "data" / "INI"));
    ASSERT_TRUE(Open(Edit("CPUNAME=ARVEL", "CPUNAME=esker")));
    EXPECT_EQ(ProjectSettings.CoreVariant, 1);
    // The chosen core's SFR names and interrupts are applied along with its variant.
    EXPECT_EQ(SfrAt(0x98).Name, "SCON0");
    EXPECT_FALSE(CpuState.Interrupts.empty());

    // ClearProjectSettings also empties the path, so it is set again to the file Open left behind.
    ClearProjectSettings();
    ProjectSettings.ProjectFile = (dir() / "demo.vexo").string();
    ASSERT_TRUE(ReadProjectFile());
    EXPECT_EQ(ProjectSettings.CoreVariant, 1);
    // Reading an Arvel project sets the variant back to 0 rather than keeping the previous one.
    ASSERT_TRUE(Open(kBase));
    EXPECT_EQ(ProjectSettings.CoreVariant, 0);
}

} // namespace

// Every byte of a literal, NULs included.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 bytes are kept, including NULs inside:
    // Bytes("a\0b") has 3 bytes, while a string built from the pointer alone would stop at the
    // first NUL.
    return std::string(text, N - 1);
}

// A project file that cannot be read as one is not opened as an empty hardware project: the reader
// refuses it with a message that names the file and the reason.
TEST_F(ProjectFileTest, AFileThatCannotBeReadIsReportedAndNotOpened) {
    namespace fs = std::filesystem;
    const fs::path file = dir() / "demo.vexo";
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *reason;
    };
    const Case cases[] = {
        {"over the size limit",
         [&] {
             Write("demo.vexo", kBase);
             // resize_file pads the file with zero bytes up to 17 MiB.
             fs::resize_file(file, 17 * 1024 * 1024);
         },
         "File too large"},
        {"a folder", [&] { fs::create_directory(file); }, "Is a directory"},
        {"binary data",
         [&] {
             // The literal is split so that the "\x7F" escape ends before the letters that follow,
             // which would otherwise read as more hex digits.
             Write("demo.vexo", Bytes("\x7F"
                                      "ELF\x02\x01\x01\0\0\0[GENERAL]\0TYPE=\xFF"));
         },
         "holds binary data"},
        {"a symbolic-link loop", [&] { fs::create_symlink(file, file); },
         "Too many levels of symbolic links"},
        {"an empty file", [&] { Write("demo.vexo", ""); }, "holds none of the sections of a project file"},
        {"binary data without a NUL byte",
         [&] { Write("demo.vexo", Bytes("\x89PNG\r\n\x1A\n\x7F\x80\xFE=\xC3[\x01")); },
         "holds none of the sections of a project file"},
        {"text of no project",
         [&] { Write("demo.vexo", "[OpenWindows]\nSfrWin=1\n[UART0_TERMINAL]\nPORT=COM1\n"); },
         "holds none of the sections of a project file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // A case may have left a folder or a link loop under the name; the error_code form does
        // not throw when nothing is there.
        fs::remove_all(file, ec);
        c.make();
        messages.Clear();
        ProjectSettings.ProjectFile = file.string();
        EXPECT_FALSE(ReadProjectFile());
        // Each refusal gives exactly one message, which names both the file and the reason. Three
        // of the reasons are the C library's error texts.
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_NE(messages.Texts()[0].find(file.string()), std::string::npos) << messages.Texts()[0];
        EXPECT_NE(messages.Texts()[0].find(c.reason), std::string::npos) << messages.Texts()[0];
        EXPECT_EQ(ProjectSettings.TargetType, 0); // not read as a hardware project
    }
}

// A project saved as UTF-16 with a byte-order mark (as Windows editors save it) is read as text, as
// the profile functions read it, in either byte order; a write keeps it UTF-16.
TEST_F(ProjectFileTest, AUtf16ProjectIsReadAsText) {
    // Each character becomes two bytes with a zero high byte after the byte-order mark, which is
    // right only for ASCII text such as kBase: 'A' gives "\0A" big-endian and "A\0" little-endian.
    const auto utf16 = [](const std::string &text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : text) {
            bytes += bigEndian ? '\0' : c;
            bytes += bigEndian ? c : '\0';
        }
        return bytes;
    };
    for (const bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        messages.Clear();
        ProjectSettings.ProjectFile = Write("demo.vexo", utf16(kBase, bigEndian)).string();
        ASSERT_TRUE(ReadProjectFile()) << ::testing::PrintToString(messages.Texts());
        EXPECT_EQ(ProjectSettings.ClkFreq, 20);
        EXPECT_EQ(ProjectSettings.FilePath, ".\\prog.hex");
        // ProjectFilePresent must also recognise the UTF-16 file.
        EXPECT_TRUE(ProjectFilePresent(ProjectSettings.ProjectFile));
    }
    // The loop ends with the little-endian file, so the write must keep the FF FE mark and encode
    // the new key the same way.
    ProjectSettings.Uart0Terminal.Baud = 6;
    WriteUart0TerminalSettings();
    std::ifstream in(dir() / "demo.vexo", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    // substr(2) drops the mark of the encoded needle, so only the key's own bytes are searched
    // for.
    EXPECT_NE(written.find(utf16("BAUDRATE=9600", false).substr(2)), std::string::npos);
    ASSERT_TRUE(ReadProjectFile());
    // Reading back gives index 6, the 9600 that was written.
    EXPECT_EQ(ProjectSettings.Uart0Terminal.Baud, 6);
}

// A core without a readable description opens on the standard 8051 values, and the user is told
// which core was looked for where.
TEST_F(ProjectFileTest, ACoreWithoutADescriptionIsReportedAndGetsTheStandardValues) {
    namespace fs = std::filesystem;
    const fs::path cores = dir() / "INI";
    const fs::path hollin = cores / "HOLLIN.ini";
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *cpuName;
    };
    // The first six cases leave a HOLLIN.ini that cannot be used as a description. The last names
    // a core with no file at all. For the FIFO case, opening it to read would wait for a writer,
    // so the case needs the reader not to wait on it.
    const Case cases[] = {
        {"no file", [] {}, "HOLLIN"},
        {"an empty file", [&] { Write("INI/HOLLIN.ini", ""); }, "HOLLIN"},
        {"a folder", [&] { fs::create_directory(hollin); }, "HOLLIN"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(hollin.c_str(), 0600), 0); }, "HOLLIN"},
        {"garbage", [&] { Write("INI/HOLLIN.ini", Bytes("\x01\xFE[\0GENERAL\x7F=\n\xC3")); }, "HOLLIN"},
        {"a symbolic-link loop", [&] { fs::create_symlink(hollin, hollin); }, "HOLLIN"},
        {"a name with no file", [] {}, "NOSUCHCORE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The folder is rebuilt for each case with only Arvel.ini, so nothing a previous case made
        // remains.
        fs::remove_all(cores, ec);
        fs::create_directories(cores);
        fs::copy_file(project_test::SourceDir() / "data/INI/Arvel.ini", cores / "Arvel.ini");
        c.make();
        // A bad or missing description does not make the folder read fail.
        ASSERT_TRUE(ReadCoreIniFolder(cores));
        messages.Clear();
        // The project still opens, with one message that names the quoted CPU name and the folder.
        ASSERT_TRUE(Open(Edit({{"ARCHITECTURE=Arvel", "ARCHITECTURE=Hollin"},
                               {"CPUNAME=ARVEL", std::string("CPUNAME=") + c.cpuName}})));
        ASSERT_EQ(messages.Texts().size(), 1u);
        const std::string text = messages.Texts()[0];
        EXPECT_NE(text.find(std::string("\"") + c.cpuName + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(cores.string()), std::string::npos) << text;
        EXPECT_NE(text.find("standard 8051 reset values"), std::string::npos) << text;
        // The four port addresses reset to 0xFF and 0x81 to 0x07, the standard values the message
        // names.
        for (uint8_t port : {0x80, 0x90, 0xA0, 0xB0})
            EXPECT_EQ(SfrAt(port).ResetValue, 0xFF) << int(port);
        EXPECT_EQ(SfrAt(0x81).ResetValue, 0x07);
        EXPECT_FALSE(CpuState.Interrupts.empty());
    }
}
