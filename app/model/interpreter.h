#pragma once
// The instruction interpreter, for the step only (inlined into it): one instruction on CpuState,
// CodeMemory and XdataMemory, with its access marks and the step's access record.

// Each opcode's code is compiled apart: a unit that includes this (through steploop.h) compiles a few
// hundred of them, and takes minutes under the full sanitizers. Only the step's units compile it, in
// app/model/step/, whose target (vexo_step) carries the options that keep that short.
#ifndef VEXO_STEP_UNIT
#error "the step's code is compiled only in the units of app/model/step/ (target vexo_step)"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/alu.h"
#include "app/model/constants.h"
#include "app/model/opcase.h"
#include "app/model/operands.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"
#include "platform/opcodetables.h"

namespace simcore {

// ---------------------------------------------------------------------------------------------
// Data pointers.

struct DataPointer {
    uint8_t dpl;
    uint8_t dph;
    uint8_t dpx;
};

inline DataPointer SelectedPointer() {
    if (FeatureOn(FI_DPTR1) && (SfrAt(SfrAddrDPS).Value & 0x01))
        return {SfrAddrDPL1, SfrAddrDPH1, SfrAddrDPX1};
    return {SfrAddrDPL, SfrAddrDPH, SfrAddrDPX};
}

inline bool DptrDecrements() {
    const uint8_t dps = SfrAt(SfrAddrDPS).Value;
    if (FeatureOn(FI_DPTR1) && (dps & 0x01)) return FeatureOn(FI_DPTR1DEC) && (dps & 0x80);
    return FeatureOn(FI_DPTR0DEC) && (dps & 0x40);
}

// DPH:DPL, with DPX on top when withDpx.
inline uint32_t PointerValue(const DataPointer &dp, bool withDpx) {
    uint32_t value = (static_cast<uint32_t>(SfrAt(dp.dph).Value) << 8) | SfrAt(dp.dpl).Value;
    if (withDpx) value |= static_cast<uint32_t>(SfrAt(dp.dpx).Value) << 16;
    return value;
}

// Automatic pointer switch after the DPTR instructions.
inline void SwitchDataPointer() {
    if (FeatureOn(FI_DPTR1) && FeatureOn(FI_DPTRAS) && (SfrAt(SfrAddrDPS).Value & 0x20))
        SfrAt(SfrAddrDPS).Value ^= 0x01;
}

// ---------------------------------------------------------------------------------------------
// External data memory: grows in 2 KB steps on any access beyond its end.

inline uint8_t &XramCell(uint32_t address) {
    std::vector<uint8_t> &data = XdataMemory.Data.CommandSide();
    if (address >= data.size()) data.resize((address & ~0x7FFu) + 0x800);
    XdataMemory.LastAddress = address;
    return data[address];
}

template <bool checked> inline uint32_t MovxRiAddress(unsigned i) {
    return (static_cast<uint32_t>(SfrAt(SfrAddrMXAX).Value) << 16) |
           (static_cast<uint32_t>(SfrAt(SfrAddrP2).Value) << 8) | Read<checked>(Register(i));
}

// ---------------------------------------------------------------------------------------------
// MUL, DIV and DA.

inline void DecimalAdjust() {
    unsigned a = Acc();
    bool cy = Carry();
    if ((a & 0x0F) > 9 || (Psw() & 0x40)) {
        a += 0x06;
        if (a > 0xFF) cy = true;
        a &= 0xFF;
    }
    if ((a >> 4) > 9 || cy) {
        a += 0x60;
        if (a > 0xFF) cy = true;
        a &= 0xFF;
    }
    Acc() = static_cast<uint8_t>(a);
    if (cy) SetCarry(true);
}

inline void Multiply() {
    const unsigned product = Acc() * SfrAt(SfrAddrB).Value;
    Acc() = static_cast<uint8_t>(product);
    SfrAt(SfrAddrB).Value = static_cast<uint8_t>(product >> 8);
    Psw() = static_cast<uint8_t>((Psw() & 0x7B) | (product > 0xFF ? 0x04 : 0));
}

inline void Divide() {
    const uint8_t a = Acc();
    const uint8_t b = SfrAt(SfrAddrB).Value;
    if (b != 0) {
        Acc() = a / b;
        SfrAt(SfrAddrB).Value = a % b;
        Psw() &= 0x7B;
    } else {
        Acc() = 0xFF;
        SfrAt(SfrAddrB).Value = a;
        Psw() = static_cast<uint8_t>((Psw() & 0x7B) | 0x04);
    }
}

// ---------------------------------------------------------------------------------------------
// One instruction.

// False for every opcode: what the chain of opcode cases asserts when it finds none.
template <uint8_t> inline constexpr bool kUnhandledOpcode = false;

// Byte `i` of a fetched word: the opcode is byte 0, the code bytes after it bytes 1..3.
[[gnu::always_inline]] inline uint8_t CodeByte(uint32_t word, unsigned i) {
    return static_cast<uint8_t>(word >> (8 * i));
}

// True for an opcode that writes neither A nor an SFR (PSW only through CY, which leaves P alone): after
// it P is still the parity of A unless something outside the step wrote A. Only a hint for speed:
// UpdateParityAfter gives P the parity of A either way, so a wrong entry costs a mispredicted branch or a
// needless store, never a wrong P.
constexpr bool WritesNeitherAccNorSfr(uint8_t op) {
    const bool registerIncDec = op <= 0x1F && (op & 0x0F) >= 0x06;     // INC/DEC @Ri, Rn
    const bool jump = op == 0x02 || (op & 0x1F) == 0x01 || op == 0x80; // LJMP, AJMP, SJMP
    const bool conditional = op == 0x20 || op == 0x30 || op == 0x40 || op == 0x50 || op == 0x60 ||
                             op == 0x70 || (op >= 0xB4 && op <= 0xBF) ||
                             (op >= 0xD8 && op <= 0xDF); // JB ... JNZ, CJNE, DJNZ Rn
    const bool carry = op == 0x72 || op == 0xA0 || op == 0x82 || op == 0xB0 || op == 0xA2 || op == 0xB3 ||
                       op == 0xC3 || op == 0xD3;
    const bool intoRam = (op >= 0x76 && op <= 0x7F) || (op >= 0xA6 && op <= 0xAF) || op >= 0xF6 ||
                         op == 0xF2 || op == 0xF3; // MOV @Ri/Rn,#data / direct / A; MOVX @Ri,A
    return op == 0x00 || op == 0xA5 || registerIncDec || jump || conditional || carry || intoRam;
}

// The instruction of opcode `op`, a constant: its length, its operands and its branch of the chain below
// (the one of its case, CaseOf) fold into code of its own, so that the next Pc is Pc plus a constant, known
// without waiting for the loads of the opcode and of a length table. word: the opcode and the three code
// bytes after it, fetched at `pc` (Pc). Returns the new Pc.
template <bool pc16, bool checked, uint8_t op>
[[gnu::always_inline]] inline uint32_t ExecuteOpcode(uint32_t word, uint32_t pc) {
    uint32_t next = pc + (pc16 ? opcodes::InstrLength16[op] : opcodes::InstrLength24[op]);
    // Relative jump whose offset is the code byte at pc + offsetAt.
    const auto jump = [&](unsigned offsetAt) { next += static_cast<int8_t>(CodeByte(word, offsetAt)); };
    const uint8_t b1 = CodeByte(word, 1);
    uint8_t &acc = Acc();
    constexpr OpCase c = CaseOf(op);

    if constexpr (c == OpCase::Ajmp) { // AJMP (aaa00001), ACALL (aaa10001)
        const uint32_t page = op >> 5;
        const uint32_t target = pc16 ? (next & PageMask16) + page * 0x100 + b1
                                     : (next & PageMask24) + page * 0x10000 + b1 * 0x100 + CodeByte(word, 2);
        if (op & 0x10) PushPc<pc16>(next);
        if (pc16 && op == 0x51) MarkWritten(*SimConfig.Sp); // ACALL 0x51 alone of the calls marks SP
        next = target;
    } else if constexpr (c == OpCase::Nop) {  // NOP; undefined: NOP
    } else if constexpr (c == OpCase::Ljmp) { // LJMP; LCALL
        const uint32_t target =
            pc16 ? (b1 << 8) | CodeByte(word, 2) : (b1 << 16) | (CodeByte(word, 2) << 8) | CodeByte(word, 3);
        if (op == 0x12) PushPc<pc16>(next);
        next = target;
    } else if constexpr (c == OpCase::Ret) { // RET
        next = PopPc<pc16>();
    } else if constexpr (c == OpCase::Reti) { // RETI
        next = PopPc<pc16>();
        if (CpuState.InServiceHigh == 1)
            CpuState.InServiceHigh = 0;
        else if (CpuState.InServiceLow == 1)
            CpuState.InServiceLow = 0;
        DecideInterruptsAgain();
    } else if constexpr (c == OpCase::RrA) { // RR A
        acc = static_cast<uint8_t>((acc >> 1) | (acc << 7));
    } else if constexpr (c == OpCase::RrcA) { // RRC A
        const bool out = acc & 0x01;
        acc = static_cast<uint8_t>((acc >> 1) | (Carry() ? 0x80 : 0));
        SetCarry(out);
    } else if constexpr (c == OpCase::RlA) { // RL A
        acc = static_cast<uint8_t>((acc << 1) | (acc >> 7));
    } else if constexpr (c == OpCase::RlcA) { // RLC A
        const bool out = acc & 0x80;
        acc = static_cast<uint8_t>((acc << 1) | (Carry() ? 1 : 0));
        SetCarry(out);
    } else if constexpr (c == OpCase::IncA) { // INC A
        ++acc;
    } else if constexpr (c == OpCase::DecA) { // DEC A
        --acc;
    } else if constexpr (c == OpCase::Inc) { // INC direct/@Ri/Rn
        const Location at = Operand(op, b1);
        Write<checked>(at, static_cast<uint8_t>(Read<checked>(at) + 1));
    } else if constexpr (c == OpCase::Dec) { // DEC direct/@Ri/Rn
        const Location at = Operand(op, b1);
        Write<checked>(at, static_cast<uint8_t>(Read<checked>(at) - 1));
    } else if constexpr (c == OpCase::Jbc) { // JBC bit,rel: writes the byte back even when the bit is 0
        if (WriteBit<checked>(b1, false)) jump(2);
    } else if constexpr (c == OpCase::Jb) { // JB bit,rel
        if (ReadBit<checked>(b1)) jump(2);
    } else if constexpr (c == OpCase::Jnb) { // JNB bit,rel
        if (!ReadBit<checked>(b1)) jump(2);
    } else if constexpr (c == OpCase::Jc) { // JC
        if (Carry()) jump(1);
    } else if constexpr (c == OpCase::Jnc) { // JNC
        if (!Carry()) jump(1);
    } else if constexpr (c == OpCase::Jz) { // JZ
        if (acc == 0) jump(1);
    } else if constexpr (c == OpCase::Jnz) { // JNZ
        if (acc != 0) jump(1);
    } else if constexpr (c == OpCase::Sjmp) { // SJMP
        jump(1);
    } else if constexpr (c == OpCase::AddImm) { // ADD A,#data
        AddWithCarry(b1, acc, Psw(), 0);
    } else if constexpr (c == OpCase::Add) {
        AddWithCarry(ReadPins<checked>(Operand(op, b1)), acc, Psw(), 0);
    } else if constexpr (c == OpCase::AddcImm) { // ADDC A,#data
        AddWithCarry(b1, acc, Psw(), Carry());
    } else if constexpr (c == OpCase::Addc) {
        AddWithCarry(ReadPins<checked>(Operand(op, b1)), acc, Psw(), Carry());
    } else if constexpr (c == OpCase::SubbImm) { // SUBB A,#data
        SubtractWithBorrow(b1, acc, Psw());
    } else if constexpr (c == OpCase::Subb) {
        SubtractWithBorrow(ReadPins<checked>(Operand(op, b1)), acc, Psw());
    } else if constexpr (c == OpCase::OrlDirA) { // ORL direct,A
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) | acc);
    } else if constexpr (c == OpCase::OrlDirImm) { // ORL direct,#data
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) | CodeByte(word, 2));
    } else if constexpr (c == OpCase::OrlAImm) {
        acc |= b1;
    } else if constexpr (c == OpCase::OrlA) {
        acc |= ReadPins<checked>(Operand(op, b1));
    } else if constexpr (c == OpCase::AnlDirA) { // ANL direct,A
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) & acc);
    } else if constexpr (c == OpCase::AnlDirImm) { // ANL direct,#data
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) & CodeByte(word, 2));
    } else if constexpr (c == OpCase::AnlAImm) {
        acc &= b1;
    } else if constexpr (c == OpCase::AnlA) {
        acc &= ReadPins<checked>(Operand(op, b1));
    } else if constexpr (c == OpCase::XrlDirA) { // XRL direct,A
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) ^ acc);
    } else if constexpr (c == OpCase::XrlDirImm) { // XRL direct,#data
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) ^ CodeByte(word, 2));
    } else if constexpr (c == OpCase::XrlAImm) {
        acc ^= b1;
    } else if constexpr (c == OpCase::XrlA) {
        acc ^= ReadPins<checked>(Operand(op, b1));
    }
    // Carry logic: PSW gets a written mark whenever the instruction writes CY.
    else if constexpr (c == OpCase::OrlC) { // ORL C,bit
        if (ReadBit<checked>(b1)) {
            SetCarry(true);
            MarkWritten(*SimConfig.Psw);
        }
    } else if constexpr (c == OpCase::OrlCNot) { // ORL C,/bit
        if (!ReadBit<checked>(b1)) {
            SetCarry(true);
            MarkWritten(*SimConfig.Psw);
        }
    } else if constexpr (c == OpCase::AnlC) { // ANL C,bit
        if (!ReadBit<checked>(b1)) {
            SetCarry(false);
            MarkWritten(*SimConfig.Psw);
        }
    } else if constexpr (c == OpCase::AnlCNot) { // ANL C,/bit
        if (ReadBit<checked>(b1)) {
            SetCarry(false);
            MarkWritten(*SimConfig.Psw);
        }
    } else if constexpr (c == OpCase::MovBitC) { // MOV bit,C
        WriteBit<checked>(b1, Carry());
    } else if constexpr (c == OpCase::MovCBit) { // MOV C,bit
        SetCarry(ReadBit<checked>(b1));
    } else if constexpr (c == OpCase::CplBit) { // CPL bit
        const Location at = BitByte(b1);
        Write<checked>(at, Read<checked>(at) ^ static_cast<uint8_t>(1u << (b1 & 7)));
    } else if constexpr (c == OpCase::ClrBit) { // CLR bit
        WriteBit<checked>(b1, false);
    } else if constexpr (c == OpCase::SetbBit) { // SETB bit
        WriteBit<checked>(b1, true);
    } else if constexpr (c == OpCase::CplC) { // CPL C
        SetCarry(!Carry());
    } else if constexpr (c == OpCase::ClrC) { // CLR C
        SetCarry(false);
    } else if constexpr (c == OpCase::SetbC) { // SETB C
        SetCarry(true);
    } else if constexpr (c == OpCase::JmpAtDptr) { // JMP @A+DPTR
        next = PointerValue(SelectedPointer(), !pc16) + acc;
        SwitchDataPointer();
    } else if constexpr (c == OpCase::MovcAtPc) { // MOVC A,@A+PC: beyond code memory ACC keeps its value
        const std::size_t address = std::size_t{next} + acc;
        const std::vector<uint8_t> &code = CodeMemory.CommandSide();
        if (address < code.size()) acc = code[address];
    } else if constexpr (c == OpCase::MovcAtDptr) { // MOVC A,@A+DPTR
        const uint32_t address = PointerValue(SelectedPointer(), !pc16) + acc;
        const std::vector<uint8_t> &code = CodeMemory.CommandSide();
        if (address < code.size()) acc = code[address];
        SwitchDataPointer();
    } else if constexpr (c == OpCase::MovDptrImm) { // MOV DPTR,#data
        const DataPointer dp = SelectedPointer();
        if (pc16) {
            SfrAt(dp.dph).Value = b1;
            SfrAt(dp.dpl).Value = CodeByte(word, 2);
        } else {
            SfrAt(dp.dpx).Value = b1;
            SfrAt(dp.dph).Value = CodeByte(word, 2);
            SfrAt(dp.dpl).Value = CodeByte(word, 3);
        }
        SwitchDataPointer();
    } else if constexpr (c == OpCase::IncDptr) { // INC DPTR (or decrement in the pointer's decrement mode)
        const DataPointer dp = SelectedPointer();
        const uint32_t value = PointerValue(dp, !pc16) + (DptrDecrements() ? -1u : 1u);
        SfrAt(dp.dpl).Value = static_cast<uint8_t>(value);
        SfrAt(dp.dph).Value = static_cast<uint8_t>(value >> 8);
        if (!pc16) SfrAt(dp.dpx).Value = static_cast<uint8_t>(value >> 16);
        SwitchDataPointer();
    } else if constexpr (c == OpCase::MovAImm) { // MOV A,#data
        acc = b1;
    } else if constexpr (c == OpCase::MovDirImm) { // MOV direct,#data
        Write<checked>(Direct(b1), CodeByte(word, 2));
    } else if constexpr (c == OpCase::MovIndImm) { // MOV @Ri,#data
        Write<checked>(Indirect(op & 1), b1);
    } else if constexpr (c == OpCase::MovRegImm) { // MOV Rn,#data
        Write<checked>(Register(op & 7), b1);
    } else if constexpr (c == OpCase::MovDirDir) { // MOV direct,direct: source first, destination second
        const uint8_t value = ReadPins<checked>(Direct(b1));
        Write<checked>(Direct(CodeByte(word, 2)), value);
    } else if constexpr (c == OpCase::MovDirInd) { // MOV direct,@Ri
        const uint8_t value = Read<checked>(Indirect(op & 1));
        Write<checked>(Direct(b1), value);
    } else if constexpr (c == OpCase::MovDirReg) { // MOV direct,Rn
        const uint8_t value = Read<checked>(Register(op & 7));
        Write<checked>(Direct(b1), value);
    } else if constexpr (c == OpCase::MovIndDir) { // MOV @Ri,direct
        const uint8_t value = ReadPins<checked>(Direct(b1));
        Write<checked>(Indirect(op & 1), value);
    } else if constexpr (c == OpCase::MovRegDir) { // MOV Rn,direct
        const uint8_t value = ReadPins<checked>(Direct(b1));
        Write<checked>(Register(op & 7), value);
    } else if constexpr (c == OpCase::ClrA) { // CLR A
        acc = 0;
    } else if constexpr (c == OpCase::MovASrc) { // MOV A,src
        acc = ReadPins<checked>(Operand(op, b1));
    } else if constexpr (c == OpCase::CplA) { // CPL A
        acc = static_cast<uint8_t>(~acc);
    } else if constexpr (c == OpCase::MovDstA) { // MOV dst,A
        Write<checked>(Operand(op, b1), acc);
    } else if constexpr (c == OpCase::Div) { // DIV AB
        Divide();
    } else if constexpr (c == OpCase::Mul) { // MUL AB
        Multiply();
    } else if constexpr (c == OpCase::Swap) { // SWAP A
        acc = static_cast<uint8_t>((acc << 4) | (acc >> 4));
    } else if constexpr (c == OpCase::Da) { // DA A
        DecimalAdjust();
    } else if constexpr (c == OpCase::Cjne) {
        // CJNE A,#data,rel (B4); CJNE A,direct,rel (B5); CJNE @Ri/Rn,#data,rel
        uint8_t first = acc;
        uint8_t second = b1;
        if (op == 0xB5)
            second = ReadPins<checked>(Direct(b1));
        else if (op != 0xB4)
            first = Read<checked>(op < 0xB8 ? Indirect(op & 1) : Register(op & 7));
        SetCarry(first < second);
        if (first != second) jump(2);
    } else if constexpr (c == OpCase::Push) {
        // PUSH direct: the pushed value is read after SP moved (PUSH SP pushes the new SP)
        Sp() = static_cast<uint8_t>(Sp() + 1);
        const uint8_t value = ReadPins<checked>(Direct(b1));
        IramWrite(Sp(), value);
        MarkWritten(*SimConfig.Sp);
    } else if constexpr (c == OpCase::Pop) {
        // POP direct: read, post-decrement SP, then write (POP SP leaves the popped value)
        const uint8_t value = Pop();
        Write<checked>(Direct(b1), value);
    } else if constexpr (c == OpCase::Xch) {
        // XCH A,src: reads the pins like a move (not a read-modify-write)
        const Location at = Operand(op, b1);
        const uint8_t value = ReadPins<checked>(at);
        Write<checked>(at, acc);
        acc = value;
    } else if constexpr (c == OpCase::Xchd) { // XCHD A,@Ri
        const Location at = Indirect(op & 1);
        const uint8_t value = Read<checked>(at);
        Write<checked>(at, static_cast<uint8_t>((value & 0xF0) | (acc & 0x0F)));
        acc = static_cast<uint8_t>((acc & 0xF0) | (value & 0x0F));
    } else if constexpr (c == OpCase::DjnzDir) { // DJNZ direct,rel
        const Location at = Direct(b1);
        const uint8_t value = static_cast<uint8_t>(Read<checked>(at) - 1);
        Write<checked>(at, value);
        if (value != 0) jump(2);
    } else if constexpr (c == OpCase::DjnzReg) { // DJNZ Rn,rel
        const Location at = Register(op & 7);
        const uint8_t value = static_cast<uint8_t>(Read<checked>(at) - 1);
        Write<checked>(at, value);
        if (value != 0) jump(1);
    }
    // MOVX: @DPTR always includes DPX, @Ri always MXAX:P2.
    else if constexpr (c == OpCase::MovxAAtDptr) { // MOVX A,@DPTR
        acc = XramCell(PointerValue(SelectedPointer(), true));
        LogMark(XdataMemory.Read);
        SwitchDataPointer();
    } else if constexpr (c == OpCase::MovxAAtRi) { // MOVX A,@Ri
        acc = XramCell(MovxRiAddress<checked>(op & 1));
        LogMark(XdataMemory.Read);
    } else if constexpr (c == OpCase::MovxAtDptrA) { // MOVX @DPTR,A
        XramCell(PointerValue(SelectedPointer(), true)) = acc;
        LogMark(XdataMemory.Written);
        SwitchDataPointer();
    } else if constexpr (c == OpCase::MovxAtRiA) { // MOVX @Ri,A
        XramCell(MovxRiAddress<checked>(op & 1)) = acc;
        LogMark(XdataMemory.Written);
    } else {
        static_assert(kUnhandledOpcode<op>, "every opcode has its case");
    }
    // Not truncated: only the page mask of AJMP/ACALL and the 16-bit pop of RET/RETI bring Pc
    // back into 16 bits; beyond code memory the fetch reads NOPs.
    CpuState.Pc = next;
    return next;
}

