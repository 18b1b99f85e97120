#pragma once
// The sizes of forms and windows. The forms were drawn for the fonts of another system: at a wider font
// (this platform's default, or one the user chose larger) a given size may cut a label, a tab, a button
// or a grid's column. A given size holds while the content fits in it; where it does not, the form grows
// to what its content asks for.

#include <QSize>

class QTableView;
class QWidget;

// In place of `form->setFixedSize(size)`: the form is fixed at `size` now, and whenever it is shown or
// its layout asks anew it is fixed at `size` grown, in each direction its content needs, to the size
// its layout asks for. Its tab widgets show every tab whole. A form without a layout keeps `size`.
void SetFormSize(QWidget *form, QSize size);

// In place of `form->setMinimumSize(least)` for a form the user sizes: the least size is `least` grown,
// in each direction its content needs, to the least its layout can live with, whenever the layout asks
// anew.
void SetLeastSize(QWidget *form, QSize least);

// The grid shows its columns whole: its least width is that of its columns (a stretched last column as
// wide as its header and its widest cell), its frame, its row header and its vertical scroll bar, kept
// whenever a column's width changes. A window around it then opens wide enough for every column.
void KeepColumnsWhole(QTableView *grid);
