#pragma once
// The disassembler of the s51 simulator (package sdcc-ucsim) as an independent reference, and the
// fixed rewrite that brings its notation to ours.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace s51 {

struct DcLine {
    uint32_t Address = 0;
    std::string Bytes;    // upper-case hex digits, no separator
    std::string Mnemonic; // as s51 prints it
    std::string Operands; // as s51 prints it, trailing blanks removed
};

// Lists one instruction at each address with s51's `dc` command on a code image; cpu is an s51 CPU
// type ("8052", "DS390F"). Returns nothing when s51 cannot be run or answers no line.
std::optional<std::vector<DcLine>> Disassemble(const std::string &cpu, const std::vector<uint8_t> &image,
                                               const std::vector<uint32_t> &addresses);

// s51 walks from `start` to `end` like our listing does (every instruction after the previous one).
std::optional<std::vector<DcLine>> DisassembleRange(const std::string &cpu, const std::vector<uint8_t> &image,
                                                    uint32_t start, uint32_t end);

// Rewrites s51's mnemonic and operand text of one instruction into our notation:
//  1. "-" (opcode 0xA5, no instruction) is our "UNKN.".
//  2. Operands are separated by ", " (s51: ","); hexadecimal digits are upper case.
//  3. "0xNN <NAME>" (a direct address that s51 names) becomes NAME, except for PUSH and POP, which we
//     always write as numbers: "0xNN".
//  4. "0xBB0xSS <NAME>.n" (a bit of a named SFR) becomes "NAME.n"; the tests name SFR bits that way.
//  5. The relative target of SJMP, JC, JNC, JZ, JNZ, JB, JNB, JBC, CJNE and DJNZ becomes the stored
//     offset, (target - (address + length)) mod 256, as "0xNN".
//  6. AJMP and ACALL: s51 prints the full target, we print the page digit and the stored byte(s), the
//     target's low 11 bits as 3 digits (8051) or low 19 bits as 5 digits (80390).
//  7. LJMP, LCALL and MOV DPTR: 4 (8051) or 6 (80390) digits; MOV DPTR without "#".
//  8. "@A+DPTR" and "@A+PC" are written "@A + DPTR" and "@A + PC".
struct Rewritten {
    std::string Mnemonic;
    std::string Operands;
};
Rewritten ToOurNotation(const DcLine &line, uint8_t opcode, uint32_t length, bool ds390);

// Compares our operand text with a rewritten one. One difference stays after the rewrite: s51 writes
// direct addresses 0x00 to 0x07 as the registers of bank 0 ("R5"), we as numbers ("0x05").
bool OperandsMatch(const std::string &ours, const std::string &rewritten);

} // namespace s51
