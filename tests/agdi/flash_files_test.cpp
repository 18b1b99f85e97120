// The driver's flash-device files in-process: where the folder comes from, the scan and the choice by
// -MF, the driver's reading of odd files, and writing a device back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "agdi/driver_state.h"
#include "agdi/flash_files.h"
#include "platform/settings.h"
#include "tests/agdi/flash_fixture.h"

namespace fs = std::filesystem;

namespace {

using agditest::ConfigHome;
using agditest::TempFolder;

// An in-system device file with a leading comment line and the maker byte 0x37. It is used both
// for parsing and for the byte-for-byte write-back check.
const char *kInSystemDevice = "; an in-system device\n"
                              "[GENERAL]\nMANUFACTURE=0x37\nDEVICE=0xA4\nNAME=ISP\nTIMEOUT=700\n"
                              "[GEOMETRY]\nSIZE=16\nERASE_BLOCK=1\n"
                              "[ERASE_BLOCK_0]\nREGION_SIZE=16\nREGION_NUMBER=16\n"
                              "[IN_SYSTEM]\nRANGE=0x0000-0x7FFF\nOFFSET=0x10000\nRSTTIME=250\n"
                              "[CONTROLS]\nGATE=0x90.3\n"
                              "[SEQUENCE1]\nRANGE=GATE=1\n"
                              "[COMMANDS]\nRESET=-0x0000 -#0xF0\nPROGRAM=-S1 -0x5555 -#0xA0 -ADDR -#WR -S9\n"
                              "[STATUS]\nREADY_SEQ=-ADDR -#RD\nREADY_OPR=xor\n";

class DriverFlashFiles : public testing::Test {
  protected:
    // Resets the driver's global options, which every test shares, and points the -MD folder at
    // the scratch folder. ConfigHome leaves the settings store empty.
    void SetUp() override {
        agdi::State().options = {};
        agdi::State().options.flashFolder = folder_.path().string();
    }
    ConfigHome config_;
    TempFolder folder_;
};

// FlashResolveFolder returns 1 when the folder comes from the option and 0 when there is none. It
// returns 2 when the folder comes from the stored "Path", with /C51/Flash appended: "/opt/keil"
// becomes "/opt/keil/C51/Flash".
TEST_F(DriverFlashFiles, FolderFromTheStoreElseFromTheOption) {
    EXPECT_EQ(agdi::FlashResolveFolder(), 1);
    EXPECT_EQ(agdi::Flash().folder, folder_.path().string());
    agdi::State().options.flashFolder.clear();
    EXPECT_EQ(agdi::FlashResolveFolder(), 0);
    platform::Settings().WriteString(platform::kDriverSettingsKey, "Path", "/opt/keil");
    EXPECT_EQ(agdi::FlashResolveFolder(), 2);
    EXPECT_EQ(agdi::Flash().folder, "/opt/keil/C51/Flash");
}

// Both .ini and .INI files are taken, notes.txt is not, and the table is sorted by file name, so
// a.INI comes before b.ini. FlashSelectByOption then picks the file named by -MF.
TEST_F(DriverFlashFiles, ScanTakesIniFilesOfAnyCaseInOrderAndChoosesByFileName) {
    folder_.write("b.ini", "[GENERAL]\nNAME=B\n");
    folder_.write("a.INI", "[GENERAL]\nNAME=A\n");
    folder_.write("notes.txt", "[GENERAL]\nNAME=T\n");
    agdi::State().options.flashFile = "b.ini";
    agdi::FlashResolveFolder();
    agdi::FlashScanDirectory();
    ASSERT_EQ(agdi::Flash().table.Devices.size(), 2u);
    EXPECT_EQ(agdi::Flash().table.Devices[0].Name, "A");
    EXPECT_EQ(agdi::Flash().table.Devices[1].Name, "B");
    agdi::FlashSelectByOption();
    ASSERT_NE(agdi::CurrentFlashDevice(), nullptr);
    EXPECT_EQ(agdi::CurrentFlashDevice()->Name, "B");

    // With the earlier files, the folder now holds 103 .ini files, but the table keeps only 100.
    for (int i = 0; i < 101; ++i)
        folder_.write("dev" + std::to_string(1000 + i) + ".ini",
                      "[GENERAL]\nNAME=D" + std::to_string(i) + "\n");
    agdi::FlashScanDirectory();
    EXPECT_EQ(agdi::Flash().table.Devices.size(), 100u);
}

TEST_F(DriverFlashFiles, AnEmptyOrMissingFolderClearsTheChoice) {
    // This runs for an empty folder and for a missing one. In both cases the table ends empty, -MF
    // is cleared and no device is current.
    for (const std::string &folder : {folder_.path().string(), folder_.path().string() + "/missing"}) {
        agdi::State().options.flashFolder = folder;
        agdi::State().options.flashFile = "SST.ini";
        agdi::FlashResolveFolder();
        agdi::FlashScanDirectory();
        agdi::FlashSelectByOption();
        EXPECT_TRUE(agdi::Flash().table.Devices.empty());
        EXPECT_EQ(agdi::State().options.flashFile, "");
        EXPECT_EQ(agdi::CurrentFlashDevice(), nullptr);
    }
    // A folder whose only file is refused still found a file: -MF stays.
    folder_.write("junk.ini", "garbage\n");
    agdi::State().options.flashFolder = folder_.path().string();
    agdi::State().options.flashFile = "SST.ini";
    agdi::FlashResolveFolder();
    agdi::FlashScanDirectory();
    EXPECT_TRUE(agdi::Flash().table.Devices.empty());
    EXPECT_EQ(agdi::State().options.flashFile, "SST.ini");
}

TEST_F(DriverFlashFiles, OddFilesReadWithTheDriversRules) {
    struct Case {
        const char *text;
        uint32_t size;
        size_t regions;
        uint32_t region1;
        uint8_t orOperation;
    };
    // Each file names its device: a file without a NAME is left out of the table.
    const Case cases[] = {
        {"", 8, 1, 0, 1},
        {"[GEOMETRY]\nSIZE=40\n", 24, 1, 0, 1},
        {"[GEOMETRY]\nSIZE=junk\nERASE_BLOCK=3\n[ERASE_BLOCK_0]\nREGION_SIZE=4\n", 0, 3, 256, 1},
        {"[GEOMETRY]\nERASE_BLOCK=9\n", 8, 8, 256, 1},
        {"[GEOMETRY]\nERASE_BLOCK=255\n", 8, 8, 256, 1},
        {"[STATUS]\nREADY_OPR=XOR\n", 8, 1, 0, 0},
        {"[STATUS]\nREADY_OPR=xor\n", 8, 1, 0, 1},
    };
    // Each case overwrites odd.ini with a NAME line plus its text and rescans. The one device's
    // fields are then compared.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        folder_.write("odd.ini", std::string("[GENERAL]\nNAME=odd\n") + c.text);
        agdi::FlashResolveFolder();
        agdi::FlashScanDirectory();
        ASSERT_EQ(agdi::Flash().table.Devices.size(), 1u);
        const board::FlashDeviceType &d = agdi::Flash().table.Devices[0];
        // For example, no SIZE gives 8, SIZE=40 gives 24 and SIZE=junk gives 0. ERASE_BLOCK=9 and
        // ERASE_BLOCK=255 both give 8 regions.
        EXPECT_EQ(d.Size, c.size);
        EXPECT_EQ(d.EraseRegions.size(), c.regions);
        if (c.regions > 1) {
            EXPECT_EQ(d.EraseRegions[1].Size, c.region1);
        }
        // READY_OPR is matched by case: "xor" sets OrOperation to 1, while "XOR" sets it to 0.
        EXPECT_EQ(d.Status.OrOperation, c.orOperation);
        // None of the files has a TIMEOUT, so each case must get 5000.
        EXPECT_EQ(d.Timeout, 5000u);
    }
}

