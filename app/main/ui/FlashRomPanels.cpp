/*
 * Widgets that mirror two model structs: TFlashPanelView shows a FlashPanel and TRomPanelView
 * shows a RomPanel, each held by reference, so the panel must outlive its view. A user action
 * writes one value into the panel and may run a rule function (EraseFlashClick, SpecifyAreasClick,
 * FlashDeviceChoice, UpdateRomPanel, RomSizeLeft) that adjusts other checked and enabled states.
 * Render then copies the whole panel back into the widgets with their signals blocked, so showing
 * a state never feeds back into the panel. Address and size fields are parsed only when the user
 * leaves them. The owner (Settings dialog or Wizard) chooses the layout, some captions and the
 * Enter order.
 */
#include "app/main/ui/FlashRomPanels.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "app/link/FlashEngine.h"
#include "app/link/FlashSettings.h"
#include "app/link/ui/FlashSettingsForm.h"
#include "app/main/FlashDeviceSelection.h"
#include "app/model/vars.h"

namespace {

// Copies both the checked and the enabled state. The blocker stops setChecked from emitting the
// button's signals while it renders.
void Mirror(QAbstractButton *button, const PanelCheck &check) {
    const QSignalBlocker block(button);
    button->setChecked(check.Checked);
    button->setEnabled(check.Enabled);
}

// The tooltip is set only for a non-empty hint, and the ROM panel passes "" for all its checks.
QCheckBox *NewCheck(QWidget *parent, const char *name, const char *caption, const char *hint) {
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    if (*hint) box->setToolTip(hint);
    return box;
}

// Shows the formatted value and clears the modified flag, so Render keeps refreshing this field
// from the panel until the user types into it again.
void ShowField(QLineEdit *field, uint32_t value) {
    field->setText(QString::fromStdString(FormatAreaField(value)));
    field->setModified(false);
}

} // namespace

// Any eight characters pass while typing, and the value is checked only when ReadAreaField parses
// it after the field is left.
QLineEdit *NewAreaField(QWidget *parent, const char *name) {
    auto *field = new QLineEdit("0x000000", parent);
    field->setObjectName(name);
    // The width binds typing only: a maximum length would also cut a 16 MB size the program shows.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(".{0,8}"), field));
    // Wide enough for the whole value, "0x" and six digits: a layout may not squeeze it below that.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QFontMetrics metrics = field->fontMetrics();
    // digit becomes the widest of the sixteen hex digit glyphs, so a proportional font still fits
    // any value.
    int digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    // Two pixels of the edit's own margin on either side.
    const QSize text(metrics.horizontalAdvance("0x") + 6 * digit + 2 * 2, metrics.height());
    // The style turns that content size into a whole line-edit size, frame and padding included,
    // and this becomes the minimum width.
    field->setMinimumWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width());
    return field;
}

