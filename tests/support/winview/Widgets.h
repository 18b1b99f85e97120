#pragma once
// How winview sees the windows: an open window by its form class (the widget of an MDI child, a
// top-level tool window or dialog, or a panel of the main window), a control by its objectName.
//
// Memory grids are item views that carry the dynamic property "vexoAddressRole": the item data
// role that gives a cell's memory address (unsigned; no value for cells that are no memory, such
// as an ASCII column). Optional: "vexoMarkRole", the role giving a cell's corner mark ("soft",
// "hard" or empty), and "vexoAddressDigits", the hex digits of the addresses it prints (default 2).

#include <QString>
#include <string>
#include <vector>

class QAbstractItemView;
class QModelIndex;
class QObject;
class QWidget;

struct OpenWindow {
    std::string Class;
    QWidget *Form = nullptr;  // the form
    QWidget *Frame = nullptr; // what is moved, resized and grabbed: the MDI child or the form
};

// The open windows: MDI children first, then top-level tool windows and dialogs.
std::vector<OpenWindow> OpenWindows();
// The open window of that class, else the main window (TMainForm) or one of its panels (TRegsFrame);
// none: Form nullptr.
OpenWindow FindWindow(const std::string &className);
// A widget or an action of that objectName inside the window; "grid" also names the window's
// first item view.
QObject *FindControl(QWidget *form, const std::string &id);
// The window's first memory grid, else nullptr.
QAbstractItemView *MemoryGrid(QWidget *form);
// The memory grid's cell of that address, invalid when the grid shows none.
QModelIndex CellOfAddress(QAbstractItemView *grid, uint64_t address);
// Prints the keys of one window: window=, caption=, its named controls and its grids.
void DumpWindow(const OpenWindow &window);
// Captions without mnemonic marks.
QString PlainCaption(const QString &text);
