/*
 * A tool window for jumping to an XRAM address. The XramGotoForm model holds the editable state
 * and the text, and ShowForm mirrors both into the line edit. An event filter on the field turns a
 * double-click into ViewAddrEditDblClick, and Enter or a real focus loss into ViewAddrEditExit.
 * That call hands the typed text to the model only while the field is editable. OK passes the text
 * on once more, calls the model's OkButtonClick and closes.
 */
#include "app/windows/ui/XramGotoForm.h"
#include "platform/qt/form_size.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TXRAMGotoForm::TXRAMGotoForm(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ViewAddrEdit(new QLineEdit(this)), OkButton(new QPushButton(XramGotoOkCaption, this)) {
    setObjectName("TXRAMGotoForm");
    setWindowTitle(XramGotoCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormSize(this, {180, 53});
    ViewAddrEdit->setObjectName("ViewAddrEdit");
    ViewAddrEdit->setGeometry(8, 16, 75, 21);
    ViewAddrEdit->setMaxLength(XramGotoMaxLength);
    // The filter sees the field's double-clicks, keys and focus losses before the QLineEdit does.
    ViewAddrEdit->installEventFilter(this);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(96, 14, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    ShowForm();
    // Centred on the owner; without an owner, the window system places it.
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

bool TXRAMGotoForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched != ViewAddrEdit) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        Form.ViewAddrEditDblClick();
        ShowForm();
        ViewAddrEdit->setFocus(Qt::MouseFocusReason);
        // The event is consumed, so the QLineEdit never handles this double-click itself.
        return true;
    case QEvent::KeyPress: {
        // Enter moves the focus to "Go to", which takes the entry; it does not press it.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkButton->setFocus(Qt::TabFocusReason);
            ViewAddrEditExit();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // A popup or another window taking the focus is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) ViewAddrEditExit();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TXRAMGotoForm::ViewAddrEditExit() {
    // A read-only field has nothing typed to pass on.
    if (!Form.Editable()) return;
    Form.ViewAddrEditExit(ViewAddrEdit->text().toStdString());
    ShowForm();
}

void TXRAMGotoForm::OkButtonClick() {
    // The field's text goes to the model first, so an address typed without leaving the field
    // still counts.
    ViewAddrEditExit();
    Form.OkButtonClick();
    close();
}

void TXRAMGotoForm::ShowForm() {
    const bool editing = Form.Editable();
    // While editing, the typed text is kept; only a read-only field is overwritten with the
    // model's text.
    if (!editing) ViewAddrEdit->setText(QString::fromStdString(Form.Text()));
    ViewAddrEdit->setReadOnly(!editing);
    QFont font = ViewAddrEdit->font();
    font.setBold(editing);
    font.setUnderline(editing);
    ViewAddrEdit->setFont(font);
    QPalette colors = ViewAddrEdit->palette();
    colors.setColor(QPalette::Text, editing ? QColor(0, 0, 255) : palette().color(QPalette::WindowText));
    ViewAddrEdit->setPalette(colors);
}
