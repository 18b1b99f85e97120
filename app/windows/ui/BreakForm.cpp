/*
 * Builds the "Hardware Breakpoints" form over its own BreakDialog: a code-execution box with an
 * address edit, and three BreakpointGroupBox views over the dialog's Idm, Sfr and Xdm records.
 * Every control action runs the matching BreakDialog rule first and then Refresh, which copies the
 * whole state back into the widgets, since one rule may change other controls. OK validates
 * pending edits, commits through Dialog.Ok and closes; ShowBreakForm places the form in an MDI
 * subwindow.
 */
#include "app/windows/ui/BreakForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "app/windows/ui/BreakpointGroupBox.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "platform/qt/form_size.h"
#include "platform/qt/mdi_border.h"

TBreakForm::TBreakForm() {
    setObjectName("BreakForm");
    setWindowTitle("Hardware Breakpoints");
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("HelpContext", BreakHelpContext); // the main window's F1 looks it up
    SetFormSize(this, {414, 321});
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto *code = new QGroupBox("Code execution", this);
    code->setObjectName("CodeGroup");
    code->setGeometry(8, 4, 398, 49);
    CodeEnable = new QCheckBox("Enable", code);
    CodeEnable->setObjectName("CodeEnable");
    CodeEnable->setGeometry(8, 20, 70, 17);
    // clicked fires only on a user click and not on setChecked, so Refresh setting this box starts
    // no second rule run.
    connect(CodeEnable, &QCheckBox::clicked, this, [this](bool checked) {
        Dialog.ClickCodeEnable(checked);
        Refresh();
    });
    auto *label = new QLabel("Address:", code);
    label->setGeometry(80, 21, 50, 16);
    CodeAddress = new ValueEditWidget(Dialog.CodeAddress, BreakDialog::Enter(), code);
    CodeAddress->setObjectName("CodeAddress");
    CodeAddress->setGeometry(130, 18, 70, 21);
    // The dialog validates the typed address before the controls are redrawn from its state.
    connect(CodeAddress, &ValueEditWidget::Left, this, [this] {
        Dialog.LeaveCodeAddress();
        Refresh();
    });

    Idm = new BreakpointGroupBox(Dialog.Idm, "Idm", "Internal Data Memory", BreakDialog::Enter(), this);
    Idm->setGeometry(8, 58, 398, 65);
    Sfr = new BreakpointGroupBox(Dialog.Sfr, "Sfr", "Special Function Registers", BreakDialog::Enter(), this);
    Sfr->setGeometry(8, 128, 398, 65);
    Xdm = new BreakpointGroupBox(Dialog.Xdm, "Xdm", "External Data Memory", BreakDialog::Enter(), this);
    Xdm->setGeometry(8, 198, 398, 65);

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(110, 280, 75, 25);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(229, 280, 75, 25);
    // Neither button is a default, so Return in an edit presses neither OK nor Cancel.
    for (QPushButton *button : {OkButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { parentWidget() ? parentWidget()->close() : close(); });
    Refresh();
}

// Dialog is destroyed before the QWidget base deletes the child edits, so a Left raised then would
// reach a BreakDialog that no longer exists.
TBreakForm::~TBreakForm() {
    // Freed while shown (the main window closed): the edits lose the focus after the dialog is gone.
    for (ValueEditWidget *edit : findChildren<ValueEditWidget *>())
        edit->blockSignals(true);
}

void TBreakForm::BreakRefresh() {
    Dialog.BreakRefresh();
    Refresh();
}

void TBreakForm::Refresh() {
    CodeEnable->setChecked(Dialog.CodeEnable.Checked);
    CodeAddress->Refresh();
    Idm->Refresh();
    Sfr->Refresh();
    Xdm->Refresh();
}

void TBreakForm::OkButtonClick() {
    // An edit still being typed in is validated first, as leaving it would.
    for (ValueEditWidget *edit : findChildren<ValueEditWidget *>())
        edit->Leave();
    Dialog.Ok();
    parentWidget() ? parentWidget()->close() : close();
}

TBreakForm *ShowBreakForm(QMdiArea *mdi) {
    auto *form = new TBreakForm;
    QMdiSubWindow *window =
        mdi->addSubWindow(form, MdiBorderFlags(MdiMinimizeHelp) | Qt::MSWindowsFixedSizeDialogHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->adjustSize();
    // Centres the frame on the visible part of the MDI area, after adjustSize has fitted it to the
    // form.
    window->move(mdi->viewport()->rect().center() - window->rect().center());
    window->show();
    return form;
}
