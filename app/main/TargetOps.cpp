/*
 * Holds the one TargetOps table and wraps each entry in a target:: function that tests the pointer
 * before calling. A build or test without the link therefore runs every operation as a no-op.
 * Connected then reads false, and TryReadStatus gives nothing, as if the link were busy.
 * ReadXdmWindow reads only while the XDATA window reports a range. A global reset entry of the
 * Program kind calls RestoreStart with the table.
 */
#include "app/main/TargetOps.h"

#include "app/model/vars.h"
#include "app/windows/XramWindow.h"

// Every entry starts null from the member defaults until InstallTargetLink fills the table.
TargetOpsType TargetOps;

namespace {
// The lambda reads TargetOps when the reset runs, not when the entry is built, so entries
// installed afterwards are used.
const GlobalResetEntry Reset{[] { RestoreStart(TargetOps); }, GlobalResetKind::Program};
} // namespace

namespace target {

bool Connected() {
    // The null test short-circuits, so a missing LinkAlive is never called and counts as
    // disconnected.
    return TargetOps.LinkAlive != nullptr && TargetOps.LinkAlive();
}
void Go() {
    if (TargetOps.Go) TargetOps.Go();
}
void Halt() {
    if (TargetOps.Halt) TargetOps.Halt();
}
void Step() {
    if (TargetOps.Step) TargetOps.Step();
}
void RunTo(uint32_t address) {
    if (TargetOps.RunTo) TargetOps.RunTo(address);
}
void Reset() {
    if (TargetOps.Reset) TargetOps.Reset();
}
void ReadStatus() {
    if (TargetOps.ReadStatus) TargetOps.ReadStatus();
}
std::optional<uint8_t> TryReadStatus() {
    // An empty entry gives nullopt, the same answer as a busy link, so pollers just skip the
    // round.
    if (TargetOps.TryReadStatus == nullptr) return std::nullopt;
    return TargetOps.TryReadStatus();
}
void ReadPc() {
    if (TargetOps.ReadPc) TargetOps.ReadPc();
}
void ReadIdm() {
    if (TargetOps.ReadIdm) TargetOps.ReadIdm();
}
void ReadSfrs() {
    if (TargetOps.ReadSfrs) TargetOps.ReadSfrs();
}
void ReadXdm(uint32_t address, uint32_t count) {
    if (TargetOps.ReadXdm) TargetOps.ReadXdm(address, count);
}

void ReadXdmWindow() {
    // The count is the difference of the two bounds, e.g. a window from 0x0100 to 0x01FF reads
    // 0xFF bytes starting at 0x0100; a closed window reads nothing.
    if (const std::optional<XramRangeType> range = XramReadRange())
        ReadXdm(range->XramLowAddr, range->XramHighAddr - range->XramLowAddr);
}
void ReadBankSelect() {
    if (TargetOps.ReadBankSelect) TargetOps.ReadBankSelect();
}
void WritePc() {
    if (TargetOps.WritePc) TargetOps.WritePc();
}
void WriteIdm(uint8_t address) {
    if (TargetOps.WriteIdm) TargetOps.WriteIdm(address);
}
void WriteSfr(uint8_t address) {
    if (TargetOps.WriteSfr) TargetOps.WriteSfr(address);
}
void SetHardBreakpoints() {
    if (TargetOps.SetHardBreakpoints) TargetOps.SetHardBreakpoints();
}
void WriteXdm(uint32_t address) {
    if (TargetOps.WriteXdm) TargetOps.WriteXdm(address);
}
void ReadBreakStatus() {
    if (TargetOps.ReadBreakStatus) TargetOps.ReadBreakStatus();
}
void RemoveOpcodeBreakpoints() {
    if (TargetOps.RemoveOpcodeBreakpoints) TargetOps.RemoveOpcodeBreakpoints();
}
void SetOpcodeBreakpoint(uint32_t address) {
    if (TargetOps.SetOpcodeBreakpoint) TargetOps.SetOpcodeBreakpoint(address);
}
void ClearOpcodeBreakpoint(uint32_t address) {
    if (TargetOps.ClearOpcodeBreakpoint) TargetOps.ClearOpcodeBreakpoint(address);
}

// The bank, CPU, ALU, port, timer and UART reads refresh the views during a run, each a no-op
// while its entry is empty.
void ReadBank0() {
    if (TargetOps.ReadBank0) TargetOps.ReadBank0();
}
void ReadBank1() {
    if (TargetOps.ReadBank1) TargetOps.ReadBank1();
}
void ReadBank2() {
    if (TargetOps.ReadBank2) TargetOps.ReadBank2();
}
void ReadBank3() {
    if (TargetOps.ReadBank3) TargetOps.ReadBank3();
}
void ReadCpuRegs() {
    if (TargetOps.ReadCpuRegs) TargetOps.ReadCpuRegs();
}
void ReadAluRegs() {
    if (TargetOps.ReadAluRegs) TargetOps.ReadAluRegs();
}
void ReadPort0() {
    if (TargetOps.ReadPort0) TargetOps.ReadPort0();
}
void ReadPort1() {
    if (TargetOps.ReadPort1) TargetOps.ReadPort1();
}
void ReadPort2() {
    if (TargetOps.ReadPort2) TargetOps.ReadPort2();
}
void ReadPort3() {
    if (TargetOps.ReadPort3) TargetOps.ReadPort3();
}
void ReadTimer0() {
    if (TargetOps.ReadTimer0) TargetOps.ReadTimer0();
}
void ReadTimer1() {
    if (TargetOps.ReadTimer1) TargetOps.ReadTimer1();
}
void ReadUart0() {
    if (TargetOps.ReadUart0) TargetOps.ReadUart0();
}
// FetchWatchMemory serves the legacy watch list, FetchWatchDebugMemory the debug watch list.
void FetchWatchMemory() {
    if (TargetOps.FetchWatchMemory) TargetOps.FetchWatchMemory();
}
void FetchWatchDebugMemory() {
    if (TargetOps.FetchWatchDebugMemory) TargetOps.FetchWatchDebugMemory();
}
void ReadSfrByte(uint8_t address) {
    if (TargetOps.ReadSfrByte) TargetOps.ReadSfrByte(address);
}

} // namespace target