TFlashPanelView::TFlashPanelView(FlashPanel &panel, PanelOwner owner, QWidget *parent)
    : QWidget(parent), panel_(panel), owner_(owner) {
    // The owner chooses the grid positions below, several captions and tooltips, and whether the
    // bus-width and sector labels exist.
    const bool wizard = owner == PanelOwner::Wizard;
    // The settings dialog: device and options side by side, the areas under them. The wizard's page is
    // too narrow for two groups side by side: there the three groups are stacked and the page scrolls.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(2);

    auto *device = new QGroupBox(wizard ? "Device" : "FLASH device", this);
    auto *deviceLayout = new QGridLayout(device);
    DeviceComboBox = new QComboBox(device);
    DeviceComboBox->setObjectName("DeviceComboBox");
    DeviceComboBox->setToolTip("Select your FLASH device form drop-down list");
    // The placeholder shows while the current index is -1, which is how Render shows "no device
    // chosen".
    DeviceComboBox->setPlaceholderText("Choose Flash device");
    deviceLayout->addWidget(DeviceComboBox, 0, 0, 1, 2);
    AutoDetectButton = new QPushButton("Autodetect", device);
    AutoDetectButton->setObjectName("AutoDetectButton");
    AutoDetectButton->setToolTip(
        wizard ? "Use this button if you have connected to your Workstation \r\nhardware with FLASH"
               : "Use this button if you have connected to your Workstation hardware with FLASH");
    ViewButton = new QPushButton(wizard ? "View Settings" : "View settings", device);
    ViewButton->setObjectName("ViewButton");
    ViewButton->setToolTip("Check more details about sectors location");
    deviceLayout->addWidget(AutoDetectButton, 1, 0);
    deviceLayout->addWidget(ViewButton, 1, 1);
    // Render fills these two labels only when BusWidthLabel is set, so they appear on the wizard's
    // page alone.
    if (wizard) {
        deviceLayout->addWidget(new QLabel("Address bus width", device), 2, 0);
        BusWidthLabel = new QLabel(device);
        BusWidthLabel->setObjectName("BusWidthLabel");
        deviceLayout->addWidget(BusWidthLabel, 2, 1);
        deviceLayout->addWidget(new QLabel("Number of sectors:", device), 3, 0);
        SectorsLabel = new QLabel(device);
        SectorsLabel->setObjectName("SectorsLabel");
        deviceLayout->addWidget(SectorsLabel, 3, 1);
    }
    layout->addWidget(device, 0, 0);

    auto *options = new QGroupBox("FLASH options", this);
    auto *optionLayout = new QGridLayout(options);
    ReadIdCheck = NewCheck(options, "ReadIdCheck", wizard ? "Read FLASH ID" : "Read Flash ID",
                           "Compares if selected Device matches chip inside hardware");
    ClrLockCheckBox = NewCheck(options, "ClrLockCheckBox", "Clear Lock-Bits",
                               "Check it to be able program FLASH when Lock-Bits were previously set");
    EraseFlashCheckBox = NewCheck(options, "EraseFlashCheckBox", wizard ? "Erase FLASH" : "Erase Flash",
                                  "Check it when you programming non-blank device");
    EraseSectorCheck = new QRadioButton("Erase Sectors", options);
    EraseSectorCheck->setObjectName("EraseSectorCheck");
    EraseChipCheck = new QRadioButton("Erase Chip", options);
    EraseChipCheck->setObjectName("EraseChipCheck");
    // The group makes the two erase-mode radios exclusive of each other.
    auto *modes = new QButtonGroup(this);
    modes->addButton(EraseSectorCheck);
    modes->addButton(EraseChipCheck);
    CheckBlankCheckBox =
        NewCheck(options, "CheckBlankCheckBox", "Blank Check",
                 wizard ? "erifies that whole chip has been erased.\r\nNot recommended – takes long time"
                        : "Verifies that whole chip has been erased. \r\nNot recommended – takes long time");
    ProgramCheckBox = NewCheck(options, "ProgramCheckBox", wizard ? "Program FLASH" : "Program Flash",
                               "Check it to program chip in hardware");
    VerifyCheckBox = NewCheck(options, "VerifyCheckBox", wizard ? "Verify FLASH" : "Verify Flash",
                              "Verifies each programmed byte");
    SetLockCheckBox =
        NewCheck(options, "SetLockCheckBox", "Set Lock-Bits", "Disables accidental programming of chip");
    optionLayout->addWidget(ReadIdCheck, 0, 0);
    optionLayout->addWidget(ClrLockCheckBox, 1, 0);
    optionLayout->addWidget(EraseFlashCheckBox, 2, 0);
    optionLayout->addWidget(EraseSectorCheck, 3, 0);
    optionLayout->addWidget(EraseChipCheck, 4, 0);
    optionLayout->addWidget(CheckBlankCheckBox, 0, 1);
    optionLayout->addWidget(ProgramCheckBox, 1, 1);
    optionLayout->addWidget(VerifyCheckBox, 2, 1);
    optionLayout->addWidget(SetLockCheckBox, 3, 1);
    // In the settings dialog the options sit at row 0, column 1, beside the device group. In the
    // wizard they sit at row 1, column 0, below it.
    layout->addWidget(options, wizard ? 1 : 0, wizard ? 0 : 1);

    auto *areas = new QGroupBox("FLASH memory areas", this);
    auto *areaLayout = new QGridLayout(areas);
    SpecifyAreasCheckBox =
        NewCheck(areas, "SpecifyAreasCheckBox", "Use specified areas",
                 wizard ? "Select this option to manually define address ranges which \r\nbelong to FLASH"
                        : "Select this option to manually define address ranges which belong to FLASH");
    areaLayout->addWidget(SpecifyAreasCheckBox, 0, 0, 1, 4);
    // The headings are kept so Render can enable and disable them together with the fields.
    headings_ = {new QLabel("Address", areas), new QLabel("Size", areas)};
    areaLayout->addWidget(headings_[0], 1, 0);
    areaLayout->addWidget(headings_[1], 2, 0);
    static const char *const Names[kFlashFieldCount] = {"A0_Edit", "A1_Edit", "A2_Edit",
                                                        "S0_Edit", "S1_Edit", "S2_Edit"};
    // Fields 0 to 2 are the three addresses and 3 to 5 the sizes. i / 3 picks the grid row and i %
    // 3 the column, so i = 4 ("S1_Edit") lands in row 2, column 2.
    for (int i = 0; i < kFlashFieldCount; ++i) {
        Fields[size_t(i)] = NewAreaField(areas, Names[i]);
        areaLayout->addWidget(Fields[size_t(i)], 1 + i / 3, 1 + i % 3);
    }
    // In the settings dialog the areas group spans both columns under the two groups above it.
    layout->addWidget(areas, wizard ? 2 : 1, 0, 1, wizard ? 1 : 2);
    // The empty row below the last group takes any extra height, so the groups stay packed at the
    // top.
    layout->setRowStretch(wizard ? 3 : 2, 1);

    connect(AutoDetectButton, &QPushButton::clicked, this, [this] {
        // The button is disabled for the whole detection, and the optional hooks run just before
        // and just after it.
        AutoDetectButton->setEnabled(false);
        if (BeforeAutodetect) BeforeAutodetect();
        const uint8_t found = FlashAutoDetect();
        if (AfterAutodetect) AfterAutodetect();
        AutoDetectButton->setEnabled(true);
        // A result of kNoFlashIndex becomes -1 (no device). FlashDeviceChoice then applies the
        // device rules for this owner, and Render shows the outcome.
        panel_.Device = found == kNoFlashIndex ? -1 : found;
        FlashDeviceChoice(panel_, owner_, Active());
        Render();
    });
    connect(ViewButton, &QPushButton::clicked, this, [this] {
        // The settings form edits the device now chosen. If it returns false, nothing here
        // changes.
        FlashEditIndex = panel_.Device;
        if (!ShowFlashSettings(FlashFolder(), this)) return;
        // The table was read again: the list and the choice follow the edited device.
        FillDevices();
        // The choice is taken from CurrentFlashDevice rather than the old index. DevicesReloaded
        // lets the owner refresh anything else built from the device table.
        panel_.Device = CurrentFlashDevice;
        FlashDeviceChoice(panel_, owner_, Active());
        Render();
        if (DevicesReloaded) DevicesReloaded();
    });

    // activated is emitted only for a choice the user makes, not for Render's setCurrentIndex, and
    // the index equals the FlashDevices index that FillDevices gave it.
    connect(DeviceComboBox, &QComboBox::activated, this, [this](int index) {
        panel_.Device = index;
        FlashDeviceChoice(panel_, owner_, Active());
        Render();
    });
    // One handler shape for every check: it stores the new checked state through the pointer to
    // member, runs the optional rule that may change other checks, then renders the whole panel.
    const auto bind = [this](QAbstractButton *button, PanelCheck FlashPanel::*check,
                             void (*rule)(FlashPanel &)) {
        connect(button, &QAbstractButton::clicked, this, [this, button, check, rule] {
            (panel_.*check).Checked = button->isChecked();
            if (rule) rule(panel_);
            Render();
        });
    };
    bind(ReadIdCheck, &FlashPanel::ReadId, nullptr);
    bind(ClrLockCheckBox, &FlashPanel::ClrLock, nullptr);
    bind(EraseFlashCheckBox, &FlashPanel::EraseFlash, EraseFlashClick);
    bind(CheckBlankCheckBox, &FlashPanel::CheckBlank, nullptr);
    bind(ProgramCheckBox, &FlashPanel::Program, nullptr);
    bind(VerifyCheckBox, &FlashPanel::Verify, nullptr);
    bind(SetLockCheckBox, &FlashPanel::SetLock, nullptr);
    bind(SpecifyAreasCheckBox, &FlashPanel::SpecifyAreas, SpecifyAreasClick);
    // The radios set the erase mode through SelectEraseMode rather than through bind.
    connect(EraseSectorCheck, &QRadioButton::clicked, this, [this] { SelectEraseMode(panel_, false); });
    connect(EraseChipCheck, &QRadioButton::clicked, this, [this] { SelectEraseMode(panel_, true); });
    for (int i = 0; i < kFlashFieldCount; ++i) {
        QLineEdit *field = Fields[size_t(i)];
        // editingFinished fires on Enter and on loss of focus, so either one parses and shows the
        // field.
        connect(field, &QLineEdit::editingFinished, this, [this, i] { LeaveField(i); });
        // Enter: start 0, size 0, start 1, size 1, start 2, size 2, then "Use specified areas".
        static const int Order[kFlashFieldCount] = {0, 3, 1, 4, 2, 5};
        // position is this field's place in Order. Field 3 (size 0) is at position 1, so Enter
        // there moves to Order[2] = 1, the second start. Field 5 sits last and hands focus to the
        // check box.
        int position = 0;
        while (Order[position] != i)
            ++position;
        connect(field, &QLineEdit::returnPressed, this, [this, position] {
            if (position + 1 < kFlashFieldCount)
                Fields[size_t(Order[position + 1])]->setFocus();
            else
                SpecifyAreasCheckBox->setFocus();
        });
    }
    // The constructor fills the device list but does not call Render.
    FillDevices();
}

