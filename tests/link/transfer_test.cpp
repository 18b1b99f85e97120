// Program transfers of the session start: upload outside ROM areas, read-back with the compare report,
// and banked projects bank by bank.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/link/FlashLog.h"
#include "app/link/RomCompare.h"
#include "app/link/Rs232Session.h"
#include "app/link/UsbTransfer.h"
#include "app/model/banking.h"
#include "tests/link/LinkBench.h"
#include "tests/link/Rs232Bench.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

using namespace linktest;
namespace fs = std::filesystem;

namespace {

// The project folder of every test of the process, removed as the process ends.
std::string Folder() {
    // Created on the first call and shared by every test of the process. The static is destroyed,
    // and the folder removed, when the process ends.
    static const testing_support::TempFolder folder;
    return folder.path().string();
}

// Reads the whole compare report. A missing report reads as an empty string, because nothing is
// extracted from an unopened file.
std::string Report() {
    std::ifstream file(RomCompareReportPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Points the project-folder hook at the shared temp folder and deletes any report left behind, so
// a test sees only the report its own transfer writes.
struct TransferBench : BoardBench {
    explicit TransferBench(const char *version = "3.05") : BoardBench(Config(version)) {
        LinkHooks.ProjectFolder = [] { return Folder(); };
        fs::remove(RomCompareReportPath());
    }
    static qlbsim::BoardConfig Config(const char *version) {
        qlbsim::BoardConfig config;
        config.version = version;
        config.streamChunk = 100; // chunks that do not fall on piece boundaries
        return config;
    }
};

// Fills ROM area slot k and switches ROM areas on as a whole. `compare` decides whether a
// read-back of the area is checked against the image.
void RomArea(int k, uint32_t address, uint32_t size, bool compare) {
    ProjectSettings.RomEnable = 1;
    ProjectSettings.RomAreas[k].Address = address;
    ProjectSettings.RomAreas[k].Size = size;
    ProjectSettings.RomAreas[k].Compare = compare;
}

class Transfer : public testing::TestWithParam<const char *> {};

// Image and target are 0x7F everywhere except 0x1010 and 0x0800 on the target. Both differing
// bytes land in CodeMemory. Only 0x1010 lies inside the area 0x1000 to 0x10FF, so the report has
// one line and a count of 1.
TEST_P(Transfer, DownloadReportsTheDifferenceInsideTheRomArea) {
    TransferBench b(GetParam());
    b.Image(0x2000, 0x7F);
    for (uint32_t a = 0; a < 0x2000; ++a)
        b.target.writeCode(a, 0x7F);
    b.target.writeCode(0x1010, 0x00);
    b.target.writeCode(0x0800, 0x01); // outside the area: read, not compared
    ProjectSettings.Download = 1;
    RomArea(0, 0x1000, 0x100, true);
    ASSERT_TRUE(UsbConnect());
    UsbTransferProgram(nullptr);
    EXPECT_EQ(Report(), "Address : 0x001010 : Data is 0x00 but expected is 0x7F\r\n"
                        "Comparation found : 1 difference(s).\r\n");
    EXPECT_EQ(CodeMemory[0x1010], 0x00);
    EXPECT_EQ(CodeMemory[0x0800], 0x01);
}

// Download is off, yet area 0 is still read back: CodeMemory takes the target's 0x00 at 0x1010.
// Area 1 has size 0, so 0x1800 keeps the image's 0x7F. No area compares, so no report file
// appears.
TEST_P(Transfer, RomAreasReadBackWithoutCompareLeaveTheReportAlone) {
    TransferBench b(GetParam());
    b.Image(0x2000, 0x7F);
    b.target.writeCode(0x1010, 0x00);
    b.target.writeCode(0x1800, 0x00);
    RomArea(0, 0x1000, 0x100, false);
    RomArea(1, 0x1800, 0, false); // size 0: not read
    ASSERT_TRUE(UsbConnect());
    UsbTransferProgram(nullptr);
    EXPECT_FALSE(fs::exists(RomCompareReportPath()));
    EXPECT_EQ(CodeMemory[0x1010], 0x00);
    EXPECT_EQ(CodeMemory[0x1800], 0x7F);
}

// Target bytes start at 0xEE. Only addresses below 0x1000 and from 0x1100 to 0x147F take the
// image's 0x11. The second area starts at 0x1480 and reaches past the 0x1500-byte image, so
// nothing from 0x1480 on is written.
TEST_P(Transfer, UploadSkipsTheRomAreasAndAnAreaPastTheImage) {
    TransferBench b(GetParam());
    b.Image(0x1500, 0x11);
    for (uint32_t a = 0; a < 0x1600; ++a)
        b.target.writeCode(a, 0xEE);
    ProjectSettings.Upload = 1;
    RomArea(0, 0x1000, 0x100, false);
    RomArea(1, 0x1480, 0x1000, false); // reaches past the image
    ASSERT_TRUE(UsbConnect());
    UsbTransferProgram(nullptr);
    for (uint32_t a = 0; a < 0x1600; ++a) {
        const bool written = a < 0x1000 || (a >= 0x1100 && a < 0x1480);
        ASSERT_EQ(b.target.readCode(a), written ? 0x11 : 0xEE) << "address " << a;
    }
    EXPECT_EQ(b.qlb.protocolErrors(), 0u);
}

// With the flash debug log open, a read-back opens with "-- READ DATA" and logs each stored byte.
TEST_P(Transfer, ReadBackIsLoggedUnderReadData) {
    // The flash log is written to the current folder. The test switches into the temp folder
    // around opening and closing the log, then restores the previous folder.
    TransferBench b(GetParam());
    b.Image(4, 0x7F);
    for (uint32_t a = 0; a < 4; ++a)
        b.target.writeCode(a, uint8_t(0x10 + a));
    ASSERT_TRUE(UsbConnect());
    FlashDebugEnabled = true;
    // The log goes to the current folder.
    const fs::path previous = fs::current_path();
    fs::current_path(Folder());
    OpenFlashLog();
    UsbReadBackCode(nullptr, 0, 0, 4);
    CloseFlashLog();
    fs::current_path(previous);
    std::ifstream file(fs::path(Folder()) / "flash_debug.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "\r\n-- READ DATA\r\nR:0x000000 #0x10\r\nR:0x000001 #0x11\r\n"
                          "R:0x000002 #0x12\r\nR:0x000003 #0x13\r\n");
}

// The link cut at every request of an upload and a download with compare: a read-back that the link
// lost gets no summary line, so the report never claims a count for a compare that did not finish.
TEST_P(Transfer, ALinkLostDuringTheReadBackWritesNoSummary) {
    // A first, uncut run counts the requests the transfer makes and checks that a summary is
    // written. Each later run cuts the link after one more request. The report is checked only in
    // runs where the link was actually lost.
    unsigned transferRequests = 0;
    {
        TransferBench b(GetParam());
        b.Image(0x1000, 0x7F);
        ProjectSettings.Upload = 1, ProjectSettings.Download = 1;
        RomArea(0, 0x0800, 0x0800, true);
        ASSERT_TRUE(UsbConnect());
        const unsigned before = b.qlb.requestCount();
        UsbTransferProgram(nullptr);
        transferRequests = b.qlb.requestCount() - before;
        EXPECT_NE(Report().find("Comparation found : "), std::string::npos);
    }
    for (unsigned cut = 0; cut < transferRequests; ++cut) {
        SCOPED_TRACE(cut);
        TransferBench b(GetParam());
        b.Image(0x1000, 0x7F);
        ProjectSettings.Upload = 1, ProjectSettings.Download = 1;
        RomArea(0, 0x0800, 0x0800, true);
        ASSERT_TRUE(UsbConnect());
        qlbsim::Faults faults;
        faults.disconnectAfter = b.qlb.requestCount() + cut;
        b.qlb.setFaults(faults);
        UsbTransferProgram(nullptr);
        if (!UsbIpConnected) {
            EXPECT_EQ(Report().find("Comparation found"), std::string::npos) << Report();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, Transfer, testing::Values("3.05", "3.04"));

// 5000 image bytes go out as a 7-byte write, then 2048 + 2048 + 904, all on pipe 1.
TEST(Transfer, OlderFirmwareWritesInPiecesOf2048OnPipe1) {
    TransferBench b("3.04");
    b.Image(5000, 0x22);
    ProjectSettings.Upload = 1;
    ASSERT_TRUE(UsbConnect());
    b.writes.clear();
    UsbTransferProgram(nullptr);
    std::vector<std::pair<int, size_t>> shape;
    for (const PipeWrite &w : b.writes)
        shape.emplace_back(w.pipe, w.bytes.size());
    EXPECT_EQ(shape, (std::vector<std::pair<int, size_t>>{{1, 7}, {1, 2048}, {1, 2048}, {1, 904}}));
}

// The 3.05 firmware uses a 4-byte write on pipe 1, then 4096 + 904 on pipe 2.
TEST(Transfer, CurrentFirmwareWritesInPiecesOf4096OnPipe2) {
    TransferBench b("3.05");
    b.Image(5000, 0x22);
    ProjectSettings.Upload = 1;
    ASSERT_TRUE(UsbConnect());
    b.writes.clear();
    UsbTransferProgram(nullptr);
    std::vector<std::pair<int, size_t>> shape;
    for (const PipeWrite &w : b.writes)
        shape.emplace_back(w.pipe, w.bytes.size());
    EXPECT_EQ(shape, (std::vector<std::pair<int, size_t>>{{1, 4}, {2, 4096}, {2, 904}}));
}

// Code memory behind a bank-select SFR: one image per select value.
class BankedTarget : public qlbsim::MemoryTarget {
  public:
    // The low two bits of SFR 0x94 pick one of four separate code images. The tests use select
    // values 1 to 3.
    static constexpr uint8_t kSelectSfr = 0x94;
    uint8_t readCode(uint32_t address) override { return banks_[Bank()].get(address); }
    void writeCode(uint32_t address, uint8_t value) override { banks_[Bank()].set(address, value); }

  private:
    unsigned Bank() { return readSfr(kSelectSfr) & 3; }
    qlbsim::SparseMemory banks_[4];
};

// Switches banking on with select values 1, 2, 3 for banks 0 to 2, and sizes every per-bank table
// to three. Byte a of bank b is a*(b+3), truncated; for example, bank 1 at 0x10 holds 0x40. Bank 0
// is selected last.
void ThreeBanks(uint32_t length) {
    ProjectSettings.Banking = 1;
    BankTable.BankSelectSfr = BankedTarget::kSelectSfr;
    BankTable.BankSelectValues = {1, 2, 3};
    BankTable.BankCount = 3;
    BankTable.BankImages.resize(3);
    BankTable.BankLineMaps.resize(3);
    BankTable.BankLineRecords.resize(3);
    BankTable.BankSoftwareBreakpoints.resize(3);
    BankTable.BankExecutedMarks.resize(3);
    for (uint8_t b = 0; b < 3; ++b) {
        BankTable.BankImages[b] = PrgMemType();
        for (uint32_t a = 0; a < length; ++a)
            BankTable.BankImages[b].push_back(uint8_t(a * (b + 3)));
    }
    SelectBank(0);
}

// Uses its own board over a BankedTarget instead of a bench. Every 0x101st address is sampled
// after the upload. The images are then zeroed and downloaded again, which must refill them and
// leave select value 1 (bank 0) on the board.
TEST(Transfer, ThreeBanksRoundTrip) {
    for (const char *version : {"3.05", "3.04"}) {
        SCOPED_TRACE(version);
        qlbsim::BoardConfig config;
        config.version = version;
        BankedTarget target;
        qlbsim::QlbBoard qlb(target, config);
        Bench bench(qlb);
        ThreeBanks(0x900);
        ProjectSettings.Upload = 1;
        ASSERT_TRUE(UsbConnect());
        UsbTransferBanks(nullptr);
        // Each bank's image landed in its own bank of the board.
        for (uint8_t b = 0; b < 3; ++b) {
            target.writeSfr(BankedTarget::kSelectSfr, uint8_t(b + 1));
            for (uint32_t a = 0; a < 0x900; a += 0x101)
                ASSERT_EQ(target.readCode(a), uint8_t(a * (b + 3))) << "bank " << int(b) << " address " << a;
        }
        // And back: the images are thrown away and read from the board.
        for (uint8_t b = 0; b < 3; ++b)
            for (uint32_t a = 0; a < 0x900; ++a)
                BankTable.BankImages[b][a] = 0;
        ProjectSettings.Upload = 0, ProjectSettings.Download = 1;
        UsbTransferBanks(nullptr);
        for (uint8_t b = 0; b < 3; ++b)
            for (uint32_t a = 0; a < 0x900; a += 0x101)
                ASSERT_EQ(BankTable.BankImages[b][a], uint8_t(a * (b + 3)))
                    << "bank " << int(b) << " address " << a;
        EXPECT_EQ(target.readSfr(BankedTarget::kSelectSfr), 1) << "bank 0 selected at the end";
        EXPECT_TRUE(CodeMemory.SharesWith(BankTable.BankImages[0]));
    }
}

// A report an earlier session left behind.
void WriteStaleReport() {
    // A stale line and a count of 1, which a report that appended to an earlier session would
    // still show.
    std::ofstream(RomCompareReportPath(), std::ios::binary) << RomCompareLine(0x30, 0x11, 0x22) << "\r\n"
                                                            << RomCompareSummary(1) << "\r\n";
}

// A banked read-back keeps one report over every bank, each bank compared with its own image, started
// anew (an earlier session's lines are not this one's) and summed up once at its end.
TEST(Transfer, BankedDownloadKeepsTheDifferencesOfEveryBank) {
    // Bank 0 differs at 0x10 (0xEE against 0x10*3 = 0x30), and bank 2 differs at 0x20 (0xDD
    // against 0x20*5 = 0xA0). The report must hold only these two lines and a single summary of 2.
    qlbsim::BoardConfig config;
    BankedTarget target;
    qlbsim::QlbBoard qlb(target, config);
    Bench bench(qlb);
    LinkHooks.ProjectFolder = [] { return Folder(); };
    WriteStaleReport();
    ThreeBanks(0x100);
    RomArea(0, 0, 0x100, true);
    for (uint8_t b = 0; b < 3; ++b) {
        target.writeSfr(BankedTarget::kSelectSfr, uint8_t(b + 1));
        for (uint32_t a = 0; a < 0x100; ++a)
            target.writeCode(a, uint8_t(a * (b + 3)));
    }
    target.writeSfr(BankedTarget::kSelectSfr, 1);
    target.writeCode(0x10, 0xEE);
    target.writeSfr(BankedTarget::kSelectSfr, 3);
    target.writeCode(0x20, 0xDD);
    ProjectSettings.Download = 1;
    ASSERT_TRUE(UsbConnect());
    UsbTransferBanks(nullptr);
    EXPECT_EQ(Report(), RomCompareLine(0x10, 0xEE, 0x30) + "\r\n" + RomCompareLine(0x20, 0xDD, 0xA0) +
                            "\r\n" + RomCompareSummary(2) + "\r\n");
}

// The same over RS-232: the session's banked read-back compares each bank with its own image, in one
// report of its own.
TEST(Transfer, SerialBankedDownloadComparesEachBankWithItsOwnImage) {
    // Opening the RS-232 session itself performs the download, so no separate transfer call
    // follows.
    rs232test::Rs232BenchOn<BankedTarget> bench;
    LinkHooks.ProjectFolder = [] { return Folder(); };
    WriteStaleReport();
    ThreeBanks(0x100);
    RomArea(0, 0, 0x100, true);
    for (uint8_t b = 0; b < 3; ++b) {
        bench.target.writeSfr(BankedTarget::kSelectSfr, uint8_t(b + 1));
        for (uint32_t a = 0; a < 0x100; ++a)
            bench.target.writeCode(a, uint8_t(a * (b + 3)));
    }
    bench.target.writeSfr(BankedTarget::kSelectSfr, 1);
    bench.target.writeCode(0x10, 0xEE);
    bench.target.writeSfr(BankedTarget::kSelectSfr, 3);
    bench.target.writeCode(0x20, 0xDD);
    ProjectSettings.Download = 1;
    ASSERT_TRUE(Rs232OpenSession());
    EXPECT_EQ(Report(), RomCompareLine(0x10, 0xEE, 0x30) + "\r\n" + RomCompareLine(0x20, 0xDD, 0xA0) +
                            "\r\n" + RomCompareSummary(2) + "\r\n");
    EXPECT_EQ(BankTable.BankImages[2][0x20], 0xDD) << "each bank keeps what its read-back brought";
}

// The recorder keeps every caption and the last percent set. ProgressPercent returns -1 for a
// total of 0, and 300 of 200 is capped at 100.
TEST(Transfer, ProgressCaptionsAndGauge) {
    struct Recorder : ProgressView {
        std::vector<std::string> captions;
        int last = -1;
        void SetCaption(const std::string &c) override { captions.push_back(c); }
        void SetPercent(int p) override { last = p; }
    } view;
    TransferBench b;
    b.Image(0x3000, 0x22);
    ProjectSettings.Upload = 1, ProjectSettings.Download = 1;
    ASSERT_TRUE(UsbConnect());
    UsbTransferProgram(&view);
    EXPECT_EQ(view.captions, (std::vector<std::string>{"Program memory upload. Please wait...",
                                                       "Program memory download. Please wait..."}));
    EXPECT_EQ(view.last, 100);
    EXPECT_EQ(ProgressPercent(5, 0), -1);
    EXPECT_EQ(ProgressPercent(300, 200), 100);
}

} // namespace
