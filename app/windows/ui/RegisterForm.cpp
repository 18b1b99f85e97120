/*
 * Turns a RegisterWindow's controls and a list of FormRow into a fixed-size Qt form. The
 * constructor walks the rows, opening group boxes when a row's Group or Inner caption changes, and
 * asks Control for each named widget, which records it at the window's own index. User actions go
 * straight to the window, and Sync then copies the window's state back into every recorded widget;
 * the window's Repaint hook calls Sync too. showEvent tells the window when the form becomes
 * active.
 */
#include "app/windows/ui/RegisterForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "app/windows/ui/ValueEditWidget.h"

namespace {

// A labelled edit is LabelWidth, 3 pixels of spacing and EditWidth wide: 77 pixels with these
// values.
constexpr int LabelWidth = 36;
constexpr int EditWidth = 38;

// The label before an edit has a name of its own, so that Enter finds the edit by its name:
// "Port0_Pins_Edit" has "Port0_Pins_Label", "scon1_edit" has "scon1_label".
std::string EditLabelName(std::string name) {
    // Replacing the last four characters keeps the underscore: "_Edit" becomes "_Label".
    if (name.ends_with("_Edit")) return name.replace(name.size() - 4, 4, "Label");
    if (name.ends_with("_edit")) return name.replace(name.size() - 4, 4, "label");
    return name + "_Label";
}
constexpr int BoxWidth = 18;

// Red and Black are fixed colours; any other mark follows the window palette's text colour.
QColor MarkColour(ValueMark mark, const QPalette &window) {
    switch (mark) {
    case ValueMark::Red:
        return Qt::red;
    case ValueMark::Black:
        return Qt::black;
    default:
        return window.color(QPalette::WindowText);
    }
}

} // namespace

TRegisterForm::TRegisterForm(std::unique_ptr<RegisterWindow> window, const char *className,
                             const char *caption, const std::vector<FormRow> &rows, QWidget *parent)
    : QWidget(parent), window_(std::move(window)) {
    setObjectName(className);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // One slot per window control, null until Control creates its widget; controls missing from
    // the rows stay null and Sync skips them.
    edits_.resize(window_->Edits.size());
    boxes_.resize(window_->Boxes.size());
    combos_.resize(window_->Combos.size());
    labels_.resize(window_->Labels.size());

    auto *outer = new QVBoxLayout(this);
    // A single border: the window keeps the size of its controls.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    // A group box for consecutive rows of one caption, inside `host` (its layout `into`).
    const auto newGroup = [](const std::string &caption, QWidget *host, QLayout *into) -> QGroupBox * {
        if (caption.empty()) return nullptr;
        auto *box = new QGroupBox(QString::fromStdString(caption), host);
        new QVBoxLayout(box);
        into->addWidget(box);
        return box;
    };
    // Forgetting the previous row on a new group forces a fresh inner box, even when the new
    // group's first row has the same Inner caption as the last one.
    QGroupBox *group = nullptr;
    QGroupBox *inner = nullptr;
    const FormRow *previous = nullptr;
    for (const FormRow &row : rows) {
        if (previous == nullptr || row.Group != previous->Group) {
            group = newGroup(row.Group, this, outer);
            previous = nullptr;
        }
        // Consecutive rows with one Inner caption share one box: the timers' three "Control
        // Registers" rows land in a single box. An empty Inner yields no box.
        if (previous == nullptr || row.Inner != previous->Inner) {
            inner = group != nullptr ? newGroup(row.Inner, group, group->layout())
                                     : newGroup(row.Inner, this, outer);
            // A pin row inside an inner box hides the whole box, so later rows sharing that box
            // are hidden with it.
            if (row.Pins && inner != nullptr) pinRows_.push_back(inner);
        }
        previous = &row;
        QWidget *host = this;
        if (group != nullptr) host = group;
        if (inner != nullptr) host = inner;
        auto *line = new QWidget(host);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        for (const std::string &name : row.Names)
            layout->addWidget(Control(name, line));
        layout->addStretch();
        if (host != this) {
            host->layout()->addWidget(line);
        } else {
            outer->addWidget(line);
        }
        // Without an inner box only this line is hidden.
        if (row.Pins && inner == nullptr) pinRows_.push_back(line);
    }
    outer->addStretch();
    // Pin visibility is set once here, from the project kind.
    for (QWidget *pins : pinRows_)
        pins->setVisible(!HardwareProject());
    window_->Repaint = [this] { Sync(); };
    Sync();
}

TRegisterForm::~TRegisterForm() {
    // The hook captures this form, so it is cleared here.
    window_->Repaint = nullptr;
}

