// The enabled states of the main window's commands, the step level and the status bar.
#include "app/model/vars.h"
#include <algorithm>
#include <gtest/gtest.h>

#include "app/main/CommandLine.h"
#include "app/main/Controls.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainState.h"

namespace {

// Builds an open project with every window built and the wizard ready. Hardware keeps its default,
// which the hardware tests below set to true, so this stands for a simulator project.
ControlInputs OpenSimulatorProject() {
    ControlInputs in;
    in.ProjectOpen = true;
    in.WindowBuilt.fill(true);
    in.WizardBuilt = true;
    return in;
}

} // namespace

// With no project, only New and Open are enabled. Reopen also needs a recent project, and none is
// given here.
TEST(Controls, NoProjectLeavesOnlyTheProjectCommands) {
    ControlInputs in;
    in.WindowBuilt.fill(true);
    in.WizardBuilt = true;
    const ControlStates c = ComputeControls(in);
    EXPECT_TRUE(c[CTL_NEW_PROJECT]);
    EXPECT_TRUE(c[CTL_OPEN_PROJECT]);
    EXPECT_FALSE(c[CTL_REOPEN_PROJECT]); // no recent project
    for (ControlId id : {CTL_CLOSE_PROJECT, CTL_RUN, CTL_STEP_INTO, CTL_STOP, CTL_RESET, CTL_SETTINGS,
                         CTL_TRACE, CTL_PROGRAM, CTL_INT, CTL_HARDWARE_BKT}) {
        EXPECT_FALSE(c[id]) << int(id);
    }
}

// New depends on the wizard being built, whether or not a project is open; Open does not depend on
// it at all.
TEST(Controls, CreateNewWaitsForTheWizard) {
    for (bool open : {false, true}) {
        ControlInputs in = OpenSimulatorProject();
        in.ProjectOpen = open;
        in.WizardBuilt = false;
        EXPECT_FALSE(ComputeControls(in)[CTL_NEW_PROJECT]) << open;
        EXPECT_TRUE(ComputeControls(in)[CTL_OPEN_PROJECT]) << open;
        in.WizardBuilt = true;
        EXPECT_TRUE(ComputeControls(in)[CTL_NEW_PROJECT]) << open;
    }
}

// Each listed command is enabled only while stopped, and Stop only while running. Trace opens a
// window, so it stays enabled either way.
TEST(Controls, RunningAndStoppedAreOpposite) {
    ControlInputs in = OpenSimulatorProject();
    const ControlId switched[] = {CTL_NEW_PROJECT, CTL_OPEN_PROJECT, CTL_CLOSE_PROJECT, CTL_RESET,
                                  CTL_STEP_OUT,    CTL_SKIP,         CTL_STEP_INTO,     CTL_STEP_OVER,
                                  CTL_RUN,         CTL_TRACE_ENABLE, CTL_SETTINGS};
    ControlStates stopped = ComputeControls(in);
    in.Running = true;
    ControlStates running = ComputeControls(in);
    for (ControlId id : switched) {
        EXPECT_TRUE(stopped[id]) << int(id);
        EXPECT_FALSE(running[id]) << int(id);
    }
    EXPECT_FALSE(stopped[CTL_STOP]);
    EXPECT_TRUE(running[CTL_STOP]);
    // Windows can still be opened while a command runs.
    EXPECT_TRUE(running[CTL_TRACE]);
}

// ProjectOpen is left false, so being stopped alone does not enable Run, Step Into, Reset or
// Settings.
TEST(Controls, AClosedProjectNeverComesBackEnabled) {
    // The end of a command after a failure closed the project: stopped, but no project.
    ControlInputs in;
    in.WindowBuilt.fill(true);
    in.Running = false;
    const ControlStates c = ComputeControls(in);
    EXPECT_FALSE(c[CTL_RUN]);
    EXPECT_FALSE(c[CTL_STEP_INTO]);
    EXPECT_FALSE(c[CTL_RESET]);
    EXPECT_FALSE(c[CTL_SETTINGS]);
}

