#pragma once
// The sizes of forms and windows. The forms were drawn for the fonts of another system: at a wider font
// (this platform's default, or one the user chose larger) a given size may cut a label, a tab, a button
// or a grid's column. A given size holds while the content fits in it; where it does not, the form grows
// to what its content asks for.
// A window opens inside the available area of its screen (clear of the screen's edges and panels). Where
// its content is larger than that area (a large font, a small screen, a high resolution that Qt scales),
// the content scrolls in a window as large as the area allows, and Tab scrolls each control it reaches
// into view; the buttons that end the form (a row of push buttons or a button box, last in its layout: OK,
// Cancel, Back, Next) stay in view below the scroll area. A scroll bar shows only in a direction the
// content scrolls in, and only where it does not fit by more than a pixel of the window's. A window whose
// content fits is left as it is. What lies inside the area is the window's frame, title bar included, in
// the screen's pixels (a scaled window's pixels are rounded to them): where a window manager frames a
// window only once it is shown (X11), the window is placed again, where the program placed its frame, and
// fitted for its frame once the window manager has framed it. A form's size is fixed (its least and
// largest size alike), and so the window manager is told it.

#include <QSize>

class QTableView;
class QWidget;

// In place of `form->setFixedSize(size)`: the form is fixed at `size` now, and whenever it is shown or
// its layout asks anew it is fixed at `size` grown, in each direction its content needs, to the size
// its layout asks for. Its tab widgets show every tab whole. A form without a layout keeps `size`. A form
// shown as a window is kept inside its screen as said above, and stays fixed.
void SetFormSize(QWidget *form, QSize size);

// For a dialog its layout sizes and the user does not (a dialog built from a table of controls): whenever
// it is shown or its layout asks anew it is fixed at the size its layout asks for and kept inside its
// screen as said above.
void FitOnScreen(QWidget *window);

// The window, placed by the program (a place kept from a larger screen, or from a screen no longer
// there), is moved inside the available area of the screen it is on now; a window of SetFormSize or
// FitOnScreen is fitted anew for that screen, any other one shrunk where it is larger than the area.
void KeepOnScreen(QWidget *window);

// In place of `form->setMinimumSize(least)` for a form the user sizes: the least size is `least` grown,
// in each direction its content needs, to the least its layout can live with, whenever the layout asks
// anew.
void SetLeastSize(QWidget *form, QSize least);

// The grid shows its columns whole: its least width is that of its columns (a stretched last column as
// wide as its header and its widest cell), its frame, its row header and its vertical scroll bar, kept
// whenever a column's width changes. A window around it then opens wide enough for every column.
void KeepColumnsWhole(QTableView *grid);
