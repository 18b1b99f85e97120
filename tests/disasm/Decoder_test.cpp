// The two decoders: every opcode of both instruction sets, the name rules, the cut record texts
// and code memory bounds.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/disasm/DasmLine.h"
#include "app/disasm/dasm390.h"
#include "app/disasm/dasm51.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace {

struct OpcodeCase {
    uint8_t Opcode;
    const char *Mnemonic;
    const char *Operands; // whole text for the bytes opcode, 0x12, 0x34, 0x56
    // The number of bytes the decoder must consume, which is also how many bytes BytesText shows.
    // For example, LJMP is 3: the opcode plus two address bytes.
    uint32_t Length;
};

// Every opcode of the 8051 set followed by the bytes 0x12 0x34 0x56, no SFR names.
const OpcodeCase kMcs51[] = {
    {0x00, "NOP", "", 1},
    {0x01, "AJMP", "0x012", 2},
    {0x02, "LJMP", "0x1234", 3},
    {0x03, "RR", "A", 1},
    {0x04, "INC", "A", 1},
    {0x05, "INC", "0x12", 2},
    {0x06, "INC", "@R0", 1},
    {0x07, "INC", "@R1", 1},
    {0x08, "INC", "R0", 1},
    {0x09, "INC", "R1", 1},
    {0x0A, "INC", "R2", 1},
    {0x0B, "INC", "R3", 1},
    {0x0C, "INC", "R4", 1},
    {0x0D, "INC", "R5", 1},
    {0x0E, "INC", "R6", 1},
    {0x0F, "INC", "R7", 1},
    {0x10, "JBC", "0x12, 0x34", 3},
    {0x11, "ACALL", "0x012", 2},
    {0x12, "LCALL", "0x1234", 3},
    {0x13, "RRC", "A", 1},
    {0x14, "DEC", "A", 1},
    {0x15, "DEC", "0x12", 2},
    {0x16, "DEC", "@R0", 1},
    {0x17, "DEC", "@R1", 1},
    {0x18, "DEC", "R0", 1},
    {0x19, "DEC", "R1", 1},
    {0x1A, "DEC", "R2", 1},
    {0x1B, "DEC", "R3", 1},
    {0x1C, "DEC", "R4", 1},
    {0x1D, "DEC", "R5", 1},
    {0x1E, "DEC", "R6", 1},
    {0x1F, "DEC", "R7", 1},
    {0x20, "JB", "0x12, 0x34", 3},
    {0x21, "AJMP", "0x112", 2},
    {0x22, "RET", "", 1},
    {0x23, "RL", "A", 1},
    {0x24, "ADD", "A, #0x12", 2},
    {0x25, "ADD", "A, 0x12", 2},
    {0x26, "ADD", "A, @R0", 1},
    {0x27, "ADD", "A, @R1", 1},
    {0x28, "ADD", "A, R0", 1},
    {0x29, "ADD", "A, R1", 1},
    {0x2A, "ADD", "A, R2", 1},
    {0x2B, "ADD", "A, R3", 1},
    {0x2C, "ADD", "A, R4", 1},
    {0x2D, "ADD", "A, R5", 1},
    {0x2E, "ADD", "A, R6", 1},
    {0x2F, "ADD", "A, R7", 1},
    {0x30, "JNB", "0x12, 0x34", 3},
    {0x31, "ACALL", "0x112", 2},
    {0x32, "RETI", "", 1},
    {0x33, "RLC", "A", 1},
    {0x34, "ADDC", "A, #0x12", 2},
    {0x35, "ADDC", "A, 0x12", 2},
    {0x36, "ADDC", "A, @R0", 1},
    {0x37, "ADDC", "A, @R1", 1},
    {0x38, "ADDC", "A, R0", 1},
    {0x39, "ADDC", "A, R1", 1},
    {0x3A, "ADDC", "A, R2", 1},
    {0x3B, "ADDC", "A, R3", 1},
    {0x3C, "ADDC", "A, R4", 1},
    {0x3D, "ADDC", "A, R5", 1},
    {0x3E, "ADDC", "A, R6", 1},
    {0x3F, "ADDC", "A, R7", 1},
    {0x40, "JC", "0x12", 2},
    {0x41, "AJMP", "0x212", 2},
    {0x42, "ORL", "0x12, A", 2},
    {0x43, "ORL", "0x12, #0x34", 3},
    {0x44, "ORL", "A, #0x12", 2},
    {0x45, "ORL", "A, 0x12", 2},
    {0x46, "ORL", "A, @R0", 1},
    {0x47, "ORL", "A, @R1", 1},
    {0x48, "ORL", "A, R0", 1},
    {0x49, "ORL", "A, R1", 1},
    {0x4A, "ORL", "A, R2", 1},
    {0x4B, "ORL", "A, R3", 1},
    {0x4C, "ORL", "A, R4", 1},
    {0x4D, "ORL", "A, R5", 1},
    {0x4E, "ORL", "A, R6", 1},
    {0x4F, "ORL", "A, R7", 1},
    {0x50, "JNC", "0x12", 2},
    {0x51, "ACALL", "0x212", 2},
    {0x52, "ANL", "0x12, A", 2},
    {0x53, "ANL", "0x12, #0x34", 3},
    {0x54, "ANL", "A, #0x12", 2},
    {0x55, "ANL", "A, 0x12", 2},
    {0x56, "ANL", "A, @R0", 1},
    {0x57, "ANL", "A, @R1", 1},
    {0x58, "ANL", "A, R0", 1},
    {0x59, "ANL", "A, R1", 1},
    {0x5A, "ANL", "A, R2", 1},
    {0x5B, "ANL", "A, R3", 1},
    {0x5C, "ANL", "A, R4", 1},
    {0x5D, "ANL", "A, R5", 1},
    {0x5E, "ANL", "A, R6", 1},
    {0x5F, "ANL", "A, R7", 1},
    {0x60, "JZ", "0x12", 2},
    {0x61, "AJMP", "0x312", 2},
    {0x62, "XRL", "0x12, A", 2},
    {0x63, "XRL", "0x12, #0x34", 3},
    {0x64, "XRL", "A, #0x12", 2},
    {0x65, "XRL", "A, 0x12", 2},
    {0x66, "XRL", "A, @R0", 1},
    {0x67, "XRL", "A, @R1", 1},
    {0x68, "XRL", "A, R0", 1},
    {0x69, "XRL", "A, R1", 1},
    {0x6A, "XRL", "A, R2", 1},
    {0x6B, "XRL", "A, R3", 1},
    {0x6C, "XRL", "A, R4", 1},
    {0x6D, "XRL", "A, R5", 1},
    {0x6E, "XRL", "A, R6", 1},
    {0x6F, "XRL", "A, R7", 1},
    {0x70, "JNZ", "0x12", 2},
    {0x71, "ACALL", "0x312", 2},
    {0x72, "ORL", "C, 0x12", 2},
    {0x73, "JMP", "@A + DPTR", 1},
    {0x74, "MOV", "A, #0x12", 2},
    {0x75, "MOV", "0x12, #0x34", 3},
    {0x76, "MOV", "@R0, #0x12", 2},
    {0x77, "MOV", "@R1, #0x12", 2},
    {0x78, "MOV", "R0, #0x12", 2},
    {0x79, "MOV", "R1, #0x12", 2},
    {0x7A, "MOV", "R2, #0x12", 2},
    {0x7B, "MOV", "R3, #0x12", 2},
    {0x7C, "MOV", "R4, #0x12", 2},
    {0x7D, "MOV", "R5, #0x12", 2},
    {0x7E, "MOV", "R6, #0x12", 2},
    {0x7F, "MOV", "R7, #0x12", 2},
    {0x80, "SJMP", "0x12", 2},
    {0x81, "AJMP", "0x412", 2},
    {0x82, "ANL", "C, 0x12", 2},
    {0x83, "MOVC", "A, @A + PC", 1},
    {0x84, "DIV", "AB", 1},
    {0x85, "MOV", "0x34, 0x12", 3},
    {0x86, "MOV", "0x12, @R0", 2},
    {0x87, "MOV", "0x12, @R1", 2},
    {0x88, "MOV", "0x12, R0", 2},
    {0x89, "MOV", "0x12, R1", 2},
    {0x8A, "MOV", "0x12, R2", 2},
    {0x8B, "MOV", "0x12, R3", 2},
    {0x8C, "MOV", "0x12, R4", 2},
    {0x8D, "MOV", "0x12, R5", 2},
    {0x8E, "MOV", "0x12, R6", 2},
    {0x8F, "MOV", "0x12, R7", 2},
    {0x90, "MOV", "DPTR, 0x1234", 3},
    {0x91, "ACALL", "0x412", 2},
    {0x92, "MOV", "0x12, C", 2},
    {0x93, "MOVC", "A, @A + DPTR", 1},
    {0x94, "SUBB", "A, #0x12", 2},
    {0x95, "SUBB", "A, 0x12", 2},
    {0x96, "SUBB", "A, @R0", 1},
    {0x97, "SUBB", "A, @R1", 1},
    {0x98, "SUBB", "A, R0", 1},
    {0x99, "SUBB", "A, R1", 1},
    {0x9A, "SUBB", "A, R2", 1},
    {0x9B, "SUBB", "A, R3", 1},
    {0x9C, "SUBB", "A, R4", 1},
    {0x9D, "SUBB", "A, R5", 1},
    {0x9E, "SUBB", "A, R6", 1},
    {0x9F, "SUBB", "A, R7", 1},
    {0xA0, "ORL", "C, /0x12", 2},
    {0xA1, "AJMP", "0x512", 2},
    {0xA2, "MOV", "C, 0x12", 2},
    {0xA3, "INC", "DPTR", 1},
    {0xA4, "MUL", "AB", 1},
    {0xA5, "UNKN.", "", 1},
    {0xA6, "MOV", "@R0, 0x12", 2},
    {0xA7, "MOV", "@R1, 0x12", 2},
    {0xA8, "MOV", "R0, 0x12", 2},
    {0xA9, "MOV", "R1, 0x12", 2},
    {0xAA, "MOV", "R2, 0x12", 2},
    {0xAB, "MOV", "R3, 0x12", 2},
    {0xAC, "MOV", "R4, 0x12", 2},
    {0xAD, "MOV", "R5, 0x12", 2},
    {0xAE, "MOV", "R6, 0x12", 2},
    {0xAF, "MOV", "R7, 0x12", 2},
    {0xB0, "ANL", "C, /0x12", 2},
    {0xB1, "ACALL", "0x512", 2},
    {0xB2, "CPL", "0x12", 2},
    {0xB3, "CPL", "C", 1},
    {0xB4, "CJNE", "A, #0x12, 0x34", 3},
    {0xB5, "CJNE", "A, 0x12, 0x34", 3},
    {0xB6, "CJNE", "@R0, #0x12, 0x34", 3},
    {0xB7, "CJNE", "@R1, #0x12, 0x34", 3},
    {0xB8, "CJNE", "R0, #0x12, 0x34", 3},
    {0xB9, "CJNE", "R1, #0x12, 0x34", 3},
    {0xBA, "CJNE", "R2, #0x12, 0x34", 3},
    {0xBB, "CJNE", "R3, #0x12, 0x34", 3},
    {0xBC, "CJNE", "R4, #0x12, 0x34", 3},
    {0xBD, "CJNE", "R5, #0x12, 0x34", 3},
    {0xBE, "CJNE", "R6, #0x12, 0x34", 3},
    {0xBF, "CJNE", "R7, #0x12, 0x34", 3},
    {0xC0, "PUSH", "0x12", 2},
    {0xC1, "AJMP", "0x612", 2},
    {0xC2, "CLR", "0x12", 2},
    {0xC3, "CLR", "C", 1},
    {0xC4, "SWAP", "A", 1},
    {0xC5, "XCH", "A, 0x12", 2},
    {0xC6, "XCH", "A, @R0", 1},
    {0xC7, "XCH", "A, @R1", 1},
    {0xC8, "XCH", "A, R0", 1},
    {0xC9, "XCH", "A, R1", 1},
    {0xCA, "XCH", "A, R2", 1},
    {0xCB, "XCH", "A, R3", 1},
    {0xCC, "XCH", "A, R4", 1},
    {0xCD, "XCH", "A, R5", 1},
    {0xCE, "XCH", "A, R6", 1},
    {0xCF, "XCH", "A, R7", 1},
    {0xD0, "POP", "0x12", 2},
    {0xD1, "ACALL", "0x612", 2},
    {0xD2, "SETB", "0x12", 2},
    {0xD3, "SETB", "C", 1},
    {0xD4, "DA", "A", 1},
    {0xD5, "DJNZ", "0x12, 0x34", 3},
    {0xD6, "XCHD", "A, @R0", 1},
    {0xD7, "XCHD", "A, @R1", 1},
    {0xD8, "DJNZ", "R0, 0x12", 2},
    {0xD9, "DJNZ", "R1, 0x12", 2},
    {0xDA, "DJNZ", "R2, 0x12", 2},
    {0xDB, "DJNZ", "R3, 0x12", 2},
    {0xDC, "DJNZ", "R4, 0x12", 2},
    {0xDD, "DJNZ", "R5, 0x12", 2},
    {0xDE, "DJNZ", "R6, 0x12", 2},
    {0xDF, "DJNZ", "R7, 0x12", 2},
    {0xE0, "MOVX", "A, @DPTR", 1},
    {0xE1, "AJMP", "0x712", 2},
    {0xE2, "MOVX", "A, @R0", 1},
    {0xE3, "MOVX", "A, @R1", 1},
    {0xE4, "CLR", "A", 1},
    {0xE5, "MOV", "A, 0x12", 2},
    {0xE6, "MOV", "A, @R0", 1},
    {0xE7, "MOV", "A, @R1", 1},
    {0xE8, "MOV", "A, R0", 1},
    {0xE9, "MOV", "A, R1", 1},
    {0xEA, "MOV", "A, R2", 1},
    {0xEB, "MOV", "A, R3", 1},
    {0xEC, "MOV", "A, R4", 1},
    {0xED, "MOV", "A, R5", 1},
    {0xEE, "MOV", "A, R6", 1},
    {0xEF, "MOV", "A, R7", 1},
    {0xF0, "MOVX", "@DPTR, A", 1},
    {0xF1, "ACALL", "0x712", 2},
    {0xF2, "MOVX", "@R0, A", 1},
    {0xF3, "MOVX", "@R1, A", 1},
    {0xF4, "CPL", "A", 1},
    {0xF5, "MOV", "0x12, A", 2},
    {0xF6, "MOV", "@R0, A", 1},
    {0xF7, "MOV", "@R1, A", 1},
    {0xF8, "MOV", "R0, A", 1},
    {0xF9, "MOV", "R1, A", 1},
    {0xFA, "MOV", "R2, A", 1},
    {0xFB, "MOV", "R3, A", 1},
    {0xFC, "MOV", "R4, A", 1},
    {0xFD, "MOV", "R5, A", 1},
    {0xFE, "MOV", "R6, A", 1},
    {0xFF, "MOV", "R7, A", 1},
};