// A hardware project enables Run and the hardware breakpoint dialog only once SessionAlive is set.
// The dialog also requires a hardware project, so turning Hardware off disables it even while a
// session is alive.
TEST(Controls, HardwareProjectNeedsALiveSession) {
    ControlInputs in = OpenSimulatorProject();
    in.Hardware = true;
    EXPECT_FALSE(ComputeControls(in)[CTL_RUN]);
    EXPECT_FALSE(ComputeControls(in)[CTL_HARDWARE_BKT]);
    in.SessionAlive = true;
    EXPECT_TRUE(ComputeControls(in)[CTL_RUN]);
    EXPECT_TRUE(ComputeControls(in)[CTL_HARDWARE_BKT]);
    // Each click makes a new dialog: an open one leaves the item enabled.
    in.WindowOpen[WK_BREAK] = true;
    EXPECT_TRUE(ComputeControls(in)[CTL_HARDWARE_BKT]);
    in.Hardware = false;
    EXPECT_FALSE(ComputeControls(in)[CTL_HARDWARE_BKT]);
}

// A hardware session offers the symbol explorer and the watch window for an OMF program only; the
// source window needs a loaded module in either kind of project.
TEST(Controls, SymbolsFollowTheFileTypeInAHardwareSession) {
    // Each row gives hardware, OMF program and loaded modules, then the expected state of symbols
    // and watch, then of source. In the two simulator rows, symbols follow HasModules: an OMF
    // program without modules leaves them off, and modules alone turn them on.
    struct Case {
        bool hardware, omf, modules;
        bool symbols, source;
    } const cases[] = {
        {true, true, false, true, false},   {true, true, true, true, true},
        {true, false, true, false, true},   {true, false, false, false, false},
        {false, true, false, false, false}, {false, false, true, true, true},
    };
    for (const Case &c : cases) {
        ControlInputs in = OpenSimulatorProject();
        in.Hardware = c.hardware;
        in.SessionAlive = true;
        in.OmfProgram = c.omf;
        in.HasModules = c.modules;
        const ControlStates states = ComputeControls(in);
        EXPECT_EQ(states[CTL_SYMBOL], c.symbols) << c.hardware << c.omf << c.modules;
        EXPECT_EQ(states[CTL_WATCH], c.symbols) << c.hardware << c.omf << c.modules;
        EXPECT_EQ(states[CTL_SOURCE], c.source) << c.hardware << c.omf << c.modules;
    }
}

// Each case enables some peripheral slots, and the listed controls must be the only ones enabled
// among the fourteen peripheral openers. TIMER2CC enables both Timer 2 and the CCU, while plain
// TIMER2 enables only Timer 2. UART0 enables its window and its terminal. The watchdog gets no
// window of its own, only the interrupt window.
TEST(Controls, PeripheralWindowsFollowTheCoreSlots) {
    struct Case {
        const char *name;
        std::vector<PeripheralIndex> slots;
        std::vector<ControlId> enabled;
    };
    const Case cases[] = {
        {"TIMER2CC only", {PI_TIMER2CC}, {CTL_TIMER2, CTL_CCU, CTL_INT}},
        {"TIMER2 only", {PI_TIMER2}, {CTL_TIMER2, CTL_INT}},
        {"UART0", {PI_UART0}, {CTL_UART0, CTL_UART0_TERM, CTL_INT}},
        {"WATCHDOG", {PI_WATCHDOG}, {CTL_INT}},
        {"ports and MDU", {PI_PORT1, PI_PORT3, PI_MDU}, {CTL_PORT1, CTL_PORT3, CTL_MDU, CTL_INT}},
    };
    const ControlId peripheral[] = {CTL_INT,    CTL_PORT0,  CTL_PORT1,      CTL_PORT2,     CTL_PORT3,
                                    CTL_TIMER0, CTL_TIMER1, CTL_TIMER2,     CTL_CCU,       CTL_UART0,
                                    CTL_UART1,  CTL_MDU,    CTL_UART0_TERM, CTL_UART1_TERM};
    for (const Case &c : cases) {
        ControlInputs in = OpenSimulatorProject();
        for (PeripheralIndex slot : c.slots)
            in.Peripherals[slot].Enabled = 1;
        const ControlStates states = ComputeControls(in);
        for (ControlId id : peripheral) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(states[id], expected) << c.name << " control " << int(id);
        }
    }
}

