// The debug IP falls silent at each request of a session's program transfer (an upload with its
// read-back, a read-back of code, a flash session) on firmware 3.03, 3.04 and 3.05: always the one
// debug-IP message and one close, no request after the confirming poll but a stream's end, nothing the
// board could not make sense of, and no byte the IP never sent (its lone 0xAA above all) in the image.
#include <algorithm>
#include <string>
#include <vector>

#include "app/link/FlashEngine.h"
#include "app/link/FlashProgramming.h"
#include "app/link/FlashSteps.h"
#include "app/link/UsbTargetOps.h"
#include "app/link/UsbTransfer.h"
#include "board/flash_device.h"
#include "tests/link/LinkBench.h"

#include <gtest/gtest.h>

using namespace linktest;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace ip_silent {

const char *const kFirmwares[] = {"3.03", "3.04", "3.05"};

enum class Kind { UploadAndReadBack, ReadBack, Flash };

const char *Name(Kind kind) {
    return kind == Kind::UploadAndReadBack ? "upload and read-back"
           : kind == Kind::ReadBack        ? "read-back"
                                           : "flash";
}

// An image without the byte 0xAA, and a board whose stream comes in chunks off the piece boundaries.
struct SilentBench : BoardBench {
    SilentBench(const char *version, Kind kind) : BoardBench(Config(version, kind)) {
        ProjectSettings.Architecture = ARCH_GARRET;
        // Older firmware programs flash byte by byte, each with its requests: a smaller image.
        const size_t size = kind == Kind::Flash ? 0x40 : 0x180;
        Image(size);
        for (size_t i = 0; i < size; ++i)
            CodeMemory[i] = uint8_t(0x10 + i % 0x61);
        image.assign(CodeMemory.begin(), CodeMemory.end());
        ProjectSettings.Download = 1;
        if (kind == Kind::UploadAndReadBack) ProjectSettings.Upload = 1;
        if (kind == Kind::ReadBack)
            for (size_t a = 0; a < size; ++a)
                target.writeCode(uint32_t(a), image[a]);
        if (kind != Kind::Flash) return;
        board::LoadFlashDevices(FlashDevices, VEXO_SOURCE_DATA_DIR "/FLASH");
        SelectFlashDevice("SST39SF010A");
        ProjectSettings.FlashEnable = 1;
        for (FlashOptionIndex o : {FO_READ_ID, FO_ERASE_CHIP, FO_CHECK_BLANK, FO_PROGRAM, FO_VERIFY})
            ProjectSettings.FlashOptions[o] = 1;
        InstallFlashSteps();
    }
    static qlbsim::BoardConfig Config(const char *version, Kind kind) {
        qlbsim::BoardConfig config;
        config.version = version;
        config.streamChunk = 100;
        if (kind == Kind::Flash) config.flash = qlbsim::FlashChipConfig{0xBF, 0xB5, 17, {}, 3};
        return config;
    }
    std::vector<uint8_t> image;
};

bool HasReply(uint8_t command) {
    return command != board::CMD_WRITE_CODE && command != board::CMD_WRITE_CODE_BLOCK &&
           command != board::CMD_FLASH_CONTROL && command != board::CMD_STREAM_END;
}

// The requests the board took from `from` on.
std::vector<board::Bytes> RequestsFrom(const qlbsim::QlbBoard &board, size_t from) {
    const std::vector<board::Bytes> all = board.requests();
    return {all.begin() + long(std::min(from, all.size())), all.end()};
}

TEST(IpSilent, AtEveryRequestOfATransferGivesTheOneIpMessageAndStoresNothing) {
    for (const Kind kind : {Kind::UploadAndReadBack, Kind::ReadBack, Kind::Flash})
        for (const char *firmware : kFirmwares) {
            unsigned requests = 0;
            {
                SilentBench b(firmware, kind);
                ASSERT_TRUE(UsbConnect());
                const unsigned before = b.qlb.requestCount();
                UsbTransferProgram(nullptr);
                requests = b.qlb.requestCount() - before;
                ASSERT_TRUE(b.messages.Texts().empty()) << Name(kind) << " " << firmware;
                ASSERT_EQ(std::vector<uint8_t>(CodeMemory.begin(), CodeMemory.end()), b.image);
            }
            for (unsigned k = 1; k <= requests; ++k) {
                SCOPED_TRACE(std::string(Name(kind)) + " " + firmware + ", silent from request " +
                             std::to_string(k) + " of " + std::to_string(requests));
                SilentBench b(firmware, kind);
                ASSERT_TRUE(UsbConnect());
                qlbsim::Faults faults;
                faults.ipSilentFrom = b.qlb.requestCount() + k;
                b.qlb.setFaults(faults);
                const size_t logged = b.qlb.requests().size();
                UsbTransferProgram(nullptr);
                if (b.messages.Texts().empty()) {
                    // Only requests without a reply came from then on (a stream's end): nothing to notice.
                    EXPECT_TRUE(UsbIpConnected);
                    for (const board::Bytes &request : RequestsFrom(b.qlb, logged + k - 1))
                        EXPECT_TRUE(!HasReply(request[0])) << int(request[0]);
                    continue;
                }
                ASSERT_EQ(b.messages.Texts(), std::vector<std::string>{JtagMessage});
                EXPECT_FALSE(UsbIpConnected);
                EXPECT_EQ(b.pump.RunPosted(), 1u) << "one close";
                EXPECT_EQ(b.qlb.protocolErrors(), 0u);
                ASSERT_EQ(std::vector<uint8_t>(CodeMemory.begin(), CodeMemory.end()), b.image);
                // After the poll that confirmed the silence only a stream's end may follow.
                std::vector<board::Bytes> sent = RequestsFrom(b.qlb, logged);
                while (!sent.empty() && sent.back() == board::Bytes{board::CMD_STREAM_END})
                    sent.pop_back();
                ASSERT_FALSE(sent.empty());
                EXPECT_EQ(sent.back(), board::Bytes{board::CMD_POLL});
            }
        }
}

// The same rule for the code reads of the target operations (the opcode breakpoint's read-back, a
// window's code read): the silent IP's 0xAA is never the byte read.
TEST(IpSilent, ACodeReadOfTheTargetOperationsTakesNoAa) {
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        SilentBench b(firmware, Kind::ReadBack);
        ASSERT_TRUE(UsbConnect());
        qlbsim::Faults faults;
        faults.ipSilentFrom = b.qlb.requestCount() + 1;
        b.qlb.setFaults(faults);
        std::vector<uint8_t> code(0x40, 0x11);
        UsbReadCodeBlock(0x20, code.data(), uint16_t(code.size()));
        EXPECT_EQ(b.messages.Texts(), std::vector<std::string>{JtagMessage});
        EXPECT_EQ(std::count(code.begin(), code.end(), 0xAA), 0);
    }
}

} // namespace ip_silent