void TFlashPanelView::FillDevices() {
    // The list is rebuilt with its signals blocked. It has one item per FlashDevices entry in the
    // same order, so combo index and device index agree.
    const QSignalBlocker block(DeviceComboBox);
    DeviceComboBox->clear();
    for (const FlashDeviceType &device : FlashDevices)
        DeviceComboBox->addItem(QString::fromStdString(FlashDeviceItem(device)));
}

void TFlashPanelView::LeaveField(int index) {
    QLineEdit *field = Fields[size_t(index)];
    // Only a field the user has changed is parsed, so an untouched one keeps the panel's exact
    // value. Either way the field is then shown again in the normalized format.
    if (field->isModified()) panel_.Areas[index] = ReadAreaField(field->text().toStdString());
    ShowField(field, panel_.Areas[index]);
}

void TFlashPanelView::Render() {
    {
        const QSignalBlocker block(DeviceComboBox);
        // Setting the index with signals blocked shows the panel's device without re-running the
        // device rules, and -1 clears the choice.
        DeviceComboBox->setCurrentIndex(panel_.Device);
    }
    Mirror(ReadIdCheck, panel_.ReadId);
    Mirror(ClrLockCheckBox, panel_.ClrLock);
    Mirror(EraseFlashCheckBox, panel_.EraseFlash);
    Mirror(EraseSectorCheck, panel_.EraseSector);
    Mirror(EraseChipCheck, panel_.EraseChip);
    Mirror(CheckBlankCheckBox, panel_.CheckBlank);
    Mirror(ProgramCheckBox, panel_.Program);
    Mirror(VerifyCheckBox, panel_.Verify);
    Mirror(SetLockCheckBox, panel_.SetLock);
    Mirror(SpecifyAreasCheckBox, panel_.SpecifyAreas);
    ViewButton->setEnabled(panel_.ViewEnabled);
    for (QLabel *heading : headings_)
        heading->setEnabled(panel_.AreasEnabled);
    for (int i = 0; i < kFlashFieldCount; ++i) {
        Fields[size_t(i)]->setEnabled(panel_.AreasEnabled);
        // A field that is being typed into (modified and not yet left) keeps its text, so a render
        // caused by a click elsewhere does not wipe the input.
        if (!Fields[size_t(i)]->isModified()) ShowField(Fields[size_t(i)], panel_.Areas[i]);
    }
    if (BusWidthLabel) {
        // The bounds check keeps the labels empty for -1 or for an index past a reloaded, shorter
        // table.
        const bool chosen = panel_.Device >= 0 && panel_.Device < int(FlashDevices.size());
        BusWidthLabel->setText(chosen ? QString::number(FlashDevices[size_t(panel_.Device)].Size)
                                      : QString());
        SectorsLabel->setText(chosen ? QString::number(FlashDevices[size_t(panel_.Device)].SectorCount)
                                     : QString());
    }
}