// The opcodes that decode differently in the 80390 set (24-bit addresses); the rest as above.
const OpcodeCase kDs390Differences[] = {
    {0x01, "AJMP", "0x01234", 3},   {0x02, "LJMP", "0x123456", 4}, {0x11, "ACALL", "0x01234", 3},
    {0x12, "LCALL", "0x123456", 4}, {0x21, "AJMP", "0x11234", 3},  {0x31, "ACALL", "0x11234", 3},
    {0x41, "AJMP", "0x21234", 3},   {0x51, "ACALL", "0x21234", 3}, {0x61, "AJMP", "0x31234", 3},
    {0x71, "ACALL", "0x31234", 3},  {0x81, "AJMP", "0x41234", 3},  {0x90, "MOV", "DPTR, 0x123456", 4},
    {0x91, "ACALL", "0x41234", 3},  {0xA1, "AJMP", "0x51234", 3},  {0xB1, "ACALL", "0x51234", 3},
    {0xC1, "AJMP", "0x61234", 3},   {0xD1, "ACALL", "0x61234", 3}, {0xE1, "AJMP", "0x71234", 3},
    {0xF1, "ACALL", "0x71234", 3},
};

// Holds what one decoder call yields: the record, the untruncated operand text, and the address
// after the instruction.
struct Decoded {
    DasmLineType Line;
    std::string Whole;
    uint32_t Next;
};

