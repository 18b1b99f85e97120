// The probe's script: one command per line, "#" comments, numbers decimal or "0x" hex.
#pragma once

#include "tests/support/agsi-probe/probe.h"

#include <istream>
#include <string>

// Applies the host settings that must precede the library's initialisation: the script's `watch-answer`
// lines before its first other command. False on a bad one, with "line N: ..." in `error`.
bool ApplyHostSettings(std::istream &in, Probe &probe, std::string &error);

// Runs the script, past those settings where `settingsApplied` (agsi-view applies none); false on a bad
// line, with "line N: ..." in `error`.
bool RunScript(std::istream &in, Probe &probe, std::string &error, bool settingsApplied = true);
