#pragma once
// The fixed size of a form. The forms were drawn for the fonts of another system: at a wider font
// (this platform's default, or one the user chose larger) the given size may cut a label, a tab or a
// button. The given size holds while the form's content fits in it; where it does not, the form grows
// to what its layout asks for, and stays fixed there.

#include <QSize>

class QWidget;

// In place of `form->setFixedSize(size)`: the form is fixed at `size` now, and whenever it is shown or
// its layout asks anew it is fixed at `size` grown, in each direction its content needs, to the size
// its layout asks for. Its tab widgets show every tab whole. A form without a layout keeps `size`.
void SetFormSize(QWidget *form, QSize size);
