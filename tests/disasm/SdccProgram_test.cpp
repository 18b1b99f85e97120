// Real programs compiled by SDCC: their listing goes through the listing file unchanged, and every
// listed instruction agrees with s51's disassembly of the same code.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/disasm/DasmFile.h"
#include "app/disasm/DasmLine.h"
#include "app/disasm/dasm51.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"
#include "tests/disasm/S51Reference.h"

namespace {

namespace fs = std::filesystem;

// Our own fixture and the SDCC programs that the simulator tests share.
std::vector<std::string> Programs() {
    // Paths start from VEXO_SOURCE_DIR, or the current folder when it is unset. The fixture is
    // always the first program; the SDCC folder is optional, and only its .ihx files are taken.
    const fs::path source =
        fs::absolute(std::getenv("VEXO_SOURCE_DIR") ? std::getenv("VEXO_SOURCE_DIR") : ".");
    std::vector<std::string> programs = {(source / "tests/disasm/fixtures/listing.ihx").string()};
    if (fs::is_directory(source / "tests/fixtures/sdcc"))
        for (const auto &entry : fs::directory_iterator(source / "tests/fixtures/sdcc"))
            if (entry.path().extension() == ".ihx") programs.push_back(entry.path().string());
    return programs;
}

// The classic 8052 SFR names, as s51 knows them; bits are named "SFR.n" as the rewrite expects.
void NameClassicSfrs() {
    const std::pair<uint8_t, const char *> sfrs[] = {
        {0x80, "P0"},    {0x81, "SP"},     {0x82, "DPL"},    {0x83, "DPH"}, {0x87, "PCON"}, {0x88, "TCON"},
        {0x89, "TMOD"},  {0x8A, "TL0"},    {0x8B, "TL1"},    {0x8C, "TH0"}, {0x8D, "TH1"},  {0x90, "P1"},
        {0x98, "SCON"},  {0x99, "SBUF"},   {0xA0, "P2"},     {0xA8, "IE"},  {0xB0, "P3"},   {0xB8, "IP"},
        {0xC8, "T2CON"}, {0xCA, "RCAP2L"}, {0xCB, "RCAP2H"}, {0xCC, "TL2"}, {0xCD, "TH2"},  {0xD0, "PSW"},
        {0xE0, "ACC"},   {0xF0, "B"},
    };
    // Only SFRs at addresses divisible by 8 get bit names: TCON at 0x88 gets TCON.0 to TCON.7,
    // TMOD at 0x89 gets none.
    for (const auto &[address, name] : sfrs) {
        NameSfr(address, name);
        if (address % 8 == 0)
            for (int bit = 0; bit < 8; ++bit)
                NameBit(address, bit, std::string(name) + "." + std::to_string(bit));
    }
}

class SdccProgramTest : public ::testing::TestWithParam<std::string> {
  protected:
    // Each test starts from a reset state with the classic names set and the program loaded into
    // code memory; a failing read stops the test before it compares anything.
    void SetUp() override {
        ResetGlobalState();
        NameClassicSfrs();
        platform::ReadReport read = ReadHexImage(GetParam(), CodeMemory);
        ASSERT_TRUE(read.Ok) << GetParam() << ": " << read.Text;
    }
    void TearDown() override { ResetGlobalState(); }
    ScopedWorkFolder folder_;
};

TEST_P(SdccProgramTest, ListingRoundTripsThroughTheFile) {
    // Writes the whole listing to dasm.tmp and reads its records back.
    const std::vector<DasmLineType> lines = ReadDasmFile(Dasm51File("dasm.tmp"));
    uint32_t addr = 0;
    size_t n = 0;
    // Walks code memory the way the listing does: Dasm51Instruction moves addr past each decoded
    // instruction, and the n-th record must match that instruction field by field.
    while (addr < CodeMemory.size()) {
        DasmLineType direct;
        Dasm51Instruction(addr, direct);
        // Keeps n inside lines when the file holds fewer records than the walk decodes.
        ASSERT_LT(n, lines.size());
        const DasmLineType &back = lines[n++];
        EXPECT_EQ(back.Address, direct.Address);
        EXPECT_EQ(back.AddrText, direct.AddrText);
        EXPECT_EQ(back.BytesText, direct.BytesText);
        EXPECT_EQ(back.Mnemonic, direct.Mnemonic);
        EXPECT_EQ(back.Operands, direct.Operands);
    }
    // No extra records may follow. The size check shows that every record is exactly
    // kDasmRecordSize bytes and that the file holds nothing else.
    EXPECT_EQ(n, lines.size());
    EXPECT_EQ(fs::file_size("dasm.tmp"), lines.size() * kDasmRecordSize);
}

TEST_P(SdccProgramTest, ListingAgreesWithS51) {
    std::vector<uint8_t> image = CodeMemory.vec();
    // s51 walks the whole image from 0 to its last byte, so its lines pair one for one with our
    // records.
    auto reference = s51::DisassembleRange("8052", image, 0, uint32_t(image.size() - 1));
    ASSERT_TRUE(reference.has_value()) << "s51 (package sdcc-ucsim) could not be run";
    const std::vector<DasmLineType> lines = ReadDasmFile(Dasm51File("dasm.tmp"));
    ASSERT_EQ(reference->size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        const s51::DcLine &theirs = (*reference)[k];
        const DasmLineType &ours = lines[k];
        SCOPED_TRACE(ours.AddrText + " " + ours.Mnemonic + " " + ours.Operands);
        ASSERT_EQ(ours.Address, theirs.Address);
        // The last instruction may run past the end of the image: we show the missing bytes as
        // "??", s51 reads its (unloaded) memory there.
        if (ours.BytesText.find("??") != std::string::npos) {
            // A line with missing bytes is accepted only as the last one.
            EXPECT_EQ(k + 1, lines.size());
            continue;
        }
        EXPECT_EQ(ours.BytesText, theirs.Bytes);
        const uint8_t opcode = CodeMemory[ours.Address];
        // The length given to the rewrite comes from s51's own byte text, two hex digits per byte.
        s51::Rewritten expected =
            s51::ToOurNotation(theirs, opcode, uint32_t(theirs.Bytes.size() / 2), false);
        EXPECT_EQ(ours.Mnemonic, expected.Mnemonic);
        EXPECT_TRUE(s51::OperandsMatch(DasmWholeOperands(ours), expected.Operands)) << expected.Operands;
    }
}

std::string ProgramName(const ::testing::TestParamInfo<std::string> &info) {
    // The index keeps test names distinct when two programs share a file stem.
    return fs::path(info.param).stem().string() + "_" + std::to_string(info.index);
}

// Programs() runs when the tests are registered, so VEXO_SOURCE_DIR must be set before the test
// binary starts.
INSTANTIATE_TEST_SUITE_P(Programs, SdccProgramTest, ::testing::ValuesIn(Programs()), ProgramName);

} // namespace
