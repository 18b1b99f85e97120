#pragma once
// The enabled state of the main window's commands, derived from the state of the program rather
// than switched on and off step by step: a failure that closed the project can never leave a
// command enabled. One control stands for a menu item and the tool button that does the same.

#include <array>
#include <cstdint>

#include "app/model/VexoTypes.h"

enum ControlId : uint8_t {
    CTL_NEW_PROJECT,    // NewProjectItem, NewProjectButton
    CTL_OPEN_PROJECT,   // OpenProjectItem, OpenProjectButton
    CTL_REOPEN_PROJECT, // ReopenProjectItem
    CTL_CLOSE_PROJECT,  // CloseProjectItem
    CTL_SETTINGS,       // SettingsItem
    CTL_SOURCE,         // SourceItem, SourceButton
    CTL_PROGRAM,        // ProgramCodeItem, ProgramButton
    CTL_RAM,
    CTL_XRAM,
    CTL_SFR,
    CTL_SYMBOL,
    CTL_WATCH,
    CTL_TRACE, // TraceItem, TraceButton
    CTL_UART0_TERM,
    CTL_UART1_TERM,
    CTL_SKIP,
    CTL_RUN,
    CTL_STEP_OUT,
    CTL_STEP_INTO,
    CTL_STEP_OVER,
    CTL_STOP,
    CTL_TRACE_ENABLE,
    CTL_RESET,
    CTL_HARDWARE_BKT,
    CTL_INT,
    CTL_PORT0,
    CTL_PORT1,
    CTL_PORT2,
    CTL_PORT3,
    CTL_TIMER0,
    CTL_TIMER1,
    CTL_TIMER2,
    CTL_CCU,
    CTL_UART0,
    CTL_UART1,
    CTL_MDU,
    CTL_COUNT,
};

// The debug windows that the main window opens (one per opener).
enum WindowKind : uint8_t {
    WK_SFR,
    WK_RAM,
    WK_XRAM,
    WK_PROGRAM,
    WK_PORT0,
    WK_PORT1,
    WK_PORT2,
    WK_PORT3,
    WK_TIMER0,
    WK_TIMER1,
    WK_TIMER2,
    WK_CCU,
    WK_UART0,
    WK_UART0_TERM,
    WK_UART1,
    WK_UART1_TERM,
    WK_MDU,
    WK_INT,
    WK_TRACE,
    WK_SOURCE,
    WK_SYMBOL,
    WK_WATCH,
    WK_BREAK,
    WK_SETTINGS,
    WK_COUNT,
};

// Everything the enabled states depend on.
struct ControlInputs {
    bool ProjectOpen = false;  // the opening completed its restore steps
    bool Hardware = false;     // TargetType 1
    bool SessionAlive = false; // hardware: the link is connected
    bool Running = false;      // a command runs (or the target reports running)
    bool HasRecentProjects = false;
    bool HasModules = false; // ModuleTable (debug information) is not empty
    bool OmfProgram = false; // the program's file type is 0 or 1 (OMF-51, OMF-251)
    CpuPeripheralsType Peripherals[PERIPHERAL_COUNT];
    std::array<bool, WK_COUNT> WindowOpen{};
    std::array<bool, WK_COUNT> WindowBuilt{}; // the program has this window
    bool WizardBuilt = false;                 // the program has the new-project wizard
};

using ControlStates = std::array<bool, CTL_COUNT>;

ControlStates ComputeControls(const ControlInputs &in);

// The control that opens a window, CTL_COUNT for none.
ControlId OpenerControl(WindowKind kind);
