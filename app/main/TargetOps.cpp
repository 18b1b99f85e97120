#include "app/main/TargetOps.h"

#include "app/model/vars.h"

TargetOpsType TargetOps;

namespace {
const GlobalResetEntry Reset{[] { RestoreStart(TargetOps); }};
} // namespace

namespace target {

bool Connected() {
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
bool TryReadStatus() {
    return TargetOps.TryReadStatus != nullptr && TargetOps.TryReadStatus();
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
void RemoveOpcodeBreakpoints() {
    if (TargetOps.RemoveOpcodeBreakpoints) TargetOps.RemoveOpcodeBreakpoints();
}
void SetOpcodeBreakpoint(uint32_t address) {
    if (TargetOps.SetOpcodeBreakpoint) TargetOps.SetOpcodeBreakpoint(address);
}
void ClearOpcodeBreakpoint(uint32_t address) {
    if (TargetOps.ClearOpcodeBreakpoint) TargetOps.ClearOpcodeBreakpoint(address);
}

} // namespace target
