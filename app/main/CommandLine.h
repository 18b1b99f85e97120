#pragma once
// The program's command-line switches, read again at every opening of a project.

#include <string>
#include <vector>

// The program's arguments after the program name.
void SetCommandLine(std::vector<std::string> arguments);
// Clears LegacySymbolMode and FlashDebugEnabled, then sets them from "-oldomf" and "-flash".
void ParseCommandLine();
