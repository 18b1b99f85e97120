/*
 * Loads a fixed classic-core setup into CpuState. Every SFR reset value becomes 0 except SP and
 * the four ports, and IE bit 7 is named EA. One CpuState.Interrupts entry is built per kSources
 * row, in table order. Each row's vector, automatic-clear flag and three named SFR bits are copied
 * into the entry and also written as SFR bit names, so later lookup by bit name finds them.
 */
#include "app/model/BuiltinCore.h"

#include <cstdint>

#include "app/model/simconfig.h"
#include "app/model/vars.h"

namespace {

// One SFR bit: its name, its SFR address and its bit index 0..7.
struct BuiltinBit {
    const char *name;
    uint8_t sfr;
    uint8_t bit;
};

struct BuiltinSource {
    const char *name;
    uint8_t vector;
    BuiltinBit request;
    BuiltinBit enable;
    BuiltinBit priority;
    // Copied to the entry's AutoClear: 1 for the first four rows, 0 for the rows that share a
    // vector.
    uint8_t autoClear;
};

// In precedence order. The serial port requests on RI or TI, the 8052 timer 2 on TF2 or EXF2:
// two entries each, with the same vector and no automatic clear.
constexpr BuiltinSource kSources[] = {
    {"External 0", 0x03, {"IE0", 0x88, 1}, {"EX0", 0xA8, 0}, {"PX0", 0xB8, 0}, 1},
    {"Timer 0", 0x0B, {"TF0", 0x88, 5}, {"ET0", 0xA8, 1}, {"PT0", 0xB8, 1}, 1},
    {"External 1", 0x13, {"IE1", 0x88, 3}, {"EX1", 0xA8, 2}, {"PX1", 0xB8, 2}, 1},
    {"Timer 1", 0x1B, {"TF1", 0x88, 7}, {"ET1", 0xA8, 3}, {"PT1", 0xB8, 3}, 1},
    {"Serial receive", 0x23, {"RI", 0x98, 0}, {"ES", 0xA8, 4}, {"PS", 0xB8, 4}, 0},
    {"Serial transmit", 0x23, {"TI", 0x98, 1}, {"ES", 0xA8, 4}, {"PS", 0xB8, 4}, 0},
    {"Timer 2", 0x2B, {"TF2", 0xC8, 7}, {"ET2", 0xA8, 5}, {"PT2", 0xB8, 5}, 0},
    {"Timer 2 external", 0x2B, {"EXF2", 0xC8, 6}, {"ET2", 0xA8, 5}, {"PT2", 0xB8, 5}, 0},
};

void NameBit(const BuiltinBit &bit) {
    SfrAt(bit.sfr).Bits[bit.bit].Name = bit.name;
}

} // namespace

void ApplyBuiltinCore() {
    // Held to the end of the function, so its destructor runs after every change below.
    const SimConfigUpdateAtExit update;
    // SFR names are not cleared; only the bits named below are overwritten.
    for (CpuSfrType &sfr : CpuState.Sfr)
        sfr.ResetValue = 0;
    SfrAt(0x81).ResetValue = 0x07; // SP
    for (uint8_t port : {0x80, 0x90, 0xA0, 0xB0})
        SfrAt(port).ResetValue = 0xFF;
    SfrAt(0xA8).Bits[7].Name = "EA";

    // Cleared first, so a repeated call gives exactly the eight table entries instead of adding to
    // earlier ones.
    CpuState.Interrupts.clear();
    for (const BuiltinSource &source : kSources) {
        CpuInterruptsType entry;
        entry.Name = source.name;
        entry.Vector = source.vector;
        entry.AutoClear = source.autoClear;
        entry.RequestSfr = source.request.sfr;
        entry.RequestBit = source.request.bit;
        entry.RequestName = source.request.name;
        entry.EnableSfr = source.enable.sfr;
        entry.EnableBit = source.enable.bit;
        entry.EnableName = source.enable.name;
        entry.PrioritySfr = source.priority.sfr;
        entry.PriorityBit = source.priority.bit;
        entry.PriorityName = source.priority.name;
        // Rows that share ES and PS, or ET2 and PT2, name the same bits twice with the same name.
        NameBit(source.request);
        NameBit(source.enable);
        NameBit(source.priority);
        CpuState.Interrupts.push_back(entry);
    }
}
