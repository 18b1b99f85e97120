// Runs a program to a stop address in s51 (the reference simulator) or in simrun (ours) and collects
// the final machine state in one shape, so that the two can be compared.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::difftest {

struct XramRange {
    uint32_t begin = 0; // first address
    uint32_t end = 0;   // one past the last address
};

struct MachineState {
    uint32_t pc = 0;
    uint64_t instructions = 0;    // s51: "Inst=", simrun: InstructionCycles
    uint64_t clk80c51Periods = 0; // s51: "Simulated N ticks", simrun: Clk80C51Periods
    std::array<uint8_t, 256> iram{};
    std::array<uint8_t, 128> sfr{}; // 0x80..0xFF
    std::vector<uint8_t> xram;      // the requested range
    uint32_t xramBegin = 0;

    uint8_t Sfr(uint8_t address) const { return sfr[address - 0x80]; }
};

struct RunResult {
    std::optional<MachineState> state; // empty on failure
    std::string error;                 // why it failed, with the tool's output
};

// s51 -t 8052 with a breakpoint at stopAddress. The dumps cover all internal RAM, the SFR space and xram.
RunResult RunS51(const std::string &ihxPath, uint32_t stopAddress, XramRange xram);

// simrun --arch ARCH --until stopAddress --xram BEGIN:END.
RunResult RunSimrun(const std::string &simrunPath, const std::string &arch, const std::string &imagePath,
                    uint32_t stopAddress, XramRange xram);

// Runs a shell command line; the exit status (or -1) and everything written to standard output.
struct CommandOutput {
    int exitStatus = -1;
    std::string text;
};
CommandOutput RunCommand(const std::string &commandLine);

// Single-quoted for the shell.
std::string ShellQuote(const std::string &text);

} // namespace vexo::difftest
