#pragma once
// The instruction interpreter, for the step only (inlined into it): one instruction on CpuState,
// CodeMemory and XdataMemory, with its access marks and the step's access record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/alu.h"
#include "app/model/constants.h"
#include "app/model/operands.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"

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
    std::vector<uint8_t> &data = XdataMemory.Data;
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

// Inlined into ExecuteInstruction, its only caller: saves a call per step.
// bytes: the opcode and the three code bytes after it, fetched at `pc` (Pc). Returns the new Pc.
template <bool pc16, bool checked>
[[gnu::always_inline]] inline uint32_t Execute(const uint8_t (&bytes)[4], uint32_t pc) {
    const uint8_t op = bytes[0];
    uint32_t next = pc + (pc16 ? InstrLength16[op] : InstrLength24[op]);
    // Relative jump whose offset is the code byte at pc + offsetAt.
    const auto jump = [&](unsigned offsetAt) { next += static_cast<int8_t>(bytes[offsetAt]); };
    const uint8_t b1 = bytes[1];
    uint8_t &acc = Acc();

    switch (op) {
    // clang-format off
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1: // AJMP
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1: // ACALL
        // clang-format on
        {
            const uint32_t page = op >> 5;
            const uint32_t target = pc16 ? (next & PageMask16) + page * 0x100 + b1
                                         : (next & PageMask24) + page * 0x10000 + b1 * 0x100 + bytes[2];
            if (op & 0x10) PushPc<pc16>(next);
            if (pc16 && op == 0x51) MarkWritten(*SimConfig.Sp); // ACALL 0x51 alone of the calls marks SP
            next = target;
            break;
        }
    case 0x00: // NOP
    case 0xA5: // undefined: NOP
        break;
    case 0x02: // LJMP
    case 0x12: // LCALL
    {
        const uint32_t target = pc16 ? (b1 << 8) | bytes[2] : (b1 << 16) | (bytes[2] << 8) | bytes[3];
        if (op == 0x12) PushPc<pc16>(next);
        next = target;
        break;
    }
    case 0x22: // RET
        next = PopPc<pc16>();
        break;
    case 0x32: // RETI
        next = PopPc<pc16>();
        if (CpuState.InServiceHigh == 1)
            CpuState.InServiceHigh = 0;
        else if (CpuState.InServiceLow == 1)
            CpuState.InServiceLow = 0;
        DecideInterruptsAgain();
        break;

    case 0x03: // RR A
        acc = static_cast<uint8_t>((acc >> 1) | (acc << 7));
        break;
    case 0x13: // RRC A
    {
        const bool out = acc & 0x01;
        acc = static_cast<uint8_t>((acc >> 1) | (Carry() ? 0x80 : 0));
        SetCarry(out);
        break;
    }
    case 0x23: // RL A
        acc = static_cast<uint8_t>((acc << 1) | (acc >> 7));
        break;
    case 0x33: // RLC A
    {
        const bool out = acc & 0x80;
        acc = static_cast<uint8_t>((acc << 1) | (Carry() ? 1 : 0));
        SetCarry(out);
        break;
    }
    case 0x04: // INC A
        ++acc;
        break;
    case 0x14: // DEC A
        --acc;
        break;
    case 0x05 ... 0x0F: // INC direct/@Ri/Rn
    {
        const Location at = Operand(op, b1);
        Write<checked>(at, static_cast<uint8_t>(Read<checked>(at) + 1));
        break;
    }
    case 0x15 ... 0x1F: // DEC direct/@Ri/Rn
    {
        const Location at = Operand(op, b1);
        Write<checked>(at, static_cast<uint8_t>(Read<checked>(at) - 1));
        break;
    }

    case 0x10: // JBC bit,rel: writes the byte back even when the bit is 0
        if (WriteBit<checked>(b1, false)) jump(2);
        break;
    case 0x20: // JB bit,rel
        if (ReadBit<checked>(b1)) jump(2);
        break;
    case 0x30: // JNB bit,rel
        if (!ReadBit<checked>(b1)) jump(2);
        break;
    case 0x40: // JC
        if (Carry()) jump(1);
        break;
    case 0x50: // JNC
        if (!Carry()) jump(1);
        break;
    case 0x60: // JZ
        if (acc == 0) jump(1);
        break;
    case 0x70: // JNZ
        if (acc != 0) jump(1);
        break;
    case 0x80: // SJMP
        jump(1);
        break;

    case 0x24: // ADD A,#data
        AddWithCarry(b1, acc, Psw(), 0);
        break;
    case 0x25 ... 0x2F:
        AddWithCarry(ReadPins<checked>(Operand(op, b1)), acc, Psw(), 0);
        break;
    case 0x34: // ADDC A,#data
        AddWithCarry(b1, acc, Psw(), Carry());
        break;
    case 0x35 ... 0x3F:
        AddWithCarry(ReadPins<checked>(Operand(op, b1)), acc, Psw(), Carry());
        break;
    case 0x94: // SUBB A,#data
        SubtractWithBorrow(b1, acc, Psw());
        break;
    case 0x95 ... 0x9F:
        SubtractWithBorrow(ReadPins<checked>(Operand(op, b1)), acc, Psw());
        break;

    case 0x42: // ORL direct,A
    {
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) | acc);
        break;
    }
    case 0x43: // ORL direct,#data
    {
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) | bytes[2]);
        break;
    }
    case 0x44:
        acc |= b1;
        break;
    case 0x45 ... 0x4F:
        acc |= ReadPins<checked>(Operand(op, b1));
        break;
    case 0x52: // ANL direct,A
    {
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) & acc);
        break;
    }
    case 0x53: // ANL direct,#data
    {
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) & bytes[2]);
        break;
    }
    case 0x54:
        acc &= b1;
        break;
    case 0x55 ... 0x5F:
        acc &= ReadPins<checked>(Operand(op, b1));
        break;
    case 0x62: // XRL direct,A
    {
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) ^ acc);
        break;
    }
    case 0x63: // XRL direct,#data
    {
        const Location at = Direct(b1);
        Write<checked>(at, Read<checked>(at) ^ bytes[2]);
        break;
    }
    case 0x64:
        acc ^= b1;
        break;
    case 0x65 ... 0x6F:
        acc ^= ReadPins<checked>(Operand(op, b1));
        break;

    // Carry logic: PSW gets a written mark whenever the instruction writes CY.
    case 0x72: // ORL C,bit
        if (ReadBit<checked>(b1)) {
            SetCarry(true);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0xA0: // ORL C,/bit
        if (!ReadBit<checked>(b1)) {
            SetCarry(true);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0x82: // ANL C,bit
        if (!ReadBit<checked>(b1)) {
            SetCarry(false);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0xB0: // ANL C,/bit
        if (ReadBit<checked>(b1)) {
            SetCarry(false);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0x92: // MOV bit,C
        WriteBit<checked>(b1, Carry());
        break;
    case 0xA2: // MOV C,bit
        SetCarry(ReadBit<checked>(b1));
        break;
    case 0xB2: // CPL bit
    {
        const Location at = BitByte(b1);
        Write<checked>(at, Read<checked>(at) ^ static_cast<uint8_t>(1u << (b1 & 7)));
        break;
    }
    case 0xC2: // CLR bit
        WriteBit<checked>(b1, false);
        break;
    case 0xD2: // SETB bit
        WriteBit<checked>(b1, true);
        break;
    case 0xB3: // CPL C
        SetCarry(!Carry());
        break;
    case 0xC3: // CLR C
        SetCarry(false);
        break;
    case 0xD3: // SETB C
        SetCarry(true);
        break;

    case 0x73: // JMP @A+DPTR
        next = PointerValue(SelectedPointer(), !pc16) + acc;
        SwitchDataPointer();
        break;
    case 0x83: // MOVC A,@A+PC: beyond code memory ACC keeps its value
    {
        const std::size_t address = std::size_t{next} + acc;
        if (address < CodeMemory.size()) acc = CodeMemory[address];
        break;
    }
    case 0x93: // MOVC A,@A+DPTR
    {
        const uint32_t address = PointerValue(SelectedPointer(), !pc16) + acc;
        if (address < CodeMemory.size()) acc = CodeMemory[address];
        SwitchDataPointer();
        break;
    }
    case 0x90: // MOV DPTR,#data
    {
        const DataPointer dp = SelectedPointer();
        if (pc16) {
            SfrAt(dp.dph).Value = b1;
            SfrAt(dp.dpl).Value = bytes[2];
        } else {
            SfrAt(dp.dpx).Value = b1;
            SfrAt(dp.dph).Value = bytes[2];
            SfrAt(dp.dpl).Value = bytes[3];
        }
        SwitchDataPointer();
        break;
    }
    case 0xA3: // INC DPTR (or decrement in the pointer's decrement mode)
    {
        const DataPointer dp = SelectedPointer();
        const uint32_t value = PointerValue(dp, !pc16) + (DptrDecrements() ? -1u : 1u);
        SfrAt(dp.dpl).Value = static_cast<uint8_t>(value);
        SfrAt(dp.dph).Value = static_cast<uint8_t>(value >> 8);
        if (!pc16) SfrAt(dp.dpx).Value = static_cast<uint8_t>(value >> 16);
        SwitchDataPointer();
        break;
    }

    case 0x74: // MOV A,#data
        acc = b1;
        break;
    case 0x75: // MOV direct,#data
        Write<checked>(Direct(b1), bytes[2]);
        break;
    case 0x76 ... 0x77: // MOV @Ri,#data
        Write<checked>(Indirect(op & 1), b1);
        break;
    case 0x78 ... 0x7F: // MOV Rn,#data
        Write<checked>(Register(op & 7), b1);
        break;
    case 0x85: // MOV direct,direct: source first, destination second
    {
        const uint8_t value = ReadPins<checked>(Direct(b1));
        Write<checked>(Direct(bytes[2]), value);
        break;
    }
    case 0x86 ... 0x87: // MOV direct,@Ri
    {
        const uint8_t value = Read<checked>(Indirect(op & 1));
        Write<checked>(Direct(b1), value);
        break;
    }
    case 0x88 ... 0x8F: // MOV direct,Rn
    {
        const uint8_t value = Read<checked>(Register(op & 7));
        Write<checked>(Direct(b1), value);
        break;
    }
    case 0xA6 ... 0xA7: // MOV @Ri,direct
    {
        const uint8_t value = ReadPins<checked>(Direct(b1));
        Write<checked>(Indirect(op & 1), value);
        break;
    }
    case 0xA8 ... 0xAF: // MOV Rn,direct
    {
        const uint8_t value = ReadPins<checked>(Direct(b1));
        Write<checked>(Register(op & 7), value);
        break;
    }
    case 0xE4: // CLR A
        acc = 0;
        break;
    case 0xE5 ... 0xEF: // MOV A,src
        acc = ReadPins<checked>(Operand(op, b1));
        break;
    case 0xF4: // CPL A
        acc = static_cast<uint8_t>(~acc);
        break;
    case 0xF5 ... 0xFF: // MOV dst,A
        Write<checked>(Operand(op, b1), acc);
        break;

    case 0x84: // DIV AB
        Divide();
        break;
    case 0xA4: // MUL AB
        Multiply();
        break;
    case 0xC4: // SWAP A
        acc = static_cast<uint8_t>((acc << 4) | (acc >> 4));
        break;
    case 0xD4: // DA A
        DecimalAdjust();
        break;

    case 0xB4:          // CJNE A,#data,rel
    case 0xB5:          // CJNE A,direct,rel
    case 0xB6 ... 0xBF: // CJNE @Ri/Rn,#data,rel
    {
        uint8_t first = acc;
        uint8_t second = b1;
        if (op == 0xB5)
            second = ReadPins<checked>(Direct(b1));
        else if (op != 0xB4)
            first = Read<checked>(op < 0xB8 ? Indirect(op & 1) : Register(op & 7));
        SetCarry(first < second);
        if (first != second) jump(2);
        break;
    }

    case 0xC0: // PUSH direct: the pushed value is read after SP moved (PUSH SP pushes the new SP)
    {
        Sp() = static_cast<uint8_t>(Sp() + 1);
        const uint8_t value = ReadPins<checked>(Direct(b1));
        IramWrite(Sp(), value);
        MarkWritten(*SimConfig.Sp);
        break;
    }
    case 0xD0: // POP direct: read, post-decrement SP, then write (POP SP leaves the popped value)
    {
        const uint8_t value = Pop();
        Write<checked>(Direct(b1), value);
        break;
    }

    case 0xC5 ... 0xCF: // XCH A,src: reads the pins like a move (not a read-modify-write)
    {
        const Location at = Operand(op, b1);
        const uint8_t value = ReadPins<checked>(at);
        Write<checked>(at, acc);
        acc = value;
        break;
    }
    case 0xD6 ... 0xD7: // XCHD A,@Ri
    {
        const Location at = Indirect(op & 1);
        const uint8_t value = Read<checked>(at);
        Write<checked>(at, static_cast<uint8_t>((value & 0xF0) | (acc & 0x0F)));
        acc = static_cast<uint8_t>((acc & 0xF0) | (value & 0x0F));
        break;
    }
    case 0xD5: // DJNZ direct,rel
    {
        const Location at = Direct(b1);
        const uint8_t value = static_cast<uint8_t>(Read<checked>(at) - 1);
        Write<checked>(at, value);
        if (value != 0) jump(2);
        break;
    }
    case 0xD8 ... 0xDF: // DJNZ Rn,rel
    {
        const Location at = Register(op & 7);
        const uint8_t value = static_cast<uint8_t>(Read<checked>(at) - 1);
        Write<checked>(at, value);
        if (value != 0) jump(1);
        break;
    }

    // MOVX: @DPTR always includes DPX, @Ri always MXAX:P2.
    case 0xE0: // MOVX A,@DPTR
        acc = XramCell(PointerValue(SelectedPointer(), true));
        LogMark(XdataMemory.Read);
        SwitchDataPointer();
        break;
    case 0xE2 ... 0xE3: // MOVX A,@Ri
        acc = XramCell(MovxRiAddress<checked>(op & 1));
        LogMark(XdataMemory.Read);
        break;
    case 0xF0: // MOVX @DPTR,A
        XramCell(PointerValue(SelectedPointer(), true)) = acc;
        LogMark(XdataMemory.Written);
        SwitchDataPointer();
        break;
    case 0xF2 ... 0xF3: // MOVX @Ri,A
        XramCell(MovxRiAddress<checked>(op & 1)) = acc;
        LogMark(XdataMemory.Written);
        break;

    default: // every opcode is handled above
        break;
    }
    // Not truncated: only the page mask of AJMP/ACALL and the 16-bit pop of RET/RETI bring Pc
    // back into 16 bits; beyond code memory the fetch reads NOPs.
    CpuState.Pc = next;
    return next;
}

} // namespace simcore
