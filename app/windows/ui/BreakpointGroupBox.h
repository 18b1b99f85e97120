#pragma once
// The view of one BreakpointGroup: a group box with the Read and Write boxes, the Read Mask and
// Write Mask boxes right of a separator, the mask edit and, when the group has one, the address
// edit. The controls are named by prefix ("Soft", "Hard", "Idm", "Sfr", "Xdm") + "Read", "Write",
// "ReadMask", "WriteMask", "Mask", "MaskLabel", "Address". Shared by the memory cell editors, the
// SFR editor and the hardware breakpoint dialog.

#include <QGroupBox>

#include "app/windows/BreakpointGroup.h"

class QCheckBox;
class QLabel;
class ValueEditWidget;

class BreakpointGroupBox : public QGroupBox {
    Q_OBJECT

  public:
    BreakpointGroupBox(BreakpointGroup &group, const QString &prefix, const QString &caption,
                       EnterFocus enter, QWidget *parent);

    // Shows the group's state; the boxes are set without a click (the logic ran its rules).
    void Refresh();

    QCheckBox *ReadBox() const { return Read; }
    QCheckBox *WriteBox() const { return Write; }
    QCheckBox *ReadMaskBox() const { return ReadMask; }
    QCheckBox *WriteMaskBox() const { return WriteMask; }
    QLabel *MaskLabel() const { return MaskCaption; }
    ValueEditWidget *MaskEdit() const { return Mask; }
    ValueEditWidget *AddressEdit() const { return Address; }

  private:
    using ClickRule = void (*)(BreakpointGroup &, bool);
    QCheckBox *AddBox(const QString &name, const QString &caption, ClickRule click);

    BreakpointGroup &Group;
    QCheckBox *Read;
    QCheckBox *Write;
    QCheckBox *ReadMask;
    QCheckBox *WriteMask;
    QLabel *MaskCaption;
    ValueEditWidget *Mask;
    ValueEditWidget *Address = nullptr;
};
