/*
 * Lays out one BreakpointGroup's check boxes, mask edit and optional address edit at fixed
 * positions inside a group box, and keeps them in step with the group. Each user click or edit
 * exit calls the group's rule and then Refresh, which rewrites the visibility, enabled state and
 * check of all four boxes from the group's CheckBoxState records. The group is held by reference,
 * so it must outlive the box.
 */
#include "app/windows/ui/BreakpointGroupBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include "app/windows/ui/ValueEditWidget.h"

namespace {

// setChecked raises toggled but not clicked, so showing a state never reruns a click rule.
void Show(QCheckBox *box, const CheckBoxState &state) {
    box->setVisible(state.Visible);
    box->setEnabled(state.Enabled);
    box->setChecked(state.Checked);
}

} // namespace

BreakpointGroupBox::BreakpointGroupBox(BreakpointGroup &group, const QString &prefix, const QString &caption,
                                       EnterFocus enter, QWidget *parent)
    : QGroupBox(caption, parent), Group(group) {
    setObjectName(prefix + "Group");
    Read = AddBox(prefix + "Read", "Read", [](BreakpointGroup &g, bool checked) { g.ClickRead(checked); });
    Write =
        AddBox(prefix + "Write", "Write", [](BreakpointGroup &g, bool checked) { g.ClickWrite(checked); });
    ReadMask = AddBox(prefix + "ReadMask", "Read Mask",
                      [](BreakpointGroup &g, bool checked) { g.ClickReadMask(checked); });
    WriteMask = AddBox(prefix + "WriteMask", "Write Mask",
                       [](BreakpointGroup &g, bool checked) { g.ClickWriteMask(checked); });
    MaskCaption = new QLabel("Mask:", this);
    MaskCaption->setObjectName(prefix + "MaskLabel");
    Mask = new ValueEditWidget(group.Mask, enter, this);
    Mask->setObjectName(prefix + "Mask");
    connect(Mask, &ValueEditWidget::Left, this, [this] {
        Group.LeaveMask();
        Refresh();
    });
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);

    // The editors' groups are 313 wide; the dialog's groups add the address between the columns.
    const int maskColumn = group.Address ? 215 : 100;
    Read->setGeometry(8, 16, 80, 17);
    Write->setGeometry(8, 40, 80, 17);
    ReadMask->setGeometry(maskColumn, 16, 88, 17);
    WriteMask->setGeometry(maskColumn, 40, 88, 17);
    separator->setGeometry(maskColumn - 10, 14, 2, 44);
    MaskCaption->setGeometry(maskColumn + 96, 30, 36, 16);
    Mask->setGeometry(maskColumn + 134, 27, 41, 21);
    if (group.Address) {
        auto *label = new QLabel("Address:", this);
        label->setObjectName(prefix + "AddressLabel");
        label->setGeometry(80, 30, 50, 16);
        Address = new ValueEditWidget(*group.Address, enter, this);
        Address->setObjectName(prefix + "Address");
        Address->setGeometry(130, 27, 70, 21);
        connect(Address, &ValueEditWidget::Left, this, [this] {
            Group.LeaveAddress();
            Refresh();
        });
    }
    Refresh();
}

// The rule is a plain function pointer copied into the connection, so each box calls its own
// BreakpointGroup method on Group.
QCheckBox *BreakpointGroupBox::AddBox(const QString &name, const QString &caption, ClickRule click) {
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    connect(box, &QCheckBox::clicked, this, [this, click](bool checked) {
        click(Group, checked);
        Refresh();
    });
    return box;
}

void BreakpointGroupBox::Refresh() {
    Show(Read, Group.ReadBox);
    Show(Write, Group.WriteBox);
    Show(ReadMask, Group.ReadMaskBox);
    Show(WriteMask, Group.WriteMaskBox);
    Mask->Refresh();
    // Address stays null for groups without an address.
    if (Address != nullptr) Address->Refresh();
}
