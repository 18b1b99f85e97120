#pragma once
// The command line of winview: the project, the options that hold for the whole run and the
// actions in the order given.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct WinviewAction {
    std::string Flag;    // "--open", "--cell", ...
    std::string Window;  // form class
    std::string Control; // objectName, "" for the window itself
    std::string Text;    // what follows "=" (caption, text, key, folder)
    uint64_t Number = 0; // address, row, count, milliseconds, index
    int Width = 0;       // --resize
    int Height = 0;
};

struct WinviewOptions {
    std::string Project;
    std::string CoreDir;
    int TimeoutSeconds = 30;
    std::optional<std::pair<uint32_t, uint32_t>> Xram;
    std::vector<WinviewAction> Actions;
};

// Decimal, or hexadecimal after "0x".
bool ParseNumber(const std::string &text, uint64_t &value);

// Returns an error message, or "" when the arguments were understood.
std::string ParseWinviewArguments(int argc, char **argv, WinviewOptions &options);
