// Code banking: bank images and tables shared with the current globals, following the bank-select
// SFR, and banked projects whose bank table cannot work.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/main/BankLoader.h"
#include "app/main/ProgramFiles.h"
#include "app/main/loader.h"
#include "app/model/GlobalReset.h"
#include "app/model/ProjectFile.h"
#include "app/model/banking.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "tests/model/project_test_support.h"

namespace {

using project_test::ScratchTest;
namespace fs = std::filesystem;

// Bank 0 holds 0xB0 at 0x8000, bank 1 holds 0xB1 there; both hold the common byte at 0.
const char *const kBank0 = ":0100000011EE\n:01800000B0CF\n:00000001FF\n";
const char *const kBank1 = ":0100000011EE\n:01800000B1CE\n:00000001FF\n";

class BankTest : public ScratchTest {
  protected:
    // A banked HEX project: P1 (0x90) selects, values 0 and 1.
    void OpenBanked(const std::string &banking, bool writeBank1 = true) {
        Write("prog.hex", "");
        Write("prog.h00", kBank0);
        if (writeBank1) {
            Write("prog.h01", kBank1);
        } else {
            fs::remove(dir() / "prog.h01");
        }
        ProjectSettings.ProjectFile =
            Write("banked.vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n[BANKING]\n" + banking +
                                     "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=.\\PROG.HEX\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        SimNewSession();
    }
    // A banked project of a 24-bit core with `banks` banks, P1 selecting bank b by the value b, opened in the
    // simulator: `program` is its [PROGRAM] section; the bank files prog.H00 on hold each one byte, 0xAA at
    // 0xFFFFFF (a 16 MB image per bank).
    void OpenLargeBanks(int banks, const std::string &program) {
        ResetGlobalState();
        Write("prog.hex", "");
        std::string banking = "ENABLE=TRUE\nREGISTER=0x90\nNUMBER=" + std::to_string(banks) + "\n";
        for (int b = 0; b < banks; ++b) {
            char name[32]; // room for any int, as the compiler counts
            std::snprintf(name, sizeof name, "prog.H%02d", b);
            Write(name, ":0200000400FFFB\n:01FFFF00AA57\n:00000001FF\n");
            std::snprintf(name, sizeof name, "BANK%02X=%d\n", b, b);
            banking += name;
        }
        ProjectSettings.ProjectFile =
            Write("banked.vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Hollin\n[BANKING]\n" + banking +
                                     "[PROGRAM]\n" + program)
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        SimNewSession();
    }
    std::vector<std::string> Texts() const { return messages.Texts(); }
    static void SetP1(uint8_t value) { SfrAt(0x90).Value = value; }
    platform::MessageRecorder messages;
};

const char *const kTwoBanks = "ENABLE=TRUE\nREGISTER=0x90\nNUMBER=2\nBANK00=0\nBANK01=1\n";

TEST_F(BankTest, SelectedBankSharesItsStorageWithTheGlobals) {
    BankTable.BankCount = 2;
    BankTable.BankSelectValues = {0, 1};
    BankTable.BankImages.resize(2);
    BankTable.BankExecutedMarks.resize(2);
    BankTable.BankSoftwareBreakpoints.resize(2);
    BankTable.BankLineMaps.resize(2);
    BankTable.BankLineRecords.resize(2);
    SelectBank(1);
    CodeMemory.resize(0x100); // growing through the global grows the bank's image
    CodeMemory[0x42] = 0x99;
    SoftwareBreakpoints.resize(0x100);
    SoftwareBreakpoints[0x42] = 1;
    ASSERT_EQ(BankTable.BankImages[1].size(), 0x100u);
    EXPECT_EQ(BankTable.BankImages[1][0x42], 0x99);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[1][0x42], 1);
    EXPECT_TRUE(BankTable.BankImages[0].empty());

