// Lock bits in a download against the simulated board's Intel chip: cleared before the erase and set
// after the verify for every block that overlaps any chunk [address, address + length), checked on the
// chip's own lock bits and the lock commands it took; a device without a lock command fails its step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/agdi/flash_fixture.h"

using namespace agditest;

namespace {

std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * seed + 3);
    return out;
}

std::vector<qlbsim::LockChange> Changes(const std::vector<uint32_t> &starts) {
    std::vector<qlbsim::LockChange> out;
    for (bool locked : {false, true})
        for (uint32_t start : starts)
            out.push_back({start, locked});
    return out;
}

class DriverFlashLocks : public testing::TestWithParam<const char *> {
  protected:
    void SetUp() override { folder_.write("INTEL.ini", kIntelDevice); }
    ConfigHome config_;
    TempFolder folder_;
};

// Blocks 0x0800 and 0x3000 start locked and dirty: the sector erase only gets through because their
// bits were cleared first. The second chunk reaches into the next region; the third ends where a
// block begins, which stays out.
TEST_P(DriverFlashLocks, WholeDownloadUnlocksErasesWritesVerifiesAndLocks) {
    BoardServer server(IntelBoard(GetParam(), {0x0800, 0x3000}));
    server.board().flash()->cells()[0x0900] = 0x00;
    server.board().flash()->cells()[0x3800] = 0x00;
    const std::vector<agdihost::HexRecord> image = {
        {0x0100, Bytes(300, 7)}, {0x0F00, Bytes(0x200, 11)}, {0x3000, Bytes(0x1000, 13)}};
    auto host = LoadedHost(
        "8051", Options(kReadId | kClearLock | kSectorErase | kBlankCheck | kProgram | kVerify | kSetLock,
                        folder_, "INTEL.ini"));
    ASSERT_EQ(host->connect(), 0u);
    host->setFlashImage(image);
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    ASSERT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0u);
    EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"Flash Erase Sectors...", "Flash Erase Done.",
                                                             "Check Flash Blank Done.",
                                                             "Flash Write Done: 4908 bytes programmed.\n",
                                                             "Flash Verify Done: 4908 bytes verified.\n"}));
    qlbsim::FlashChip &chip = *server.board().flash();
    EXPECT_EQ(chip.lockChanges(), Changes({0x0000, 0x0800, 0x1000, 0x3000}));
    EXPECT_EQ(chip.lockedSectors(), (std::vector<uint32_t>{0x0000, 0x0800, 0x1000, 0x3000}));
    EXPECT_EQ(chip.eraseCount(), 34u) << "every block of both regions";
    for (const agdihost::HexRecord &r : image)
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), chip.cells().begin() + r.address)) << r.address;
    EXPECT_EQ(chip.cells()[0x0900], 0xFF);
    host->end();
}

INSTANTIATE_TEST_SUITE_P(Firmware, DriverFlashLocks, testing::Values("3.05", "3.04"));

// Which blocks a chunk list unlocks and locks again (no erase: the chip starts blank). Block 0x5000
// starts locked and lies under no chunk: it is never touched.
TEST(DriverFlashLockWalk, EveryBlockUnderAnyChunkOnce) {
    ConfigHome config;
    TempFolder folder;
    folder.write("INTEL.ini", kIntelDevice);
    struct Case {
        const char *name;
        std::vector<agdihost::HexRecord> image;
        std::vector<uint32_t> blocks;
    };
    const std::vector<Case> cases = {
        {"a chunk ending where a block begins", {{0x3000, Bytes(0x1000, 5)}}, {0x3000}},
        {"a chunk on a block's last byte", {{0x07FF, Bytes(1, 5)}}, {0x0000}},
        {"across the region boundary", {{0x1F00, Bytes(0x200, 5)}}, {0x1800, 0x2000}},
        {"two chunks in one block", {{0x0100, Bytes(16, 5)}, {0x0200, Bytes(16, 9)}}, {0x0000}},
        {"later chunks count too",
         {{0x0100, Bytes(16, 5)}, {0x2FF0, Bytes(0x20, 9)}, {0x1F000, Bytes(0x1000, 3)}},
         {0x0000, 0x2000, 0x3000, 0x1F000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardServer server(IntelBoard("3.05", {0x5000}));
        auto host =
            LoadedHost("8051", Options(kClearLock | kProgram | kVerify | kSetLock, folder, "INTEL.ini"));
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(c.image);
        ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        ASSERT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0u);
        const qlbsim::FlashChip &chip = *server.board().flash();
        EXPECT_EQ(chip.lockChanges(), Changes(c.blocks));
        std::vector<uint32_t> locked = c.blocks;
        locked.push_back(0x5000);
        std::sort(locked.begin(), locked.end());
        EXPECT_EQ(chip.lockedSectors(), locked);
        host->end();
    }
}

// A device without the lock command a flag asks for: clearing fails with its message before anything
// is erased; setting fails at the first block with its start in the result and no message.
TEST(DriverFlashLockWalk, AMissingLockCommandFailsItsStep) {
    ConfigHome config;
    TempFolder folder;
    std::string noClear = kIntelDevice, noSet = kIntelDevice;
    noClear.erase(noClear.find("CLR_BLOCK_LOCK"),
                  noClear.find("SET_BLOCK_LOCK") - noClear.find("CLR_BLOCK_LOCK"));
    noSet.erase(noSet.find("SET_BLOCK_LOCK"), noSet.find("READ_END") - noSet.find("SET_BLOCK_LOCK"));
    folder.write("NOCLEAR.ini", noClear);
    folder.write("NOSET.ini", noSet);
    const std::vector<agdihost::HexRecord> image = {{0x3010, Bytes(16, 5)}, {0x6000, Bytes(16, 9)}};
    {
        BoardServer server(IntelBoard("3.05", {}));
        auto host = LoadedHost("8051", Options(kClearLock | kSectorErase | kProgram, folder, "NOCLEAR.ini"));
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(image);
        EXPECT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 1u);
        EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"*** Error: Clear Lock-Bits failed.\n"}));
        EXPECT_EQ(server.board().flash()->eraseCount(), 0u);
        host->end();
    }
    {
        BoardServer server(IntelBoard("3.05", {}));
        auto host = LoadedHost("8051", Options(kProgram | kSetLock, folder, "NOSET.ini"));
        ASSERT_EQ(host->connect(), 0u);
        host->setFlashImage(image);
        ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
        EXPECT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0xFF003000u);
        EXPECT_EQ(FlashOutputs(*host),
                  (std::vector<std::string>{"Flash Write Done: 32 bytes programmed.\n"}));
        EXPECT_TRUE(server.board().flash()->lockChanges().empty());
        host->end();
    }
}

} // namespace
