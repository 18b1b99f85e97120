/*
 * Holds the one hook table and restores it to its starting contents on a program reset. Each call
 * goes through only when the main window has filled its entry; an empty ModelInUse hook counts as
 * false.
 */
#include "app/windows/MemoryWindowHooks.h"

#include "app/model/ModelEdits.h"
#include "app/model/vars.h"

MemoryWindowHooksType MemoryWindowHooks;

namespace {
const GlobalResetEntry Reset{[] { RestoreStart(MemoryWindowHooks); }, GlobalResetKind::Program};
} // namespace

void CallTargetReadXdm() {
    if (MemoryWindowHooks.TargetReadXdm) MemoryWindowHooks.TargetReadXdm();
}

void CallTargetSetHardBreakpoints() {
    if (MemoryWindowHooks.TargetSetHardBreakpoints) MemoryWindowHooks.TargetSetHardBreakpoints();
}

bool ModelInUse() {
    return EditsWaitForCommand() || (MemoryWindowHooks.ModelInUse && MemoryWindowHooks.ModelInUse());
}
