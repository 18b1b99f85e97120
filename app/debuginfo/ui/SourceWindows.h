#pragma once
// The source window as the main window opens and refreshes it.

#include <cstdint>
#include <functional>

class QMdiArea;
class QMenu;
class TSourceForm;

// Opens the source window on `module`'s file (the first module's when the window opens without
// one) and shows the PC's line; an open window shows the module's file. `closed` runs after the
// window closed. When the file of a window not yet open is missing, the warning shows and no window
// is made (nullptr).
TSourceForm *OpenSourceWindow(QMdiArea *area, int module, const std::function<void()> &closed);

// The drop-down of the Source button: one item per module whose source file exists, captioned with
// the file's path; an item shows that file and repaints the gutter.
void FillSourceMenu(QMenu *menu, QMdiArea *area, const std::function<void()> &closed);

// After a debug command, a reset or a session start.
void SourceWindowRunUpdate();

// The hooks through which other windows repaint the gutter and refresh the window; marks the
// source window and the symbol explorers as built.
void InstallSourceWindowHooks();

// The symbol explorers' "Jump to Code": the address in the program window and its line
// highlighted in the source window (opened when needed).
void ShowSourceAddress(QMdiArea *area, std::uint32_t address, const std::function<void()> &closed);
