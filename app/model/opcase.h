#pragma once
// The case of the interpreter's chain (ExecuteOpcode in interpreter.h) that executes each opcode. The
// chain tests the case, never opcode ranges, so a range cannot hide a later one: an opcode given two
// cases here is a duplicate case label (GCC and Clang reject overlapping case ranges as well), and one
// given none, or a case without its branch in the chain, meets the chain's static_assert.

#include <cstdint>

namespace simcore {

// Named as the chain's branches are commented; Missing: an opcode without a case.
enum class OpCase : uint8_t {
    Ajmp,
    Nop,
    Ljmp,
    Ret,
    Reti,
    RrA,
    RrcA,
    RlA,
    RlcA,
    IncA,
    DecA,
    Inc,
    Dec,
    Jbc,
    Jb,
    Jnb,
    Jc,
    Jnc,
    Jz,
    Jnz,
    Sjmp,
    AddImm,
    Add,
    AddcImm,
    Addc,
    SubbImm,
    Subb,
    OrlDirA,
    OrlDirImm,
    OrlAImm,
    OrlA,
    AnlDirA,
    AnlDirImm,
    AnlAImm,
    AnlA,
    XrlDirA,
    XrlDirImm,
    XrlAImm,
    XrlA,
    OrlC,
    OrlCNot,
    AnlC,
    AnlCNot,
    MovBitC,
    MovCBit,
    CplBit,
    ClrBit,
    SetbBit,
    CplC,
    ClrC,
    SetbC,
    JmpAtDptr,
    MovcAtPc,
    MovcAtDptr,
    MovDptrImm,
    IncDptr,
    MovAImm,
    MovDirImm,
    MovIndImm,
    MovRegImm,
    MovDirDir,
    MovDirInd,
    MovDirReg,
    MovIndDir,
    MovRegDir,
    ClrA,
    MovASrc,
    CplA,
    MovDstA,
    Div,
    Mul,
    Swap,
    Da,
    Cjne,
    Push,
    Pop,
    Xch,
    Xchd,
    DjnzDir,
    DjnzReg,
    MovxAAtDptr,
    MovxAAtRi,
    MovxAtDptrA,
    MovxAtRiA,
    Missing
};

constexpr OpCase CaseOf(uint8_t op) {
    // One line per case; the ranges are GCC's and Clang's case ranges.
    // clang-format off
    switch (op) {
    case 0x01: case 0x11: case 0x21: case 0x31: case 0x41: case 0x51: case 0x61: case 0x71:
    case 0x81: case 0x91: case 0xA1: case 0xB1: case 0xC1: case 0xD1: case 0xE1: case 0xF1: return OpCase::Ajmp;
    case 0x00: case 0xA5: return OpCase::Nop;
    case 0x02: case 0x12: return OpCase::Ljmp;
    case 0x22: return OpCase::Ret;
    case 0x32: return OpCase::Reti;
    case 0x03: return OpCase::RrA;
    case 0x13: return OpCase::RrcA;
    case 0x23: return OpCase::RlA;
    case 0x33: return OpCase::RlcA;
    case 0x04: return OpCase::IncA;
    case 0x14: return OpCase::DecA;
    case 0x05 ... 0x0F: return OpCase::Inc;
    case 0x15 ... 0x1F: return OpCase::Dec;
    case 0x10: return OpCase::Jbc;
    case 0x20: return OpCase::Jb;
    case 0x30: return OpCase::Jnb;
    case 0x40: return OpCase::Jc;
    case 0x50: return OpCase::Jnc;
    case 0x60: return OpCase::Jz;
    case 0x70: return OpCase::Jnz;
    case 0x80: return OpCase::Sjmp;
    case 0x24: return OpCase::AddImm;
    case 0x25 ... 0x2F: return OpCase::Add;
    case 0x34: return OpCase::AddcImm;
    case 0x35 ... 0x3F: return OpCase::Addc;
    case 0x94: return OpCase::SubbImm;
    case 0x95 ... 0x9F: return OpCase::Subb;
    case 0x42: return OpCase::OrlDirA;
    case 0x43: return OpCase::OrlDirImm;
    case 0x44: return OpCase::OrlAImm;
    case 0x45 ... 0x4F: return OpCase::OrlA;
    case 0x52: return OpCase::AnlDirA;
    case 0x53: return OpCase::AnlDirImm;
    case 0x54: return OpCase::AnlAImm;
    case 0x55 ... 0x5F: return OpCase::AnlA;
    case 0x62: return OpCase::XrlDirA;
    case 0x63: return OpCase::XrlDirImm;
    case 0x64: return OpCase::XrlAImm;
    case 0x65 ... 0x6F: return OpCase::XrlA;
    case 0x72: return OpCase::OrlC;
    case 0xA0: return OpCase::OrlCNot;
    case 0x82: return OpCase::AnlC;
    case 0xB0: return OpCase::AnlCNot;
    case 0x92: return OpCase::MovBitC;
    case 0xA2: return OpCase::MovCBit;
    case 0xB2: return OpCase::CplBit;
    case 0xC2: return OpCase::ClrBit;
    case 0xD2: return OpCase::SetbBit;
    case 0xB3: return OpCase::CplC;
    case 0xC3: return OpCase::ClrC;
    case 0xD3: return OpCase::SetbC;
    case 0x73: return OpCase::JmpAtDptr;
    case 0x83: return OpCase::MovcAtPc;
    case 0x93: return OpCase::MovcAtDptr;
    case 0x90: return OpCase::MovDptrImm;
    case 0xA3: return OpCase::IncDptr;
    case 0x74: return OpCase::MovAImm;
    case 0x75: return OpCase::MovDirImm;
    case 0x76 ... 0x77: return OpCase::MovIndImm;
    case 0x78 ... 0x7F: return OpCase::MovRegImm;
    case 0x85: return OpCase::MovDirDir;
    case 0x86 ... 0x87: return OpCase::MovDirInd;
    case 0x88 ... 0x8F: return OpCase::MovDirReg;
    case 0xA6 ... 0xA7: return OpCase::MovIndDir;
    case 0xA8 ... 0xAF: return OpCase::MovRegDir;
    case 0xE4: return OpCase::ClrA;
    case 0xE5 ... 0xEF: return OpCase::MovASrc;
    case 0xF4: return OpCase::CplA;
    case 0xF5 ... 0xFF: return OpCase::MovDstA;
    case 0x84: return OpCase::Div;
    case 0xA4: return OpCase::Mul;
    case 0xC4: return OpCase::Swap;
    case 0xD4: return OpCase::Da;
    case 0xB4 ... 0xBF: return OpCase::Cjne;
    case 0xC0: return OpCase::Push;
    case 0xD0: return OpCase::Pop;
    case 0xC5 ... 0xCF: return OpCase::Xch;
    case 0xD6 ... 0xD7: return OpCase::Xchd;
    case 0xD5: return OpCase::DjnzDir;
    case 0xD8 ... 0xDF: return OpCase::DjnzReg;
    case 0xE0: return OpCase::MovxAAtDptr;
    case 0xE2 ... 0xE3: return OpCase::MovxAAtRi;
    case 0xF0: return OpCase::MovxAtDptrA;
    case 0xF2 ... 0xF3: return OpCase::MovxAtRiA;
    }
    // clang-format on
    return OpCase::Missing;
}

} // namespace simcore