// The decoder advances addr past the instruction, so Next is the start address plus the decoded
// length. For example, LJMP decoded at 0 leaves Next at 3.
Decoded Decode51(uint32_t addr) {
    Decoded d;
    Dasm51Instruction(addr, d.Line, d.Whole);
    d.Next = addr;
    return d;
}

// Same as Decode51, but with the 80390 decoder, whose address texts are six hex digits wide.
Decoded Decode390(uint32_t addr) {
    Decoded d;
    Dasm390Instruction(addr, d.Line, d.Whole);
    d.Next = addr;
    return d;
}

// Returns n bytes starting at from as upper-case hex, two characters per byte with no separators.
// For example, {0x75, 0x12, 0x34} with n = 3 gives "751234". The caller must supply at least from
// + n bytes.
std::string BytesOf(const std::vector<uint8_t> &code, uint32_t from, uint32_t n) {
    std::string s;
    char buf[3];
    for (uint32_t k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "%02X", code[from + k]);
        s += buf;
    }
    return s;
}

// The decoders read global code memory, names and architecture. Resetting before and after each
// test keeps names set in one test out of the next.
class DecoderTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

// Checks one opcode decoded at address 0 from the bytes opcode, 0x12, 0x34, 0x56. Whole must equal
// the full expected text, while the record's Operands field is compared only with its first 15
// characters.
void ExpectOpcode(const OpcodeCase &c, const Decoded &d, const char *addrText) {
    SCOPED_TRACE(c.Opcode);
    EXPECT_EQ(d.Line.Address, 0u);
    EXPECT_EQ(d.Line.AddrText, addrText);
    EXPECT_EQ(d.Line.Mnemonic, c.Mnemonic);
    EXPECT_EQ(d.Whole, c.Operands);
    // For example, "@R0, #0x12, 0x34" has 16 characters, so the record keeps "@R0, #0x12, 0x3" and
    // loses the last digit.
    EXPECT_EQ(d.Line.Operands, std::string(c.Operands).substr(0, 15));
    EXPECT_EQ(d.Next, c.Length);
    // BytesText must list exactly Length bytes of the fixed sequence. For example, 0x75 (MOV
    // dir,#imm) gives "751234" and 0x00 gives "00".
    EXPECT_EQ(d.Line.BytesText, BytesOf({c.Opcode, 0x12, 0x34, 0x56}, 0, c.Length));
}