TEST_F(DriverFlashFiles, SequencesArePackedFromTheFirstEntryAndAnUnknownMakerIsStoredAsZero) {
    folder_.write("isp.ini", kInSystemDevice);
    agdi::FlashResolveFolder();
    agdi::FlashScanDirectory();
    ASSERT_EQ(agdi::Flash().table.Devices.size(), 1u);
    const board::FlashDeviceType &d = agdi::Flash().table.Devices[0];
    EXPECT_EQ(d.ManufacturerId, 0x00) << "0x37 is no maker the driver knows";
    // A maker byte the driver does not know is stored as 0, and 0 is named "Unknown".
    EXPECT_EQ(agdi::FlashManufacturerName(d.ManufacturerId), "Unknown");
    // The file's only sequence, [SEQUENCE1], is entry 0: -S0 drives it, -S1 and -S9 have none.
    EXPECT_EQ(d.InSystem.Sequences, (std::vector<board::ControlSequenceType>{{board::SEQ_RANGE, 0, 1}}));
}

TEST_F(DriverFlashFiles, SavingOverAFileAndUnderANewName) {
    folder_.write("ISP.INI", kInSystemDevice);
    agdi::State().options.flashFile = "ISP.INI";
    agdi::FlashResolveFolder();
    agdi::FlashScanDirectory();
    agdi::FlashSelectByOption();
    ASSERT_NE(agdi::CurrentFlashDevice(), nullptr);

    // The copy is edited and saved, so the current device in the table stays as it was read.
    board::FlashDeviceType edited = *agdi::CurrentFlashDevice();
    edited.Size = 15;
    // An empty string means the save worked. The file is rewritten in place: SIZE=16 becomes 15,
    // the unknown maker is written as 0x0, and every other byte is kept.
    ASSERT_EQ(agdi::FlashSaveDeviceIni(edited), "");
    std::string expected = kInSystemDevice;
    expected.replace(expected.find("SIZE=16"), 7, "SIZE=15");
    expected.replace(expected.find("MANUFACTURE=0x37"), 16, "MANUFACTURE=0x0");
    EXPECT_EQ(folder_.read("ISP.INI"), expected)
        << "only the geometry and the unknown maker (written back as 0) changed, the rest byte for byte";

    edited = *agdi::CurrentFlashDevice();
    // A new name saves to a new file, ISP2.INI, adds a second table entry, and makes the renamed
    // device current. It keeps the old file's Timeout of 700 and its in-system data.
    edited.Name = "ISP2";
    ASSERT_EQ(agdi::FlashSaveDeviceIni(edited), "");
    ASSERT_NE(agdi::CurrentFlashDevice(), nullptr);
    const board::FlashDeviceType &renamed = *agdi::CurrentFlashDevice();
    EXPECT_EQ(renamed.FileName, "ISP2.INI");
    EXPECT_EQ(renamed.Timeout, 700u);
    EXPECT_EQ(renamed.InSystem, agdi::Flash().table.Devices[0].InSystem)
        << "the new file starts from the old one: wiring and sequences survive";
    EXPECT_EQ(agdi::Flash().table.Devices.size(), 2u);

    // Names with a slash, "..", a tab, or nothing at all must give an error text, never a file.
    for (const char *bad : {"../x", "a/b", "..", "x..y", "tab\tname", ""}) {
        SCOPED_TRACE(bad);
        board::FlashDeviceType evil = *agdi::CurrentFlashDevice();
        evil.Name = bad;
        EXPECT_NE(agdi::FlashSaveDeviceIni(evil), "");
    }
    // "../x" must not have produced a file in the scratch folder's parent.
    EXPECT_FALSE(fs::exists(folder_.path().parent_path() / "x.INI"));
}

} // namespace
