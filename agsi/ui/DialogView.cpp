/*
 * Builds a peripheral dialog's window from its presenter's control table and passes the user's
 * actions back to the presenter. Build walks the table once, in order. Group controls become
 * frames, placed two per row in the top grid or inside their parent group, and every other control
 * goes into the GroupGrid of its named group. Widgets with a nonzero id are kept in controls_,
 * which the DialogSink setters and getters look up. Clicks, combo choices and edit focus-outs
 * reach the presenter, and close and activation reach the framework, only until Detach sets
 * detached_.
 */
#include "agsi/ui/DialogView.h"

#include "platform/qt/form_size.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace agsi {

namespace {

// A grid that takes labelled fields one per row and buttons two per row.
struct GroupGrid {
    QGridLayout *layout;
    int row = 0;
    // Next free column of an open button row; 0 means no row is open, so row already names a free
    // row.
    int buttonColumn = 0;

    // Closes a partly filled button row: a single check box followed by a field leaves column 1
    // empty, and the field goes to the next row.
    void EndButtons() {
        if (buttonColumn == 0) return;
        buttonColumn = 0;
        ++row;
    }
    // The field spans from column 1 to the grid's last column, or from column 0 when it has no
    // label.
    void AddField(QWidget *label, QWidget *field) {
        EndButtons();
        if (label) layout->addWidget(label, row, 0);
        layout->addWidget(field, row, label ? 1 : 0, 1, -1);
        ++row;
    }
    // Unlabelled bit boxes stand eight in a row, bit 7 on the left.
    void AddButton(QWidget *button, bool bitBox) {
        layout->addWidget(button, row, buttonColumn);
        // The eighth bit box, in column 7, fills its row; ordinary buttons wrap after two.
        if (++buttonColumn == (bitBox ? 8 : 2)) EndButtons();
    }
    void AddGroup(QWidget *group) {
        EndButtons();
        layout->addWidget(group, row++, 0, 1, -1);
    }
};

} // namespace

DialogView::DialogView(DialogClass dialog, std::unique_ptr<DialogPresenter> presenter)
    : dialog_(dialog), presenter_(std::move(presenter)) {
    setAttribute(Qt::WA_DeleteOnClose, false); // the framework owns the window's end
    setObjectName(QString::number(InfoOf(dialog).resource));
    setWindowTitle(QString::fromUtf8(InfoOf(dialog).resourceCaption));
    setModal(false);
    Build();
    FitOnScreen(this);
}

void DialogView::Build() {
    auto *top = new QGridLayout(this);
    int topCount = 0;
    // Keyed by a group control's full text, which its children name in their group field. A group
    // must come before its controls in the table, since at() throws on a name not yet seen.
    std::map<std::string, GroupGrid> groups;
    for (const ControlSpec &spec : presenter_->Controls()) {
        const std::string group = spec.group;
        const QString text = QString::fromUtf8(spec.text);
        // Controls outside any group share one untitled frame.
        if (group.empty() && spec.kind != ControlKind::Group && !groups.contains("")) {
            auto *box = new QGroupBox(this);
            groups.emplace("", GroupGrid{new QGridLayout(box)});
            // Top-level frames fill the top grid two per row: the third one (topCount 2) goes to
            // row 1, column 0.
            top->addWidget(box, topCount / 2, topCount % 2);
            ++topCount;
        }
        // Only a top-level group has no parent grid.
        GroupGrid *parent = group.empty() && spec.kind == ControlKind::Group ? nullptr : &groups.at(group);

        if (spec.kind == ControlKind::Group) {
            // The title is the text before the first '#', but the map key is the whole text.
            // Groups with one title but different text after '#' therefore get separate entries.
            auto *box = new QGroupBox(text.section('#', 0, 0), this);
            groups.emplace(spec.text, GroupGrid{new QGridLayout(box)});
            if (parent) {
                parent->AddGroup(box);
            } else {
                top->addWidget(box, topCount / 2, topCount % 2);
                ++topCount;
            }
            continue;
        }

        QWidget *widget = nullptr;
        QLabel *label = nullptr;
        switch (spec.kind) {
        case ControlKind::Edit:
        case ControlKind::ReadOnly: {
            auto *edit = new QLineEdit(this);
            edit->setReadOnly(spec.kind == ControlKind::ReadOnly);
            // Only editable fields are watched, for the focus-out that eventFilter hands to the
            // presenter.
            if (spec.kind == ControlKind::Edit) edit->installEventFilter(this);
            widget = edit;
            break;
        }
        case ControlKind::Combo: {
            auto *combo = new QComboBox(this);
            for (const char *item : spec.items)
                combo->addItem(QString::fromUtf8(item));
            const int id = spec.id;
            connect(combo, &QComboBox::activated, this, [this, id](int index) {
                // detached_ is checked when the signal arrives, not when it is connected.
                if (!detached_) presenter_->Selected(*this, id, index);
            });
            widget = combo;
            break;
        }
        case ControlKind::Check:
        case ControlKind::Radio: {
            QAbstractButton *button = spec.kind == ControlKind::Check
                                          ? static_cast<QAbstractButton *>(new QCheckBox(text, this))
                                          : new QRadioButton(text, this);
            const int id = spec.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                if (!detached_) presenter_->Clicked(*this, id);
            });
            widget = button;
            break;
        }
        case ControlKind::Label:
            widget = new QLabel(text, this);
            break;
        case ControlKind::Group:
            break;
        }
        // A control with id 0 gets no object name and no entry, so no setter reaches it and
        // eventFilter skips it.
        if (spec.id) {
            widget->setObjectName(QString::number(spec.id));
            controls_[spec.id] = widget;
        }
        const bool button = spec.kind == ControlKind::Check || spec.kind == ControlKind::Radio;
        // Buttons show their own text and labels are their own widget; other controls with text
        // get a separate label in column 0.
        if (!button && spec.kind != ControlKind::Label && *spec.text) label = new QLabel(text, this);
        if (button) {
            // A button without text is laid out as a bit box.
            parent->AddButton(widget, !*spec.text);
        } else {
            parent->AddField(label, widget);
        }
    }
    // Enter does nothing: no button may become the default one.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        b->setFocusPolicy(Qt::StrongFocus);
}