TEST_F(DecoderTest, EveryOpcodeOf8051Set) {
    // The size check and the index check below pin every row to its own opcode. A missing or
    // swapped row therefore fails at once instead of testing the wrong byte.
    ASSERT_EQ(std::size(kMcs51), 256u);
    for (const OpcodeCase &c : kMcs51) {
        ASSERT_EQ(&c - kMcs51, c.Opcode);
        LoadCode({c.Opcode, 0x12, 0x34, 0x56});
        // 8051 address texts have four hex digits.
        ExpectOpcode(c, Decode51(0), "0x0000");
    }
}

// Each expected 80390 row starts as the 8051 row and is replaced by the kDs390Differences entry
// with the same opcode, if there is one.
TEST_F(DecoderTest, EveryOpcodeOf80390Set) {
    for (const OpcodeCase &base : kMcs51) {
        OpcodeCase c = base;
        for (const OpcodeCase &d : kDs390Differences)
            if (d.Opcode == c.Opcode) c = d;
        LoadCode({c.Opcode, 0x12, 0x34, 0x56});
        ExpectOpcode(c, Decode390(0), "0x000000");
    }
}

// Direct and bit addresses show the core's names; everything else stays a number.
struct NameCase {
    // Label shown by SCOPED_TRACE when a row fails.
    const char *What;
    // Selects the 80390 decoder instead of the 8051 decoder.
    bool Ds390;
    // Bytes loaded at address 0; the expected BytesText is derived from them.
    std::vector<uint8_t> Code;
    const char *Mnemonic;
    const char *Operands;
};

