#include "app/model/cpusim.h"

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/mdusim.h"
#include "app/model/periphsim.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"
#include "app/model/trace.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"
#include "app/model/vars.h"

uint8_t InterruptPending = 0;
bool PeripheralTookMark = false;
uint8_t InterruptVector = 0;

namespace {

// ---------------------------------------------------------------------------------------------
// Access marks. Every mark the interpreter sets is logged (the address of the Written or Read
// byte), so the next step clears only those instead of sweeping all 384 cells; a full sweep happens
// only after a reset or an overflow.

// Entries past markCount still name a mark byte (one of an earlier step, or the sink): clearing it
// again is harmless, because every mark that is set is in the log or a full sweep is due.
uint8_t unusedMark;
uint8_t *markLog[64] = {&unusedMark, &unusedMark, &unusedMark, &unusedMark};
unsigned markCount = 0;
bool clearAllMarks = true;

// The interpreter's marks. Each step starts with an empty log and one instruction sets a handful
// of marks, so the log cannot overflow here.
[[gnu::always_inline]] inline void LogMark(uint8_t &mark) {
    assert(markCount < std::size(markLog));
    markLog[markCount++] = &mark;
}

// Marks set from outside the interpreter, any number of them between two steps.
void LogOutsideMark(uint8_t &mark) {
    if (markCount < std::size(markLog))
        markLog[markCount++] = &mark;
    else
        clearAllMarks = true;
}

void ClearAccessMarks() {
    if (clearAllMarks) {
        for (auto &cell : CpuState.Iram)
            cell.Written = cell.Read = 0;
        for (auto &sfr : CpuState.Sfr)
            sfr.Written = sfr.Read = 0;
        XdataMemory.Written = XdataMemory.Read = 0;
        clearAllMarks = false;
    } else {
        // An instruction rarely sets more than four marks: those four are cleared without a loop.
        // Locals, because each store may alias the log and the count for the compiler.
        uint8_t *const first[4] = {markLog[0], markLog[1], markLog[2], markLog[3]};
        const unsigned count = markCount;
        for (uint8_t *mark : first)
            *mark = 0;
        for (unsigned i = 4; i < count; ++i)
            *markLog[i] = 0;
    }
    markCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Program counter width.

template <bool pc16> constexpr uint32_t kPcMask = pc16 ? 0xFFFFu : 0xFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Registers used implicitly: no marks.

inline uint8_t &Acc() {
    return SimConfig.Acc->Value;
}
inline uint8_t &Psw() {
    return SimConfig.Psw->Value;
}
inline uint8_t &Sp() {
    return SimConfig.Sp->Value;
}
inline bool Carry() {
    return (Psw() & 0x80) != 0;
}
inline void SetCarry(bool carry) {
    Psw() = carry ? (Psw() | 0x80) : (Psw() & 0x7F);
}
inline bool FeatureOn(FeatureIndex feature) {
    return CpuState.Features[feature].Enabled == 1;
}

inline void MarkWritten(CpuSfrType &sfr) {
    sfr.Written = 1;
    LogMark(sfr.Written);
}

// ---------------------------------------------------------------------------------------------
// Operands: internal RAM cells and SFRs reached through an instruction operand get marks.

[[gnu::always_inline]] inline uint8_t IramRead(uint8_t address) {
    IramCellType &cell = CpuState.Iram[address];
    cell.Read = 1;
    LogMark(cell.Read);
    return cell.Value;
}

[[gnu::always_inline]] inline void IramWrite(uint8_t address, uint8_t value) {
    IramCellType &cell = CpuState.Iram[address];
    cell.Value = value;
    cell.Written = 1;
    LogMark(cell.Written);
}

[[gnu::always_inline]] inline uint8_t SfrRead(uint8_t address) {
    CpuSfrType &sfr = SfrAt(address);
    sfr.Read = 1;
    LogMark(sfr.Read);
    return sfr.Value;
}

// A write to a UART's SBUF goes to its transmitter; reading SBUF still gives the received byte.
[[gnu::always_inline]] inline void SfrWrite(uint8_t address, uint8_t value) {
    CpuSfrType &sfr = SfrAt(address);
    const bool sbuf0 = address == SfrAddrSBUF;
    const bool sbuf1 = address == SfrAddrSBUF1;
    if (sbuf0) CpuState.Uart0TxByte = value;
    if (sbuf1) CpuState.Uart1TxByte = value;
    if (!sbuf0 && !sbuf1) sfr.Value = value;
    sfr.Written = 1;
    LogMark(sfr.Written);
}

// A resolved operand: an internal RAM cell or an SFR.
struct Location {
    uint8_t address;
    bool sfr;
};

[[gnu::always_inline]] inline uint8_t Read(Location at) {
    return at.sfr ? SfrRead(at.address) : IramRead(at.address);
}
[[gnu::always_inline]] inline void Write(Location at, uint8_t value) {
    if (at.sfr)
        SfrWrite(at.address, value);
    else
        IramWrite(at.address, value);
}

// Direct address: below 0x80 internal RAM, from 0x80 an SFR.
[[gnu::always_inline]] inline Location Direct(uint8_t address) {
    return {address, address >= 0x80};
}
[[gnu::always_inline]] inline uint8_t RegisterAddress(unsigned n) {
    return static_cast<uint8_t>((Psw() & 0x18) + n);
}
[[gnu::always_inline]] inline Location Register(unsigned n) {
    return {RegisterAddress(n), false};
}
// @R0/@R1: always internal RAM (0x80..0xFF is upper RAM); marks the register read.
[[gnu::always_inline]] inline Location Indirect(unsigned i) {
    return {IramRead(RegisterAddress(i)), false};
}

// The operand of opcodes whose low nibble is 5..F: direct (byte 1 = b1), @R0, @R1, R0..R7.
[[gnu::always_inline]] inline Location Operand(uint8_t op, uint8_t b1) {
    const unsigned low = op & 0x0F;
    if (low == 0x5) return Direct(b1);
    if (low < 0x8) return Indirect(low - 0x6);
    return Register(low - 0x8);
}

// Byte holding a bit address: below 0x80 in RAM 0x20..0x2F, from 0x80 the SFR at (b AND 0xF8).
[[gnu::always_inline]] inline Location BitByte(uint8_t bit) {
    if (bit < 0x80) return {static_cast<uint8_t>(0x20 + (bit >> 3)), false};
    return {static_cast<uint8_t>(bit & 0xF8), true};
}

inline bool ReadBit(uint8_t bit) {
    return ((Read(BitByte(bit)) >> (bit & 7)) & 1) != 0;
}

// Reads the bit's byte, writes it back with the bit set to value (also when unchanged) and
// returns the bit's old value.
inline bool WriteBit(uint8_t bit, bool value) {
    const Location at = BitByte(bit);
    const uint8_t byte = Read(at);
    const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    Write(at, value ? (byte | mask) : (byte & ~mask));
    return (byte & mask) != 0;
}

// ---------------------------------------------------------------------------------------------
// Stack: SP pre-increments on a push and post-decrements on a pop, wrapping within 0..255.

inline void Push(uint8_t value) {
    Sp() = static_cast<uint8_t>(Sp() + 1);
    IramWrite(Sp(), value);
}

inline uint8_t Pop() {
    const uint8_t value = IramRead(Sp());
    Sp() = static_cast<uint8_t>(Sp() - 1);
    return value;
}

// Low byte first, then high (and on 24-bit cores the top byte last).
template <bool pc16> void PushPc(uint32_t pc) {
    Push(pc & 0xFF);
    Push((pc >> 8) & 0xFF);
    if (!pc16) Push((pc >> 16) & 0xFF);
}

template <bool pc16> uint32_t PopPc() {
    uint32_t pc = 0;
    if (!pc16) pc = static_cast<uint32_t>(Pop()) << 16;
    pc |= static_cast<uint32_t>(Pop()) << 8;
    pc |= Pop();
    return pc;
}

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

inline uint32_t MovxRiAddress(unsigned i) {
    return (static_cast<uint32_t>(SfrAt(SfrAddrMXAX).Value) << 16) |
           (static_cast<uint32_t>(SfrAt(SfrAddrP2).Value) << 8) | Read(Register(i));
}

// ---------------------------------------------------------------------------------------------
// Arithmetic.

// PSW.P of each accumulator value: 1 for an odd number of ones.
constexpr auto kParity = [] {
    std::array<uint8_t, 256> parity{};
    for (unsigned value = 0; value < 256; ++value)
        parity[value] = static_cast<uint8_t>(std::popcount(value) & 1);
    return parity;
}();

[[gnu::always_inline]] inline void AddWithCarry(uint8_t value, uint8_t &acc, uint8_t &psw, unsigned carryIn) {
    const unsigned sum = acc + value + carryIn;
    const bool ac = (acc & 0x0F) + (value & 0x0F) + carryIn > 0x0F;
    const bool cy = sum > 0xFF;
    const bool carryIntoBit7 = (acc & 0x7F) + (value & 0x7F) + carryIn > 0x7F;
    psw = static_cast<uint8_t>((psw & 0x3B) | (cy << 7) | (ac << 6) | ((carryIntoBit7 != cy) << 2));
    acc = static_cast<uint8_t>(sum);
}

[[gnu::always_inline]] inline void SubtractWithBorrow(uint8_t value, uint8_t &acc, uint8_t &psw) {
    const int carryIn = (psw >> 7) & 1;
    const int difference = acc - value - carryIn;
    const bool ac = (acc & 0x0F) - (value & 0x0F) - carryIn < 0;
    const bool cy = difference < 0;
    const bool borrowFromBit7 = (acc & 0x7F) - (value & 0x7F) - carryIn < 0;
    psw = static_cast<uint8_t>((psw & 0x3B) | (cy << 7) | (ac << 6) | ((borrowFromBit7 != cy) << 2));
    acc = static_cast<uint8_t>(difference);
}

void DecimalAdjust() {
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

void Multiply() {
    const unsigned product = Acc() * SfrAt(SfrAddrB).Value;
    Acc() = static_cast<uint8_t>(product);
    SfrAt(SfrAddrB).Value = static_cast<uint8_t>(product >> 8);
    Psw() = static_cast<uint8_t>((Psw() & 0x7B) | (product > 0xFF ? 0x04 : 0));
}

void Divide() {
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
// Interrupt sources, from the prepared table of the step settings: a bit that did not resolve
// has mask 0, so it reads as clear and is never written.

int acceptedSource = -1;

inline bool BitIsSet(uint8_t sfr, uint8_t mask) {
    return (SfrAt(sfr).Value & mask) != 0;
}

void Accept(int index) {
    acceptedSource = index;
    InterruptPending = 1;
    InterruptVector = SimConfig.Sources[index].Vector;
}

template <bool pc16> void EnterInterrupt() {
    PushPc<pc16>(CpuState.Pc);
    CpuState.Pc = InterruptVector;
    InterruptPending = 0;
    if (acceptedSource >= 0 && acceptedSource < static_cast<int>(SimConfig.Sources.size())) {
        const SimInterruptSource &source = SimConfig.Sources[acceptedSource];
        if (source.AutoClear == 1)
            SfrAt(source.RequestSfr).Value &= static_cast<uint8_t>(~source.RequestMask);
    }
    acceptedSource = -1;
}

// The sources whose enable bit is set. A program writes its enable bits now and then, so the list
// is kept and rebuilt only when the value of an SFR holding enable bits or the settings changed.
struct EnabledSource {
    int index; // into SimConfig.Sources
    const uint8_t *request;
    uint8_t requestMask;
    const uint8_t *priority;
    uint8_t priorityMask;
};
struct EnabledSourceList {
    static constexpr std::size_t kWatched = 8; // enable SFRs compared in place; cores have one to three
    uint64_t generation = ~uint64_t{0};        // SimConfig.Generation it was built for
    std::size_t watchedCount = 0;
    const uint8_t *watched[kWatched] = {}; // the Value of each SFR in SimConfig.EnableSfrs
    uint8_t seen[kWatched] = {};           // and what it held at the rebuild
    std::vector<EnabledSource> sources;    // in arbitration order
};
EnabledSourceList enabledSources;

[[gnu::always_inline]] inline bool EnabledSourcesCurrent() {
    if (enabledSources.generation != SimConfig.Generation) return false;
    for (std::size_t i = 0; i < enabledSources.watchedCount; ++i)
        if (*enabledSources.watched[i] != enabledSources.seen[i]) return false;
    return true;
}

void RebuildEnabledSources() {
    EnabledSourceList &list = enabledSources;
    // More enable SFRs than fit (no known core): never current, rebuilt in every step.
    const bool fits = SimConfig.EnableSfrs.size() <= EnabledSourceList::kWatched;
    list.generation = fits ? SimConfig.Generation : ~uint64_t{0};
    list.watchedCount = fits ? SimConfig.EnableSfrs.size() : 0;
    for (std::size_t i = 0; i < list.watchedCount; ++i) {
        list.watched[i] = &SimConfig.EnableSfrs[i]->Value;
        list.seen[i] = SimConfig.EnableSfrs[i]->Value;
    }
    list.sources.clear();
    for (std::size_t i = 0; i < SimConfig.Sources.size(); ++i) {
        const SimInterruptSource &source = SimConfig.Sources[i];
        if (BitIsSet(source.EnableSfr, source.EnableMask))
            list.sources.push_back({static_cast<int>(i), &SfrAt(source.RequestSfr).Value, source.RequestMask,
                                    &SfrAt(source.PrioritySfr).Value, source.PriorityMask});
    }
}

// Arbitration before the fetch: nothing while EA is clear or a high-priority routine runs (nothing
// preempts it). One pass over the enabled sources: the first requesting high-priority source wins;
// otherwise the first requesting source when no routine is in service. True when one was accepted.
[[gnu::always_inline]] inline bool CheckInterrupts() {
    if (!(SimConfig.Ie->Value & 0x80) || CpuState.InServiceHigh != 0) return false;
    if (!EnabledSourcesCurrent()) RebuildEnabledSources();
    int firstRequesting = -1;
    for (const EnabledSource &source : enabledSources.sources) {
        if (!(*source.request & source.requestMask)) continue;
        if (*source.priority & source.priorityMask) {
            Accept(source.index);
            CpuState.InServiceHigh = 1;
            return true;
        }
        if (firstRequesting < 0) firstRequesting = source.index;
    }
    if (firstRequesting < 0 || CpuState.InServiceLow != 0) return false;
    Accept(firstRequesting);
    CpuState.InServiceLow = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// One instruction.

// Inlined into ExecuteInstruction, its only caller: saves a call per step.
// bytes: the opcode and the three code bytes after it.
template <bool pc16> [[gnu::always_inline]] inline void Execute(const uint8_t (&bytes)[4]) {
    constexpr uint32_t pcMask = kPcMask<pc16>;
    const uint8_t op = bytes[0];
    const uint32_t pc = CpuState.Pc;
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
        Write(at, static_cast<uint8_t>(Read(at) + 1));
        break;
    }
    case 0x15 ... 0x1F: // DEC direct/@Ri/Rn
    {
        const Location at = Operand(op, b1);
        Write(at, static_cast<uint8_t>(Read(at) - 1));
        break;
    }

    case 0x10: // JBC bit,rel: writes the byte back even when the bit is 0
        if (WriteBit(b1, false)) jump(2);
        break;
    case 0x20: // JB bit,rel
        if (ReadBit(b1)) jump(2);
        break;
    case 0x30: // JNB bit,rel
        if (!ReadBit(b1)) jump(2);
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
        AddWithCarry(Read(Operand(op, b1)), acc, Psw(), 0);
        break;
    case 0x34: // ADDC A,#data
        AddWithCarry(b1, acc, Psw(), Carry());
        break;
    case 0x35 ... 0x3F:
        AddWithCarry(Read(Operand(op, b1)), acc, Psw(), Carry());
        break;
    case 0x94: // SUBB A,#data
        SubtractWithBorrow(b1, acc, Psw());
        break;
    case 0x95 ... 0x9F:
        SubtractWithBorrow(Read(Operand(op, b1)), acc, Psw());
        break;

    case 0x42: // ORL direct,A
    {
        const Location at = Direct(b1);
        Write(at, Read(at) | acc);
        break;
    }
    case 0x43: // ORL direct,#data
    {
        const Location at = Direct(b1);
        Write(at, Read(at) | bytes[2]);
        break;
    }
    case 0x44:
        acc |= b1;
        break;
    case 0x45 ... 0x4F:
        acc |= Read(Operand(op, b1));
        break;
    case 0x52: // ANL direct,A
    {
        const Location at = Direct(b1);
        Write(at, Read(at) & acc);
        break;
    }
    case 0x53: // ANL direct,#data
    {
        const Location at = Direct(b1);
        Write(at, Read(at) & bytes[2]);
        break;
    }
    case 0x54:
        acc &= b1;
        break;
    case 0x55 ... 0x5F:
        acc &= Read(Operand(op, b1));
        break;
    case 0x62: // XRL direct,A
    {
        const Location at = Direct(b1);
        Write(at, Read(at) ^ acc);
        break;
    }
    case 0x63: // XRL direct,#data
    {
        const Location at = Direct(b1);
        Write(at, Read(at) ^ bytes[2]);
        break;
    }
    case 0x64:
        acc ^= b1;
        break;
    case 0x65 ... 0x6F:
        acc ^= Read(Operand(op, b1));
        break;

    // Carry logic: PSW gets a written mark whenever the instruction writes CY.
    case 0x72: // ORL C,bit
        if (ReadBit(b1)) {
            SetCarry(true);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0xA0: // ORL C,/bit
        if (!ReadBit(b1)) {
            SetCarry(true);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0x82: // ANL C,bit
        if (!ReadBit(b1)) {
            SetCarry(false);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0xB0: // ANL C,/bit
        if (ReadBit(b1)) {
            SetCarry(false);
            MarkWritten(*SimConfig.Psw);
        }
        break;
    case 0x92: // MOV bit,C
        WriteBit(b1, Carry());
        break;
    case 0xA2: // MOV C,bit
        SetCarry(ReadBit(b1));
        break;
    case 0xB2: // CPL bit
    {
        const Location at = BitByte(b1);
        Write(at, Read(at) ^ static_cast<uint8_t>(1u << (b1 & 7)));
        break;
    }
    case 0xC2: // CLR bit
        WriteBit(b1, false);
        break;
    case 0xD2: // SETB bit
        WriteBit(b1, true);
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
    case 0x83: // MOVC A,@A+PC
    {
        const uint32_t address = (next + acc) & pcMask;
        if (address < CodeMemory.size()) acc = CodeMemory[address];
        break;
    }
    case 0x93: // MOVC A,@A+DPTR
    {
        const uint32_t address = (PointerValue(SelectedPointer(), !pc16) + acc) & pcMask;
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
        Write(Direct(b1), bytes[2]);
        break;
    case 0x76 ... 0x77: // MOV @Ri,#data
        Write(Indirect(op & 1), b1);
        break;
    case 0x78 ... 0x7F: // MOV Rn,#data
        Write(Register(op & 7), b1);
        break;
    case 0x85: // MOV direct,direct: source first, destination second
    {
        const uint8_t value = Read(Direct(b1));
        Write(Direct(bytes[2]), value);
        break;
    }
    case 0x86 ... 0x87: // MOV direct,@Ri
    {
        const uint8_t value = Read(Indirect(op & 1));
        Write(Direct(b1), value);
        break;
    }
    case 0x88 ... 0x8F: // MOV direct,Rn
    {
        const uint8_t value = Read(Register(op & 7));
        Write(Direct(b1), value);
        break;
    }
    case 0xA6 ... 0xA7: // MOV @Ri,direct
    {
        const uint8_t value = Read(Direct(b1));
        Write(Indirect(op & 1), value);
        break;
    }
    case 0xA8 ... 0xAF: // MOV Rn,direct
    {
        const uint8_t value = Read(Direct(b1));
        Write(Register(op & 7), value);
        break;
    }
    case 0xE4: // CLR A
        acc = 0;
        break;
    case 0xE5 ... 0xEF: // MOV A,src
        acc = Read(Operand(op, b1));
        break;
    case 0xF4: // CPL A
        acc = static_cast<uint8_t>(~acc);
        break;
    case 0xF5 ... 0xFF: // MOV dst,A
        Write(Operand(op, b1), acc);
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
            second = Read(Direct(b1));
        else if (op != 0xB4)
            first = Read(op < 0xB8 ? Indirect(op & 1) : Register(op & 7));
        SetCarry(first < second);
        if (first != second) jump(2);
        break;
    }

    case 0xC0: // PUSH direct: the pushed value is read after SP moved (PUSH SP pushes the new SP)
    {
        Sp() = static_cast<uint8_t>(Sp() + 1);
        const uint8_t value = Read(Direct(b1));
        IramWrite(Sp(), value);
        MarkWritten(*SimConfig.Sp);
        break;
    }
    case 0xD0: // POP direct: read, post-decrement SP, then write (POP SP leaves the popped value)
    {
        const uint8_t value = Pop();
        Write(Direct(b1), value);
        break;
    }

    case 0xC5 ... 0xCF: // XCH A,src
    {
        const Location at = Operand(op, b1);
        const uint8_t value = Read(at);
        Write(at, acc);
        acc = value;
        break;
    }
    case 0xD6 ... 0xD7: // XCHD A,@Ri
    {
        const Location at = Indirect(op & 1);
        const uint8_t value = Read(at);
        Write(at, static_cast<uint8_t>((value & 0xF0) | (acc & 0x0F)));
        acc = static_cast<uint8_t>((acc & 0xF0) | (value & 0x0F));
        break;
    }
    case 0xD5: // DJNZ direct,rel
    {
        const Location at = Direct(b1);
        const uint8_t value = static_cast<uint8_t>(Read(at) - 1);
        Write(at, value);
        if (value != 0) jump(2);
        break;
    }
    case 0xD8 ... 0xDF: // DJNZ Rn,rel
    {
        const Location at = Register(op & 7);
        const uint8_t value = static_cast<uint8_t>(Read(at) - 1);
        Write(at, value);
        if (value != 0) jump(1);
        break;
    }

    // MOVX: @DPTR always includes DPX, @Ri always MXAX:P2.
    case 0xE0: // MOVX A,@DPTR
        acc = XramCell(PointerValue(SelectedPointer(), true));
        XdataMemory.Read = 1;
        LogMark(XdataMemory.Read);
        SwitchDataPointer();
        break;
    case 0xE2 ... 0xE3: // MOVX A,@Ri
        acc = XramCell(MovxRiAddress(op & 1));
        XdataMemory.Read = 1;
        LogMark(XdataMemory.Read);
        break;
    case 0xF0: // MOVX @DPTR,A
        XramCell(PointerValue(SelectedPointer(), true)) = acc;
        XdataMemory.Written = 1;
        LogMark(XdataMemory.Written);
        SwitchDataPointer();
        break;
    case 0xF2 ... 0xF3: // MOVX @Ri,A
        XramCell(MovxRiAddress(op & 1)) = acc;
        XdataMemory.Written = 1;
        LogMark(XdataMemory.Written);
        break;

    default: // every opcode is handled above
        break;
    }
    CpuState.Pc = next & pcMask;
}

// The instruction at Pc as the step sees it: the opcode and the three code bytes after it; bytes
// past the end of code memory read as 0.
struct FetchedInstruction {
    uint8_t Bytes[4];
};

inline FetchedInstruction FetchInstruction() {
    const uint32_t pc = CpuState.Pc;
    const std::vector<uint8_t> &codeMemory = CodeMemory.vec();
    const std::size_t size = codeMemory.size();
    const uint8_t *code = codeMemory.data();
    FetchedInstruction fetched;
    if (std::size_t{pc} + 4 <= size) {
        std::memcpy(fetched.Bytes, code + pc, 4);
    } else {
        for (uint32_t i = 0; i < 4; ++i)
            fetched.Bytes[i] = pc + i < size ? code[pc + i] : 0;
    }
    return fetched;
}

// One step on CpuState, CodeMemory and XdataMemory with the instruction fetched at Pc: clears the
// previous step's access marks, arbitrates interrupts and either enters the accepted interrupt or
// executes the instruction.
[[gnu::always_inline]] inline void ExecuteInstruction(const FetchedInstruction &fetched) {
    ClearAccessMarks();

    const bool accepted = CheckInterrupts();
    const bool pc16 = SimConfig.Pc16;
    if (accepted) {
        if (pc16)
            EnterInterrupt<true>();
        else
            EnterInterrupt<false>();
    } else if (pc16) {
        Execute<true>(fetched.Bytes);
    } else {
        Execute<false>(fetched.Bytes);
    }

    uint8_t &psw = Psw();
    const uint8_t withParity = static_cast<uint8_t>((psw & 0xFE) | kParity[Acc()]);
    if (withParity != psw) {
        psw = withParity;
        MarkWritten(*SimConfig.Psw);
    }
}

// ---------------------------------------------------------------------------------------------
// Peripheral ticks: once per core clock period, in the order timer 0, timer 1, timer 2,
// compare/capture unit, UART 0, UART 1, MDU, each while its peripheral is enabled. Within a step
// the only links between them are the overflow pulses of timers 1 and 2, which the UARTs receive
// as counts, so each unit catches up on the step's clock periods in one call. A unit takes an SBUF
// write or an MDU access by clearing its access mark.
[[gnu::always_inline]] inline void TickPeripherals(uint8_t clocks, uint8_t units) {
    const bool timer2 = units & UNIT_TIMER2;
    if (units & UNIT_TIMER0) Timer0Run(clocks);
    const unsigned t1Overflows = (units & UNIT_TIMER1) ? Timer1Run(clocks) : 0;
    const unsigned t2Overflows = timer2 ? Timer2Run(clocks) : 0;
    if (units & UNIT_TIMER2CC) Timer2CCRun(clocks);
    if (units & UNIT_UART0) Uart0Run(clocks, t1Overflows, t2Overflows, timer2);
    if (units & UNIT_UART1) Uart1Run(clocks, t1Overflows);
    if (units & UNIT_MDU) MduRun(clocks);
}

// The counters have one writer (the command thread); plain load/store keeps the step lock-free.
inline void Advance(std::atomic<uint64_t> &counter, uint64_t by) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

} // namespace

void AluAdd(uint8_t value, uint8_t &accumulator, uint8_t &psw) {
    AddWithCarry(value, accumulator, psw, 0);
}

void AluAddc(uint8_t value, uint8_t &accumulator, uint8_t &psw) {
    AddWithCarry(value, accumulator, psw, (psw >> 7) & 1);
}

void AluSubb(uint8_t value, uint8_t &accumulator, uint8_t &psw) {
    SubtractWithBorrow(value, accumulator, psw);
}

void SimStep() {
    assert(SimConfigIsCurrent() && "settings changed without UpdateSimConfig()");
    if (SoftwareTraceEnabled.load(std::memory_order_relaxed)) AddTraceEntry(CpuState.Pc);
    const FetchedInstruction fetched = FetchInstruction();
    const uint8_t op = fetched.Bytes[0];
    Advance(Clk80C51Periods, Clocks80C51[op]); // outside code memory a NOP: 12
    Advance(InstructionCycles, 1);
    const uint8_t stepClocks = SimConfig.StepClocks[op];
    const uint8_t clocks = stepClocks != kComputedClocks ? stepClocks : InstructionClocks(op);
    Advance(CoreClkPeriods, clocks);

    ExecuteInstruction(fetched);
    if (ProjectSettings.Banking == 1) CheckBankSwitch();

    if (clocks != 0 && SimConfig.Units != 0) {
        TickPeripherals(clocks, SimConfig.Units);
        // A unit that took an access cleared its mark; the step still shows the instruction's
        // accesses, so that data breakpoints on them fire: every mark of this step's log is set again.
        if (PeripheralTookMark) {
            PeripheralTookMark = false;
            const unsigned count = markCount; // local: the stores may alias markCount for the compiler
            for (unsigned i = 0; i < count; ++i)
                *markLog[i] = 1;
        }
    }
}

void NoteIramMark(uint8_t address) {
    LogOutsideMark(CpuState.Iram[address].Written);
    LogOutsideMark(CpuState.Iram[address].Read);
}
void NoteSfrMark(uint8_t sfrAddress) {
    LogOutsideMark(SfrAt(sfrAddress).Written);
    LogOutsideMark(SfrAt(sfrAddress).Read);
}
void MarkAllAccessMarksForClearing() {
    clearAllMarks = true;
}

void ResetCpuSimUnit() {
    InterruptPending = 0;
    InterruptVector = 0;
    acceptedSource = -1;
    enabledSources = EnabledSourceList{};
    PeripheralTookMark = false;
    markCount = 0;
    clearAllMarks = true;
}
