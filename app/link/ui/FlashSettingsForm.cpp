/*
 * A fixed-size modal dialog whose widgets only show strings held by FlashSettingsPresenter and
 * pass edits back to it. The presenter is filled each time the dialog is shown. Every change,
 * whether a field left after an edit or a choice in the block combo box, goes to one presenter
 * method, and then Render rewrites every field, the combo box and the sector grid from the
 * presenter. OK closes the dialog only when the presenter's Ok agrees; Cancel rejects without
 * asking it.
 */
#include "app/link/ui/FlashSettingsForm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "platform/qt/form_size.h"

namespace {

QLineEdit *NewEdit(QWidget *parent, const char *name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

void Show(QLineEdit *edit, const std::string &text) {
    edit->setText(QString::fromStdString(text));
    // Clearing the flag after each write means text that Render put in never counts as a user
    // edit, so leaving the field sends nothing.
    edit->setModified(false);
}

} // namespace

TFlashSettingsForm::TFlashSettingsForm(std::filesystem::path folder, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      presenter_(std::move(folder)) {
    setObjectName("FlashSettingsForm");
    setWindowTitle(FlashSettingsCaption);
    auto *layout = new QGridLayout(this);
    // A bordered dialog: the user does not size it (a window manager draws no resize handle below its
    // buttons); it is as large as its content, within its screen.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FitOnScreen(this);

    Device_Byte_Edit = NewEdit(this, "Device_Byte_Edit");
    // Display only: it has no exit handler below.
    Device_Byte_Edit->setReadOnly(true);
    Device_Name_Edit = NewEdit(this, "Device_Name_Edit");
    Address_Edit = NewEdit(this, "Address_Edit");
    Blocks_Edit = NewEdit(this, "Blocks_Edit");
    Block_ComboBox = new QComboBox(this);
    Block_ComboBox->setObjectName("Block_ComboBox");
    layout->addWidget(new QLabel("Device ID:", this), 0, 0);
    layout->addWidget(Device_Byte_Edit, 0, 1);
    layout->addWidget(Device_Name_Edit, 0, 2);
    layout->addWidget(new QLabel("Address bus width", this), 1, 0);
    layout->addWidget(Address_Edit, 1, 1);
    layout->addWidget(new QLabel("Number of blocks", this), 2, 0);
    layout->addWidget(Blocks_Edit, 2, 1);
    layout->addWidget(Block_ComboBox, 2, 2);

    auto *blocks = new QGroupBox("Blocks", this);
    auto *blockLayout = new QGridLayout(blocks);
    Count_Blocks_Edit = NewEdit(blocks, "Count_Blocks_Edit");
    Size_Block_Edit = NewEdit(blocks, "Size_Block_Edit");
    blockLayout->addWidget(new QLabel("Number of identical sectors:", blocks), 0, 0);
    blockLayout->addWidget(Count_Blocks_Edit, 0, 1);
    blockLayout->addWidget(new QLabel("Size of identical sectors:", blocks), 1, 0);
    blockLayout->addWidget(Size_Block_Edit, 1, 1);
    blockLayout->addWidget(new QLabel("kB", blocks), 1, 2);
    layout->addWidget(blocks, 3, 0, 1, 3);

    // Starts with no rows; UpdateFlashGrid sets them.
    FlashGrid = new QTableWidget(0, 3, this);
    FlashGrid->setObjectName("FlashGrid");
    FlashGrid->setHorizontalHeaderLabels({"Sector", "Size", "Range"});
    FlashGrid->verticalHeader()->hide();
    FlashGrid->verticalHeader()->setDefaultSectionSize(18);
    FlashGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    FlashGrid->setFont(courier);
    const int widths[] = {57, 58, 215};
    for (int c = 0; c < 3; ++c)
        FlashGrid->setColumnWidth(c, widths[c]);
    // The minimum width is the three column widths plus 24.
    FlashGrid->setMinimumSize(57 + 58 + 215 + 24, 220);
    layout->addWidget(FlashGrid, 4, 0, 1, 3);

    ButtonOk = new QPushButton("OK", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons, 5, 0, 1, 3);

    // Only these five fields report exits to the presenter.
    OnExit(Device_Name_Edit, &FlashSettingsPresenter::NameExit);
    OnExit(Address_Edit, &FlashSettingsPresenter::AddressExit);
    OnExit(Blocks_Edit, &FlashSettingsPresenter::BlocksExit);
    OnExit(Count_Blocks_Edit, &FlashSettingsPresenter::CountBlocksExit);
    OnExit(Size_Block_Edit, &FlashSettingsPresenter::SizeBlockExit);
    // activated fires only on a user's choice, so the combo box rebuilt by Render does not loop
    // back here.
    connect(Block_ComboBox, &QComboBox::activated, this, [this](int index) {
        presenter_.ChooseBlock(index);
        Render();
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        // When Ok returns false the dialog stays open with its values.
        if (presenter_.Ok()) accept();
    });
    // Cancel closes without calling the presenter.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFlashSettingsForm::OnExit(QLineEdit *field, void (FlashSettingsPresenter::*exit)(const std::string &)) {
    connect(field, &QLineEdit::editingFinished, this, [this, field, exit] {
        // A field left without a change sends nothing, for example when the user only tabs through
        // it.
        if (!field->isModified()) return;
        (presenter_.*exit)(field->text().toStdString());
        Render();
    });
}

void TFlashSettingsForm::showEvent(QShowEvent *event) {
    // Fill runs before the base showEvent, so the first paint already shows the presenter's
    // values.
    presenter_.Fill();
    Render();
    QDialog::showEvent(event);
}

void TFlashSettingsForm::Render() {
    const FlashSettingsPresenter &p = presenter_;
    Show(Device_Byte_Edit, p.DeviceByte);
    Show(Device_Name_Edit, p.Name);
    Show(Address_Edit, p.Address);
    Show(Blocks_Edit, p.Blocks);
    Show(Count_Blocks_Edit, p.CountBlocks);
    Show(Size_Block_Edit, p.SizeBlock);
    {
        // No signal comes from the combo box while it is cleared and refilled.
        const QSignalBlocker block(Block_ComboBox);
        Block_ComboBox->clear();
        for (const std::string &item : p.BlockItems)
            Block_ComboBox->addItem(QString::fromStdString(item));
        // -1 selects nothing when the list is empty.
        Block_ComboBox->setCurrentIndex(p.BlockItems.empty() ? -1 : p.Block);
    }
    // The editing controls and OK are usable only with a device; Cancel always is.
    for (QWidget *control :
         std::initializer_list<QWidget *>{Device_Name_Edit, Address_Edit, Blocks_Edit, Block_ComboBox,
                                          Count_Blocks_Edit, Size_Block_Edit, ButtonOk})
        control->setEnabled(p.HasDevice());
    UpdateFlashGrid();
}

void TFlashSettingsForm::UpdateFlashGrid() {
    const std::vector<FlashGridRow> rows = presenter_.Grid();
    // The row count follows the presenter's list, so rows left over from an earlier render are
    // dropped.
    FlashGrid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const FlashGridRow &row = rows[size_t(r)];
        const std::string *cells[] = {&row.Sector, &row.Size, &row.Range};
        for (int c = 0; c < 3; ++c) {
            // setItem takes ownership of the new item and replaces the item that was there.
            auto *item = new QTableWidgetItem(QString::fromStdString(*cells[c]));
            // The range column is left-aligned; the sector and size numbers are right-aligned.
            item->setTextAlignment(c == 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            FlashGrid->setItem(r, c, item);
        }
    }
}

bool ShowFlashSettings(const std::filesystem::path &folder, QWidget *parent) {
    TFlashSettingsForm form(folder, parent);
    // Returns true only through accept(), which runs only after the presenter's Ok succeeded.
    return form.exec() == QDialog::Accepted;
}