// The rows rely on the names that NamesOfTheCore sets. A bit address of 0x80 or above is read as
// SFR (address & 0xF8), bit (address & 7). For example, 0x8F is bit 7 of 0x88 (TF1) and 0xD7 is
// bit 7 of 0xD0 (CY). Direct addresses below 0x80, RAM bits, and unnamed SFRs or bits stay as hex
// numbers.
const NameCase kNameCases[] = {
    {"RAM address 0x7F stays a number", false, {0xE5, 0x7F}, "MOV", "A, 0x7F"},
    {"named SFR 0x80", false, {0xE5, 0x80}, "MOV", "A, P0"},
    {"SFR without a name", false, {0xE5, 0x81}, "MOV", "A, 0x81"},
    {"name of blanks is a name", false, {0xE5, 0x99}, "MOV", "A,    "},
    {"bit 0x87 is bit 7 of SFR 0x80", false, {0xC2, 0x87}, "CLR", "P0.7"},
    {"bit 0x8F is bit 7 of SFR 0x88", false, {0xD2, 0x8F}, "SETB", "TF1"},
    {"RAM bit stays a number", false, {0xB2, 0x21}, "CPL", "0x21"},
    {"unnamed bit of a named SFR", false, {0xC2, 0x80}, "CLR", "0x80"},
    {"PUSH never names", false, {0xC0, 0xE0}, "PUSH", "0xE0"},
    {"POP never names", false, {0xD0, 0xE0}, "POP", "0xE0"},
    {"MOV A,dir names", false, {0xE5, 0xE0}, "MOV", "A, ACC"},
    {"ADDC keeps A", false, {0x35, 0xF0}, "ADDC", "A, B"},
    {"ANL keeps A", false, {0x55, 0xF0}, "ANL", "A, B"},
    {"XRL keeps A", false, {0x65, 0xF0}, "XRL", "A, B"},
    {"CJNE A,dir keeps A and offset", false, {0xB5, 0xF0, 0x05}, "CJNE", "A, B, 0x05"},
    {"MOV @R0,dir", false, {0xA6, 0xF0}, "MOV", "@R0, B"},
    {"MOV dir,dir: destination first", false, {0x85, 0x40, 0x30}, "MOV", "0x30, 0x40"},
    {"MOV dir,dir names both", false, {0x85, 0xE0, 0xF0}, "MOV", "B, ACC"},
    {"DJNZ dir names", false, {0xD5, 0xE0, 0xFE}, "DJNZ", "ACC, 0xFE"},
    {"ANL dir,A", false, {0x52, 0x30}, "ANL", "0x30, A"},
    {"ORL dir,A", false, {0x42, 0x30}, "ORL", "0x30, A"},
    {"XRL dir,A", false, {0x62, 0x30}, "XRL", "0x30, A"},
    {"JB names the bit", false, {0x20, 0x8F, 0x10}, "JB", "TF1, 0x10"},
    {"ORL C,/bit", false, {0xA0, 0x87}, "ORL", "C, /P0.7"},
    {"MOV bit,C", false, {0x92, 0x87}, "MOV", "P0.7, C"},
    {"MOV DPTR without #", false, {0x90, 0x12, 0x34}, "MOV", "DPTR, 0x1234"},
    {"CJNE Rn fills 15 characters", false, {0xBF, 0x12, 0xFE}, "CJNE", "R7, #0x12, 0xFE"},
    {"SJMP offset as stored", false, {0x80, 0xFE}, "SJMP", "0xFE"},
    {"offset 0x80 as stored", false, {0x70, 0x80}, "JNZ", "0x80"},
    {"AJMP page 7", false, {0xE1, 0xFF}, "AJMP", "0x7FF"},
    {"0xA5", false, {0xA5, 0x12}, "UNKN.", ""},
    {"LJMP 24-bit", true, {0x02, 0x01, 0x23, 0x45}, "LJMP", "0x012345"},
    {"AJMP 19-bit", true, {0xE1, 0x12, 0x34}, "AJMP", "0x71234"},
    {"ACALL 19-bit", true, {0x11, 0x00, 0x10}, "ACALL", "0x00010"},
    {"MOV DPTR 24-bit", true, {0x90, 0x12, 0x34, 0x56}, "MOV", "DPTR, 0x123456"},
    {"SUBB as in the 8051 set", true, {0x95, 0x30}, "SUBB", "A, 0x30"},
    {"ANL C,/bit names the bit", true, {0xB0, 0xD7}, "ANL", "C, /CY"},
    {"0xA5 in the 80390 set", true, {0xA5}, "UNKN.", ""},
};

