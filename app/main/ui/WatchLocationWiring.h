#pragma once
// "Show Location" of the watch window reaching the memory windows: opened through the main window's
// opener when closed, else brought to the front, then the range marked blue.
#include <functional>

#include "app/main/Controls.h"

class QMdiArea;

void InstallWatchLocation(QMdiArea *area, const std::function<void(WindowKind)> &open);
