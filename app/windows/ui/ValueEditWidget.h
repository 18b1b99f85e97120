#pragma once
// The view of one ValueEdit: read-only until a double-click, blue, bold and underlined while the
// user edits, validated when the focus really leaves it (a popup or another window taking the
// focus is no leaving). Enter moves the focus to the window's "OkButton" (and back, as the edit's
// owner says) and never presses it.

#include <QLineEdit>

#include "app/windows/ValueEdit.h"

class ValueEditWidget : public QLineEdit {
    Q_OBJECT

  public:
    ValueEditWidget(ValueEdit &edit, EnterFocus enter, QWidget *parent);

    // Shows the state of the edit: text, enabled and read-only states, font and colours.
    void Refresh();
    // Leaving an editable edit: emits Left (OK calls it for an edit still being typed in).
    void Leave();

  signals:
    // The focus left an editable edit: the owner runs its leave rule, then refreshes.
    void Left();
    // Enter in an edit whose owner moves the focus.
    void EnterPressed();

  protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    ValueEdit &Edit;
    EnterFocus Enter;
};
