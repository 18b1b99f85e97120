#pragma once
// The main window's window kinds of the register windows.

#include "app/main/Controls.h"
#include "app/windows/RegisterWindow.h"

// The register window of `kind`; RW_SFR for a kind that is no register window.
RegWinId RegisterWindowOf(WindowKind kind);
