/*
 * Keeps the breakpoint tables and decides, after a step, whether a run stops. The three data
 * tables are changed only under tablesLock by the Set and Clear functions, and each change
 * refreshes the entry count and the RARE_DATA_BREAKPOINTS bit. The code flag tables are written
 * and read through atomic_ref instead: each set raises RARE_CODE_BREAKPOINTS, and
 * NoteCodeBreakpoints works that bit out again. RareBreakpointHit is reached from the inline test
 * only when a rare bit or the target type is nonzero. It combines the run-to address, the data
 * tables and the hardware PC breakpoint; the data tables are tested against the simulator's access
 * marks or against read-back through BreakpointLink.
 */
#include "app/model/BreakPoints.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/model/accessmarks.h"
#include "app/model/periphschedule.h"
#include "app/model/vars.h"

BreakpointGlobalsType BreakpointGlobals;
HardBreakpointsType HardBreakpoints;
BreakpointLinkType BreakpointLink;

namespace {
// Reset has no kind given and restores BreakpointGlobals through ResetBreakpointUnit; the hardware
// records and the link reads are registered with GlobalResetKind::Program.
const GlobalResetEntry Reset{ResetBreakpointUnit};
const GlobalResetEntry HardReset{[] { RestoreStart(HardBreakpoints); }, GlobalResetKind::Program};
const GlobalResetEntry LinkReset{[] { RestoreStart(BreakpointLink); }, GlobalResetKind::Program};
} // namespace

namespace {

// Guards the three data tables only; the code flag tables use atomic_ref and never take it.
std::mutex tablesLock;

// Only a flag of exactly 1 counts, and each flag is read through LoadCodeBreakpointFlag, so a flag
// set by another thread during a run is read atomically.
bool AnyFlagSet(const BooleanTableType &table) {
    return std::any_of(table.begin(), table.end(),
                       [](const uint8_t &flag) { return LoadCodeBreakpointFlag(flag) == 1; });
}

// Callers hold tablesLock. The release store pairs with the acquire load in RareBreakpointHit, and
// the rare bit lets the step test skip all data work while the count is 0.
void CountEntries() {
    const std::size_t entries = RamBreakpoints.size() + SfrBreakpoints.size() + XramBreakpoints.size();
    DataBreakpointEntries.store(entries, std::memory_order_release);
    SetRareStepFlag(RARE_DATA_BREAKPOINTS, entries != 0);
}

// An entry stays only while Read or Write is 1. A record with only DataWrite set adds nothing for
// a new address yet returns true, and it erases an existing entry. Erase keeps the order of the
// others. A full table of 255 still accepts a replacement; only a new address is refused.
template <class Record> bool SetEntry(std::vector<Record> &table, const Record &record) {
    std::lock_guard<std::mutex> lock(tablesLock);
    const bool keep = record.Read == 1 || record.Write == 1;
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Record &entry) { return entry.Address == record.Address; });
    if (found != table.end()) {
        if (keep)
            *found = record;
        else
            table.erase(found);
    } else if (keep) {
        if (table.size() >= MaxDataBreakpoints) return false;
        table.push_back(record);
    }
    CountEntries();
    return true;
}

// SetEntry replaces on a matching address, so addresses are unique and the first match is the only
// one.
template <class Record> bool FindEntry(const std::vector<Record> &table, Record &record) {
    std::lock_guard<std::mutex> lock(tablesLock);
    for (const Record &entry : table) {
        if (entry.Address == record.Address) {
            record = entry;
            return true;
        }
    }
    return false;
}

template <class Record> void ClearTable(std::vector<Record> &table) {
    std::lock_guard<std::mutex> lock(tablesLock);
    table.clear();
    CountEntries();
}

// The four conditions are independent: a value condition adds hits, it never narrows Read or Write.
template <class Record> bool Hits(const Record &entry, bool written, bool read, uint8_t value) {
    // Example: Write 0, DataWrite 1, Data 5: a write leaving 5 hits, a write leaving 6 does not;
    // with Write 1 as well, both writes hit.
    const bool matches = value == entry.Data;
    return (entry.Write == 1 && written) || (entry.DataWrite == 1 && written && matches) ||
           (entry.Read == 1 && read) || (entry.DataRead == 1 && read && matches);
}

// Internal RAM on a target: only Write stops, and DataWrite narrows it to a change to Data.
bool HardwareRamHits(const RamBreakpointType &entry, bool changed, uint8_t value) {
    // Example: DataWrite 1 and Data 3: a change to 3 hits, a change to 4 does not. With DataWrite
    // 0 any change hits; with Write 0 nothing hits.
    return entry.Write == 1 && changed && (entry.DataWrite != 1 || value == entry.Data);
}

