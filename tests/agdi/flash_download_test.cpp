// Flash download through the driver's exports against the simulated board's flash chip: the whole
// download with its output texts, a dirty chip, the ends without a folder, a device or a flag, and the
// device files the driver reads from its folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/agdi/flash_fixture.h"

using namespace agditest;

namespace {

// Runs once per firmware string given at the instantiation below. Every test gets an empty profile
// folder and a scratch folder that holds SST.ini with the JEDEC device.
class DriverFlash : public testing::TestWithParam<const char *> {
  protected:
    // SetUp runs after both members are built, so the folder already exists when the file is
    // written.
    void SetUp() override { folder_.write("SST.ini", kJedecDevice); }
    ConfigHome config_; // no stored "Path": -MD decides
    TempFolder folder_;
};

TEST_P(DriverFlash, WholeDownloadErasesChecksWritesAndVerifies) {
    BoardServer server(ChipBoard(GetParam()));
    // The flags are sector erase (0x20), blank check (0x4000), program (0x200), verify (0x400) and
    // read ID (0x1000). Options adds -MFSST.ini and the quoted -MD folder.
    auto host = LoadedHost("8051", Options(0x20 | 0x4000 | 0x200 | 0x400 | 0x1000, folder_));
    ASSERT_EQ(host->connect(), 0u);
    host->setFlashImage(TwoRunImage());
    // The host runs the erase phase and then the program phase. Each returns 0 when it succeeds.
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    ASSERT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0u);
    // 5300 bytes is TwoRunImage's 300 bytes at 0x0100 plus its 5000 at 0x3000. Only the write and
    // verify texts end in a newline.
    EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"Flash Erase Sectors...", "Flash Erase Done.",
                                                             "Check Flash Blank Done.",
                                                             "Flash Write Done: 5300 bytes programmed.\n",
                                                             "Flash Verify Done: 5300 bytes verified.\n"}));
    const std::vector<uint8_t> &cells = server.board().flash()->cells();
    for (const agdihost::HexRecord &r : TwoRunImage())
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), cells.begin() + r.address)) << r.address;
    // 0x00FF is the byte just below the first run, and 0x3000 + 5000 is the byte just past the
    // second. Both must still be erased (0xFF).
    EXPECT_EQ(cells[0x00FF], 0xFF);
    EXPECT_EQ(cells[0x3000 + 5000], 0xFF);
    // 32 is the REGION_NUMBER of kJedecDevice, so all sectors are erased, not only the ones the
    // image touches.
    EXPECT_EQ(server.board().flash()->eraseCount(), 32u) << "every sector of the device";
    // Every progress display opened is closed again, "Verifying..." too.
    std::vector<std::string> opened;
    size_t closes = 0;
    // Job 1 opens a progress display with its text and job 2 closes one. Counting both, and
    // checking that the last event is a close, shows every display is paired.
    for (const agdihost::ProgressEvent &e : host->progress()) {
        if (e.job == 1) opened.push_back(e.text);
        closes += e.job == 2;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Erase Flash Sectors...", "Check Blank...", "Loading...",
                                                "Verifying..."}));
    EXPECT_EQ(closes, opened.size());
    ASSERT_FALSE(host->progress().empty());
    EXPECT_EQ(host->progress().back().job, 2u);
    // After the download the driver talks to the host's output again and the link lives on.
    uint8_t byte = 0;
    // A one-byte read that returns 0 and adds no post shows the link is still usable after the
    // download.
    EXPECT_EQ(host->read(0xF0000090, &byte, 1), 0u);
    EXPECT_TRUE(host->posts().empty());
    host->end();
}

TEST_P(DriverFlash, ChipEraseThenProgram) {
    BoardServer server(ChipBoard(GetParam()));
    // This byte is outside the image. Reading 0xFF there afterwards proves the chip erase (flag
    // 0x10) cleared the whole chip. At 0x0100 the image's first byte, 0 * 7 + 1 = 1, must be
    // found.
    server.board().flash()->cells()[0x20] = 0x12;
    // Chip erase and program only: no blank-check or verify text is expected.
    auto host = LoadedHost("8051", Options(0x10 | 0x200, folder_));
    ASSERT_EQ(host->connect(), 0u);
    host->setFlashImage(TwoRunImage());
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    ASSERT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0u);
    EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"Flash Erase Chip...", "Flash Erase Done.",
                                                             "Flash Write Done: 5300 bytes programmed.\n"}));
    uint8_t byte = 0;
    ASSERT_EQ(host->read(0xF0000090, &byte, 1), 0u); // a round trip: the board has taken every byte
    EXPECT_EQ(server.board().flash()->cells()[0x20], 0xFF);
    EXPECT_EQ(server.board().flash()->cells()[0x0100], 0x01);
    host->end();
}