// The names are set once for every row. SFR 0x99 gets a name made of three blanks, which the
// blank-name row expects to appear verbatim after "A, ".
TEST_F(DecoderTest, NamesOfTheCore) {
    NameSfr(0x80, "P0");
    NameSfr(0x88, "TCON");
    NameSfr(0x99, "   ");
    NameSfr(0xD0, "PSW");
    NameSfr(0xE0, "ACC");
    NameSfr(0xF0, "B");
    NameBit(0x80, 7, "P0.7");
    NameBit(0x88, 7, "TF1");
    NameBit(0xD0, 7, "CY");
    for (const NameCase &c : kNameCases) {
        SCOPED_TRACE(c.What);
        LoadCode(c.Code);
        Decoded d = c.Ds390 ? Decode390(0) : Decode51(0);
        EXPECT_EQ(d.Line.Mnemonic, c.Mnemonic);
        EXPECT_EQ(d.Line.Operands, c.Operands);
        // No row lists a length. The byte count comes from the decoder's own advance, so BytesText
        // is checked against however many loaded bytes the decoder consumed.
        EXPECT_EQ(d.Line.BytesText, BytesOf(c.Code, 0, d.Next));
    }
}

// Long names crowd out what follows them in the 15-character record; the whole text keeps all.
struct CutCase {
    // Decoded with the operand bytes 0xE0, 0x34 following it.
    uint8_t Opcode;
    // Name given to SFR 0xE0, which direct-address opcodes such as 0xE5, 0x75, 0xF5 and 0xB5 show.
    const char *SfrName;
    // Name given to bit 0 of SFR 0xE0, i.e. bit address 0xE0, which JB (0x20) shows.
    const char *BitName;
    // The expected 15-character Operands text.
    const char *Record;
};