// Calls `f` with the opcode byte `op` as the constant template argument of its call operator:
// `f.template operator()<op>()`. A switch with a case for each opcode, so that each opcode's code
// is compiled apart, with its own operands, length and counts as constants.
template <class F> [[gnu::always_inline]] inline uint32_t WithOpcodeConstant(uint8_t op, F &&f) {
#define VEXO_OPCODE(n)                                                                                       \
    case n:                                                                                                  \
        return f.template operator()<n>();
#define VEXO_OPCODES4(n) VEXO_OPCODE(n) VEXO_OPCODE(n + 1) VEXO_OPCODE(n + 2) VEXO_OPCODE(n + 3)
#define VEXO_OPCODES16(n) VEXO_OPCODES4(n) VEXO_OPCODES4(n + 4) VEXO_OPCODES4(n + 8) VEXO_OPCODES4(n + 12)
#define VEXO_OPCODES64(n)                                                                                    \
    VEXO_OPCODES16(n) VEXO_OPCODES16(n + 16) VEXO_OPCODES16(n + 32) VEXO_OPCODES16(n + 48)
    switch (op) {
        VEXO_OPCODES64(0x00)
        VEXO_OPCODES64(0x40)
        VEXO_OPCODES64(0x80)
        VEXO_OPCODES64(0xC0)
    }
#undef VEXO_OPCODES64
#undef VEXO_OPCODES16
#undef VEXO_OPCODES4
#undef VEXO_OPCODE
    __builtin_unreachable(); // the cases cover every byte
}

} // namespace simcore
