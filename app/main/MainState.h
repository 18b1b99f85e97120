#pragma once
// The state the main window shows: the inputs of the enabled states and the status-bar texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/main/Controls.h"

// The enabled-state inputs from the globals of the running program.
ControlInputs CurrentControlInputs();

// A fixed-point number as the status bar shows it: rounded to `precision` significant digits, then
// written with `decimals` decimals; with more integer digits than `precision`, in scientific form.
std::string FixedPoint(double value, int precision, int decimals);

// Status bar panels 0 to 3 of a simulator project: instruction cycles, core clock periods (labelled
// by the architecture), 80C51 clock periods, and their ratio as FixedPoint(ratio, 5, 3)
// ("Speed rate: " alone while the core has run no clock period).
std::array<std::string, 4> StatusBarTexts(uint8_t architecture, uint64_t instructionCycles, uint64_t coreClk,
                                          uint64_t clk80C51);
std::array<std::string, 4> CurrentStatusBarTexts();
// Panels 0 to 3 when a project has opened: a simulator project shows the labels, panel 1 with the
// core clock periods; a hardware project over USB empties them; over RS-232 they stay (nothing).
std::optional<std::array<std::string, 4>> OpeningStatusBarTexts();