// Looks a name up as a "#" head, then among the window's labels, edits, boxes and combos, in that
// order; the first match wins, and an unknown name becomes a plain label of its own text.
QWidget *TRegisterForm::Control(const std::string &name, QWidget *parent) {
    if (!name.empty() && name[0] == '#') {
        // A column head over a box, or (empty) the place of an edit with its label.
        auto *label = new QLabel(QString::fromStdString(name.substr(1)), parent);
        label->setAlignment(Qt::AlignCenter);
        // A blank the width of a labelled edit, a box's head, or a label before a control.
        label->setFixedWidth(name.size() == 1   ? LabelWidth + EditWidth + 3
                             : name.size() <= 3 ? BoxWidth
                                                : LabelWidth);
        return label;
    }
    RegisterWindow &w = *window_;
    for (size_t i = 0; i < w.Labels.size(); ++i) {
        if (w.Labels[i].Name != name) continue;
        // Stored at index i so Sync can copy Labels[i].Text into it.
        labels_[i] = new QLabel(parent);
        labels_[i]->setObjectName(QString::fromStdString(name));
        return labels_[i];
    }
    for (size_t i = 0; i < w.Edits.size(); ++i) {
        if (w.Edits[i].Name != name) continue;
        auto *box = new QWidget(parent);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(3);
        if (!w.Edits[i].Caption.empty()) {
            auto *label = new QLabel(QString::fromStdString(w.Edits[i].Caption), box);
            label->setObjectName(QString::fromStdString(EditLabelName(name)));
            // Wider only for a caption that would not fit ("T2CON").
            label->setFixedWidth(
                std::max(LabelWidth, label->fontMetrics().horizontalAdvance(label->text()) + 2));
            layout->addWidget(label);
        }
        auto *edit = new ValueEditWidget(w.Edits[i].Edit, EnterFocus::Owner, box);
        edit->setObjectName(QString::fromStdString(name));
        edit->setFixedWidth(EditWidth);
        layout->addWidget(edit);
        // Each signal carries the control's index i, which the window uses to find its own edit.
        connect(edit, &ValueEditWidget::Left, this, [this, i] { window_->LeaveEdit(i); });
        // textEdited is not emitted for text set from code, so only the user's typing reaches
        // TypeEdit.
        connect(edit, &QLineEdit::textEdited, this,
                [this, i](const QString &text) { window_->TypeEdit(i, text.toStdString()); });
        connect(edit, &ValueEditWidget::EnterPressed, this, [this, i] {
            // EnterTarget returns an object name; findChild searches the whole form, and nothing
            // happens when no widget has that name.
            const QString next = QString::fromStdString(window_->EnterTarget(i));
            if (auto *target = findChild<QWidget *>(next)) target->setFocus(Qt::TabFocusReason);
        });
        edits_[i] = edit;
        return box;
    }
    for (size_t i = 0; i < w.Boxes.size(); ++i) {
        if (w.Boxes[i].Name != name) continue;
        auto *box = new QCheckBox(QString::fromStdString(w.Boxes[i].Caption), parent);
        box->setObjectName(QString::fromStdString(name));
        box->setToolTip(QString::fromStdString(w.Boxes[i].Hint));
        if (w.Boxes[i].Caption.empty()) box->setFixedWidth(BoxWidth);
        // clicked is not emitted by setChecked, so Sync's own updates never call ClickBox; Sync
        // then shows whatever the click changed in the window.
        connect(box, &QCheckBox::clicked, this, [this, i](bool checked) {
            window_->ClickBox(i, checked);
            Sync();
        });
        boxes_[i] = box;
        return box;
    }
    for (size_t i = 0; i < w.Combos.size(); ++i) {
        if (w.Combos[i].Name != name) continue;
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QString::fromStdString(name));
        for (const std::string &item : w.Combos[i].Items)
            combo->addItem(QString::fromStdString(item));
        // activated is emitted only for user choices, so setCurrentIndex in Sync does not loop
        // back into ChooseCombo.
        connect(combo, &QComboBox::activated, this, [this, i](int index) {
            window_->ChooseCombo(i, index);
            Sync();
        });
        combos_[i] = combo;
        return combo;
    }
    return new QLabel(QString::fromStdString(name), parent);
}

void TRegisterForm::Sync() {
    const RegisterWindow &w = *window_;
    for (size_t i = 0; i < edits_.size(); ++i) {
        if (edits_[i] == nullptr) continue;
        edits_[i]->Refresh();
        // An emphasised edit keeps its own text colour; the others get their mark's colour.
        if (w.Edits[i].Edit.IsEmphasised()) continue;
        QPalette colours = edits_[i]->palette();
        colours.setColor(QPalette::Text, MarkColour(w.Edits[i].Mark, palette()));
        edits_[i]->setPalette(colours);
    }
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] != nullptr) boxes_[i]->setChecked(w.Boxes[i].Checked);
    for (size_t i = 0; i < combos_.size(); ++i)
        if (combos_[i] != nullptr) combos_[i]->setCurrentIndex(w.Combos[i].Index);
    for (size_t i = 0; i < labels_.size(); ++i)
        if (labels_[i] != nullptr) labels_[i]->setText(QString::fromStdString(w.Labels[i].Text));
}

// Without an MDI frame activationWatched_ stays false, so each show calls FormActivate; inside a
// frame the first show does, and then each change of the frame from inactive to active.
void TRegisterForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (activationWatched_) return;
    // Opening activates the window: its first values appear.
    window_->FormActivate();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        activationWatched_ = true;
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) window_->FormActivate();
                });
    }
}
