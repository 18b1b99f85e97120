#pragma once
// What the memory cell editors, the SFR editor and the hardware breakpoint dialog ask of the
// target link and of the other windows. The main window fills these in (the target operations
// from its target link); tests fill in recorders. Every hook runs on the main thread, except the
// target reads and writes of an edit made while a command runs, which the command makes when it writes
// the edit (ModelEdits). A hook may be empty, in which case the call does nothing.

#include <cstdint>
#include <functional>

struct EditorHooksType {
    // Target operations of hardware projects.
    std::function<void()> TargetSetHardBreakpoints; // the four hardware records
    std::function<void()> TargetReadBreakStatus;    // RS-232: the target's records back
    std::function<void(uint8_t)> TargetWriteIdm;
    std::function<void(uint32_t)> TargetWriteXdm;
    std::function<void(uint8_t)> TargetWriteSfr;
    std::function<void(uint8_t)> TargetReadSfrByte; // into CpuState
    // Views, each called only while its window is open.
    std::function<void()> RamWindowResizeUpdate;
    std::function<void()> RamWindowBreakUpdate;
    std::function<void()> XramWindowResetUpdate;
    std::function<void()> XramWindowBreakUpdate;
    std::function<void()> SfrWindowResizeUpdate;
    std::function<void()> SfrWindowBreakUpdate;
    std::function<void()> WatchRunUpdate; // the watch window of the symbol model in use
    std::function<void()> ProgramRunUpdate;
    std::function<void()> SourceRunUpdate;
    std::function<void()> ProgramRepaint; // the gutters, after a code breakpoint changed
    std::function<void()> SourceRepaint;
    // Always called.
    std::function<void()> RegsValueUpdate;      // the registers panel
    std::function<void()> RefreshRegisterViews; // the panel and every open register view
};

extern EditorHooksType EditorHooks;

// Runs the hook when it is set.
template <class Hook, class... Args> void RunEditorHook(const Hook &hook, Args... args) {
    if (hook) hook(args...);
}