// Every entry is tested with |=, so all are evaluated on each call. RAM and SFR entries use
// per-cell Written and Read marks. External RAM has one LastAddress per step, so only the entry at
// that address can hit; an address beyond the data vector is skipped.
bool SimulatorDataHit() {
    std::lock_guard<std::mutex> lock(tablesLock);
    bool hit = false;
    for (const RamBreakpointType &entry : RamBreakpoints) {
        const IramCellType &cell = CpuState.Iram.CommandSide()[entry.Address];
        hit |= Hits(entry, cell.Written == 1, cell.Read == 1, cell.Value);
    }
    for (const XramBreakpointType &entry : XramBreakpoints) {
        const uint32_t at = XdataMemory.LastAddress;
        const std::vector<uint8_t> &data = XdataMemory.Data.CommandSide();
        if (at != entry.Address || at >= data.size()) continue;
        hit |= Hits(entry, XdataMemory.Written == 1, XdataMemory.Read == 1, data[at]);
    }
    for (const SfrBreakpointType &entry : SfrBreakpoints) {
        const CpuSfrType &sfr = SfrAt(entry.Address);
        hit |= Hits(entry, sfr.Written == 1, sfr.Read == 1, sfr.Value);
    }
    return hit;
}

// Hardware: each watched cell is read back through the link; a changed value is a write.
bool HardwareDataHit() {
    std::vector<RamBreakpointType> ram;
    std::vector<XramBreakpointType> xram;
    std::vector<SfrBreakpointType> sfr;
    {
        // Copies, so that no link transaction runs under the tables' lock.
        std::lock_guard<std::mutex> lock(tablesLock);
        ram = RamBreakpoints;
        xram = XramBreakpoints;
        sfr = SfrBreakpoints;
    }
    // The link is copied once, so every read below uses the same function pointers.
    const BreakpointLinkType link = BreakpointLink;
    bool hit = false;
    for (const RamBreakpointType &entry : ram) {
        // The value before and after the link read tells a change; with no ReadIdmByte the value
        // stays, so there is no change and no hit.
        uint8_t &cell = CpuState.Iram[entry.Address].Value;
        const uint8_t before = cell;
        if (link.ReadIdmByte) link.ReadIdmByte(entry.Address);
        hit |= HardwareRamHits(entry, cell != before, cell);
    }
    for (const XramBreakpointType &entry : xram) {
        std::vector<uint8_t> &data = XdataMemory.Data.vec();
        // Grows the mirror so that the entry's cell exists before the read; the bounds check after
        // the read keeps the old value should the vector no longer reach the address.
        if (data.size() < entry.Address + 1u) data.resize(entry.Address + 1u, 0);
        const uint8_t before = data[entry.Address];
        if (link.ReadXdmByte) link.ReadXdmByte(entry.Address);
        const uint8_t now = entry.Address < data.size() ? data[entry.Address] : before;
        // Reads are not seen on a target, so read is always false here and Read and DataRead
        // conditions never hit.
        hit |= Hits(entry, now != before, false, now);
    }
    for (const SfrBreakpointType &entry : sfr) {
        uint8_t &cell = SfrAt(entry.Address).Value;
        const uint8_t before = cell;
        // SetSfrBreakpoint admits only 0x80..0xFF, so the 8-bit cast keeps the address.
        if (link.ReadSfrByte) link.ReadSfrByte(static_cast<uint8_t>(entry.Address));
        hit |= Hits(entry, cell != before, false, cell);
    }
    return hit;
}

} // namespace

bool SetRamBreakpoint(const RamBreakpointType &record) {
    return SetEntry(RamBreakpoints, record);
}

bool SetSfrBreakpoint(const SfrBreakpointType &record) {
    // The record is refused before the lock is taken, so an out-of-range address leaves the table
    // and the count as they were.
    if (record.Address < 0x80 || record.Address > 0xFF) return false;
    return SetEntry(SfrBreakpoints, record);
}

bool SetXramBreakpoint(const XramBreakpointType &record) {
    if (record.Address >= 0x1000000) return false;
    return SetEntry(XramBreakpoints, record);
}

bool FindRamBreakpoint(RamBreakpointType &record) {
    return FindEntry(RamBreakpoints, record);
}
bool FindSfrBreakpoint(SfrBreakpointType &record) {
    return FindEntry(SfrBreakpoints, record);
}
bool FindXramBreakpoint(XramBreakpointType &record) {
    return FindEntry(XramBreakpoints, record);
}

void ClearRamBreakpoints() {
    ClearTable(RamBreakpoints);
}
void ClearSfrBreakpoints() {
    ClearTable(SfrBreakpoints);
}
void ClearXramBreakpoints() {
    ClearTable(XramBreakpoints);
}

void SetCodeBreakpointFlag(BooleanTableType &table, uint32_t address, bool on) {
    if (address >= table.size()) return;
    // Relaxed is enough for the flag itself; its order against the rare bit comes from the release
    // fetch_or below. Clearing a flag never clears the bit; NoteCodeBreakpoints does that.
    std::atomic_ref<uint8_t>(table[address]).store(on ? 1 : 0, std::memory_order_relaxed);
    // Release: NoteCodeBreakpoints, which clears the bit before it scans, then sees this flag.
    if (on) RareStepFlags.fetch_or(RARE_CODE_BREAKPOINTS, std::memory_order_release);
}

