/*
 * Stores the program's arguments and derives two mode flags from them. Both flags are cleared
 * first, so every parse follows the stored arguments alone.
 */
#include "app/main/CommandLine.h"

#include "app/model/vars.h"

namespace {

std::vector<std::string> Arguments;

const GlobalResetEntry Reset{[] { RestoreStart(Arguments); }, GlobalResetKind::Program};

} // namespace

void SetCommandLine(std::vector<std::string> arguments) {
    Arguments = std::move(arguments);
}

void ParseCommandLine() {
    LegacySymbolMode = false;
    FlashDebugEnabled = false;
    for (const std::string &argument : Arguments) {
        // Any other argument is ignored, and repeating a switch changes nothing.
        if (argument == "-oldomf") LegacySymbolMode = true;
        if (argument == "-flash") FlashDebugEnabled = true;
    }
}
