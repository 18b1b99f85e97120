#pragma once
// The state the main window shows: the inputs of the enabled states, the status-bar texts and the
// command-line switches.

#include <array>
#include <string>
#include <vector>

#include "app/main/Controls.h"

// The enabled-state inputs from the globals of the running program.
ControlInputs CurrentControlInputs();

// Status bar panels 0 to 3 of a simulator project: instruction cycles, core clock periods (labelled
// by the architecture), 80C51 clock periods, and their ratio with three decimals ("Speed rate: "
// alone while the core has run no clock period).
std::array<std::string, 4> StatusBarTexts(uint8_t architecture, uint64_t instructionCycles, uint64_t coreClk,
                                          uint64_t clk80C51);
std::array<std::string, 4> CurrentStatusBarTexts();

// The program's arguments after the program name; read by ParseCommandLine at every opening.
void SetCommandLine(std::vector<std::string> arguments);
// Clears LegacySymbolMode and FlashDebugEnabled, then sets them from "-oldomf" and "-flash".
void ParseCommandLine();
