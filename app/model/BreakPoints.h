#pragma once
// Every breakpoint of the open project, and the test after each step whether a run must stop.
//
// The software and opcode flag tables are SoftwareBreakpoints and OpcodeBreakpoints (vars.h),
// one flag per code address. Here: the data tables on internal RAM, SFRs and external RAM, the
// run-to breakpoint and the four hardware records that the target link loads into the target.
//
// Threads: the main thread edits the data tables (dialogs, windows, the breakpoint file) while
// the command thread tests them during a run. Edit them only through the Set and Clear
// operations below, which take the tables' lock; the test takes it too while it scans. Code
// flags that change during a run go through SetCodeBreakpointFlag. The flag tables are sized
// only when a program loads, never during a run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/VexoTypes.h"
#include "app/model/stepflags.h"
#include "app/model/vars.h"

// A data table holds at most this many entries (its count is kept in 8 bits).
constexpr std::size_t MaxDataBreakpoints = 255;

// Add, replace or delete the entry of the record's address: an entry stays only while its Read
// or Write is set; entries keep the order in which their addresses were first added. Returns
// false when the record is refused: a new entry for a full table, an SFR address outside
// 0x80..0xFF, an external address of 16 MB or more. A refused record changes nothing.
bool SetRamBreakpoint(const RamBreakpointType &record);
bool SetSfrBreakpoint(const SfrBreakpointType &record);
bool SetXramBreakpoint(const XramBreakpointType &record);

// Look up the record's Address; on a match copy the entry's fields into the record and return
// true, else leave the record as it was.
bool FindRamBreakpoint(RamBreakpointType &record);
bool FindSfrBreakpoint(SfrBreakpointType &record);
bool FindXramBreakpoint(XramBreakpointType &record);

void ClearRamBreakpoints();
void ClearSfrBreakpoints();
void ClearXramBreakpoints();
// Every flag false, lengths unchanged; with code banking every bank's table too.
void ClearSoftwareBreakpoints();
void ClearOpcodeBreakpoints();
// Turns the hardware records off (PcBreakpoint.Enabled, Read and Write); addresses, Data and the
// data conditions stay. Nothing is sent to the target.
void ClearHardwareBreakpoints();

// Sets or clears one flag of a code table (software or opcode breakpoints), safely while a run
// tests the table. Addresses beyond the table are ignored. Setting one sets RARE_CODE_BREAKPOINTS.
void SetCodeBreakpointFlag(BooleanTableType &table, uint32_t address, bool on);
// Works RARE_CODE_BREAKPOINTS out anew from the software flag tables (every bank's in a banked
// project): the bit stays set when flags are cleared, and flags written into a table directly do
// not set it. A run calls this before its first breakpoint test; a flag set by
// SetCodeBreakpointFlag while it runs sets the bit again.
void NoteCodeBreakpoints();
// Reads a code breakpoint flag that SetCodeBreakpointFlag may change during a run.
inline uint8_t LoadCodeBreakpointFlag(const uint8_t &flag) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t &>(flag)).load(std::memory_order_relaxed);
}

// True when a software flag is set (in a banked project, in any bank's table) or a data entry has
// Write or DataWrite: what can stop a hardware run apart from the code and run-to breakpoints.
bool AnyBreakpointSet();

void SetRunToAddress(uint32_t address);
void ClearRunToAddress();

// True when the step just made must stop the run. Every test runs on every call: the software
// flag at Pc, the run-to address, the RAM, XRAM and SFR entries, and in hardware projects the
// hardware code breakpoint. A data entry's four conditions are independent: Write hits on any
// write, DataWrite on a write after which the cell holds Data, Read and DataRead likewise on a
// read. In a simulator project the step's access marks tell the accesses; in a hardware project
// each entry's cell is read back from the target and a changed value counts as a write (reads are
// not seen there), except that an internal-RAM entry needs Write, which DataWrite then narrows to
// a change to Data.
inline bool CheckBreakpointHit();

// The target link's reads for the hardware test, filled in by the link. Each reads one cell of
// the target into the mirror (CpuState for internal RAM and SFRs, XdataMemory for external
// RAM); a failed read leaves the mirror as it was. An empty entry reads nothing.
struct BreakpointLinkType {
    void (*ReadIdmByte)(uint8_t address) = nullptr;
    void (*ReadSfrByte)(uint8_t address) = nullptr;
    void (*ReadXdmByte)(uint32_t address) = nullptr;
};