// For example, 0x75 with "ABCDEFGH" gives "ABCDEFGH, #0x34", which is exactly 15 characters. A
// 20-letter name gives a 27-character text cut to "ABCDEFGHIJKLMNO". For JB, the text is the name
// followed by ", 0x34". A 9-letter name fits exactly, and each further letter drops one character
// from the end.
const CutCase kCutCases[] = {
    {0xE5, "ABCDEFGHIJKLMNOPQRST", "", "A, ABCDEFGHIJKL"},
    {0x75, "ABCDEFGHIJKLMNOPQRST", "", "ABCDEFGHIJKLMNO"},
    {0x75, "ABCDEFGH", "", "ABCDEFGH, #0x34"},
    {0xF5, "ABCDEFGHIJKL", "", "ABCDEFGHIJKL, A"},
    {0xB5, "ABCDEFG", "", "A, ABCDEFG, 0x3"},
    {0x20, "", "ABCDEFGHI", "ABCDEFGHI, 0x34"},
    {0x20, "", "ABCDEFGHIJ", "ABCDEFGHIJ, 0x3"},
    {0x20, "", "ABCDEFGHIJK", "ABCDEFGHIJK, 0x"},
    {0x20, "", "ABCDEFGHIJKL", "ABCDEFGHIJKL, 0"},
};

TEST_F(DecoderTest, LongNamesAreCutInTheRecordOnly) {
    for (const CutCase &c : kCutCases) {
        SCOPED_TRACE(c.Record);
        // Every row overwrites both names, so a name set by the previous row does not carry over.
        NameSfr(0xE0, c.SfrName);
        NameBit(0xE0, 0, c.BitName);
        LoadCode({c.Opcode, 0xE0, 0x34});
        Decoded d = Decode51(0);
        EXPECT_EQ(d.Line.Operands, c.Record);
        // The record must be a prefix of the whole text, and the whole text must have at least 15
        // characters (the third row is exactly 15).
        EXPECT_EQ(d.Whole.substr(0, 15), c.Record);
        EXPECT_GT(d.Whole.size(), 14u);
    }
}

// "@R0, #0x12, 0xFE" has 16 characters, so the record loses its final E. DasmWholeOperands must
// still return the full text for this record.
TEST_F(DecoderTest, CjneIndirectKeepsItsLastDigitForTheWindows) {
    LoadCode({0xB6, 0x12, 0xFE});
    Decoded d = Decode51(0);
    EXPECT_EQ(d.Line.Operands, "@R0, #0x12, 0xF");
    EXPECT_EQ(d.Whole, "@R0, #0x12, 0xFE");
    EXPECT_EQ(DasmWholeOperands(d.Line), "@R0, #0x12, 0xFE");

    // The same holds for a record made by the 80390 decoder.
    d = Decode390(0);
    EXPECT_EQ(DasmWholeOperands(d.Line), "@R0, #0x12, 0xFE");

    // The code changed since the record was made: the record's own text stands.
    LoadCode({0xB7, 0x12, 0xFE});
    // The expected value is the truncated record, not the text of the new bytes, which would read
    // @R1.
    EXPECT_EQ(DasmWholeOperands(d.Line), "@R0, #0x12, 0xF");
}

TEST_F(DecoderTest, WholeOperandsOfAShortTextIsTheRecordText) {
    // "A, #0x12" has 8 characters, well under the record's 15, so nothing was cut.
    LoadCode({0x74, 0x12});
    DasmLineType line = Decode51(0).Line;
    LoadCode({0x00}); // not decoded again: the record's text is complete
    // The NOP now in memory shows that the result came from the record and not from decoding
    // memory again.
    EXPECT_EQ(DasmWholeOperands(line), "A, #0x12");
}

TEST_F(DecoderTest, AddressTexts) {
    // 0x20000 bytes, so that address 0x12345 lies inside code memory.
    std::vector<uint8_t> code(0x20000, 0x00);
    LoadCode(code);
    Decoded d = Decode51(0x12345);
    // The 8051 text keeps only the low 16 bits, so 0x12345 shows as "0x2345", while Address keeps
    // the full value and Next is one past it.
    EXPECT_EQ(d.Line.AddrText, "0x2345");
    EXPECT_EQ(d.Line.Address, 0x12345u);
    EXPECT_EQ(d.Next, 0x12346u);
    // The 80390 text keeps six digits, leading zeros included.
    EXPECT_EQ(Decode390(0x0001F0).Line.AddrText, "0x0001F0");
    EXPECT_EQ(Decode390(0x01ABCD).Line.AddrText, "0x01ABCD");
}