// Fields 0 to 3 are area 0's address and size, then area 1's address and size, and Download and
// Compare hold one check per area.
TRomPanelView::TRomPanelView(RomPanel &panel, PanelOwner owner, QWidget *parent)
    : QWidget(parent), panel_(panel), owner_(owner) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox("ROM options", this);
    auto *grid = new QGridLayout(box);
    RomEnable_Check = NewCheck(box, "RomEnable_Check", "Enable ROM space (non-writable by Vexo)", "");
    grid->addWidget(RomEnable_Check, 0, 0, 1, 3);
    static const char *const Names[4] = {"Rom0_Addr_Edit", "Rom0_Size_Edit", "rom1_addr_edit",
                                         "rom1_size_edit"};
    static const char *const DownloadNames[2] = {"Rom0_download_Check", "rom1_download_check"};
    static const char *const CompareNames[2] = {"Rom0_Compare_Check", "rom1_compare_check"};
    // Per area: the headings, the two fields with "Download CODE" beside them, "Compare with source
    // file" under it. In one row the four would not fit the wizard's page with whole fields.
    for (int area = 0; area < 2; ++area) {
        // Row 0 holds the enable check. Area 0 then uses rows 1 to 3 and area 1 rows 4 to 6:
        // headings, then fields with Download, then Compare.
        const int row = 1 + 3 * area;
        headings_[size_t(2 * area)] = new QLabel("Address", box);
        headings_[size_t(2 * area + 1)] = new QLabel("Size", box);
        grid->addWidget(headings_[size_t(2 * area)], row, 0);
        grid->addWidget(headings_[size_t(2 * area + 1)], row, 1);
        for (int k = 0; k < 2; ++k) {
            Fields[size_t(2 * area + k)] = NewAreaField(box, Names[2 * area + k]);
            grid->addWidget(Fields[size_t(2 * area + k)], row + 1, k);
        }
        Download[size_t(area)] = NewCheck(box, DownloadNames[area], "Download CODE", "");
        Compare[size_t(area)] = NewCheck(box, CompareNames[area], "Compare with source file", "");
        grid->addWidget(Download[size_t(area)], row + 1, 2);
        grid->addWidget(Compare[size_t(area)], row + 2, 2);
    }
    // The unused fourth column takes the spare width, so the used columns keep their natural width
    // at the left.
    grid->setColumnStretch(3, 1);
    layout->addWidget(box);
    layout->addStretch();

    // Switching ROM on or off runs UpdateRomPanel with DownloadWhole(), and a render follows
    // because other enabled states may change. The Download and Compare checks below only store
    // their own state.
    connect(RomEnable_Check, &QCheckBox::clicked, this, [this](bool checked) {
        panel_.Enable.Checked = checked;
        UpdateRomPanel(panel_, DownloadWhole());
        Render();
    });
    for (int area = 0; area < 2; ++area) {
        connect(Download[size_t(area)], &QCheckBox::clicked, this,
                [this, area](bool checked) { panel_.Download[area].Checked = checked; });
        connect(Compare[size_t(area)], &QCheckBox::clicked, this,
                [this, area](bool checked) { panel_.Compare[area].Checked = checked; });
    }
    for (int i = 0; i < 4; ++i) {
        connect(Fields[size_t(i)], &QLineEdit::editingFinished, this, [this, i] { LeaveField(i); });
        // Enter: start 0, size 0, start 1, size 1, then the settings' switch or the wizard's first box.
        connect(Fields[size_t(i)], &QLineEdit::returnPressed, this, [this, i] {
            if (i < 3)
                Fields[size_t(i + 1)]->setFocus();
            else if (owner_ == PanelOwner::Settings)
                RomEnable_Check->setFocus();
            else
                Download[0]->setFocus();
        });
    }
}

