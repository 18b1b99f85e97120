// The flash command engine over a recording link: the ready test's runs, the poll address, the script
// packets, the log lines of one program cycle, and what a device without a command does.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/link/FlashEngine.h"
#include "app/link/FlashLog.h"
#include "app/link/LinkHooks.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// What the engine did on the link, and what the link's reads answer.
struct Recording {
    std::vector<std::string> cycles; // "W 005555 AA", "R 001234 x64", "S 90 08" (ack), "N 90 08" (no wait)
    std::vector<uint8_t> readBlock;  // every code read answers from its start
    std::vector<uint8_t> sfrs = std::vector<uint8_t>(256, 0);
    bool connected = true;
};
Recording *Rec = nullptr;

std::string Cycle(char kind, uint32_t address, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, "%c %06X %02X", kind, address, value);
    return text;
}

FlashLinkType RecordingLink() {
    return {
        [](uint32_t a, uint8_t v) { Rec->cycles.push_back(Cycle('W', a, v)); },
        [](uint32_t a, uint8_t *buffer, uint16_t count) {
            Rec->cycles.push_back(Cycle('R', a, count));
            for (uint16_t i = 0; i < count; ++i)
                buffer[i] = i < Rec->readBlock.size() ? Rec->readBlock[i] : 0xFF;
        },
        [](uint8_t sfr, uint8_t v) { Rec->sfrs[sfr] = v, Rec->cycles.push_back(Cycle('S', sfr, v)); },
        [](uint8_t sfr, uint8_t v) { Rec->sfrs[sfr] = v, Rec->cycles.push_back(Cycle('N', sfr, v)); },
        [](uint8_t sfr) { return Rec->sfrs[sfr]; },
        [] { return Rec->connected; },
        [] { return Rec->connected; },
        [] {},
    };
}

struct Engine : testing::Test {
    Engine() {
        ResetGlobalState();
        Rec = &rec;
        FlashLink = RecordingLink();
        ProjectSettings.CpuInterface = CI_JTAG;
    }
    ~Engine() override {
        ResetGlobalState();
        Rec = nullptr;
    }
    // Adds a device from INI text and makes it current.
    void Device(const std::string &text) {
        board::FlashDeviceType device;
        std::string error;
        ASSERT_TRUE(board::ReadFlashDeviceText(text, board::kVexoFlashProfile, device, error)) << error;
        FlashDevices.push_back(device);
        CurrentFlashDevice = int(FlashDevices.size()) - 1;
    }
    Recording rec;
};

const std::string kJedec =
    "[GENERAL]\nMANUFACTURE=0xBF\nDEVICE=0xB5\nNAME=SST\nTIMEOUT=50\n"
    "[GEOMETRY]\nSIZE=17\nERASE_BLOCK=1\n[ERASE_BLOCK_0]\nREGION_SIZE=16\nREGION_NUMBER=32\n"
    "[COMMANDS]\nPROGRAM=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xA0 -ADDR -#WR -S1\n";

std::string Status(const char *opr, const char *value, const char *seq) {
    return std::string("[STATUS]\nREADY_OPR=") + opr + "\nREADY_VAL=" + value + "\nREADY_SEQ=" + seq + "\n";
}

// The window 0..0x7FFF at 0x10000, with a control that selects the chip and one that is set above it.
const std::string kInSystem = "[IN_SYSTEM]\nRANGE=0x0000-0x7FFF\nOFFSET=0x10000\nRSTTIME=0\nSEQUENCES=2\n"
                              "[CONTROLS]\nFLASH_EN=0x90.3\nBANK=0xA0.0\n"
                              "[SEQUENCE0]\nRANGE=FLASH_EN=1\n[SEQUENCE1]\nABOVE=BANK=1\n";

TEST_F(Engine, ReadyTestNeedsEightMatchesInARow) {
    struct Case {
        const char *name;
        const char *opr, *value;
        std::vector<uint8_t> block;
        bool busy;
    };
    std::vector<uint8_t> orReady(64, 0), orRestart, orLater(64, 0), xorEqual(64, 0), xorSeven(64, 0);
    for (size_t i = 10; i <= 24; i += 2)
        orReady[i] = 0x80;
    orRestart = orReady;
    orRestart[20] = 0x00;
    for (size_t i = 10; i <= 36; i += 2)
        orLater[i] = 0x80;
    orLater[20] = 0x00;
    for (size_t i = 0; i < 64; i += 2)
        xorEqual[i] = xorEqual[i + 1] = uint8_t(0x40 + i);
    for (size_t i = 0; i < 64; i += 2)
        xorSeven[i] = uint8_t(i % 16 == 14 ? 1 : 0); // every eighth pair differs
    const Case cases[] = {
        {"OR: bytes 10..24 give the eighth match", "OR", "0x80", orReady, false},
        {"OR: byte 20 restarts the run", "OR", "0x80", orRestart, true},
        {"OR: eight more matches after the restart", "OR", "0x80", orLater, false},
        {"XOR: equal pairs", "XOR", "0x00", xorEqual, false},
        {"XOR: never eight equal pairs in a row", "XOR", "0x00", xorSeven, true},
    };
    for (const Case &c : cases) {
        FlashDevices.clear();
        Device(kJedec + Status(c.opr, c.value, "-ADDR -#RD"));
        rec.readBlock = c.block;
        EXPECT_EQ(FlashReadyPoll(0x1234), c.busy) << c.name;
    }
}

