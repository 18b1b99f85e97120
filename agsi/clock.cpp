/*
 * Charges each executed instruction to CycleCount and InstructionCount. ClockCallback costs the
 * opcode at LastPc, records the host's new program counter, and arms the Clock timer with that
 * opcode's OpcodeHostStates. ClockReset zeroes the counters and arms the timer for address 0.
 */
#include "agsi/clock.h"

#include "agsi/clocktables.h"
#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/resetwrites.h"
#include "agsi/sfr.h"

namespace agsi {

uint64_t InstructionCount = 0;
uint32_t LastPc = 0;
CodeRange OffChipCodeRange;
int ProcessorSelect = 0;

void SetOffChipCodeRange(uint32_t begin, uint32_t end) {
    OffChipCodeRange = {begin & 0xFFFFFF, end & 0xFFFFFF};
}

void SetProcessorSelect(int select) {
    ProcessorSelect = select ? 1 : 0;
}

uint32_t OpcodeStatesAt(uint32_t address) {
    return OpcodeHostStates[ReadCode(address)];
}

namespace {
bool IsMovx(uint8_t op) {
    return op == 0xE0 || op == 0xE2 || op == 0xE3 || op == 0xF0 || op == 0xF2 || op == 0xF3;
}
} // namespace

void ClockCallback() {
    const uint8_t op = ReadCode(LastPc);
    const uint8_t waitStates = ReadSfrImage(sfr::WTST) & 7;
    const uint8_t ckcon = ReadSfrImage(sfr::CKCON);
    const uint8_t addressing = ReadSfrImage(sfr::ADDRESSING);
    ++InstructionCount;
    // The alternate tables are used only with ProcessorSelect 1 and ADDRESSING bit 1 set.
    const bool alt = ProcessorSelect == 1 && (addressing & 0x02);
    CycleCount += (alt ? OpcodeCyclesAlt : OpcodeCycles)[op];
    const CodeRange r = OffChipCodeRange;
    // A range whose begin equals its end, as after reset, counts as no off-chip code. Otherwise a
    // 3-byte opcode with WTST = 2 adds 6.
    if (r.begin <= LastPc && LastPc <= r.end && r.end - r.begin != 0)
        CycleCount += (alt ? OpcodeLengthsAlt : OpcodeLengths)[op] * waitStates;
    if (IsMovx(op)) CycleCount += ckcon & 7;
    LastPc = HostCallbacks.AgsiGetProgramCounter() & 0xFFFFFF;
    ArmIncrements(HostTimer::Clock, OpcodeStatesAt(LastPc));
}

void ClockReset() {
    LastPc = 0;
    CycleCount = 0;
    InstructionCount = 0;
    OffChipCodeRange = {};
    ProcessorSelect = 0;
    ResetSfr(sfr::CKCON, 7);
    ResetSfr(sfr::WTST, 7);
    ArmIncrements(HostTimer::Clock, OpcodeStatesAt(0));
}

} // namespace agsi
