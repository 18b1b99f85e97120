// Flash programming at the session start against the simulated board's flash chip, whose cells are the
// oracle: the three firmware forms, flash areas, the in-system window, questions answered No or late,
// and autodetect.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/link/CheckThread.h"
#include "app/link/FlashEngine.h"
#include "app/link/FlashLog.h"
#include "app/link/FlashProgramming.h"
#include "app/link/FlashSteps.h"
#include "app/link/TargetLock.h"
#include "app/link/UsbTransfer.h"
#include "tests/link/LinkBench.h"
#include "tests/platform/file_limits.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

qlbsim::FlashChipConfig Jedec() {
    return {0xBF, 0xB5, 17, {}, 3};
}

// The Intel part of data/FLASH: 16 KB blocks.
qlbsim::FlashChipConfig Intel() {
    qlbsim::FlashChipConfig chip{0x89, 0x9C, 17, std::vector<uint32_t>(8, 0x4000), 3};
    chip.kind = qlbsim::FlashChipConfig::Kind::Intel;
    return chip;
}

qlbsim::BoardConfig ChipBoard(const char *version, const qlbsim::FlashChipConfig &chip) {
    qlbsim::BoardConfig config;
    config.version = version;
    config.streamChunk = 100;
    config.flash = chip;
    return config;
}

struct FlashBench : BoardBench {
    explicit FlashBench(const char *version = "3.05", const qlbsim::FlashChipConfig &chip = Jedec())
        : BoardBench(ChipBoard(version, chip)) {
        board::LoadFlashDevices(FlashDevices, VEXO_SOURCE_DATA_DIR "/FLASH");
        SelectFlashDevice(chip.kind == qlbsim::FlashChipConfig::Kind::Intel ? "VX28F010L" : "SST39SF010A");
        ProjectSettings.QlbVersion = version;
        ProjectSettings.FlashEnable = 1;
        ProjectSettings.Architecture = ARCH_GARRET;
        InstallFlashSteps();
    }
    void Options(std::initializer_list<FlashOptionIndex> options) {
        for (FlashOptionIndex o : options)
            ProjectSettings.FlashOptions[o] = 1;
    }
    // A pattern image of `size` bytes.
    void Pattern(size_t size) {
        Image(size);
        for (size_t i = 0; i < size; ++i)
            CodeMemory[i] = uint8_t(i * 13 + (i >> 8));
    }
    std::vector<uint8_t> Cells(uint32_t from, uint32_t count) {
        const std::vector<uint8_t> &cells = qlb.flash()->cells();
        return {cells.begin() + from, cells.begin() + from + count};
    }
    std::vector<uint8_t> ImageBytes(uint32_t from, uint32_t count) {
        return {CodeMemory.begin() + from, CodeMemory.begin() + from + count};
    }
    // The addresses of the block writes of more than one byte (the flash commands' bus cycles are
    // one-byte block writes), in order.
    std::vector<uint32_t> BlockWrites() {
        std::vector<uint32_t> at;
        for (size_t i = 0; i + 1 < writes.size(); ++i) {
            const board::Bytes &w = writes[i].bytes;
            if (writes[i].pipe == 1 && w.size() >= 4 && w[0] == board::CMD_WRITE_CODE_BLOCK &&
                writes[i + 1].bytes.size() > 1)
                at.push_back(uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3]);
        }
        return at;
    }
    // The session's transfer with the flash steps, after a connect.
    void Transfer() {
        ASSERT_TRUE(UsbConnect());
        UsbTransferProgram(nullptr);
    }
    // The board's log of the requests from `from` on, each in hexadecimal (block data excluded).
    std::vector<std::string> Requests(size_t from = 0) const {
        std::vector<std::string> out;
        const std::vector<board::Bytes> all = qlb.requests();
        for (size_t i = from; i < all.size(); ++i) {
            std::string text;
            for (uint8_t byte : all[i]) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", byte);
                text += hex;
            }
            out.push_back(text);
        }
        return out;
    }
};

// The window 0..0x7FFF is the chip's 0x10000..0x17FFF; above it the chip answers directly. READ_BEGIN
// sets and READ_END clears a control bit the board's log shows: inside the window WIN (0xA1), outside it
// TOP (0xA2).
void InSystemDevice() {
    board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
    device.InSystem.Enabled = 1;
    device.InSystem.RangeLow = 0;
    device.InSystem.RangeHigh = 0x7FFF;
    device.InSystem.Offset = 0x10000;
    device.InSystem.RstTime = 250;
    device.InSystem.Controls = {{"WIN", 0xA1, 0}, {"TOP", 0xA2, 0}};
    device.InSystem.Sequences = {{board::SEQ_RANGE, 0, 1},
                                 {board::SEQ_ABOVE, 1, 1},
                                 {board::SEQ_RANGE, 0, 0},
                                 {board::SEQ_ABOVE, 1, 0}};
    device.Commands.push_back({board::FC_READ_BEGIN, board::ParseFlashCommand("-S0 -S1")});
    device.Commands.push_back({board::FC_READ_END, board::ParseFlashCommand("-S2 -S3")});
}