void NoteCodeBreakpoints() {
    // Cleared first: a flag set during the scan sets the bit again after it.
    RareStepFlags.fetch_and(~uint32_t{RARE_CODE_BREAKPOINTS}, std::memory_order_acq_rel);
    // Bank tables are scanned only in a banked project (Banking 1).
    bool any = AnyFlagSet(SoftwareBreakpoints);
    if (ProjectSettings.Banking == 1)
        for (const BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
            any = any || AnyFlagSet(table);
    if (any) RareStepFlags.fetch_or(RARE_CODE_BREAKPOINTS, std::memory_order_relaxed);
}

void ClearSoftwareBreakpoints() {
    for (uint32_t i = 0; i < SoftwareBreakpoints.size(); ++i)
        SetCodeBreakpointFlag(SoftwareBreakpoints, i, false);
    if (ProjectSettings.Banking == 1)
        for (BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
            for (uint32_t i = 0; i < table.size(); ++i)
                SetCodeBreakpointFlag(table, i, false);
    // The loop above leaves RARE_CODE_BREAKPOINTS set; this works it out again and drops it when
    // no table holds a flag.
    NoteCodeBreakpoints();
}

void ClearOpcodeBreakpoints() {
    // The rare bit is not touched here, and NoteCodeBreakpoints does not scan opcode flags.
    for (uint32_t i = 0; i < OpcodeBreakpoints.size(); ++i)
        SetCodeBreakpointFlag(OpcodeBreakpoints, i, false);
}

void ClearHardwareBreakpoints() {
    PcBreakpoint.Enabled = 0;
    IdmHardBreakpoint.Read = IdmHardBreakpoint.Write = 0;
    XdmHardBreakpoint.Read = XdmHardBreakpoint.Write = 0;
    SfrHardBreakpoint.Read = SfrHardBreakpoint.Write = 0;
}

bool AnyBreakpointSet() {
    if (AnyFlagSet(SoftwareBreakpoints)) return true;
    // A run may enter another bank: the software breakpoints of every bank can stop it (else a run to
    // an address passes a breakpoint in the bank it enters).
    if (ProjectSettings.Banking == 1)
        for (const BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
            if (AnyFlagSet(table)) return true;
    std::lock_guard<std::mutex> lock(tablesLock);
    // Only write conditions count: a hardware run cannot see reads, so an entry with only Read or
    // DataRead could never stop it.
    const auto writes = [](const auto &entry) { return entry.Write == 1 || entry.DataWrite == 1; };
    return std::any_of(RamBreakpoints.begin(), RamBreakpoints.end(), writes) ||
           std::any_of(SfrBreakpoints.begin(), SfrBreakpoints.end(), writes) ||
           std::any_of(XramBreakpoints.begin(), XramBreakpoints.end(), writes);
}

void SetRunToAddress(uint32_t address) {
    // The address is stored before RunToArmed is set, and the rare bit makes the step test reach
    // RareBreakpointHit.
    RunToBreakpoint = address;
    RunToArmed = true;
    SetRareStepFlag(RARE_RUN_TO, true);
}

void ClearRunToAddress() {
    // RunToBreakpoint keeps its value; only the arming and the bit are dropped.
    RunToArmed = false;
    SetRareStepFlag(RARE_RUN_TO, false);
}

bool RareBreakpointHit(uint32_t pc) {
    // Target type 1 is a hardware project; any other value takes the simulator path.
    const bool hardware = ProjectSettings.TargetType == 1;
    bool hit = RunToArmed && pc == RunToBreakpoint;
    if (DataBreakpointEntries.load(std::memory_order_acquire) != 0) {
        // The entries compare the values the units left and the last step's marks.
        if (!hardware) {
            // In a simulator project, these calls run before the data test, which compares the
            // values the peripherals left and the marks of the step just made.
            CatchUpPeripherals();
            ShowAccessMarks();
        }
        hit |= hardware ? HardwareDataHit() : SimulatorDataHit();
    }
    // The hardware PC breakpoint counts only in a hardware project and only while Enabled is 1.
    if (hardware && PcBreakpoint.Enabled == 1 && pc == PcBreakpoint.Address) hit = true;
    return hit;
}

void ResetBreakpointUnit() {
    std::lock_guard<std::mutex> lock(tablesLock);
    // RARE_CODE_BREAKPOINTS is left alone, because the code flag tables are not part of
    // BreakpointGlobals.
    RestoreStart(BreakpointGlobals);
    SetRareStepFlag(RARE_RUN_TO | RARE_DATA_BREAKPOINTS, false);
}
