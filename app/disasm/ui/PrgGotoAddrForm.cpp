/*
 * A small tool window that asks for a code address and emits GotoAddress. The field starts
 * read-only and shows Field's text. A double-click asks Field.StartEditing and switches to
 * editing, shown bold, underlined and blue. Leaving the field hands its text to Field.Leave and
 * returns it to read-only. Enter and the Ok button both run OkButtonClick, which asks Field.Ok: a
 * value that is not a number reports an error and keeps the form open, and any other answer closes
 * it.
 */
#include "app/disasm/ui/PrgGotoAddrForm.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/messages.h"
#include "platform/qt/form_size.h"

TPrgGotoAddrForm::TPrgGotoAddrForm(QWidget *mainWindow, uint32_t pc, size_t codeLength)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      GotoAddrEdit(new QLineEdit(this)), OkButton(new QPushButton("Ok", this)), Field(pc, codeLength) {
    setObjectName("PrgGotoAddrForm");
    setWindowTitle("Go to address..");
    // The form deletes itself when closed, so no pointer to it may be used after OkButtonClick
    // calls close.
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormSize(this, {180, 53});
    GotoAddrEdit->setObjectName("GotoAddrEdit");
    GotoAddrEdit->setGeometry(8, 16, 75, 21);
    GotoAddrEdit->setText(QString::fromStdString(Field.Text()));
    GotoAddrEdit->setMaxLength(GotoAddressMaxLength());
    GotoAddrEdit->installEventFilter(this);
    SetEditing(false);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(96, 14, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    if (mainWindow != nullptr) move(mainWindow->geometry().center() - rect().center());
}

bool TPrgGotoAddrForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched != GotoAddrEdit) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        GotoAddrEditDblClick();
        // The event is consumed, so the edit does not also handle the double-click.
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter follows the same path as a mouse click on Ok.
            OkButton->click();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // A popup or another window taking the focus is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) GotoAddrEditExit();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TPrgGotoAddrForm::GotoAddrEditDblClick() {
    const std::string typed = GotoAddrEdit->text().toStdString();
    // Text that is not a number leaves the field read-only.
    if (!Field.StartEditing(typed)) {
        ReportNotANumber(typed);
        return;
    }
    SetEditing(true);
    GotoAddrEdit->setFocus(Qt::MouseFocusReason);
}

void TPrgGotoAddrForm::GotoAddrEditExit() {
    // A read-only field is not being edited, so there is nothing to leave.
    if (GotoAddrEdit->isReadOnly()) return;
    GotoAddrEdit->setText(QString::fromStdString(Field.Leave(GotoAddrEdit->text().toStdString())));
    SetEditing(false);
}

void TPrgGotoAddrForm::OkButtonClick() {
    const std::string typed = GotoAddrEdit->text().toStdString();
    const GotoOk ok = Field.Ok(typed);
    if (ok.What == GotoOk::NotANumber) {
        ReportNotANumber(typed);
        return;
    }
    // Answers other than Show close the form without emitting.
    if (ok.What == GotoOk::Show) emit GotoAddress(ok.Address);
    close();
}

void TPrgGotoAddrForm::ReportNotANumber(const std::string &typed) {
    platform::ShowMessage("Error", GotoNotANumberMessage(typed), platform::MessageKind::Error);
}

void TPrgGotoAddrForm::SetEditing(bool editing) {
    GotoAddrEdit->setReadOnly(!editing);
    QFont font = GotoAddrEdit->font();
    font.setBold(editing);
    font.setUnderline(editing);
    GotoAddrEdit->setFont(font);
    QPalette palette = GotoAddrEdit->palette();
    // The text is blue while editing, and otherwise uses the form's window text colour.
    palette.setColor(QPalette::Text,
                     editing ? QColor(0, 0, 255) : this->palette().color(QPalette::WindowText));
    GotoAddrEdit->setPalette(palette);
}