// An opener is disabled while its window is open or not yet built. The second half starts from a
// fresh input, so only the program window is missing there.
TEST(Controls, AnOpenOrMissingWindowDisablesItsOpener) {
    ControlInputs in = OpenSimulatorProject();
    EXPECT_TRUE(ComputeControls(in)[CTL_TRACE]);
    in.WindowOpen[WK_TRACE] = true;
    EXPECT_FALSE(ComputeControls(in)[CTL_TRACE]);
    in = OpenSimulatorProject();
    in.WindowBuilt[WK_PROGRAM] = false;
    EXPECT_FALSE(ComputeControls(in)[CTL_PROGRAM]);
    // Symbols, watch and source need debug information.
    EXPECT_FALSE(ComputeControls(in)[CTL_SYMBOL]);
    in.HasModules = true;
    EXPECT_TRUE(ComputeControls(in)[CTL_SYMBOL]);
    EXPECT_TRUE(ComputeControls(in)[CTL_SOURCE]);
}

// The line-level code is chosen only when line information exists and the program window does not
// decide. That means the program window is closed, or open but not current with the source window
// open. In the fifth row the program window is open and not current, but the source window is
// closed, so the instruction step is chosen.
TEST(StepLevel, SourceLevelUnlessTheProgramWindowDecides) {
    struct Case {
        bool lineInformation, prgOpen, prgCurrent, sourceOpen;
        uint8_t expected;
    };
    const Case cases[] = {
        {false, false, false, false, DC_STEP_INTO},    {true, false, false, false, DC_STEP_INTO_LINE},
        {true, true, true, true, DC_STEP_INTO},       // program window has the focus
        {true, true, false, true, DC_STEP_INTO_LINE}, // program window open, not current, source open
        {true, true, false, false, DC_STEP_INTO},     // program window open without the source window
        {true, false, false, true, DC_STEP_INTO_LINE},
    };
    for (const Case &c : cases) {
        StepLevelInputs in{c.lineInformation, c.prgOpen, c.prgCurrent, c.sourceOpen};
        EXPECT_EQ(ChooseStepCode(DC_STEP_INTO_LINE, DC_STEP_INTO, in), c.expected)
            << c.lineInformation << c.prgOpen << c.prgCurrent << c.sourceOpen;
    }
}

// The first argument selects panel 1's label, as Architecture does in the opening test, and the
// second fills the instruction count: 1 << 40 prints as 1099511627776. The speed rate is the
// fourth value divided by the third: 12 / 1 gives 12.000, 67 / 10 gives 6.700, and 1234567 / 10000
// = 123.4567 gives 123.460. When all counts are zero the rate is left blank.
TEST(StatusBar, CountersAndSpeedRate) {
    auto t = StatusBarTexts(1, 0, 0, 0);
    EXPECT_EQ(t[0], "Instruction cycles: 0");
    EXPECT_EQ(t[1], "Arvel clk periods: 0");
    EXPECT_EQ(t[2], "80C51 clk periods: 0");
    EXPECT_EQ(t[3], "Speed rate: ");
    EXPECT_EQ(StatusBarTexts(0, 1, 1, 12)[3], "Speed rate: 12.000");
    EXPECT_EQ(StatusBarTexts(2, 1, 10, 67)[3], "Speed rate: 6.700");
    EXPECT_EQ(StatusBarTexts(2, 1, 10, 67)[1], "Hollin clk periods: 10");
    EXPECT_EQ(StatusBarTexts(3, 1ull << 40, 1, 1)[0], "Instruction cycles: 1099511627776");
    EXPECT_EQ(StatusBarTexts(3, 0, 5, 0)[1], "Fenwick clk periods: 5");
    // Five significant digits, then three decimals.
    EXPECT_EQ(StatusBarTexts(0, 1, 10000, 1234567)[3], "Speed rate: 123.460");
}

