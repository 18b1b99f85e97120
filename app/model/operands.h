#pragma once
// How an instruction reaches its operands, for the interpreter and the interrupt entry only: the
// registers it uses implicitly (no marks), internal RAM cells and SFRs reached through an operand
// (access marks, and for SFRs the step's access record) and the stack.

#include <cstdint>

#include "app/model/interruptdue.h"
#include "app/model/marklog.h"
#include "app/model/periphschedule.h"
#include "app/model/portpins.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"
#include "app/model/vars.h"

namespace simcore {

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
// PSW's register bank bits (RS1:RS0, PSW AND 18h): the address of R0. Kept apart from PSW, whose byte
// each step rewrites for P, so that an instruction's register operands do not wait for the store of the
// step before. The step's SFR writes keep it up to date; whoever starts stepping after something else
// may have written PSW calls SyncRegisterBank first: SimStep, and the Run (SimRunSteps) at its start
// and at each stretch end. Builds with assertions check it where a step begins.
extern uint8_t RegisterBank;
inline void SyncRegisterBank() {
    RegisterBank = Psw() & 0x18;
}
inline bool FeatureOn(FeatureIndex feature) {
    return CpuState.Features[feature].Enabled == 1;
}

inline void MarkWritten(CpuSfrType &sfr) {
    LogMark(sfr.Written);
}

// ---------------------------------------------------------------------------------------------
// Operands: internal RAM cells and SFRs reached through an instruction operand get marks.

[[gnu::always_inline]] inline uint8_t IramRead(uint8_t address) {
    IramCellType &cell = CpuState.Iram.CommandSide()[address];
    LogMark(cell.Read);
    return cell.Value;
}

[[gnu::always_inline]] inline void IramWrite(uint8_t address, uint8_t value) {
    IramCellType &cell = CpuState.Iram.CommandSide()[address];
    cell.Value = value;
    LogMark(cell.Written);
}

// In a scheduled run the units catch up before the program reads a count or changes one of
// their SFRs. The SFR operands take `checked`: false where no unit is scheduled (the step without
// rare things), which leaves the test of the access out.
[[gnu::always_inline]] inline void BeforeSfrRead(uint8_t address) {
    if (PeriphSchedule.SyncOnAccess[address & 0x7F] & kSyncOnRead) [[unlikely]]
        CatchUpBeforeSfrRead(address);
}
[[gnu::always_inline]] inline void BeforeSfrWrite(uint8_t address, uint8_t value) {
    const uint8_t sync = PeriphSchedule.SyncOnAccess[address & 0x7F];
    if (sync != 0) [[unlikely]] {
        if ((sync & kSyncOnWrite) || ((sync & kSyncOnChange) && value != SfrAt(address).Value))
            CatchUpBeforeSfrWrite();
    }
}

template <bool checked> [[gnu::always_inline]] inline uint8_t SfrRead(uint8_t address) {
    if constexpr (checked) BeforeSfrRead(address);
    CpuSfrType &sfr = SfrAt(address);
    LogMark(sfr.Read);
    StepAccesses.SfrRead = &sfr;
    return sfr.Value;
}

// An instruction that reads a port as its operand sees the pins: the latch AND the external levels,
// so a program sees an input that a port window pulled low (a read of the latch alone never would).
// Read-modify-write instructions read the latch (SfrRead), as on the 8051, so they never write an
// input's low level back into the latch.
template <bool checked> [[gnu::always_inline]] inline uint8_t SfrReadPins(uint8_t address) {
    const uint8_t value = SfrRead<checked>(address);
    const uint8_t port = SimConfig.PortOfSfr[address & 0x7F];
    return port == kNoPort ? value : static_cast<uint8_t>(value & PortPinsByte(port));
}

// A write to a UART's SBUF goes to its transmitter; reading SBUF still gives the received byte.
// A write that changes an SFR of the interrupt decision has the next step decide.
template <bool checked> [[gnu::always_inline]] inline void SfrWrite(uint8_t address, uint8_t value) {
    if constexpr (checked) BeforeSfrWrite(address, value);
    CpuSfrType &sfr = SfrAt(address);
    // Without a branch: a read-modify-write (JBC polling a flag) mostly writes the value back.
    StepDue |= InterruptDue.OnWrite[address & 0x7F] & -static_cast<uint32_t>(value != sfr.Value);
    const bool sbuf0 = address == SfrAddrSBUF;
    const bool sbuf1 = address == SfrAddrSBUF1;
    if (sbuf0) CpuState.Uart0TxByte = value;
    if (sbuf1) CpuState.Uart1TxByte = value;
    if (!sbuf0 && !sbuf1) sfr.Value = value;
    if (&sfr == SimConfig.Psw) [[unlikely]]
        RegisterBank = value & 0x18;
    LogMark(sfr.Written);
    StepAccesses.SfrWritten = &sfr;
}

// A resolved operand: an internal RAM cell or an SFR.
struct Location {
    uint8_t address;
    bool sfr;
};

template <bool checked> [[gnu::always_inline]] inline uint8_t Read(Location at) {
    return at.sfr ? SfrRead<checked>(at.address) : IramRead(at.address);
}
// The operand read of a move, an arithmetic or logic operation into A, a compare or an exchange.
template <bool checked> [[gnu::always_inline]] inline uint8_t ReadPins(Location at) {
    return at.sfr ? SfrReadPins<checked>(at.address) : IramRead(at.address);
}
template <bool checked> [[gnu::always_inline]] inline void Write(Location at, uint8_t value) {
    if (at.sfr)
        SfrWrite<checked>(at.address, value);
    else
        IramWrite(at.address, value);
}

// Direct address: below 0x80 internal RAM, from 0x80 an SFR.
[[gnu::always_inline]] inline Location Direct(uint8_t address) {
    return {address, address >= 0x80};
}
[[gnu::always_inline]] inline uint8_t RegisterAddress(unsigned n) {
    return static_cast<uint8_t>(RegisterBank + n);
}
[[gnu::always_inline]] inline Location Register(unsigned n) {
    return {RegisterAddress(n), false};
}
// @R0/@R1: always internal RAM (0x80..0xFF is upper RAM); marks the register read.
[[gnu::always_inline]] inline Location Indirect(unsigned i) {
    return {IramRead(RegisterAddress(i)), false};
}

// The operand of opcodes whose low nibble is 5..F: direct (byte 1 = b1), @R0, @R1, R0..R7. `op` is
// a constant in each opcode's step, so this folds to the one operand kind.
[[gnu::always_inline]] inline Location Operand(uint8_t op, uint8_t b1) {
    if (op & 0x08) return Register(op & 0x07);
    if ((op & 0x0F) == 0x5) return Direct(b1);
    return Indirect(op & 0x01);
}

// Byte holding a bit address: below 0x80 in RAM 0x20..0x2F, from 0x80 the SFR at (b AND 0xF8).
[[gnu::always_inline]] inline Location BitByte(uint8_t bit) {
    if (bit < 0x80) return {static_cast<uint8_t>(0x20 + (bit >> 3)), false};
    return {static_cast<uint8_t>(bit & 0xF8), true};
}

// A bit test reads the pins; WriteBit (a read-modify-write) the latch.
template <bool checked> [[gnu::always_inline]] inline bool ReadBit(uint8_t bit) {
    return ((ReadPins<checked>(BitByte(bit)) >> (bit & 7)) & 1) != 0;
}

// Reads the bit's byte, writes it back with the bit set to value (also when unchanged) and
// returns the bit's old value.
template <bool checked> [[gnu::always_inline]] inline bool WriteBit(uint8_t bit, bool value) {
    const Location at = BitByte(bit);
    const uint8_t byte = Read<checked>(at);
    const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    Write<checked>(at, value ? (byte | mask) : (byte & ~mask));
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

} // namespace simcore
