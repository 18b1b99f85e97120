#pragma once
// What the memory windows ask of the program above them: the target operations they start and
// whether the project settings can open on their auto-refresh page. The main window fills these
// in; while an entry is empty its operation does nothing.

struct MemoryWindowHooksType {
    void (*TargetReadXdm)() = nullptr;            // reads the published external range
    void (*TargetSetHardBreakpoints)() = nullptr; // sends the four hardware records
    bool AutoRefreshPage = false;                 // "Auto refresh..." can open the settings
    // True while a command thread may change the model outside a hand-over to the main thread
    // (the simulator lengthens XdataMemory as it runs): the timer then leaves the model alone.
    bool (*ModelInUse)() = nullptr;
};
extern MemoryWindowHooksType MemoryWindowHooks;

void CallTargetReadXdm();
void CallTargetSetHardBreakpoints();
// A command runs (its edits wait), or the hook says the model is in use.
bool ModelInUse();
