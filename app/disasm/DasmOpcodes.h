#pragma once
// Opcode tables of the two decoders: mnemonic, operand template and length of every opcode.
//
// Operand templates use this notation; every other character stands for itself:
//   {h1} {h2} {h3}  the code byte at A+1, A+2, A+3 as two hex digits
//   {d1} {d2}       the direct-address text of the byte at A+1, A+2 (SFR name or "0x" + digits)
//   {b1}            the bit-address text of the byte at A+1 (SFR bit name or "0x" + digits)
//   {n}             opcode AND 7 (Rn forms)
//   {i}             opcode AND 1 (@Ri forms)
//   {p}             opcode SHR 5 (page digit of AJMP and ACALL)

#include <cstdint>

namespace dasm {

enum class InstructionSet { Mcs51, Ds390 };

struct OpcodeEntry {
    const char *Mnemonic;
    const char *Operands; // template, "" when the instruction has no operands
    uint8_t Length;       // bytes, opcode included
};

const OpcodeEntry &OpcodeInfo(InstructionSet set, uint8_t opcode);

} // namespace dasm