TEST_F(Engine, ReadyTestHoldsEveryReadStepAndCountsALostBoardAsReady) {
    // Three read steps of 64 bytes over JTAG: 192 bytes, more than the 128 of the original buffer.
    Device(kJedec + Status("XOR", "0x00", "-ADDR -#RD -ADDR -#RD -0x10 -#RD"));
    rec.readBlock.assign(64, 0x00);
    rec.readBlock[0] = 1;
    EXPECT_FALSE(FlashReadyPoll(0x100));
    EXPECT_EQ(rec.cycles, (std::vector<std::string>{"R 000100 40", "R 000100 40", "R 000010 40"}));
    // A board that is gone: ready whatever was read.
    rec.readBlock.assign(64, 0x00);
    for (size_t i = 0; i < 64; i += 2)
        rec.readBlock[i] = 1;
    EXPECT_TRUE(FlashReadyPoll(0x100));
    rec.connected = false;
    EXPECT_FALSE(FlashReadyPoll(0x100));
    EXPECT_TRUE(FlashWaitReady(0x100));
}

TEST_F(Engine, WaitReadyTimesOutOnAChipThatStaysBusy) {
    Device(kJedec + Status("OR", "0x80", "-ADDR -#RD"));
    rec.readBlock.assign(64, 0x00);
    EXPECT_FALSE(FlashWaitReady(0));
    // The poll address replaces the operation's address while it is set.
    rec.cycles.clear();
    SetPollAddress(0x2000, 64);
    rec.readBlock.assign(64, 0x80);
    EXPECT_TRUE(FlashWaitReady(0x1234));
    EXPECT_EQ(rec.cycles.front(), "R 002000 40");
}

TEST_F(Engine, PollAddressKeepsTheStatusBlockInsideItsPage) {
    struct Case {
        uint32_t address, block, poll;
    } cases[] = {{0x1FFF0, 32, 0x1FFDF}, {0x1000, 64, 0x1000}, {0x0008, 64, 0x0008}, {0x0010, 0x10000, 0}};
    for (const Case &c : cases) {
        SetPollAddress(c.address, c.block);
        EXPECT_TRUE(PollAddressSet());
        EXPECT_EQ(PollAddress(), c.poll) << std::hex << c.address;
    }
    ClearPollAddress();
    EXPECT_FALSE(PollAddressSet());
}

TEST_F(Engine, ScriptPacketsSplitTheProgramCommandAtItsDataStep) {
    using Bytes = board::Bytes;
    const Bytes head{0x21, 1,    3,    1,    0x00, 0x55, 0x55, 0xAA, 1,
                     0x00, 0x2A, 0xAA, 0x55, 1,    0x00, 0x55, 0x55, 0xA0};
    // Without sequence 1 the tail is empty.
    Device(kJedec + Status("XOR", "0", "-ADDR -#RD"));
    EXPECT_EQ(BuildProgramScriptHead(0x1000), head);
    EXPECT_EQ(BuildProgramScriptTail(0x1000), (Bytes{0x21, 2, 0}));
    // In-system: the bus writes go through the window, and sequence 1 (BANK set above the window) applies
    // to a block above it, on the SFR value read for the head.
    FlashDevices.clear();
    Device(kJedec + Status("XOR", "0", "-ADDR -#RD") + kInSystem);
    rec.sfrs[0xA0] = 0x40;
    Bytes translated = head;
    for (size_t at : {4u, 9u, 14u})
        translated[at] = 0x01;
    EXPECT_EQ(BuildProgramScriptHead(0x9000), translated);
    EXPECT_EQ(BuildProgramScriptTail(0x9000), (Bytes{0x21, 2, 1, 2, 0, 0, 0xA0, 0x41}));
    EXPECT_EQ(BuildProgramScriptTail(0x1000), (Bytes{0x21, 2, 0})) << "ABOVE does not hold inside the window";
    EXPECT_EQ(ProgramScriptSize().head, 3u);
}

TEST_F(Engine, ProgramCommandBeyondOnePacketIsRefused) {
    std::string program = "PROGRAM=";
    for (int i = 0; i < 60; ++i)
        program += "-0x5555 -#0xAA ";
    program += "-ADDR -#WR\n";
    Device("[GENERAL]\nNAME=LONG\n[COMMANDS]\n" + program);
    EXPECT_EQ(ProgramScriptSize().head, 60u);
    EXPECT_EQ(BuildProgramScriptHead(0), std::nullopt);
    FlashDevices.clear();
    Device("[GENERAL]\nNAME=NONE\n[COMMANDS]\nRESET=-0x5555 -#0xF0\n");
    EXPECT_EQ(BuildProgramScriptHead(0), board::Bytes{}) << "no PROGRAM command: the packet of length 0";
    EXPECT_EQ(BuildProgramScriptTail(0), board::Bytes{});
}

