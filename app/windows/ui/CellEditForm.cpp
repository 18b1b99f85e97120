/*
 * Builds the modeless cell editor for internal RAM, external RAM or an SFR over a CellEditor it
 * owns: a value edit with eight bit boxes, then software and hardware BreakpointGroupBox views
 * over the editor's Soft and Hard records. Each user action calls a CellEditor rule and then
 * Refresh, which rewrites every control from the editor's state. OpenCellEditor asks BeginCellEdit
 * first, and OK closes only when CellEditor::Ok accepts.
 */
#include "app/windows/ui/CellEditForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/windows/ui/BreakpointGroupBox.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "platform/qt/form_size.h"

TCellEditForm::TCellEditForm(CellKind kind, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Editor(std::make_unique<CellEditor>(kind)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kind == CellKind::Ram    ? "RamEditForm"
                  : kind == CellKind::Xram ? "XramEditForm"
                                           : "SfrEditForm");
    setWindowTitle(QString::fromStdString(Editor->Caption()));
    SetFormSize(this, {328, 253});
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto *value = new QGroupBox("Value", this);
    value->setGeometry(8, 8, 313, 57);
    ValueEdit = new ValueEditWidget(Editor->Value, CellEditor::Enter(), value);
    ValueEdit->setObjectName("ValueEdit");
    ValueEdit->setGeometry(8, 24, 41, 21);
    ValueEdit->setToolTip(QString::fromStdString(Editor->ValueHint));
    connect(ValueEdit, &ValueEditWidget::Left, this, [this] {
        Editor->LeaveValue();
        Refresh();
    });
    SfrName = new QLabel(QString::fromStdString(Editor->SfrName), value);
    SfrName->setObjectName("SfrName");
    SfrName->setGeometry(52, 26, 72, 16);
    SfrName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SfrName->setStyleSheet("color: rgb(85, 85, 85); font-weight: bold;");
    SfrName->setVisible(kind == CellKind::Sfr);
    auto *bitsLabel = new QLabel("Bits:", value);
    bitsLabel->setGeometry(132, 30, 28, 16);
    // Bit 7 is leftmost: left = 164 + (7 - bit) * 18 gives 164 for bit 7 and 290 for bit 0, with
    // each number label 3 pixels right of its box.
    for (int bit = 7; bit >= 0; --bit) {
        const int left = 164 + (7 - bit) * 18;
        auto *number = new QLabel(QString::number(bit), value);
        number->setGeometry(left + 3, 12, 10, 14);
        Bits[bit] = new QCheckBox(value);
        Bits[bit]->setObjectName(QString("Bit%1").arg(bit));
        Bits[bit]->setGeometry(left, 28, 17, 17);
        Bits[bit]->setToolTip(QString::fromStdString(Editor->BitHints[bit]));
        // After the editor's bit rule, Refresh shows the resulting byte in the value edit as well.
        connect(Bits[bit], &QCheckBox::clicked, this, [this, bit](bool checked) {
            Editor->ClickBit(bit, checked);
            Refresh();
        });
    }

    Soft = new BreakpointGroupBox(Editor->Soft, "Soft", "Software Breakpoint", CellEditor::Enter(), this);
    Soft->setGeometry(8, 67, 313, 65);
    Hard = new BreakpointGroupBox(Editor->Hard, "Hard", "Hardware Breakpoint", CellEditor::Enter(), this);
    Hard->setGeometry(8, 139, 313, 65);
    // Hardware projects: the software group offers only the write conditions, in the middle.
    Soft->WriteBox()->setText(QString::fromStdString(Editor->SoftWriteCaption));
    Soft->WriteMaskBox()->setText(QString::fromStdString(Editor->SoftWriteMaskCaption));
    // The move runs once here; Refresh only shows, enables and checks the boxes, so the moved
    // positions stay.
    if (!Editor->Soft.ReadBox.Visible) {
        Soft->WriteBox()->move(Soft->WriteBox()->x(), 26);
        Soft->WriteMaskBox()->move(Soft->WriteMaskBox()->x(), 26);
    }
    // The group's Refresh never touches the mask label, so this visibility holds while the dialog
    // is open.
    Soft->MaskLabel()->setVisible(Editor->SoftMaskLabelVisible);

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(47, 216, 75, 25);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(214, 216, 75, 25);
    for (QPushButton *button : {OkButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    // Opened during a command: the byte comes with the command's next hand-over.
    Editor->ValueRead = [this] { Refresh(); };
    Refresh();
}

// Editor is freed before the QDialog base deletes the child edits, so a Left raised then would
// call into a freed CellEditor.
TCellEditForm::~TCellEditForm() {
    // Freed while shown (its window closed): the edits lose the focus after the editor is gone.
    for (ValueEditWidget *edit : findChildren<ValueEditWidget *>())
        edit->blockSignals(true);
}

void TCellEditForm::Refresh() {
    ValueEdit->Refresh();
    for (int bit = 0; bit < 8; ++bit) {
        Bits[bit]->setEnabled(Editor->Bits[bit].Enabled);
        Bits[bit]->setChecked(Editor->Bits[bit].Checked);
    }
    Soft->Refresh();
    Hard->Refresh();
}

void TCellEditForm::OkButtonClick() {
    // An edit still being typed in is validated first, as leaving it would.
    for (ValueEditWidget *edit : findChildren<ValueEditWidget *>())
        edit->Leave();
    // When Ok rejects the entries the dialog stays open.
    if (Editor->Ok()) close();
}

TCellEditForm *OpenCellEditor(CellKind kind, uint32_t address, QWidget *parent) {
    // BeginCellEdit refuses while an editor is open or when the address lies outside the memory,
    // and then no form is made.
    if (!BeginCellEdit(kind, address)) return nullptr;
    TCellEditForm *form = nullptr;
    if (kind == CellKind::Ram) form = new TRamEditForm(parent);
    if (kind == CellKind::Xram) form = new TXramEditForm(parent);
    if (kind == CellKind::Sfr) form = new TSfrEditForm(parent);
    // Centres the dialog on the available area of the screen it is on, not over the parent window.
    form->move(form->screen()->availableGeometry().center() - form->rect().center());
    form->show();
    return form;
}
