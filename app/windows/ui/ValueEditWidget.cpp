/*
 * Shows a ValueEdit in a QLineEdit. Each text edit by the user goes to Edit.Type, and Refresh
 * copies the edit's state back into the widget. Double-click, focus loss and Enter are passed on
 * through DoubleClick, the Left signal and EnterPressed.
 */
#include "app/windows/ui/ValueEditWidget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

ValueEditWidget::ValueEditWidget(ValueEdit &edit, EnterFocus enter, QWidget *parent)
    : QLineEdit(parent), Edit(edit), Enter(enter) {
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString &text) { Edit.Type(text.toStdString()); });
    Refresh();
}

void ValueEditWidget::Refresh() {
    if (Edit.MaxLength() > 0) setMaxLength(Edit.MaxLength());
    setEnabled(Edit.IsEnabled());
    setReadOnly(Edit.IsReadOnly());
    const QString text = QString::fromStdString(Edit.Text());
    // setText is skipped when the text has not changed, so a refresh does not disturb the cursor
    // or the undo history the user is working with.
    if (text != this->text()) setText(text);
    QFont shown = font();
    shown.setBold(Edit.IsEmphasised());
    shown.setUnderline(Edit.IsEmphasised());
    setFont(shown);
    // A disabled edit has the face of a button; an enabled one the window's colours.
    const QPalette window = parentWidget() != nullptr ? parentWidget()->palette() : QPalette();
    QPalette colours = palette();
    colours.setColor(QPalette::Text,
                     Edit.IsEmphasised() ? QColor(0, 0, 255) : window.color(QPalette::WindowText));
    colours.setColor(QPalette::Base,
                     Edit.IsEnabled() ? window.color(QPalette::Base) : window.color(QPalette::Button));
    setPalette(colours);
}

void ValueEditWidget::mouseDoubleClickEvent(QMouseEvent *event) {
    QLineEdit::mouseDoubleClickEvent(event);
    // The widget refreshes and takes the focus only when DoubleClick returns true.
    if (Edit.DoubleClick()) {
        Refresh();
        setFocus(Qt::MouseFocusReason);
    }
}

void ValueEditWidget::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Any other reason, such as Tab or a click on another widget, counts as leaving.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Leave();
}

void ValueEditWidget::Leave() {
    if (!Edit.IsReadOnly()) emit Left();
}

void ValueEditWidget::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (Enter == EnterFocus::Owner) {
        emit EnterPressed();
        event->accept();
        return;
    }
    // Through OK, which validates the edit on the way; OK itself is not pressed.
    if (auto *ok = window()->findChild<QPushButton *>("OkButton")) ok->setFocus(Qt::OtherFocusReason);
    if (Enter == EnterFocus::OkAndBack) setFocus(Qt::OtherFocusReason);
    event->accept();
}
