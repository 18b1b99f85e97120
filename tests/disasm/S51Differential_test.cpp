// Our decoders against the disassembler of the s51 simulator, opcode by opcode: lengths, bytes and
// mnemonics as they are, operand texts after the fixed rewrite of s51's notation (S51Reference.h).

#include <gtest/gtest.h>

#include "app/disasm/dasm390.h"
#include "app/disasm/dasm51.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"
#include "tests/disasm/S51Reference.h"

namespace {

struct Variant {
    const char *Cpu; // s51 CPU type
    bool Ds390;
    uint8_t Operand[3]; // the bytes after every opcode
};

// RAM addresses (no names) and SFR addresses that both name (ACC, PSW and the bits of ACC).
const Variant kVariants[] = {
    {"8052", false, {0x12, 0x34, 0x56}},
    {"8052", false, {0xE0, 0xD0, 0x56}},
    {"DS390F", true, {0x12, 0x34, 0x56}},
    {"DS390F", true, {0xE0, 0xD0, 0xFE}},
};

class S51DifferentialTest : public ::testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        ResetGlobalState();
        NameSfr(0xE0, "ACC");
        NameSfr(0xD0, "PSW");
        for (int bit = 0; bit < 8; ++bit)
            NameBit(0xE0, bit, "ACC." + std::to_string(bit));
    }
    void TearDown() override { ResetGlobalState(); }
};

TEST_P(S51DifferentialTest, EveryOpcodeAgrees) {
    const Variant &v = GetParam();
    std::vector<uint8_t> image;
    std::vector<uint32_t> addresses;
    for (int op = 0; op < 256; ++op) {
        addresses.push_back(uint32_t(image.size()));
        image.insert(image.end(), {uint8_t(op), v.Operand[0], v.Operand[1], v.Operand[2]});
    }
    LoadCode(image);

    auto reference = s51::Disassemble(v.Cpu, image, addresses);
    ASSERT_TRUE(reference.has_value()) << "s51 (package sdcc-ucsim) could not be run";
    ASSERT_EQ(reference->size(), 256u);

    for (int op = 0; op < 256; ++op) {
        const s51::DcLine &theirs = (*reference)[op];
        SCOPED_TRACE(theirs.Mnemonic + " " + theirs.Operands);
        ASSERT_EQ(theirs.Address, addresses[op]);
        uint32_t addr = addresses[op];
        DasmLineType line;
        std::string operands;
        if (v.Ds390)
            Dasm390Instruction(addr, line, operands);
        else
            Dasm51Instruction(addr, line, operands);
        const uint32_t length = addr - addresses[op];
        EXPECT_EQ(length, theirs.Bytes.size() / 2);
        EXPECT_EQ(line.BytesText, theirs.Bytes);
        s51::Rewritten expected = s51::ToOurNotation(theirs, uint8_t(op), length, v.Ds390);
        EXPECT_EQ(line.Mnemonic, expected.Mnemonic);
        EXPECT_EQ(operands, expected.Operands);
    }
}

INSTANTIATE_TEST_SUITE_P(BothInstructionSets, S51DifferentialTest, ::testing::ValuesIn(kVariants));

} // namespace