TEST_F(Engine, ControlSequencesFollowTheirCondition) {
    Device("[GENERAL]\nNAME=WINDOW\n" + kInSystem + "[COMMANDS]\nREAD_BEGIN=-S0 -S1\nREAD_END=-S1\n");
    rec.sfrs[0x90] = 0x01;
    FlashReadBegin(0x100); // inside: FLASH_EN set, BANK not
    FlashReadEnd(0x9000);  // above: BANK set
    EXPECT_EQ(rec.cycles, (std::vector<std::string>{"S 000090 09", "S 0000A0 01"}));
    rec.cycles.clear();
    FlashDevices[0].InSystem.RangeLow = 0x1000;
    FlashReadEnd(0x0100); // ABOVE also holds below the window
    EXPECT_EQ(rec.cycles, (std::vector<std::string>{"S 0000A0 01"}));
}

// The reader refuses such a file; a table built otherwise still never reaches below the SFR space.
TEST_F(Engine, AControlBelowTheSfrSpaceIsLeftAlone) {
    Device("[GENERAL]\nNAME=LOW\n" + kInSystem + "[COMMANDS]\nREAD_END=-S0\nPROGRAM=-S0 -ADDR -#WR -S0\n");
    FlashDevices[0].InSystem.Controls[0].Sfr = 0x10;
    FlashReadEnd(0x100);
    EXPECT_TRUE(rec.cycles.empty());
    EXPECT_EQ(BuildProgramScriptHead(0x100), (board::Bytes{0x21, 1, 0}));
    EXPECT_EQ(BuildProgramScriptTail(0x100), (board::Bytes{0x21, 2, 0}));
}

// The log is written in the current folder.
struct InFolder {
    explicit InFolder(const std::string &name)
        : folder(fs::temp_directory_path() / (name + std::to_string(::getpid()))),
          previous(fs::current_path()) {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    ~InFolder() {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    fs::path folder, previous;
};

TEST_F(Engine, MissingCommandsSendAndLogNothing) {
    const InFolder in("flash_engine_");
    const fs::path &folder = in.folder;
    FlashDebugEnabled = true;
    Device("[GENERAL]\nNAME=BARE\nMANUFACTURE=0x01\nDEVICE=0x02\n");
    OpenFlashLog();
    FlashReset();
    EXPECT_EQ(FlashReadManufacturerId(), 0);
    EXPECT_EQ(FlashReadDeviceId(), 0);
    EXPECT_TRUE(FlashProgram(0, 1));
    EXPECT_TRUE(FlashEraseChip());
    EXPECT_TRUE(FlashLock(0));
    CloseFlashLog();
    EXPECT_TRUE(rec.cycles.empty());
    EXPECT_EQ(fs::file_size(folder / "flash_debug.txt"), 0u);
}

TEST_F(Engine, OneProgramCycleInTheLog) {
    const InFolder in("flash_log_");
    const fs::path &folder = in.folder;
    LinkHooks.ProjectFolder = [] { return std::string("/nonexistent/project"); }; // not where the log goes
    FlashDebugEnabled = true;
    ProjectSettings.CpuInterface = CI_KEWT; // 32-byte status reads
    Device(kJedec + Status("OR", "0x5A", "-ADDR -#RD"));
    rec.readBlock.assign(32, 0x5A);
    OpenFlashLog();
    EXPECT_TRUE(FlashProgram(0x1234, 0x5A));
    CloseFlashLog();
    std::ifstream file(folder / "flash_debug.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string expected = "\r\n-- PROGRAM -> Address : 0x001234\r\n"
                           "W:0x005555 #0xAA\r\nW:0x002AAA #0x55\r\nW:0x005555 #0xA0\r\nW:0x001234 #0x5A\r\n"
                           "\r\n-- READ STATUS\r\n";
    for (int i = 0; i < 32; ++i)
        expected += "R:0x001234 #0x5A\r\n"; // every byte of a block read carries its start address
    EXPECT_EQ(text.str(), expected);
}

TEST_F(Engine, SelectFlashDeviceIsCaseSensitive) {
    Device(kJedec);
    EXPECT_TRUE(SelectFlashDevice("SST"));
    EXPECT_EQ(CurrentFlashDevice, 0);
    EXPECT_FALSE(SelectFlashDevice("sst"));
    EXPECT_EQ(CurrentFlashDevice, -1);
    EXPECT_EQ(FindFlashCommand(board::FC_PROGRAM), kNoFlashIndex);
}

} // namespace
