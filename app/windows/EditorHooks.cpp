/*
 * Defines the EditorHooks instance, which a program reset restores to its start state.
 */
#include "app/windows/EditorHooks.h"

#include "app/model/RestoreStart.h"
#include "app/model/vars.h"

EditorHooksType EditorHooks;

namespace {
const GlobalResetEntry Reset{[] { RestoreStart(EditorHooks); }, GlobalResetKind::Program};
} // namespace
