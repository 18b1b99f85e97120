#pragma once
// The source window as the main window opens and refreshes it.

#include <cstdint>
#include <functional>

class QMdiArea;
class QMenu;
class TSourceForm;

// The Source button: a window not yet open opens on `module`'s file (the first module's for -1) and
// shows the PC's line; an open window only comes to the front. `closed` runs after the window
// closed. When the file of a window not yet open is missing, the warning shows and no window is
// made (nullptr).
TSourceForm *OpenSourceWindow(QMdiArea *area, int module, const std::function<void()> &closed);

// A Source menu item: the window (made when none is open) shows `module`'s file, loaded again when
// it is the one on show, with no line highlighted; the PC's line is not looked for.
TSourceForm *ShowSourceFile(QMdiArea *area, int module, const std::function<void()> &closed);

// The drop-down of the Source button: one item per module whose source file exists, captioned with
// the file's path; an item shows that file and repaints the gutter.
void FillSourceMenu(QMenu *menu, QMdiArea *area, const std::function<void()> &closed);

// After a debug command, a reset or a session start.
void SourceWindowRunUpdate();

// The hooks through which other windows repaint the gutter and refresh the window; marks the
// source window and the symbol explorers as built.
void InstallSourceWindowHooks();

// The symbol explorers' "Jump to Code", in the source window: the line the address starts,
// highlighted, its module's file loaded first when another is on show (the window opened when
// needed, without looking for the PC's line).
void ShowSourceAddress(QMdiArea *area, std::uint32_t address, const std::function<void()> &closed);