void TRomPanelView::LeaveField(int index) {
    QLineEdit *field = Fields[size_t(index)];
    if (field->isModified()) panel_.Areas[index] = ReadAreaField(field->text().toStdString());
    ShowField(field, panel_.Areas[index]);
    // In the settings dialog, leaving a size field (an odd index) runs RomSizeLeft for its area
    // (index 1 is area 0, index 3 is area 1) and renders the result. The wizard skips this.
    if (owner_ == PanelOwner::Settings && index % 2 == 1) {
        RomSizeLeft(panel_, index / 2);
        Render();
    }
}

void TRomPanelView::Render() {
    Mirror(RomEnable_Check, panel_.Enable);
    // Headings and fields follow one FieldsEnabled flag, while the Download and Compare checks get
    // their own enabled state from Mirror.
    for (QLabel *heading : headings_)
        heading->setEnabled(panel_.FieldsEnabled);
    for (int i = 0; i < 4; ++i) {
        Fields[size_t(i)]->setEnabled(panel_.FieldsEnabled);
        if (!Fields[size_t(i)]->isModified()) ShowField(Fields[size_t(i)], panel_.Areas[i]);
    }
    for (int area = 0; area < 2; ++area) {
        Mirror(Download[size_t(area)], panel_.Download[area]);
        Mirror(Compare[size_t(area)], panel_.Compare[area]);
    }
}
