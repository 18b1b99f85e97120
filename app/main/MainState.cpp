/*
 * Gathers what the main window shows from the program's globals. CurrentControlInputs copies the
 * project, target, run, peripheral and window state into a ControlInputs for the enabled-state
 * rules. The status-bar functions format the cycle counters through StatusBarTexts, which uses
 * FixedPoint for the speed rate.
 */
#include "app/main/MainState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectSession.h"
#include "app/main/RecentProjects.h"
#include "app/main/TargetOps.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

std::string FixedPoint(double value, int precision, int decimals) {
    char text[64];
    // Rounded to `precision` significant digits first: 123.4567 shows as "123.460".
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    const double rounded = std::strtod(text, nullptr);
    // Rounding can leave more integer digits than `precision`. For example, 123456.7 with
    // precision 5 rounds to 123460, which is at least 100000, so it prints as 1.2346E+05.
    if (std::fabs(rounded) >= std::pow(10.0, precision)) {
        std::snprintf(text, sizeof text, "%.*E", precision - 1, value);
    } else {
        std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    }
    return text;
}

ControlInputs CurrentControlInputs() {
    ControlInputs in;
    in.ProjectOpen = ProjectReady();
    in.Hardware = ProjectSettings.TargetType == 1;
    in.SessionAlive = target::Connected();
    // Either a command in progress or a target that reports itself running counts as running.
    in.Running = CommandRunning() || TargetReportsRunning();
    in.HasRecentProjects = HaveRecentProjects();
    in.HasModules = !ModuleTable.empty() || !DebugModules.empty();
    in.OmfProgram = ProjectSettings.FileType == 0 || ProjectSettings.FileType == 1;
    for (int i = 0; i < PERIPHERAL_COUNT; ++i)
        in.Peripherals[i] = CpuState.Peripherals[i];
    for (int k = 0; k < WK_COUNT; ++k)
        in.WindowOpen[k] = WindowOpenFlag(WindowKind(k));
    in.WindowBuilt = MainHooks.WindowBuilt;
    in.WizardBuilt = MainHooks.WizardBuilt;
    return in;
}

std::array<std::string, 4> StatusBarTexts(uint8_t architecture, uint64_t instructionCycles, uint64_t coreClk,
                                          uint64_t clk80C51) {
    static const char *const labels[] = {
        "Garret clk periods: ", "Arvel clk periods: ", "Hollin clk periods: ", "Fenwick clk periods: "};
    std::array<std::string, 4> texts;
    texts[0] = "Instruction cycles: " + std::to_string(instructionCycles);
    // An architecture code above 3 takes the first label instead of reading past the table.
    texts[1] = std::string(architecture < 4 ? labels[architecture] : labels[0]) + std::to_string(coreClk);
    texts[2] = "80C51 clk periods: " + std::to_string(clk80C51);
    texts[3] = "Speed rate: ";
    // A zero core count leaves the rate empty instead of dividing by zero. For example, 1200 80C51
    // periods over 100 core periods give 12.000.
    if (coreClk != 0) texts[3] += FixedPoint(double(clk80C51) / double(coreClk), 5, 3);
    return texts;
}

std::array<std::string, 4> CurrentStatusBarTexts() {
    return StatusBarTexts(ProjectSettings.Architecture, InstructionCycles, CoreClkPeriods, Clk80C51Periods);
}

std::optional<std::array<std::string, 4>> OpeningStatusBarTexts() {
    if (ProjectSettings.TargetType == 1) {
        // Interface 0 gets four empty texts. Any other interface returns nothing, so the bar keeps
        // its current texts.
        if (ProjectSettings.QlbInterface == 0) return std::array<std::string, 4>{};
        return std::nullopt;
    }
    // Only the core clock count is kept. The other three panels are reset to their bare labels,
    // which also clears the 0.000 rate a nonzero core count would have produced.
    std::array<std::string, 4> texts = StatusBarTexts(ProjectSettings.Architecture, 0, CoreClkPeriods, 0);
    texts[0] = "Instruction cycles: ";
    texts[2] = "80C51 clk periods: ";
    texts[3] = "Speed rate: ";
    return texts;
}
