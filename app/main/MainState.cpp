#include "app/main/MainState.h"

#include <cstdio>

#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/RecentProjects.h"
#include "app/main/TargetOps.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

MainHooksType MainHooks;

namespace {
std::vector<std::string> CommandLine;
}

std::atomic<bool> &WindowOpenFlag(WindowKind kind) {
    switch (kind) {
    case WK_SFR:
        return SfrWinOpen;
    case WK_RAM:
        return RamWinOpen;
    case WK_XRAM:
        return XramWinOpen;
    case WK_PROGRAM:
        return PrgWinOpen;
    case WK_PORT0:
        return Port0WinOpen;
    case WK_PORT1:
        return Port1WinOpen;
    case WK_PORT2:
        return Port2WinOpen;
    case WK_PORT3:
        return Port3WinOpen;
    case WK_TIMER0:
        return Timer0WinOpen;
    case WK_TIMER1:
        return Timer1WinOpen;
    case WK_TIMER2:
        return Timer2WinOpen;
    case WK_CCU:
        return CCUnitWinOpen;
    case WK_UART0:
        return Uart0WinOpen;
    case WK_UART0_TERM:
        return Uart0TermOpen;
    case WK_UART1:
        return Uart1WinOpen;
    case WK_UART1_TERM:
        return Uart1TermOpen;
    case WK_MDU:
        return MDUWinOpen;
    case WK_INT:
        return IntWinOpen;
    case WK_TRACE:
        return TraceWinOpen;
    case WK_SOURCE:
        return SourceWinOpen;
    case WK_SYMBOL:
        return SymbolWinOpen;
    case WK_WATCH:
        return WatchWinOpen;
    case WK_BREAK:
        return BreakWinOpen;
    default:
        return SettingsWinOpen;
    }
}

ControlInputs CurrentControlInputs() {
    ControlInputs in;
    in.ProjectOpen = ProjectReady();
    in.Hardware = ProjectSettings.TargetType == 1;
    in.SessionAlive = target::Connected();
    in.Running = CommandRunning() || TargetReportsRunning();
    in.HasRecentProjects = HaveRecentProjects();
    in.HasModules = !ModuleTable.empty() || !DebugModules.empty();
    for (int i = 0; i < PERIPHERAL_COUNT; ++i)
        in.Peripherals[i] = CpuState.Peripherals[i];
    for (int k = 0; k < WK_COUNT; ++k)
        in.WindowOpen[k] = WindowOpenFlag(WindowKind(k));
    in.WindowBuilt = MainHooks.WindowBuilt;
    return in;
}

std::array<std::string, 4> StatusBarTexts(uint8_t architecture, uint64_t instructionCycles, uint64_t coreClk,
                                          uint64_t clk80C51) {
    static const char *const labels[] = {
        "Garret clk periods: ", "Arvel clk periods: ", "Hollin clk periods: ", "Fenwick clk periods: "};
    std::array<std::string, 4> texts;
    texts[0] = "Instruction cycles: " + std::to_string(instructionCycles);
    texts[1] = std::string(architecture < 4 ? labels[architecture] : labels[0]) + std::to_string(coreClk);
    texts[2] = "80C51 clk periods: " + std::to_string(clk80C51);
    texts[3] = "Speed rate: ";
    if (coreClk != 0) {
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "%.3f", double(clk80C51) / double(coreClk));
        texts[3] += ratio;
    }
    return texts;
}

std::array<std::string, 4> CurrentStatusBarTexts() {
    return StatusBarTexts(ProjectSettings.Architecture, InstructionCycles, CoreClkPeriods, Clk80C51Periods);
}

void SetCommandLine(std::vector<std::string> arguments) {
    CommandLine = std::move(arguments);
}

void ParseCommandLine() {
    LegacySymbolMode = false;
    FlashDebugEnabled = false;
    for (const std::string &argument : CommandLine) {
        if (argument == "-oldomf") LegacySymbolMode = true;
        if (argument == "-flash") FlashDebugEnabled = true;
    }
}