TEST_P(DriverFlash, BlankCheckNamesTheFirstDirtyByte) {
    BoardServer server(ChipBoard(GetParam()));
    // A dirty byte inside the chip but outside the image. The blank check reports its address,
    // 0x00123F, both in the text and in the low bits of the result 0xFF00123F.
    server.board().flash()->cells()[0x00123F] = 0x00;
    // Blank check and program with no erase flag, so the dirty byte is still there when the check
    // runs.
    auto host = LoadedHost("8051", Options(0x4000 | 0x200, folder_));
    ASSERT_EQ(host->connect(), 0u);
    host->setFlashImage(TwoRunImage());
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0xFF00123Fu);
    EXPECT_EQ(FlashOutputs(*host),
              (std::vector<std::string>{"*** Error: Flash Check Blank Failed at 00123F\n"}));
    // After the failed check, the program phase must not issue a single program command.
    EXPECT_EQ(server.board().flash()->programCount(), 0u) << "nothing is written after a failed check";
    host->end();
}

// A verify that finds a difference closes its display too; the failed phase's own texts are download
// texts (wParam 6). The phase's end ends the download, so a next call's text is not one
// (DriverFlashMode, in-process).
TEST_P(DriverFlash, AFailedVerifyClosesItsDisplay) {
    qlbsim::BoardConfig config = ChipBoard(GetParam());
    // The cell at 0x0105 is held at 0x00, but the image's byte there is 5 * 7 + 1 = 36.
    // Programming reports success, then verify fails at 0105 and the result is 0xFF000105.
    config.flash->stuck = {{0x0105, 0x00}};
    BoardServer server(config);
    auto host = LoadedHost("8051", Options(0x200 | 0x400, folder_));
    ASSERT_EQ(host->connect(), 0u);
    host->setFlashImage(TwoRunImage());
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 0xFF000105u);
    EXPECT_EQ(FlashOutputs(*host), (std::vector<std::string>{"Flash Write Done: 5300 bytes programmed.\n",
                                                             "*** Error: Flash Verify Failed at 0105\n"}));
    ASSERT_FALSE(host->progress().empty());
    EXPECT_EQ(host->progress().back().job, 2u) << "the verify's display is closed";
    host->end();
}

// Every DriverFlash test runs against firmware "3.05" and "3.04".
INSTANTIATE_TEST_SUITE_P(Firmware, DriverFlash, testing::Values("3.05", "3.04"));

TEST(DriverFlashEnds, NoFolderNoDeviceAndNoFlag) {
    ConfigHome config;
    TempFolder folder;
    folder.write("SST.ini", kJedecDevice);
    struct Case {
        std::string options;
        uint32_t result;
        std::vector<std::string> texts;
    };
    // -O544 is 0x220: sector erase plus program. The first case has no -MD, so no folder can be
    // found. The second names NONE.ini, which the folder lacks. The third has no flag at all and
    // returns 0 with no text.
    const std::vector<Case> cases = {
        {"-U1 -T1 -O544",
         1,
         {"*** Error: Programming failed. Device in programming socket does not response.\n"}},
        {"-U1 -T1 -O544 -MFNONE.ini -MD\"" + folder.path().string() + "\"",
         1,
         {"*** Error: Programming failed. This device is not supported\n"}},
        // No download flag: done after the folder scan, before any device check.
        {"-U1 -T1 -O0 -MFNONE.ini -MD\"" + folder.path().string() + "\"", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        BoardServer server(ChipBoard("3.05"));
        // A raw option string instead of Options, so the first case can leave out both -MF and
        // -MD.
        auto host = LoadedHost("8051", c.options);
        ASSERT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), c.result);
        EXPECT_EQ(FlashOutputs(*host), c.texts);
        host->end();
    }
}

TEST(DriverFlashEnds, AChipOfAnotherMakerIsNotSupported) {
    ConfigHome config;
    TempFolder folder;
    std::string other = kJedecDevice;
    // Changing DEVICE from 0xB5 to 0xB6 makes the file disagree with the chip's answer. With read
    // ID (0x1000) set, the erase phase fails with 1 before any sector is erased.
    other.replace(other.find("0xB5"), 4, "0xB6");
    folder.write("SST.ini", other);
    BoardServer server(ChipBoard("3.05"));
    auto host = LoadedHost("8051", Options(0x1000 | 0x20, folder));
    ASSERT_EQ(host->connect(), 0u);
    EXPECT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 1u);
    EXPECT_EQ(FlashOutputs(*host),
              (std::vector<std::string>{"*** Error: Programming failed. This device is not supported\n"}));
    EXPECT_EQ(server.board().flash()->eraseCount(), 0u);
    host->end();
}

TEST(DriverFlashEnds, ChunkWithoutDataFailsTheDownload) {
    ConfigHome config;
    TempFolder folder;
    folder.write("SST.ini", kJedecDevice);
    BoardServer server(ChipBoard("3.05"));
    auto host = LoadedHost("8051", Options(0x200, folder));
    ASSERT_EQ(host->connect(), 0u);
    // A chunk at 0x100 whose data pointer is null. The erase phase still succeeds, but the program
    // phase fails with 1 and writes nothing.
    host->setChunks({{0x100, 16, nullptr, 16}});
    ASSERT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 1u);
    EXPECT_EQ(FlashOutputs(*host),
              (std::vector<std::string>{"*** Error: The host gave no data for the chunk at 000100.\n"}));
    EXPECT_EQ(server.board().flash()->programCount(), 0u);
    host->end();
}

} // namespace