// The unit's globals with their start values (program start: empty tables, disarmed run-to), which a
// project close puts back; each keeps its name through a reference.
struct BreakpointGlobalsType {
    std::vector<RamBreakpointType> RamBreakpoints;
    std::vector<SfrBreakpointType> SfrBreakpoints;
    std::vector<XramBreakpointType> XramBreakpoints;
    uint32_t RunToBreakpoint = 0;
    bool RunToArmed = false;
    // Entries in the three data tables, kept by the Set and Clear operations: a run skips the
    // tables' lock and the scan while there are none.
    std::atomic<std::size_t> DataBreakpointEntries{0};
};
extern BreakpointGlobalsType BreakpointGlobals;

// The hardware records, zero at program start. A project close keeps their addresses and data and
// turns their conditions off (ClearHardwareBreakpoints).
struct HardBreakpointsType {
    PcBreakpointType PcBreakpoint;
    RamBreakpointType IdmHardBreakpoint;
    RamBreakpointType SfrHardBreakpoint; // Address is an SFR address 0x80..0xFF
    XramBreakpointType XdmHardBreakpoint;
};
extern HardBreakpointsType HardBreakpoints;
// The link fills its reads in once, at start; none at program start.
extern BreakpointLinkType BreakpointLink;

inline std::vector<RamBreakpointType> &RamBreakpoints = BreakpointGlobals.RamBreakpoints;
inline std::vector<SfrBreakpointType> &SfrBreakpoints = BreakpointGlobals.SfrBreakpoints;
inline std::vector<XramBreakpointType> &XramBreakpoints = BreakpointGlobals.XramBreakpoints;
inline uint32_t &RunToBreakpoint = BreakpointGlobals.RunToBreakpoint;
inline bool &RunToArmed = BreakpointGlobals.RunToArmed;
inline PcBreakpointType &PcBreakpoint = HardBreakpoints.PcBreakpoint;
inline RamBreakpointType &IdmHardBreakpoint = HardBreakpoints.IdmHardBreakpoint;
inline RamBreakpointType &SfrHardBreakpoint = HardBreakpoints.SfrHardBreakpoint;
inline XramBreakpointType &XdmHardBreakpoint = HardBreakpoints.XdmHardBreakpoint;
inline std::atomic<std::size_t> &DataBreakpointEntries = BreakpointGlobals.DataBreakpointEntries;

// Puts BreakpointGlobals back to its start value.
void ResetBreakpointUnit();

// The part of the test for the run-to address, the data tables and the hardware code breakpoint.
bool RareBreakpointHit(uint32_t pc);

// The bits of RareStepFlags that the breakpoint test looks at.
inline constexpr uint32_t kBreakpointBits = RARE_CODE_BREAKPOINTS | RARE_RUN_TO | RARE_DATA_BREAKPOINTS;

// A software flag table as a run holds it in locals, where the interpreter's byte stores cannot make
// the compiler load it again: the tables are sized only when a program loads, and a bank switch
// (a rare step) makes another bank's table current.
struct CodeFlagsView {
    const uint8_t *Data;
    std::size_t Size;
};
inline CodeFlagsView CurrentSoftwareBreakpoints() {
    return {SoftwareBreakpoints.data(), SoftwareBreakpoints.size()};
}

// The software flag of `flags` at `pc`.
inline bool CodeBreakpointAt(const CodeFlagsView &flags, uint32_t pc) {
    return pc < flags.Size && LoadCodeBreakpointFlag(flags.Data[pc]) == 1;
}

// The test after `rare`, the breakpoint bits of the word joined with the target type, with the
// software flags of `flags` and `pc` the value of Pc.
inline bool BreakpointHitBy(uint32_t rare, const CodeFlagsView &flags, uint32_t pc) {
    if (rare == 0) [[likely]]
        return false;
    bool hit = (rare & RARE_CODE_BREAKPOINTS) && CodeBreakpointAt(flags, pc);
    if (rare & ~uint32_t{RARE_CODE_BREAKPOINTS}) hit |= RareBreakpointHit(pc);
    return hit;
}

// Inline, with the rest out of line: it runs after every step of a run, and in a simulator project
// without breakpoints and run-to address it is one test of a word; with code breakpoints only, the
// flag at Pc besides. (A simulator run, where the target type is known to be 0, calls BreakpointHitBy
// with its own view of the flags.)
inline bool CheckBreakpointHit() {
    // The target type joins the word here: the project reader and the tests set it directly.
    return BreakpointHitBy((RareStepFlags.load(std::memory_order_relaxed) & kBreakpointBits) |
                               ProjectSettings.TargetType,
                           CurrentSoftwareBreakpoints(), CpuState.Pc);
}