TEST_F(DecoderTest, AjmpShowsTheStoredAddressWhereverItStands) {
    std::vector<uint8_t> code(0x2000, 0x00);
    code[0x1234] = 0xE1;
    code[0x1235] = 0xFF;
    LoadCode(code);
    // The operand comes only from the opcode's page bits and the stored byte: 0xE1 >> 5 is 7, and
    // 7 * 0x100 + 0xFF is 0x7FF. None of the upper bits of 0x1234 are added.
    EXPECT_EQ(Decode51(0x1234).Line.Operands, "0x7FF");
}

TEST_F(DecoderTest, ReusedRecordShowsOnlyTheNewInstruction) {
    LoadCode({0x12, 0xAB, 0xCD, 0x00});
    Decoded d;
    uint32_t addr = 0;
    // This overload takes no whole-text argument. The first call decodes LCALL (3 bytes) and moves
    // addr to 3; the second decodes the NOP there into the same record.
    Dasm51Instruction(addr, d.Line);
    Dasm51Instruction(addr, d.Line);
    // Every field must reflect the NOP alone; nothing of LCALL's "12ABCD" or its operand may
    // remain.
    EXPECT_EQ(d.Line.Address, 3u);
    EXPECT_EQ(d.Line.BytesText, "00");
    EXPECT_EQ(d.Line.Mnemonic, "NOP");
    EXPECT_EQ(d.Line.Operands, "");
}

// Bytes past the end of code memory are never read: they show as "??" and the instruction keeps its
// length, so a walk still ends.
struct BoundsCase {
    const char *What;
    bool Ds390;
    std::vector<uint8_t> Code;
    // Address at which decoding starts.
    uint32_t At;
    const char *Bytes;
    const char *Mnemonic;
    const char *Operands;
    // Expected address after the instruction: At plus the opcode's normal length.
    uint32_t Next;
};

const BoundsCase kBoundsCases[] = {
    {"LJMP missing its last byte", false, {0x02, 0x12}, 0, "0212??", "LJMP", "0x12??", 3},
    {"direct address missing", false, {0xE5}, 0, "E5??", "MOV", "A, 0x??", 2},
    {"MOV dir,dir missing both", false, {0x00, 0x85}, 1, "85????", "MOV", "0x??, 0x??", 4},
    {"bit address missing", false, {0x20}, 0, "20????", "JB", "0x??, 0x??", 3},
    {"opcode outside code memory", false, {0x00, 0x00}, 2, "??", "UNKN.", "", 3},
    {"far outside code memory", false, {0x00}, 0xFFFFF0, "??", "UNKN.", "", 0xFFFFF1},
    {"80390 DPTR load cut short", true, {0x90, 0x01}, 0, "9001????", "MOV", "DPTR, 0x01????", 4},
    {"80390 AJMP cut short", true, {0x00, 0x00, 0xE1}, 2, "E1????", "AJMP", "0x7????", 5},
};

TEST_F(DecoderTest, NeverReadsOutsideCodeMemory) {
    for (const BoundsCase &c : kBoundsCases) {
        SCOPED_TRACE(c.What);
        // An exactly sized heap copy, so that a read past its end is caught by the address sanitizer.
        LoadCode(c.Code);
        CodeMemory.vec().shrink_to_fit();
        // The same BoundsCase row drives either decoder through its Ds390 flag.
        Decoded d = c.Ds390 ? Decode390(c.At) : Decode51(c.At);
        EXPECT_EQ(d.Line.BytesText, c.Bytes);
        EXPECT_EQ(d.Line.Mnemonic, c.Mnemonic);
        EXPECT_EQ(d.Line.Operands, c.Operands);
        EXPECT_EQ(d.Next, c.Next);
    }
}

TEST_F(DecoderTest, EmptyCodeMemory) {
    // With no bytes at all, the opcode at 0 is outside memory. As in the opcode-outside row, it
    // decodes as UNKN. with a length of 1, so Next is 1.
    LoadCode({});
    Decoded d = Decode51(0);
    EXPECT_EQ(d.Line.Mnemonic, "UNKN.");
    EXPECT_EQ(d.Next, 1u);
}

} // namespace
