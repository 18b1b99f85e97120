/*
 * Builds the "Flash Download Setup" dialog over a FlashSetupModel, with one widget for each entry
 * of FlashSetupItems(), kept in controls_ under its id and placed into three group boxes. Every
 * user action goes to the model (Click, Leave or Choose) and is followed by Refresh, which
 * rewrites every widget from the model, so the widgets hold no state that counts.
 * ShowFlashSetupDialog runs only on the QApplication's thread. It hands RunFlashSetup a callback
 * that shows the view modally and reports whether OK closed it.
 */
#include "agdi/ui/FlashSetupView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QThread>
#include <QVBoxLayout>

#include "platform/qt/form_size.h"

namespace agdi {

namespace {

// Converts a std::string into a QString with QString::fromStdString; Refresh uses it for every
// text it shows.
QString Q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

FlashSetupView::FlashSetupView(FlashSetupModel &model, QWidget *parent) : QDialog(parent), model_(model) {
    setObjectName(QString::number(kFlashSetupResource));
    setWindowTitle(kFlashSetupTitle);
    setModal(true);
    // All widgets exist before any layout is built; the at() lambda throws std::out_of_range if a
    // layout names an id that FlashSetupItems() did not supply.
    for (const FlashSetupItem &item : FlashSetupItems())
        controls_[item.id] = Add(item);
    const auto at = [this](int id) { return controls_.at(id); };

    auto *functions = new QGroupBox("Download Function", this);
    auto *functionLayout = new QVBoxLayout(functions);
    functionLayout->addWidget(at(FSD_ERASE));
    // FSD_SECTORS and FSD_CHIP sit 20 pixels in, under FSD_ERASE.
    for (int id : {FSD_SECTORS, FSD_CHIP}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(at(id));
        functionLayout->addLayout(row);
    }
    for (int id : {FSD_READ_ID, FSD_CLEAR_LOCK, FSD_PROGRAM, FSD_VERIFY, FSD_SET_LOCK, FSD_BLANK})
        functionLayout->addWidget(at(id));
    functionLayout->addStretch();

    auto *device = new QGroupBox("Flash Device", this);
    auto *deviceLayout = new QGridLayout(device);
    deviceLayout->addWidget(new QLabel("Folder:", device), 0, 0);
    deviceLayout->addWidget(at(FSD_FOLDER), 0, 1, 1, 2);
    deviceLayout->addWidget(new QLabel("Device:", device), 1, 0);
    deviceLayout->addWidget(at(FSD_DEVICE), 1, 1);
    deviceLayout->addWidget(at(FSD_AUTODETECT), 1, 2);
    deviceLayout->setColumnStretch(1, 1);

    auto *geometry = new QGroupBox("Device Geometry", this);
    auto *geometryLayout = new QGridLayout(geometry);
    // Each row has a caption and one or two controls. A lone control spans columns 1 and 2, and a
    // pair takes one column each.
    const std::pair<const char *, std::vector<int>> rows[] = {
        {"Device name", {FSD_NAME}},
        {"Address width", {FSD_ADDRESS}},
        {"Block number", {FSD_BLOCKS, FSD_REGION}},
        {"Number of blocks", {FSD_REGION_COUNT}},
        {"Block size", {FSD_REGION_SIZE, FSD_SIZE_UNIT}},
    };
    int row = 0;
    for (const auto &[label, ids] : rows) {
        geometryLayout->addWidget(new QLabel(label, geometry), row, 0);
        for (size_t i = 0; i < ids.size(); ++i)
            geometryLayout->addWidget(at(ids[i]), row, int(i) + 1, 1, ids.size() == 1 ? 2 : 1);
        ++row;
    }
    // After the five rows, row is 5, so FSD_SAVE goes under the last row in column 2.
    geometryLayout->addWidget(at(FSD_SAVE), row, 2);
    geometryLayout->setColumnStretch(1, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(device);
    right->addWidget(geometry);
    auto *top = new QHBoxLayout;
    top->addWidget(functions);
    top->addLayout(right, 1);

    auto *ok = new QPushButton("OK", this);
    // The buttons are named by resource number, like the other controls.
    ok->setObjectName("1");
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    FitOnScreen(this);
    // The widgets are created empty, and this first Refresh fills them from the model.
    Refresh();
}

QWidget *FlashSetupView::Add(const FlashSetupItem &item) {
    const int id = item.id;
    QWidget *widget = nullptr;
    switch (item.kind) {
    case FlashSetupKind::Check:
    case FlashSetupKind::Radio: {
        QAbstractButton *box = item.kind == FlashSetupKind::Check
                                   ? static_cast<QAbstractButton *>(new QCheckBox(item.text, this))
                                   : new QRadioButton(item.text, this);
        // With auto-exclusivity off, Qt does not untick sibling radio buttons by itself; Refresh
        // sets every check state from model_.Checked.
        box->setAutoExclusive(false); // the model decides what is ticked
        connect(box, &QAbstractButton::clicked, this, [this, id] {
            model_.Click(id);
            Refresh();
        });
        widget = box;
        break;
    }
    case FlashSetupKind::Button: {
        auto *button = new QPushButton(item.text, this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id, button] {
            // The button stays disabled unless the Refresh after model_.Click finds model_.Enabled
            // true for it again.
            button->setEnabled(false); // while the search or the write runs
            model_.Click(id);
            Refresh();
        });
        widget = button;
        break;
    }
    case FlashSetupKind::Edit: {
        auto *edit = new QLineEdit(this);
        // editingFinished fires on Enter or on losing focus, so the model gets the whole text once
        // and never each keystroke.
        connect(edit, &QLineEdit::editingFinished, this, [this, id, edit] {
            model_.Leave(id, edit->text().toStdString());
            Refresh();
        });
        widget = edit;
        break;
    }
    case FlashSetupKind::Combo: {
        auto *combo = new QComboBox(this);
        // The placeholder shows while the model's index for FSD_DEVICE is -1.
        if (id == FSD_DEVICE) {
            combo->setPlaceholderText(kChooseFlashDeviceText);
            combo->setMinimumContentsLength(24);
        }
        // activated fires only on a user's choice, not on the setCurrentIndex in Refresh.
        connect(combo, &QComboBox::activated, this, [this, id](int index) {
            model_.Choose(id, index);
            Refresh();
        });
        widget = combo;
        break;
    }
    case FlashSetupKind::Label:
        widget = new QLabel(this);
        break;
    }
    // The id is stored as the objectName; accept() reads it back with toInt() to find which edit
    // had the focus.
    widget->setObjectName(QString::number(id));
    return widget;
}

void FlashSetupView::Refresh() {
    for (const auto &[id, widget] : controls_) {
        // The widget's signals stay blocked while it is rewritten, so filling it from the model
        // emits nothing.
        const QSignalBlocker block(widget);
        widget->setEnabled(model_.Enabled(id));
        if (auto *box = qobject_cast<QAbstractButton *>(widget)) {
            box->setChecked(model_.Checked(id));
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(Q(model_.Text(id)));
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            label->setText(Q(model_.Text(id)));
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // The combo box's items are rebuilt from the model on every Refresh; an index of -1
            // leaves nothing chosen.
            combo->clear();
            for (const std::string &item : model_.Items(id))
                combo->addItem(Q(item));
            combo->setCurrentIndex(model_.Index(id));
        }
    }
}

void FlashSetupView::accept() {
    // OK by Enter while an edit has the focus: that edit is left first.
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget()))
        model_.Leave(edit->objectName().toInt(), edit->text().toStdString());
    QDialog::accept();
}

bool ShowFlashSetupDialog(DriverOptions &options) {
    // qobject_cast yields null when there is no application object or when it is only a
    // QCoreApplication without widgets.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Returning here skips RunFlashSetup, so options are left as they are.
    if (!app || QThread::currentThread() != app->thread()) return false;
    return RunFlashSetup(options, [](FlashSetupModel &model) {
        // The view lives only during exec(); its parent is the active window, which may be null.
        FlashSetupView view(model, QApplication::activeWindow());
        return view.exec() == QDialog::Accepted;
    });
}

} // namespace agdi
