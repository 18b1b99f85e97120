#pragma once
// The images of the main window's tool buttons, painted here: a glyph for the project and run
// commands, a coloured tile with a short label for the windows.

#include <QIcon>

#include "app/main/Controls.h"

// The image of the command's tool button; `alternate` picks the second image of a switch (the
// software trace while it is on).
QIcon ToolButtonIcon(ControlId id, bool alternate = false);
