/*
 * Fills the editor hook table with lambdas that pass each editor request (hard breakpoints, break
 * status, memory and SFR writes, SFR byte reads) on to the matching target operation.
 */
#include "app/main/EditorTargetHooks.h"

#include "app/main/TargetOps.h"
#include "app/windows/EditorHooks.h"

void InstallEditorTargetHooks() {
    EditorHooks.TargetSetHardBreakpoints = [] { target::SetHardBreakpoints(); };
    EditorHooks.TargetReadBreakStatus = [] { target::ReadBreakStatus(); };
    EditorHooks.TargetWriteIdm = [](uint8_t address) { target::WriteIdm(address); };
    EditorHooks.TargetWriteXdm = [](uint32_t address) { target::WriteXdm(address); };
    EditorHooks.TargetWriteSfr = [](uint8_t address) { target::WriteSfr(address); };
    EditorHooks.TargetReadSfrByte = [](uint8_t address) { target::ReadSfrByte(address); };
}
