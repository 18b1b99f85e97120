/*
 * Builds, at compile time, a 256-entry table for each instruction set from runs of opcodes that
 * share one entry, and hands out entries by opcode. The 80390 table starts as a copy of the 8051
 * table. It then replaces the eight AJMP and eight ACALL opcodes, and the LJMP, LCALL and MOV DPTR
 * opcodes, with their longer forms. A static check proves that both tables fill all 256 opcodes,
 * so OpcodeInfo never returns an entry with a null mnemonic or a zero length.
 */
#include "app/disasm/DasmOpcodes.h"

#include <array>

namespace dasm {
namespace {

// One row covers a run of opcodes that differ only in {n}, {i} or {p}.
struct Row {
    // Both ends are inclusive: a single opcode has First equal to Last, and 0x08..0x0F covers the
    // eight R{n} forms.
    uint8_t First, Last;
    // Copied into every opcode of the run. {n}, {i} and {p} then take their value from the opcode
    // itself, so 0x0B under "R{n}" reads R3 (0x0B AND 7 = 3).
    OpcodeEntry Entry;
};

// The MCS-51 instruction set. Relative offsets, absolute and long addresses are written as stored:
// the decoders never compute a jump target.
constexpr Row kMcs51Rows[] = {
    {0x00, 0x00, {"NOP", "", 1}},
    {0x01, 0x01, {"AJMP", "0x{p}{h1}", 2}},
    {0x02, 0x02, {"LJMP", "0x{h1}{h2}", 3}},
    {0x03, 0x03, {"RR", "A", 1}},
    {0x04, 0x04, {"INC", "A", 1}},
    {0x05, 0x05, {"INC", "{d1}", 2}},
    {0x06, 0x07, {"INC", "@R{i}", 1}},
    {0x08, 0x0F, {"INC", "R{n}", 1}},
    {0x10, 0x10, {"JBC", "{b1}, 0x{h2}", 3}},
    {0x11, 0x11, {"ACALL", "0x{p}{h1}", 2}},
    {0x12, 0x12, {"LCALL", "0x{h1}{h2}", 3}},
    {0x13, 0x13, {"RRC", "A", 1}},
    {0x14, 0x14, {"DEC", "A", 1}},
    {0x15, 0x15, {"DEC", "{d1}", 2}},
    {0x16, 0x17, {"DEC", "@R{i}", 1}},
    {0x18, 0x1F, {"DEC", "R{n}", 1}},
    {0x20, 0x20, {"JB", "{b1}, 0x{h2}", 3}},
    {0x21, 0x21, {"AJMP", "0x{p}{h1}", 2}},
    {0x22, 0x22, {"RET", "", 1}},
    {0x23, 0x23, {"RL", "A", 1}},
    {0x24, 0x24, {"ADD", "A, #0x{h1}", 2}},
    {0x25, 0x25, {"ADD", "A, {d1}", 2}},
    {0x26, 0x27, {"ADD", "A, @R{i}", 1}},
    {0x28, 0x2F, {"ADD", "A, R{n}", 1}},
    {0x30, 0x30, {"JNB", "{b1}, 0x{h2}", 3}},
    {0x31, 0x31, {"ACALL", "0x{p}{h1}", 2}},
    {0x32, 0x32, {"RETI", "", 1}},
    {0x33, 0x33, {"RLC", "A", 1}},
    {0x34, 0x34, {"ADDC", "A, #0x{h1}", 2}},
    {0x35, 0x35, {"ADDC", "A, {d1}", 2}},
    {0x36, 0x37, {"ADDC", "A, @R{i}", 1}},
    {0x38, 0x3F, {"ADDC", "A, R{n}", 1}},
    {0x40, 0x40, {"JC", "0x{h1}", 2}},
    {0x41, 0x41, {"AJMP", "0x{p}{h1}", 2}},
    {0x42, 0x42, {"ORL", "{d1}, A", 2}},
    {0x43, 0x43, {"ORL", "{d1}, #0x{h2}", 3}},
    {0x44, 0x44, {"ORL", "A, #0x{h1}", 2}},
    {0x45, 0x45, {"ORL", "A, {d1}", 2}},
    {0x46, 0x47, {"ORL", "A, @R{i}", 1}},
    {0x48, 0x4F, {"ORL", "A, R{n}", 1}},
    {0x50, 0x50, {"JNC", "0x{h1}", 2}},
    {0x51, 0x51, {"ACALL", "0x{p}{h1}", 2}},
    {0x52, 0x52, {"ANL", "{d1}, A", 2}},
    {0x53, 0x53, {"ANL", "{d1}, #0x{h2}", 3}},
    {0x54, 0x54, {"ANL", "A, #0x{h1}", 2}},
    {0x55, 0x55, {"ANL", "A, {d1}", 2}},
    {0x56, 0x57, {"ANL", "A, @R{i}", 1}},
    {0x58, 0x5F, {"ANL", "A, R{n}", 1}},
    {0x60, 0x60, {"JZ", "0x{h1}", 2}},
    {0x61, 0x61, {"AJMP", "0x{p}{h1}", 2}},
    {0x62, 0x62, {"XRL", "{d1}, A", 2}},
    {0x63, 0x63, {"XRL", "{d1}, #0x{h2}", 3}},
    {0x64, 0x64, {"XRL", "A, #0x{h1}", 2}},
    {0x65, 0x65, {"XRL", "A, {d1}", 2}},
    {0x66, 0x67, {"XRL", "A, @R{i}", 1}},
    {0x68, 0x6F, {"XRL", "A, R{n}", 1}},
    {0x70, 0x70, {"JNZ", "0x{h1}", 2}},
    {0x71, 0x71, {"ACALL", "0x{p}{h1}", 2}},
    {0x72, 0x72, {"ORL", "C, {b1}", 2}},
    {0x73, 0x73, {"JMP", "@A + DPTR", 1}},
    {0x74, 0x74, {"MOV", "A, #0x{h1}", 2}},
    {0x75, 0x75, {"MOV", "{d1}, #0x{h2}", 3}},
    {0x76, 0x77, {"MOV", "@R{i}, #0x{h1}", 2}},
    {0x78, 0x7F, {"MOV", "R{n}, #0x{h1}", 2}},
    {0x80, 0x80, {"SJMP", "0x{h1}", 2}},
    {0x81, 0x81, {"AJMP", "0x{p}{h1}", 2}},
    {0x82, 0x82, {"ANL", "C, {b1}", 2}},
    {0x83, 0x83, {"MOVC", "A, @A + PC", 1}},
    {0x84, 0x84, {"DIV", "AB", 1}},
    // The destination is the second byte but is written first; the byte text keeps stored order.
    {0x85, 0x85, {"MOV", "{d2}, {d1}", 3}},
    {0x86, 0x87, {"MOV", "{d1}, @R{i}", 2}},
    {0x88, 0x8F, {"MOV", "{d1}, R{n}", 2}},
    {0x90, 0x90, {"MOV", "DPTR, 0x{h1}{h2}", 3}},
    {0x91, 0x91, {"ACALL", "0x{p}{h1}", 2}},
    {0x92, 0x92, {"MOV", "{b1}, C", 2}},
    {0x93, 0x93, {"MOVC", "A, @A + DPTR", 1}},
    {0x94, 0x94, {"SUBB", "A, #0x{h1}", 2}},
    {0x95, 0x95, {"SUBB", "A, {d1}", 2}},
    {0x96, 0x97, {"SUBB", "A, @R{i}", 1}},
    {0x98, 0x9F, {"SUBB", "A, R{n}", 1}},
    {0xA0, 0xA0, {"ORL", "C, /{b1}", 2}},
    {0xA1, 0xA1, {"AJMP", "0x{p}{h1}", 2}},
    {0xA2, 0xA2, {"MOV", "C, {b1}", 2}},
    {0xA3, 0xA3, {"INC", "DPTR", 1}},
    {0xA4, 0xA4, {"MUL", "AB", 1}},
    {0xA5, 0xA5, {"UNKN.", "", 1}}, // no instruction of either set
    {0xA6, 0xA7, {"MOV", "@R{i}, {d1}", 2}},
    {0xA8, 0xAF, {"MOV", "R{n}, {d1}", 2}},
    {0xB0, 0xB0, {"ANL", "C, /{b1}", 2}},
    {0xB1, 0xB1, {"ACALL", "0x{p}{h1}", 2}},
    {0xB2, 0xB2, {"CPL", "{b1}", 2}},
    {0xB3, 0xB3, {"CPL", "C", 1}},
    {0xB4, 0xB4, {"CJNE", "A, #0x{h1}, 0x{h2}", 3}},
    {0xB5, 0xB5, {"CJNE", "A, {d1}, 0x{h2}", 3}},
    {0xB6, 0xB7, {"CJNE", "@R{i}, #0x{h1}, 0x{h2}", 3}}, // 16 characters: one more than the record holds
    {0xB8, 0xBF, {"CJNE", "R{n}, #0x{h1}, 0x{h2}", 3}},
    {0xC0, 0xC0, {"PUSH", "0x{h1}", 2}}, // PUSH and POP never show an SFR name
    {0xC1, 0xC1, {"AJMP", "0x{p}{h1}", 2}},
    {0xC2, 0xC2, {"CLR", "{b1}", 2}},
    {0xC3, 0xC3, {"CLR", "C", 1}},
    {0xC4, 0xC4, {"SWAP", "A", 1}},
    {0xC5, 0xC5, {"XCH", "A, {d1}", 2}},
    {0xC6, 0xC7, {"XCH", "A, @R{i}", 1}},
    {0xC8, 0xCF, {"XCH", "A, R{n}", 1}},
    {0xD0, 0xD0, {"POP", "0x{h1}", 2}},
    {0xD1, 0xD1, {"ACALL", "0x{p}{h1}", 2}},
    {0xD2, 0xD2, {"SETB", "{b1}", 2}},
    {0xD3, 0xD3, {"SETB", "C", 1}},
    {0xD4, 0xD4, {"DA", "A", 1}},
    {0xD5, 0xD5, {"DJNZ", "{d1}, 0x{h2}", 3}},
    {0xD6, 0xD7, {"XCHD", "A, @R{i}", 1}},
    {0xD8, 0xDF, {"DJNZ", "R{n}, 0x{h1}", 2}},
    {0xE0, 0xE0, {"MOVX", "A, @DPTR", 1}},
    {0xE1, 0xE1, {"AJMP", "0x{p}{h1}", 2}},
    {0xE2, 0xE3, {"MOVX", "A, @R{i}", 1}},
    {0xE4, 0xE4, {"CLR", "A", 1}},
    {0xE5, 0xE5, {"MOV", "A, {d1}", 2}},
    {0xE6, 0xE7, {"MOV", "A, @R{i}", 1}},
    {0xE8, 0xEF, {"MOV", "A, R{n}", 1}},
    {0xF0, 0xF0, {"MOVX", "@DPTR, A", 1}},
    {0xF1, 0xF1, {"ACALL", "0x{p}{h1}", 2}},
    {0xF2, 0xF3, {"MOVX", "@R{i}, A", 1}},
    {0xF4, 0xF4, {"CPL", "A", 1}},
    {0xF5, 0xF5, {"MOV", "{d1}, A", 2}},
    {0xF6, 0xF7, {"MOV", "@R{i}, A", 1}},
    {0xF8, 0xFF, {"MOV", "R{n}, A", 1}},
};

// The 24-bit forms of the 80390 set: 19-bit absolute and 24-bit long addresses and data pointer loads.
constexpr OpcodeEntry kDs390Ajmp{"AJMP", "0x{p}{h1}{h2}", 3};
// Like the AJMP form above, three bytes where the 8051 form has two: {p} from the opcode, then two
// address bytes. So opcode 0xE1 with bytes 0x12 0x34 reads 0x71234 (0xE1 SHR 5 = 7).
constexpr OpcodeEntry kDs390Acall{"ACALL", "0x{p}{h1}{h2}", 3};
// Each row names one opcode; only First is used when these rows are laid over the table.
constexpr Row kDs390Rows[] = {
    {0x02, 0x02, {"LJMP", "0x{h1}{h2}{h3}", 4}},
    {0x12, 0x12, {"LCALL", "0x{h1}{h2}{h3}", 4}},
    {0x90, 0x90, {"MOV", "DPTR, 0x{h1}{h2}{h3}", 4}},
};

using Table = std::array<OpcodeEntry, 256>;

// The loop variable is int, not uint8_t, so the run that ends at 0xFF stops instead of wrapping to
// 0 and looping forever. A row listed later would overwrite the opcodes of an earlier one.
constexpr Table BuildMcs51() {
    // Value-initialised: any opcode that no row reaches keeps a null mnemonic and length 0, which
    // Complete rejects.
    Table t{};
    for (const Row &r : kMcs51Rows)
        for (int op = r.First; op <= r.Last; ++op)
            t[op] = r.Entry;
    return t;
}

constexpr Table BuildDs390() {
    Table t = BuildMcs51();
    // 0x01, 0x21, ... 0xE1 are the eight AJMP opcodes: all have the low five bits 00001 and the
    // page in the top three.
    for (int op = 0x01; op <= 0xE1; op += 0x20)
        t[op] = kDs390Ajmp;
    // 0x11, 0x31, ... 0xF1 are the eight ACALL opcodes, with the low five bits 10001.
    for (int op = 0x11; op <= 0xF1; op += 0x20)
        t[op] = kDs390Acall;
    // Laid over last, so these 4-byte forms stand whatever the earlier steps put at their opcodes.
    for (const Row &r : kDs390Rows)
        t[r.First] = r.Entry;
    return t;
}

// Both tables are constant expressions, so no startup code builds them and no initialisation order
// matters to callers.
constexpr Table kMcs51 = BuildMcs51();
constexpr Table kDs390 = BuildDs390();

// Every opcode has an entry: a gap would leave a null mnemonic.
constexpr bool Complete(const Table &t) {
    // Checks each of the 256 entries; a null mnemonic or a zero length marks an opcode that no row
    // covers.
    for (const OpcodeEntry &e : t)
        if (e.Mnemonic == nullptr || e.Length == 0) return false;
    return true;
}
// A gap stops the build instead of showing up only when that opcode is decoded.
static_assert(Complete(kMcs51) && Complete(kDs390));

} // namespace

// Any set other than Mcs51 reads the 80390 table. The opcode is a uint8_t, so the index always
// lies within the 256 entries, and the reference points into a table that lives as long as the
// program.
const OpcodeEntry &OpcodeInfo(InstructionSet set, uint8_t opcode) {
    return set == InstructionSet::Mcs51 ? kMcs51[opcode] : kDs390[opcode];
}

} // namespace dasm