// When a project has opened: a simulator project shows the labels alone, panel 1 with the core's
// clock periods; a hardware project over USB empties the panels; over RS-232 they stay as they are.
TEST(StatusBar, WhatAnOpeningShows) {
    // The test changes the shared ProjectSettings and CoreClkPeriods, then restores them at the
    // end for the tests that follow.
    const ProjectType saved = ProjectSettings;
    const uint64_t clocks = CoreClkPeriods;
    ProjectSettings.Architecture = 3;
    CoreClkPeriods = 12;
    const auto simulator = OpeningStatusBarTexts();
    ASSERT_TRUE(simulator);
    EXPECT_EQ(*simulator, (std::array<std::string, 4>{"Instruction cycles: ", "Fenwick clk periods: 12",
                                                      "80C51 clk periods: ", "Speed rate: "}));
    // TargetType 1 with QlbInterface 0 is the USB case, which returns four empty texts. Interfaces
    // 1 and 2 return a value that tests false.
    ProjectSettings.TargetType = 1;
    ProjectSettings.QlbInterface = 0;
    const auto usb = OpeningStatusBarTexts();
    ASSERT_TRUE(usb);
    EXPECT_EQ(*usb, (std::array<std::string, 4>{}));
    for (uint8_t com : {1, 2}) {
        ProjectSettings.QlbInterface = com;
        EXPECT_FALSE(OpeningStatusBarTexts()) << int(com);
    }
    ProjectSettings = saved;
    CoreClkPeriods = clocks;
}

// Values are rounded to five significant digits, then printed with three decimals. For example,
// 1234.5678 rounds to 1234.6, printed as 1234.600, and 12345.678 rounds to 12346, printed as
// 12346.000. 99999.6 rounds up to six digits and switches to exponent form, 1.0000E+05.
// 0.000123456 has no digit within three decimals, so it prints 0.000.
TEST(StatusBar, SpeedRateHasFiveSignificantDigitsAndThreeDecimals) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {12.0, "12.000"},        {6.7, "6.700"},           {1.0 / 3.0, "0.333"},    {2.0 / 3.0, "0.667"},
        {14.2857142, "14.286"},  {123.4567, "123.460"},    {1234.5678, "1234.600"}, {12345.678, "12346.000"},
        {99999.6, "1.0000E+05"}, {123456.0, "1.2346E+05"}, {0.000123456, "0.000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FixedPoint(c.value, 5, 3), c.text) << c.value;
}

// Switches match only in full and case-sensitively, at any place in the list: -OLDOMF and -oldomf2
// set nothing, and the argument x is ignored. Both flags start true, so each case also shows that
// parsing resets them.
TEST(CommandLine, OnlyTheExactSwitchesCount) {
    struct Case {
        std::vector<std::string> args;
        bool legacy, flash;
    };
    const Case cases[] = {
        {{"-oldomf"}, true, false},
        {{"-OLDOMF"}, false, false},
        {{"-oldomf2"}, false, false},
        {{"-flash"}, false, true},
        {{"x", "-flash", "-oldomf"}, true, true},
        {{}, false, false},
    };
    for (const Case &c : cases) {
        LegacySymbolMode = true;
        FlashDebugEnabled = true; // every opening clears them first
        SetCommandLine(c.args);
        ParseCommandLine();
        EXPECT_EQ(LegacySymbolMode, c.legacy);
        EXPECT_EQ(FlashDebugEnabled, c.flash);
    }
    // Leaves an empty command line behind, so later tests start from no switches.
    SetCommandLine({});
}