QWidget *DialogView::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void DialogView::SetText(int id, const std::string &text) {
    auto *edit = qobject_cast<QLineEdit *>(Control(id));
    if (!edit) return;
    const QString shown = QString::fromStdString(text);
    edit->setText(shown);
    edit->setCursorPosition(0);
    // A computed text shows whole: its field grows to it.
    const int needed = edit->fontMetrics().horizontalAdvance(shown) + 16;
    if (!edit->isReadOnly() || edit->minimumWidth() >= needed) return;
    edit->setMinimumWidth(needed);
    if (width() < minimumSizeHint().width()) resize(minimumSizeHint().width(), height());
}

std::string DialogView::Text(int id) const {
    // An unknown id or a control of another kind gives an empty string.
    if (auto *edit = qobject_cast<QLineEdit *>(Control(id))) return edit->text().toStdString();
    if (auto *combo = qobject_cast<QComboBox *>(Control(id))) return combo->currentText().toStdString();
    return {};
}

void DialogView::SetChecked(int id, bool checked) {
    if (auto *button = qobject_cast<QAbstractButton *>(Control(id))) button->setChecked(checked);
}

bool DialogView::Checked(int id) const {
    // False for an unknown id or a control that is not a button.
    auto *button = qobject_cast<QAbstractButton *>(Control(id));
    return button && button->isChecked();
}

void DialogView::SetIndex(int id, int index) {
    if (auto *combo = qobject_cast<QComboBox *>(Control(id))) combo->setCurrentIndex(index);
}

void DialogView::SetEnabled(int id, bool enabled) {
    if (QWidget *widget = Control(id)) widget->setEnabled(enabled);
}

void DialogView::closeEvent(QCloseEvent *event) {
    event->accept();
    // The framework keeps the rectangle and ends the window (later, through deleteLater).
    if (!detached_) DialogClosedByUser(dialog_);
}

void DialogView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted here so QDialog's own Enter handling does not run.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void DialogView::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || detached_) return;
    // Qt may tell the window left after the one activated: the host keeps the last report, so a dialog's
    // loss to another dialog is not reported.
    if (!isActiveWindow() && dynamic_cast<DialogView *>(QApplication::activeWindow())) return;
    DialogActivated(dialog_, isActiveWindow());
}

bool DialogView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && !detached_) {
        bool ok = false;
        const int id = watched->objectName().toInt(&ok);
        // An edit with id 0 has no numeric object name and is skipped.
        if (ok) presenter_->EditLeft(*this, id);
    }
    // The event always goes on to the base class, so focus handling itself is unchanged.
    return QDialog::eventFilter(watched, event);
}

} // namespace agsi
