// The probe's script: one command per line, "#" comments, numbers decimal or "0x" hex.
#pragma once

#include "tests/support/agsi-probe/probe.h"

#include <istream>
#include <string>

// Runs the script; false on a bad line, with "line N: ..." in `error`.
bool RunScript(std::istream &in, Probe &probe, std::string &error);