    SelectBank(7); // no such bank: nothing changes
    EXPECT_TRUE(CodeMemory.SharesWith(BankTable.BankImages[1]));
}

TEST_F(BankTest, BankSelectSfrSwitchesBanks) {
    OpenBanked(kTwoBanks);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_TRUE(LegacySymbolMode);
    ASSERT_EQ(BankTable.BankImages.size(), 2u);
    EXPECT_EQ(CpuState.CurrentBank, 0); // P1 resets to 0 without a core description
    ASSERT_EQ(CodeMemory.size(), 0x8100u);
    EXPECT_EQ(CodeMemory[0x8000], 0xB0);
    EXPECT_EQ(CodeMemory[0x0000], 0x11);

    SetP1(1);
    CheckBankSwitch();
    EXPECT_EQ(CpuState.CurrentBank, 1);
    EXPECT_TRUE(CodeMemory.SharesWith(BankTable.BankImages[1]));
    EXPECT_EQ(CodeMemory[0x8000], 0xB1);

    SetP1(2); // no bank has this value
    CheckBankSwitch();
    EXPECT_EQ(CpuState.CurrentBank, 1);

    // A breakpoint set while bank 1 is current belongs to bank 1 only.
    SoftwareBreakpoints[0x8000] = 1;
    SetP1(0);
    CheckBankSwitch();
    EXPECT_EQ(CpuState.CurrentBank, 0);
    EXPECT_EQ(SoftwareBreakpoints[0x8000], 0);
    EXPECT_EQ(BankTable.BankSoftwareBreakpoints[1][0x8000], 1);
}

TEST_F(BankTest, ProgramWritingTheSelectRegisterSwitchesAtTheEndOfTheStep) {
    OpenBanked(kTwoBanks);
    // MOV P1,#1 at address 0 of both banks; then NOP.
    for (PrgMemType &image : BankTable.BankImages) {
        image[0] = 0x75;
        image[1] = 0x90;
        image[2] = 0x01;
    }
    SimStep();
    EXPECT_EQ(CpuState.CurrentBank, 1);
    EXPECT_EQ(CodeMemory[0x8000], 0xB1);
    SimReset(); // the reset value of P1 selects bank 0 again
    EXPECT_EQ(CpuState.CurrentBank, 0);
    EXPECT_EQ(CodeMemory[0x8000], 0xB0);
}

TEST_F(BankTest, BankTablesThatCannotWorkAreRefused) {
    struct Case {
        const char *what;
        std::string banking;
        bool writeBank1;
        std::vector<std::string> texts;
        uint8_t projectOpen;
    };
    const Case cases[] = {
        {"no banks",
         "ENABLE=TRUE\nREGISTER=0x90\nNUMBER=0\n",
         true,
         {"The project enables code banking but defines no bank."},
         0},
        {"select register below the SFRs",
         "ENABLE=TRUE\nREGISTER=0x20\nNUMBER=2\nBANK01=1\n",
         true,
         {"The bank-select register of the project is not an SFR address (0x80 to 0xFF)."},
         0},
        {"select register missing",
         "ENABLE=TRUE\nNUMBER=2\nBANK01=1\n",
         true,
         {"The bank-select register of the project is not an SFR address (0x80 to 0xFF)."},
         0},
        // A missing HEX bank file is passed over without a message; its bank stays empty.
        {"missing bank file", kTwoBanks, false, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        messages.Clear();
        CpuState.CurrentBank = 5; // left over from an earlier project
        OpenBanked(c.banking, c.writeBank1);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(ProjectSettings.ProjectOpen, c.projectOpen);
        EXPECT_LT(CpuState.CurrentBank, std::max<std::size_t>(1, BankTable.BankCount));
        SetP1(1);
        CheckBankSwitch(); // never reads or selects out of range
        SimStep();
    }
}

// Only HEX and OMF projects have bank files; any other banked project is refused with the reason.
TEST_F(BankTest, FileTypesWithoutBankFilesAreRefused) {
    for (const char *type : {"OMF2", "BIN", "CDB"}) {
        SCOPED_TRACE(type);
        ResetGlobalState();
        messages.Clear();
        Write("prog.bin", std::string(16, '\x11'));
        Write("prog.IHX", kBank0);
        ProjectSettings.ProjectFile =
            Write("banked.vexo", std::string("[GENERAL]\nTYPE=SIMULATOR\n[BANKING]\n") + kTwoBanks +
                                     "[PROGRAM]\nFILE_TYPE=" + type + "\nFILE_PATH=prog.bin\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        SimNewSession();
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "Code banking Error");
        EXPECT_EQ(messages.Messages()[0].text, BankedFileTypeText);
        EXPECT_EQ(ProjectSettings.ProjectOpen, 0);
    }
}

// A bank is bounded by what its core addresses: a byte above 64 KB is an error for a 16-bit program
// counter (the bank keeps what was read before it) and fits a 24-bit one.
TEST_F(BankTest, BankFilesBeyondTheCodeSpace) {
    const std::string far = ":0100000022DD\n:020000040001F9\n:01FFFF00778A\n:00000001FF\n";
    struct Case {
        const char *architecture;
        std::size_t size;
        std::vector<std::string> captions;
    } cases[] = {{"Garret", 0x100, {"HEX file error"}}, {"Hollin", 0x20000, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.architecture);
        ResetGlobalState();
        messages.Clear();
        Write("prog.hex", "");
        Write("prog.h00", far);
        Write("prog.h01", kBank1);
        ProjectSettings.ProjectFile =
            Write("banked.vexo", std::string("[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=") + c.architecture +
                                     "\n[BANKING]\n" + kTwoBanks +
                                     "[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=prog.hex\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        ProjectSettings.ProjectOpen = 1;
        SimNewSession();
        std::vector<std::string> captions;
        for (const auto &m : messages.Messages())
            captions.push_back(m.caption);
        EXPECT_EQ(captions, c.captions);
        ASSERT_EQ(BankTable.BankImages.at(0).size(), c.size);
        EXPECT_EQ(BankTable.BankImages[0][0], 0x22);
        // The message says which bank file and what is wrong in it; the next bank file is still read.
        if (!c.captions.empty()) {
            EXPECT_EQ(messages.Texts()[0],
                      "Selected project source file is corrupted or it is not Intel HEX.\n"
                      "Line 3 puts code at 0x01FFFF, beyond the core's code space "
                      "(0x10000 bytes).\nBank file: " +
                          (dir() / "prog.h00").string());
        }
        ASSERT_GE(BankTable.BankImages.at(1).size(), 0x8001u);
        EXPECT_EQ(BankTable.BankImages[1][0x8000], 0xB1);
        EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
    }
}

// Bank by bank: missing HEX bank files are passed over without a word (255 of them, or the 44 banks
// of NUMBER=300, whose low byte is the count), and a bank file that is not HEX at all shows its
// message and the bank files after it are still loaded.
TEST_F(BankTest, BankFilesAreLoadedOneByOne) {
    struct Case {
        const char *what;
        std::string number;
        std::size_t banks;
        std::string bank0;
        std::size_t messages;
    };
    const Case cases[] = {
        {"255 banks without files", "255", 255, "", 0},
        {"NUMBER=300 without files", "300", 44, "", 0},
        {"first bank file garbage", "2", 2, "garbage\x01\x02", 1},
        {"first bank file cut short", "2", 2, ":0100000011EE\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalState();
        messages.Clear();
        for (const fs::directory_entry &entry : fs::directory_iterator(dir()))
            fs::remove(entry.path());
        Write("prog.hex", "");
        if (!c.bank0.empty()) {
            Write("prog.h00", c.bank0);
            Write("prog.h01", kBank1);
        }
        ProjectSettings.ProjectFile =
            Write("banked.vexo", "[GENERAL]\nTYPE=SIMULATOR\nARCHITECTURE=Garret\n[BANKING]\nENABLE=TRUE\n"
                                 "REGISTER=0x90\nNUMBER=" +
                                     c.number + "\nBANK01=1\n[PROGRAM]\nFILE_TYPE=HEX\nFILE_PATH=prog.hex\n")
                .string();
        ASSERT_TRUE(ReadProjectFile());
        EXPECT_EQ(BankTable.BankCount, c.banks);
        ProjectSettings.ProjectOpen = 1;
        SimNewSession();
        ASSERT_EQ(messages.Messages().size(), c.messages) << ::testing::PrintToString(messages.Texts());
        EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
        if (c.messages == 0) continue;
        EXPECT_EQ(messages.Messages()[0].caption, "HEX file error");
        EXPECT_NE(messages.Texts()[0].find("Bank file: " + (dir() / "prog.h00").string()), std::string::npos);
        ASSERT_GE(BankTable.BankImages.at(1).size(), 0x8001u);
        EXPECT_EQ(BankTable.BankImages[1][0x8000], 0xB1);
        SetP1(1);
        CheckBankSwitch();
        EXPECT_EQ(CpuState.CurrentBank, 1);
        EXPECT_EQ(CodeMemory[0x8000], 0xB1);
    }
}

// The bank limit counts every code table of a banked program: each bank's image, executed marks,
// breakpoints (and line map, when the banks have one) and the tables held once beside them. The program
// marks take no room of it: 16 banks of 16 MB and 255 of 1 MB fit, as they did before the marks.
TEST(BankMemory, TheLimitCountsEveryCodeTable) {
    struct Case {
        unsigned banks;
        std::size_t codeLength;
        bool lineMaps;
        bool fits;
    };
    const std::size_t mb16 = 0x1000000;
    const Case cases[] = {
        {16, mb16, false, true},      {17, mb16, false, false}, {21, mb16, false, false},
        {3, mb16, true, true},        {4, mb16, true, false},   {255, 0x10000, true, true},
        {255, 0x100000, false, true}, {1, 0, false, true},      {255, std::size_t(1) << 40, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.banks) + " banks of " + std::to_string(c.codeLength));
        BankTable.BankCount = static_cast<uint8_t>(c.banks);
        EXPECT_EQ(BankMemoryProblem(c.codeLength, c.lineMaps).empty(), c.fits);
    }
    BankTable = BankMemoryType{};
}

// A reset value of the bank-select register that no bank has selects nothing: no message, and the
// bank the loading made current stays in use until the program writes a value a bank has.
TEST_F(BankTest, ResetValueThatSelectsNoBankChangesNothing) {
    OpenBanked("ENABLE=TRUE\nREGISTER=0x90\nNUMBER=2\nBANK00=0x10\nBANK01=0x11\n");
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(CpuState.CurrentBank, 0);
    EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
    ASSERT_EQ(CodeMemory.size(), 0x8100u);
    EXPECT_EQ(CodeMemory[0x8000], 0xB0);
    SimReset(); // a reset shows nothing either
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    SetP1(0x11);
    CheckBankSwitch();
    EXPECT_EQ(CpuState.CurrentBank, 1);
    SetP1(0x42);
    CheckBankSwitch();
    EXPECT_EQ(CpuState.CurrentBank, 1);
    EXPECT_EQ(CodeMemory[0x8000], 0xB1);
}

// Banks whose code tables would take more memory than the banks may have are refused with the banking
// message before they are copied: the project does not open and the bank memory is given back.
TEST_F(BankTest, BanksThatWouldTakeTooMuchMemoryAreRefused) {
    struct Case {
        const char *name;
        int banks;
        const char *program;
    };
    const Case cases[] = {
        {"30 HEX banks of 16 MB", 30, "FILE_TYPE=HEX\nFILE_PATH=prog.hex\n"},
        {"40 banks of 16 MB without a program file", 40, "FILE_TYPE=HEX\nSIZE=16384\nUSE_CODE_FILE=FALSE\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        ASSERT_NO_FATAL_FAILURE(OpenLargeBanks(c.banks, c.program));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "Code banking Error");
        EXPECT_NE(messages.Texts()[0].find("need more memory"), std::string::npos) << messages.Texts()[0];
        EXPECT_EQ(ProjectSettings.ProjectOpen, 0);
        std::size_t held = 0;
        for (const PrgMemType &image : BankTable.BankImages)
            held += image.size();
        for (const ExecutedMarksType &marks : BankTable.BankExecutedMarks)
            held += marks.size();
        for (const ProgramMarksType &marks : BankTable.BankProgramCodeMarks)
            held += marks.size();
        EXPECT_EQ(held + ProgramCodeMarks.size(), 0u);
    }
}

// The largest banked projects open, with their program marks: the wizard's largest choice (16 banks of a
// 16384 KB code space, from bank files that reach 0xFFFFFF or without a program file) and 255 banks of
// 1 MB. Each bank's program is what its files filled, the last bank's too.
TEST_F(BankTest, TheLargestBankedProjectsOpen) {
    struct Case {
        const char *name;
        int banks;
        const char *program;
        std::size_t codeLength;
    };
    const Case cases[] = {
        {"16 HEX banks of 16 MB", 16, "FILE_TYPE=HEX\nFILE_PATH=prog.hex\n", 0x1000000},
        {"16 banks of 16 MB without a program file", 16, "FILE_TYPE=HEX\nSIZE=16384\nUSE_CODE_FILE=FALSE\n",
         0xFFFFFF},
        {"255 banks of 1 MB without a program file", 255, "FILE_TYPE=HEX\nSIZE=1024\nUSE_CODE_FILE=FALSE\n",
         0xFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        ASSERT_NO_FATAL_FAILURE(OpenLargeBanks(c.banks, c.program));
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        EXPECT_EQ(ProjectSettings.ProjectOpen, 1);
        if (ProjectSettings.ProjectOpen != 1) continue;
        EXPECT_EQ(BankTable.BankCount, c.banks);
        EXPECT_EQ(CodeMemory.size(), c.codeLength);
        EXPECT_EQ(BankTable.BankExecutedMarks.back().size(), c.codeLength);
        if (c.codeLength == 0x1000000) { // the bank files: the last bank holds its byte, and no other
            SetP1(uint8_t(c.banks - 1));
            CheckBankSwitch();
            ASSERT_EQ(CpuState.CurrentBank, c.banks - 1);
            EXPECT_EQ(CodeMemory[0xFFFFFF], 0xAA);
            EXPECT_TRUE(IsProgramCode(0xFFFFFF));
            EXPECT_FALSE(IsProgramCode(0xFFFFFE));
            EXPECT_FALSE(IsProgramCode(0));
        } else { // all of code memory is the program
            EXPECT_TRUE(IsProgramCode(0));
            EXPECT_TRUE(IsProgramCode(uint32_t(c.codeLength - 1)));
            EXPECT_FALSE(IsProgramCode(uint32_t(c.codeLength)));
        }
    }
}

TEST_F(BankTest, BankedProjectWithoutProgramFileSizesEveryBank) {
    ProjectSettings.ProjectFile =
        Write("banked.vexo", std::string("[GENERAL]\nTYPE=SIMULATOR\n[BANKING]\n") + kTwoBanks +
                                 "[PROGRAM]\nFILE_TYPE=HEX\nSIZE=2\nUSE_CODE_FILE=FALSE\n")
            .string();
    ASSERT_TRUE(ReadProjectFile());
    ProjectSettings.ProjectOpen = 1;
    SimNewSession();
    EXPECT_EQ(CodeMemory.size(), 2047u);
    EXPECT_EQ(BankTable.AllBanksFlags.size(), 2047u);
    for (const ExecutedMarksType &marks : BankTable.BankExecutedMarks)
        EXPECT_EQ(marks.size(), 2047u);
    for (const BooleanTableType &breakpoints : BankTable.BankSoftwareBreakpoints)
        EXPECT_EQ(breakpoints.size(), 2047u);
    EXPECT_TRUE(messages.Texts().empty());
}

} // namespace