// The SFR writes of READ_BEGIN and READ_END in the board's log: "WIN 1", "TOP 0", ...
std::vector<std::string> ReadMarks(const std::vector<std::string> &requests) {
    std::vector<std::string> marks;
    for (const std::string &r : requests)
        if (r.size() == 8 && r.starts_with("0A") && (r.substr(2, 2) == "A1" || r.substr(2, 2) == "A2"))
            marks.push_back((r.substr(2, 2) == "A1" ? "WIN " : "TOP ") + r.substr(7, 1));
    return marks;
}

class FlashForms : public testing::TestWithParam<const char *> {};

TEST_P(FlashForms, ProgramsAndVerifiesTheImage) {
    FlashBench b(GetParam());
    const size_t size = std::string(GetParam()) == "3.03" ? 0x300 : 0x3000;
    b.Pattern(size);
    b.Options({FO_READ_ID, FO_ERASE_CHIP, FO_CHECK_BLANK, FO_PROGRAM, FO_VERIFY});
    b.Transfer();
    EXPECT_EQ(b.Cells(0, uint32_t(size)), b.ImageBytes(0, uint32_t(size)));
    EXPECT_EQ(b.Cells(uint32_t(size), 0x100), std::vector<uint8_t>(0x100, 0xFF));
    EXPECT_FALSE(FlashSequenceFailed());
    EXPECT_TRUE(FlashSequenceVerified());
    EXPECT_TRUE(b.messages.Texts().empty());
    EXPECT_EQ(b.qlb.protocolErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Firmware, FlashForms, testing::Values("3.05", "3.04", "3.03", "3.10"));

class IntelForms : public testing::TestWithParam<const char *> {};

// Locked at the start, unlocked, erased block by block, programmed, verified and locked again.
TEST_P(IntelForms, ProgramsBetweenItsLockCommands) {
    qlbsim::FlashChipConfig chip = Intel();
    chip.lockedSectors = {0x0000, 0x4000};
    FlashBench b(GetParam(), chip);
    const size_t size = std::string(GetParam()) == "3.03" ? 0x300 : 0x5000;
    b.Pattern(size);
    std::fill(b.qlb.flash()->cells().begin(), b.qlb.flash()->cells().end(), 0x00);
    b.Options({FO_READ_ID, FO_CLR_LOCK, FO_ERASE_SECTOR, FO_CHECK_BLANK, FO_PROGRAM, FO_VERIFY, FO_SET_LOCK});
    b.Transfer();
    EXPECT_TRUE(b.messages.Texts().empty()) << b.messages.Texts()[0];
    EXPECT_EQ(b.Cells(0, uint32_t(size)), b.ImageBytes(0, uint32_t(size)));
    EXPECT_TRUE(FlashSequenceVerified());
    // Every block is locked now: a second programming is refused by the chip.
    b.qlb.flash()->cells()[0x10] = 0xFF;
    const uint8_t before = b.qlb.flash()->cells()[0x10];
    b.qlb.codeWrite(0x10, 0x40);
    b.qlb.codeWrite(0x10, 0x00);
    b.qlb.flash()->finish();
    EXPECT_EQ(b.qlb.flash()->cells()[0x10], before);
}

INSTANTIATE_TEST_SUITE_P(Firmware, IntelForms, testing::Values("3.05", "3.04", "3.03"));

TEST(FlashProgramming, ChipFaultsEndInTheirQuestions) {
    struct Case {
        const char *name;
        qlbsim::FlashChipConfig chip;
        std::initializer_list<FlashOptionIndex> options;
        const char *question;
    };
    qlbsim::FlashChipConfig locked = Intel(), stuck = Jedec(), never = Jedec();
    locked.lockedSectors = {0x0000};
    stuck.stuck = {{0x0123, 0x00}};
    never.neverReady = true;
    const Case cases[] = {
        {"locked block",
         locked,
         {FO_PROGRAM, FO_VERIFY},
         "Flash verify Failed at 0x000000.\n\rDo you want continue ?"},
        {"stuck cell",
         stuck,
         {FO_ERASE_CHIP, FO_CHECK_BLANK},
         "Flash Blank check Failed at 0x000123.\n\rDo you want continue ?"},
        {"never ready", never, {FO_ERASE_SECTOR}, "Flash timeout (0x000000).\n\rDo you want continue ?"},
    };
    for (const Case &c : cases) {
        FlashBench b("3.05", c.chip);
        FlashDevices[size_t(CurrentFlashDevice)].Timeout = 50;
        b.Pattern(0x400);
        b.Options(c.options);
        b.messages.Answer(platform::MessageAnswer::No);
        b.Transfer();
        EXPECT_TRUE(FlashSequenceFailed()) << c.name;
        ASSERT_FALSE(b.messages.Texts().empty()) << c.name;
        EXPECT_EQ(b.messages.Texts()[0], c.question) << c.name;
    }
}

// The board lost at any request of the identification: the loss is told once, and no question
// about the device follows it (identifiers read from a lost board mean nothing).
TEST(FlashProgramming, ABoardLostDuringTheIdReadGetsNoDeviceVerdict) {
    for (const bool silent : {false, true}) {
        for (unsigned cut = 0; cut < 12; ++cut) {
            SCOPED_TRACE(std::string(silent ? "silent after " : "disconnect after ") + std::to_string(cut));
            FlashBench b("3.05");
            b.Pattern(0x100);
            b.Options({FO_READ_ID});
            b.messages.Answer(platform::MessageAnswer::Yes);
            ASSERT_TRUE(UsbConnect());
            qlbsim::Faults faults;
            (silent ? faults.silentAfter : faults.disconnectAfter) = b.qlb.requestCount() + cut;
            b.qlb.setFaults(faults);
            UsbTransferProgram(nullptr);
            if (UsbIpConnected) continue; // the identification was over before the cut
            const std::vector<std::string> texts = b.messages.Texts();
            EXPECT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
            for (const std::string &text : texts)
                EXPECT_EQ(text.find("not supported"), std::string::npos) << text;
        }
    }
}

TEST(FlashProgramming, SetUpPacketsOfTheOlderFirmwareAndTheIntelForms) {
    FlashBench b("3.04");
    b.Image(0x10);
    ASSERT_TRUE(UsbConnect());
    b.writes.clear();
    UsbSendFlashScript(0x1000);
    ASSERT_EQ(b.writes.size(), 1u);
    EXPECT_EQ(b.writes[0].bytes, (board::Bytes{0x21, 3, 0x00, 0x55, 0x55, 0xAA, 0x00, 0x2A, 0xAA, 0x55, 0x00,
                                               0x55, 0x55, 0xA0}));
    FlashDevices[size_t(CurrentFlashDevice)].ManufacturerName = "INTEL";
    b.writes.clear();
    UsbSendFlashScript(0x1000);
    ProjectSettings.QlbVersion = "3.05";
    UsbSendFlashScript(0x1000);
    ASSERT_EQ(b.writes.size(), 2u);
    EXPECT_EQ(b.writes[0].bytes, (board::Bytes{0x21, 0x09}));
    EXPECT_EQ(b.writes[1].bytes, (board::Bytes{0x21, 0x01, 0x80}));
}

// Firmware 3.05, a device without a PROGRAM command: the set-up's packets have length 0, so nothing
// goes to the board but the head's reads of the controls' SFRs, and the log still shows both lines.
TEST(FlashProgramming, ASetUpWithoutAProgramCommandLogsBothLinesAndSendsNoPacket) {
    namespace fs = std::filesystem;
    for (const bool inSystem : {false, true}) {
        SCOPED_TRACE(inSystem ? "in-system" : "plain");
        FlashBench b("3.05");
        if (inSystem) InSystemDevice();
        b.Image(0x10);
        board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
        device.Commands.erase(device.Commands.begin() + FindFlashCommand(board::FC_PROGRAM));
        ASSERT_TRUE(UsbConnect());
        const fs::path folder = fs::temp_directory_path() / ("flash_noprogram_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        FlashDebugEnabled = true;
        OpenFlashLog();
        const size_t from = b.qlb.requests().size();
        b.writes.clear();
        UsbSendFlashScript(0x1000);
        CloseFlashLog();
        fs::current_path(previous);
        std::ifstream file(folder / "flash_debug.txt", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        fs::remove_all(folder);
        EXPECT_EQ(log, "\r\n-- INIT BEFORE\r\n\r\n-- INIT AFTER\r\n");
        const std::vector<std::string> reads = {"0DA101", "0DA201"}; // the controls' SFRs
        EXPECT_EQ(b.Requests(from), inSystem ? reads : std::vector<std::string>{});
        for (const PipeWrite &write : b.writes)
            EXPECT_NE(write.bytes[0], board::CMD_FLASH_CONTROL) << "no script packet";
        EXPECT_EQ(b.qlb.protocolErrors(), 0u);
    }
}

// A PROGRAM command without fixed-address writes still gets the older set-up, with its count of 0, before
// the block write of all bytes but the last.
TEST(FlashProgramming, OlderSetUpOfAProgramWithoutFixedWritesIsTheCountOfZero) {
    for (const char *program : {"-ADDR -#WR", "-S0 -ADDR -#WR -S0"}) {
        SCOPED_TRACE(program);
        FlashBench b("3.04");
        board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
        device.Commands[FindFlashCommand(board::FC_PROGRAM)].Steps = board::ParseFlashCommand(program);
        b.Pattern(0x10);
        b.Options({FO_PROGRAM});
        ASSERT_TRUE(UsbConnect());
        const size_t from = b.qlb.requests().size();
        UsbTransferProgram(nullptr);
        EXPECT_EQ(b.Requests(from), (std::vector<std::string>{
                                        "0D9201", "0A920107", // wait states
                                        "2100",               // the close that starts the sequence
                                        "2100",               // the set-up: no entries
                                        "2000000000000F",     // all bytes but the last
                                        "2100",               // the close
                                        "0700000F01C3",       // the last byte by its PROGRAM command
                                        "0B00001040",         // its ready test
                                        "0A920100",           // wait states restored
                                    }));
        EXPECT_EQ(b.qlb.protocolErrors(), 0u);
    }
}

// PROGRAM commands without fixed-address writes, or without any step, in every form, inside and outside a
// window: nothing is programmed, the verify asks once and No ends the sequence, with nothing the board
// cannot read.
TEST(FlashProgramming, ProgramsWithoutFixedWritesEndInTheVerifyQuestion) {
    const testing_support::HangGuard guard(300);
    for (const char *version : {"3.05", "3.04", "3.03"}) {
        for (const char *program : {"-ADDR -#WR", "-S0 -ADDR -#WR -S1", "-ADDR", ""}) {
            for (const bool inSystem : {false, true}) {
                SCOPED_TRACE(testing::Message() << version << " '" << program << "' in-system " << inSystem);
                FlashBench b(version);
                if (inSystem) InSystemDevice();
                board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
                device.Commands[FindFlashCommand(board::FC_PROGRAM)].Steps =
                    board::ParseFlashCommand(program);
                device.Timeout = 50;
                b.Pattern(0x101);
                b.Options({FO_PROGRAM, FO_VERIFY});
                b.messages.Answer(platform::MessageAnswer::No);
                b.Transfer();
                EXPECT_TRUE(FlashSequenceFailed());
                EXPECT_EQ(b.messages.Texts().size(), 1u);
                EXPECT_EQ(b.qlb.protocolErrors(), 0u);
                EXPECT_TRUE(UsbIpConnected);
            }
        }
    }
}

TEST(FlashProgramming, AnEightyFiftyOneProjectTouchesTheFirst64KBOnly) {
    FlashBench b;
    b.Pattern(0x100);
    std::vector<uint8_t> &cells = b.qlb.flash()->cells();
    std::fill(cells.begin(), cells.end(), 0x00);
    b.Options({FO_ERASE_SECTOR, FO_CHECK_BLANK});
    b.Transfer();
    EXPECT_EQ(b.Cells(0, 0x10000), std::vector<uint8_t>(0x10000, 0xFF));
    EXPECT_EQ(b.Cells(0x10000, 0x10000), std::vector<uint8_t>(0x10000, 0x00))
        << "sectors above 64 KB untouched";
    EXPECT_FALSE(FlashSequenceFailed()) << "the blank check covers 0x10000 bytes";
}

TEST(FlashProgramming, SpecifiedAreaGoesToFlashAndTheRestToCodeMemory) {
    FlashBench b;
    b.Pattern(0xC000);
    b.Options({FO_CHECK_BLANK, FO_PROGRAM, FO_VERIFY, FO_SPECIFY_AREAS});
    ProjectSettings.FlashAreas[0] = {0x8000, 0x2000};
    ProjectSettings.Upload = 1;
    b.Transfer();
    EXPECT_EQ(b.Cells(0x8000, 0x2000), b.ImageBytes(0x8000, 0x2000));
    EXPECT_TRUE(FlashSequenceVerified());
    EXPECT_EQ(b.BlockWrites(), (std::vector<uint32_t>{0x8000, 0x0000, 0xA000}));
}

TEST(FlashProgramming, UnsortedAreasLeaveTheirUnionOutOfTheCodeMemoryWrites) {
    FlashBench b;
    b.Pattern(0x6000);
    b.Options({FO_PROGRAM, FO_SPECIFY_AREAS});
    ProjectSettings.FlashAreas[0] = {0x4000, 0x1000};
    ProjectSettings.FlashAreas[1] = {0x1000, 0x1000};
    ProjectSettings.FlashAreas[2] = {0x1800, 0x1000}; // overlaps area 1
    ProjectSettings.Upload = 1;
    b.Transfer();
    EXPECT_EQ(b.BlockWrites(), (std::vector<uint32_t>{0x4000, 0x1000, 0x1800, 0x0000, 0x2800, 0x5000}));
}

TEST(FlashProgramming, AreaOutsideTheImageFailsWithAMessage) {
    FlashBench b;
    b.Pattern(0x1000);
    b.Options({FO_PROGRAM, FO_SPECIFY_AREAS});
    ProjectSettings.FlashAreas[0] = {0x8000, 0x100};
    b.Transfer();
    EXPECT_TRUE(FlashSequenceFailed());
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_EQ(b.messages.Texts()[0], "The flash area at 0x008000 lies outside the program image.");
}

TEST(FlashProgramming, ProgramCommandOfSixtyStepsFailsBeforeAnythingIsWritten) {
    FlashBench b;
    b.Pattern(0x100);
    board::FlashCommandType &program =
        FlashDevices[size_t(CurrentFlashDevice)].Commands[FindFlashCommand(board::FC_PROGRAM)];
    program.Steps.insert(program.Steps.begin(), 57,
                         board::FlashStepType{0x5555, 0xF0, board::FS_WRITE_CONST});
    b.Options({FO_PROGRAM});
    b.Transfer();
    EXPECT_TRUE(FlashSequenceFailed());
    EXPECT_TRUE(b.BlockWrites().empty());
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_NE(b.messages.Texts()[0].find("more than 50"), std::string::npos);
}

TEST(FlashProgramming, InSystemWindowSplitsProgramVerifyAndReadBack) {
    for (uint32_t size : {0xC000u, 0x8000u}) {
        FlashBench b;
        InSystemDevice();
        b.Pattern(size);
        b.Options({FO_PROGRAM, FO_VERIFY});
        ProjectSettings.Download = 1;
        b.Transfer();
        EXPECT_EQ(b.Cells(0x10000, 0x8000), b.ImageBytes(0, 0x8000)) << size;
        if (size > 0x8000) {
            EXPECT_EQ(b.Cells(0x8000, size - 0x8000), b.ImageBytes(0x8000, size - 0x8000));
        }
        EXPECT_EQ(b.Cells(0, 0x100), std::vector<uint8_t>(0x100, 0xFF))
            << "nothing below the window's target";
        EXPECT_TRUE(FlashSequenceVerified());
        const std::vector<uint32_t> parts =
            size > 0x8000 ? std::vector<uint32_t>{0x10000, 0x8000} : std::vector<uint32_t>{0x10000};
        EXPECT_EQ(b.BlockWrites(), parts);
    }
}

// SYSTEM_RESET sets the reset bit without an echo; the board resets its target and answers nothing to
// that write. The reconnect polls, waits for the answer and connects afresh.
TEST(FlashProgramming, ReconnectAfterTheSystemResetOfAnInSystemTarget) {
    for (bool silent : {false, true}) {
        qlbsim::BoardConfig config = ChipBoard("3.05", Jedec());
        config.resetControl = std::pair<uint8_t, uint8_t>{0x90, 0};
        BoardBench b(config);
        board::LoadFlashDevices(FlashDevices, VEXO_SOURCE_DATA_DIR "/FLASH");
        SelectFlashDevice("SST39SF010A");
        ProjectSettings.QlbVersion = "3.05";
        InstallFlashSteps();
        board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
        InSystemDevice();
        device.InSystem.Controls = {{"RST", 0x90, 0}};
        device.InSystem.Sequences = {{board::SEQ_ALWAYS, 0, 1}};
        device.Commands.push_back({board::FC_SYSTEM_RESET, {{0, 0, board::FS_SEQUENCE0}}});
        b.Image(0x10);
        ASSERT_TRUE(UsbConnect());
        if (silent) b.qlb.setFaults({.silentAfter = b.qlb.requestCount() + 1}); // the read of the control
        const int64_t before = b.clock.nowMs();
        UsbReconnectAfterFlash(nullptr);
        std::vector<board::Bytes> sent;
        for (const PipeWrite &w : b.writes)
            if (w.pipe == 1) sent.push_back(w.bytes);
        const auto reset = std::find_if(sent.begin(), sent.end(), [](const board::Bytes &r) {
            return r.size() == 4 && r[0] == 10 && r[1] == 0x90 && (r[3] & 1);
        });
        ASSERT_NE(reset, sent.end());
        EXPECT_EQ(*(reset + 1), (board::Bytes{6, 0, 0, 0}));
        EXPECT_EQ((reset + 2)->at(0), board::CMD_IDENTIFY);
        EXPECT_EQ(std::count(reset + 2, sent.end(), board::Bytes{board::CMD_RESET_DEBUG}), 0)
            << "the debug IP stays connected across the reset";
        EXPECT_LE(b.clock.nowMs() - before, 20000) << "bounded waits";
        EXPECT_GE(b.opens, 2) << "a fresh connection";
        EXPECT_EQ(UsbIsBoardOpen(), !silent);
    }
}

TEST(FlashProgramming, InSystemSplitHandlesBlocksAroundAWindowAboveZero) {
    FlashBench b;
    InSystemDevice();
    board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
    device.InSystem.RangeLow = 0x1000;
    device.InSystem.RangeHigh = 0x1FFF;
    struct Case {
        uint32_t start, count;
        std::vector<FlashPart> parts;
    } cases[] = {
        {0x0000, 0x800, {{0x0000, 0x800, 0, false}}},
        {0x0800, 0x1000, {{0x0800, 0x800, 0, false}, {0x1000, 0x800, 0x10000, true}}},
        {0x1800, 0x100, {{0x1800, 0x100, 0x10000, true}}},
        {0x0000,
         0x3000,
         {{0, 0x1000, 0, false}, {0x1000, 0x1000, 0x10000, true}, {0x2000, 0x1000, 0, false}}},
        {0x3000, 0x100, {{0x3000, 0x100, 0, false}}},
        {0x3000, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InSystemSplit(c.start, c.count), c.parts) << std::hex << c.start;
}

// A block across the window's top, request by request: the part through the window with its set-up, then
// the part above between its own READ_BEGIN and READ_END with a set-up of its own, then the close. No
// READ_END of the window comes between the two parts.
TEST(FlashProgramming, ABlockAcrossTheWindowTopEndsOnlyItsPartAbove) {
    FlashBench b;
    InSystemDevice();
    b.Pattern(0x8040);
    b.Options({FO_PROGRAM});
    ASSERT_TRUE(UsbConnect());
    const size_t from = b.qlb.requests().size();
    UsbTransferProgram(nullptr);
    const std::string head = "21010301015555AA01012AAA5501015555A0"; // the unlock cycles, in the window
    EXPECT_EQ(b.Requests(from), (std::vector<std::string>{
                                    "0D9201",   "0A920107", // wait states
                                    "210100",   "210200",   // the close that starts the sequence
                                    "0DA101",   "0DA201",           head, "210200", // the set-up at 0
                                    "20010000",             // 0..0x7FFF through the window
                                    "0DA201",   "0AA20101", // READ_BEGIN (0x8000)
                                    "0DA101",   "0DA201",           head, "210200", // the set-up at 0x8000
                                    "20008000",                                     // 0x8000.. directly
                                    "0DA201",   "0AA20100",                         // READ_END (0x8000)
                                    "210100",   "210200",                           // the close
                                    "06000000", "0101000000000500",                 // the reconnect
                                    "0A920100",                                     // wait states restored
                                }));
    EXPECT_EQ(b.Cells(0x10000, 0x8000), b.ImageBytes(0, 0x8000));
    EXPECT_EQ(b.Cells(0x8000, 0x40), b.ImageBytes(0x8000, 0x40));
    EXPECT_EQ(b.qlb.protocolErrors(), 0u);
}

// Blocks around the window's top at every alignment: each byte lands where the window puts it, a block
// that ends inside the window ends with the window's READ_END, and a block that reaches above it reads
// its part above between a READ_BEGIN and a READ_END of its own and gets no READ_END of the window.
TEST(FlashProgramming, BlocksAroundTheWindowTopAtEveryAlignment) {
    constexpr uint32_t kTop = 0xFF; // RangeHigh
    for (uint32_t start : {0x00u, 0xC0u, 0xFEu, 0xFFu, 0x100u, 0x101u}) {
        for (uint32_t end : {0xFFu, 0x100u, 0x101u, 0x102u, 0x13Fu, 0x140u, 0x141u}) {
            if (end <= start) continue;
            SCOPED_TRACE(testing::Message() << std::hex << start << ".." << end);
            FlashBench b;
            InSystemDevice();
            FlashDevices[size_t(CurrentFlashDevice)].InSystem.RangeHigh = kTop;
            b.Pattern(0x200);
            b.Options({FO_PROGRAM, FO_SPECIFY_AREAS});
            ProjectSettings.FlashAreas[0] = {start, end - start};
            ASSERT_TRUE(UsbConnect());
            const size_t from = b.qlb.requests().size();
            UsbTransferProgram(nullptr);
            for (uint32_t a = start; a < end; ++a)
                ASSERT_EQ(b.qlb.flash()->cells()[a <= kTop ? 0x10000 + a : a], CodeMemory[a])
                    << std::hex << a;
            const std::vector<std::string> marks = end - 1 <= kTop
                                                       ? std::vector<std::string>{"WIN 0"}
                                                       : std::vector<std::string>{"TOP 1", "TOP 0"};
            EXPECT_EQ(ReadMarks(b.Requests(from)), marks);
            EXPECT_TRUE(b.messages.Texts().empty());
            EXPECT_EQ(b.qlb.protocolErrors(), 0u);
        }
    }
    // Whole images ending around the top: blank check, program and verify all pass.
    for (uint32_t length : {0xFFu, 0x100u, 0x101u, 0x13Fu, 0x140u, 0x141u}) {
        SCOPED_TRACE(testing::Message() << "image of " << std::hex << length);
        FlashBench b;
        InSystemDevice();
        FlashDevices[size_t(CurrentFlashDevice)].InSystem.RangeHigh = kTop;
        b.Pattern(length);
        b.Options({FO_CHECK_BLANK, FO_PROGRAM, FO_VERIFY});
        b.Transfer();
        EXPECT_TRUE(FlashSequenceVerified());
        EXPECT_TRUE(b.messages.Texts().empty());
        EXPECT_EQ(b.Cells(0x10000, std::min(length, kTop + 1)), b.ImageBytes(0, std::min(length, kTop + 1)));
        if (length > kTop + 1) {
            EXPECT_EQ(b.Cells(kTop + 1, length - kTop - 1), b.ImageBytes(kTop + 1, length - kTop - 1));
        }
    }
}

TEST(FlashProgramming, NoAtTheFirstVerifyQuestionFailsAndReadsTheImageBack) {
    FlashBench b;
    b.Pattern(0x400);
    b.Options({FO_VERIFY, FO_SET_LOCK});
    b.messages.Answer(platform::MessageAnswer::No);
    b.Transfer();
    EXPECT_TRUE(FlashSequenceFailed());
    EXPECT_FALSE(FlashSequenceVerified());
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_EQ(b.messages.Texts()[0], "Flash verify Failed at 0x000000.\n\rDo you want continue ?");
    EXPECT_EQ(b.ImageBytes(0, 0x400), std::vector<uint8_t>(0x400, 0xFF)) << "the image read back";
    EXPECT_EQ(b.qlb.protocolErrors(), 0u);
}

TEST(FlashProgramming, YesAtEveryVerifyQuestionGoesOnFromTheNextAddress) {
    FlashBench b;
    b.Image(0x300, 0xFF);
    CodeMemory[0x10] = 0x00, CodeMemory[0x11] = 0x01, CodeMemory[0x2FF] = 0x02;
    b.Options({FO_VERIFY});
    for (int i = 0; i < 3; ++i)
        b.messages.Answer(platform::MessageAnswer::Yes);
    b.Transfer();
    EXPECT_EQ(b.messages.Texts().size(), 3u);
    EXPECT_FALSE(FlashSequenceFailed());
    EXPECT_TRUE(FlashSequenceVerified());
    EXPECT_EQ(b.ImageBytes(0, 0x300), std::vector<uint8_t>(0x300, 0xFF)) << "each Yes takes the byte read";
}

// A question left on the screen over several of the check thread's periods: the thread skips its rounds
// (the session holds the lock), the answer is taken and no thread is left behind.
class SlowAnswer : public platform::MessageHandler {
  public:
    platform::MessageAnswer Show(std::string_view, std::string_view, platform::MessageKind,
                                 platform::MessageButtons) override {
        EXPECT_TRUE(CheckThreadAlive());
        const unsigned rounds = CheckThreadRounds() + 3;
        while (CheckThreadAlive() && CheckThreadRounds() < rounds)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return platform::MessageAnswer::Yes;
    }
};

TEST(FlashProgramming, VerifyComparesOutsideTheRomAreasWhateverTheRomOption) {
    FlashBench b;
    b.Image(0x300, 0xFF);
    CodeMemory[0x10] = 0x00; // inside the ROM area: not compared
    CodeMemory[0x200] = 0x00;
    ProjectSettings.RomEnable = 1;
    ProjectSettings.RomAreas[0] = {0x0000, 0x100, 0, 0};
    b.Options({FO_VERIFY});
    b.messages.Answer(platform::MessageAnswer::No);
    b.Transfer();
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_EQ(b.messages.Texts()[0], "Flash verify Failed at 0x000200.\n\rDo you want continue ?");
    EXPECT_FALSE(FlashSequenceVerified());
}

// A device without PROGRAM: the step programs nothing and says nothing, as a missing command is no error;
// the verify after it finds the flash unprogrammed.
TEST(FlashProgramming, DeviceWithoutProgramProgramsNothingAndTheVerifyTellsIt) {
    for (const char *version : {"3.05", "3.04", "3.03"}) {
        SCOPED_TRACE(version);
        FlashBench b(version);
        b.Pattern(0x100);
        board::FlashDeviceType &device = FlashDevices[size_t(CurrentFlashDevice)];
        device.Commands.erase(device.Commands.begin() + FindFlashCommand(board::FC_PROGRAM));
        b.Options({FO_PROGRAM, FO_VERIFY});
        b.messages.Answer(platform::MessageAnswer::No);
        b.Transfer();
        EXPECT_TRUE(FlashSequenceFailed());
        ASSERT_EQ(b.messages.Texts().size(), 1u) << b.messages.Texts()[0];
        EXPECT_EQ(b.messages.Texts()[0], "Flash verify Failed at 0x000000.\n\rDo you want continue ?");
        EXPECT_EQ(b.Cells(0, 0x100), std::vector<uint8_t>(0x100, 0xFF));
        EXPECT_EQ(b.qlb.protocolErrors(), 0u);
    }
}

TEST(FlashProgramming, ALogThatCannotBeCreatedIsReportedOnceAndProgrammingGoesOn) {
    FlashBench b;
    b.Pattern(0x200);
    FlashDebugEnabled = true;
    // A folder in the way of the log file in the current folder.
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("flash_nolog_" + std::to_string(::getpid()));
    fs::create_directories(folder / "flash_debug.txt");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    b.Options({FO_ERASE_CHIP, FO_PROGRAM, FO_VERIFY});
    b.Transfer();
    fs::current_path(previous);
    fs::remove_all(folder);
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_NE(b.messages.Texts()[0].find("flash_debug.txt"), std::string::npos);
    EXPECT_TRUE(FlashSequenceVerified());
    EXPECT_EQ(b.Cells(0, 0x200), b.ImageBytes(0, 0x200));
}

TEST(FlashProgramming, AnswerAfterSeveralCheckRoundsNeitherDeadlocksNorLeavesAThread) {
    const testing_support::HangGuard guard(120);
    FlashBench b;
    b.Image(0x10, 0x00);
    b.Options({FO_READ_ID});
    FlashDevices[size_t(CurrentFlashDevice)].DeviceId = 0x77; // not the chip's: the question comes
    SetCheckThreadPeriod(10);
    SlowAnswer slow;
    platform::MessageHandler *previous = platform::SetMessageHandler(&slow);
    TargetLockGuard lock;
    b.Transfer();
    platform::SetMessageHandler(previous);
    EXPECT_FALSE(FlashSequenceFailed());
    EXPECT_FALSE(CheckThreadAlive());
}

TEST(FlashProgramming, AutodetectFindsTheChipAmongTheDevices) {
    FlashBench b;
    const int sst = CurrentFlashDevice;
    CurrentFlashDevice = 0;
    EXPECT_EQ(FlashAutoDetect(), uint8_t(sst));
    EXPECT_EQ(CurrentFlashDevice, sst);
    EXPECT_FALSE(UsbIsBoardOpen()) << "the board it connected is disconnected again";
    // Nothing matches: the current device stays.
    for (board::FlashDeviceType &device : FlashDevices)
        device.DeviceId = 0x01;
    CurrentFlashDevice = 1;
    EXPECT_EQ(FlashAutoDetect(), kNoFlashIndex);
    EXPECT_EQ(CurrentFlashDevice, 1);
    EXPECT_FALSE(UsbIsBoardOpen());
}

// A folder of 130 device files: the table keeps 128, and the probe walks them all without finding the
// chip whose file came too late; an 8-bit index reaches the last one kept.
TEST(FlashProgramming, AutodetectOverAFullTable) {
    FlashBench b;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("flash_many_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string jedec = "[COMMANDS]\nRESET=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xF0\n"
                              "MANUFACTURE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0000 -#RD\n"
                              "DEVICE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0001 -#RD\n";
    for (int i = 0; i < 130; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%03d", i);
        const bool chip = i == 127 || i == 129;
        std::ofstream(folder / (std::string(name) + ".INI"))
            << "[GENERAL]\nNAME=" << name << "\nMANUFACTURE=0xBF\nDEVICE=" << (chip ? "0xB5" : "0x01") << "\n"
            << jedec;
    }
    FlashDeviceTable.Clear();
    FlashDeviceTable.Load(folder);
    EXPECT_EQ(FlashDevices.size(), 128u);
    EXPECT_EQ(FlashAutoDetect(), 127);
    FlashDevices[127].DeviceId = 0x01;
    CurrentFlashDevice = 5;
    EXPECT_EQ(FlashAutoDetect(), kNoFlashIndex);
    EXPECT_EQ(CurrentFlashDevice, 5);
    std::filesystem::remove_all(folder);
}

TEST(FlashProgramming, AutodetectWithoutABoardAnswersNone) {
    FlashBench b;
    struct Unplugged : board::InProcessPipes {
        using InProcessPipes::InProcessPipes;
        bool open() override { return false; }
    };
    UsbLinkConfig.CreatePipes = [&b] { return std::make_unique<Unplugged>(b.qlb); };
    CurrentFlashDevice = 2;
    EXPECT_EQ(FlashAutoDetect(), kNoFlashIndex);
    EXPECT_EQ(CurrentFlashDevice, 2);
}

} // namespace
