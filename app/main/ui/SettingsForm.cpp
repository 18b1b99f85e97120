/*
 * Builds the modeless settings window as six tabs over its own SettingsModel, and ShowSettingsForm
 * reuses the open form through a file-scope pointer rather than creating a second one. Widget
 * signals write straight into the model. The Render functions copy the model back into the widgets
 * with signals blocked, so a refill does not feed itself back. OK first copies the auto-refresh
 * controls into the model, then lets Model.Ok accept or refuse, asking the reload question through
 * a message box. Cancel, a frame close and ProjectClosed all end in Model.Cancel, and the form
 * deletes itself on close.
 */
#include "app/main/ui/SettingsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "app/main/AutoRefresh.h"
#include "app/main/DebugCommands.h"
#include "app/main/HelpTopics.h"
#include "app/main/ui/FlashRomPanels.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/qt/form_size.h"

namespace {

// The form that ShowSettingsForm hands out. closeEvent and the destructor reset it, so
// SettingsForm() returns nullptr once that form has closed.
TSettingsForm *OpenForm = nullptr;

// Indexed like AutoRefreshChecks, AutoRefreshSpins and the model's auto-refresh arrays; the
// constructor splits it into the ranges 0-5, 6-9 and 10-17.
const char *const AutoRefreshCaptions[18] = {"Bank 0", "Bank 1", "Bank 2", "Bank 3", "CPU",   "ALU",
                                             "IDM",    "XDM",    "SFR",    "Watch",  "PORT0", "PORT1",
                                             "PORT2",  "PORT3",  "TIMER0", "TIMER1", "UART0", "MDU"};

QString Text(const std::string &text) {
    return QString::fromStdString(text);
}

// "A (*.x)|*.x|All files (*.*)|*.*" as a Qt filter.
QString QtFilter(const char *filter) {
    // Parts alternate caption and pattern. "A (*.x)|*.x|All files (*.*)|*.*" becomes "A (*.x);;All
    // files (*)": the caption is kept, except that a pair whose pattern is "*.*" becomes "All
    // files (*)". An odd trailing part fails the i + 1 test and is dropped.
    const QStringList parts = QString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << (parts[i + 1] == "*.*" ? "All files (*)" : parts[i]);
    return filters.join(";;");
}

void FillChecks(QListWidget *list, const std::vector<SettingsItem> &items) {
    // Signals are blocked so that clear and setCheckState raise no itemChanged, which would
    // otherwise write each rebuilt row back into the model. For the peripherals list it would also
    // refill the list from inside its own handler.
    const QSignalBlocker block(list);
    list->clear();
    for (const SettingsItem &item : items) {
        auto *entry = new QListWidgetItem(Text(item.Text), list);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        entry->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace

int SettingsPageTopic(int page) {
    // Indexed by tab position. An index outside 0..5, such as -1 from a tab widget with no current
    // page, falls back to the context topic.
    static const int Topics[6] = {3500, 3520, 3540, 3510, 3530, HelpTopicsContext};
    return page >= 0 && page < 6 ? Topics[page] : HelpTopicsContext;
}

TSettingsForm::TSettingsForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("SettingsForm");
    setWindowTitle("Settings");
    // Every close, whether from OK, Cancel or the window frame, deletes the form. closeEvent and
    // the destructor therefore reset OpenForm.
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormSize(this, {592, 433});
    auto *layout = new QVBoxLayout(this);
    SettingsPages = new QTabWidget(this);
    SettingsPages->setObjectName("SettingsPages");
    // The captions carry their own blanks; the few pixels on either side keep one without them ("ROM")
    // clear of its tab's frame.
    SettingsPages->setStyleSheet("QTabBar::tab { padding: 4px 6px; }");
    layout->addWidget(SettingsPages);

    // General.
    auto *general = new QWidget;
    general->setObjectName("GeneralPage");
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(new QLabel("Program memory file:", general));
    auto *fileRow = new QHBoxLayout;
    ProgramFilenameEdit = new QLineEdit(general);
    ProgramFilenameEdit->setObjectName("ProgramFilenameEdit");
    auto *browse = new QToolButton(general);
    browse->setText("...");
    fileRow->addWidget(ProgramFilenameEdit);
    fileRow->addWidget(browse);
    generalLayout->addLayout(fileRow);
    auto *typeBox = new QGroupBox("File type:", general);
    typeBox->setObjectName("FileTypeRadioGroup");
    auto *typeLayout = new QVBoxLayout(typeBox);
    FileTypeRadioGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *radio = new QRadioButton(SettingsFileTypes[i], typeBox);
        // The button ids are the file-type indices 0..4. idClicked passes the same number to
        // ChooseFileType, and RenderGeneral uses it to look up the radio to check.
        FileTypeRadioGroup->addButton(radio, i);
        typeLayout->addWidget(radio);
    }
    generalLayout->addWidget(typeBox);
    RunToMainCheck = new QCheckBox("- Run till main()", general);
    RunToMainCheck->setObjectName("RunToMainCheck");
    RunToMainCheck->setToolTip(
        "When code has been uploaded Debugger runs it as long until \r\nmain() function is not "
        "reached. In other case Debugger stops at 0x0000 address.");
    generalLayout->addWidget(RunToMainCheck);
    generalLayout->addStretch();
    SettingsPages->addTab(general, "    General    ");

    // CPU Options.
    auto *cpu = new QWidget;
    cpu->setObjectName("CpuPage");
    auto *cpuLayout = new QGridLayout(cpu);
    auto *selection = new QGroupBox("Processor  selection", cpu);
    auto *selectionLayout = new QGridLayout(selection);
    CpuListComboBox = new QComboBox(selection);
    CpuListComboBox->setObjectName("CpuListComboBox");
    selectionLayout->addWidget(CpuListComboBox, 0, 0, 1, 2);
    // Adds a caption and value row to the selection grid and stores the new value label in the
    // member passed by reference.
    const auto info = [&](int row, const char *caption, QLabel *&value, const char *name) {
        selectionLayout->addWidget(new QLabel(caption, selection), row, 0);
        value = new QLabel(selection);
        value->setObjectName(name);
        selectionLayout->addWidget(value, row, 1);
    };
    info(1, "Architecture:", ArchitectureLabel, "ArchitectureLabel");
    info(2, "Speed improovement:", SpeedLabel, "SpeedLabel");
    info(3, "Code space:", CodeSpaceLabel, "CodeSpaceLabel");
    cpuLayout->addWidget(selection, 0, 0);
    auto *features = new QGroupBox("Features", cpu);
    auto *featuresLayout = new QVBoxLayout(features);
    FeaturesCheckListBox = new QListWidget(features);
    FeaturesCheckListBox->setObjectName("FeaturesCheckListBox");
    featuresLayout->addWidget(FeaturesCheckListBox);
    cpuLayout->addWidget(features, 1, 0);
    CpuLabel = new QLabel(cpu);
    CpuLabel->setObjectName("CpuLabel");
    CpuLabel->setWordWrap(true);
    CpuLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Spans both rows of the second column; the feature click handler writes the clicked feature's
    // notes here.
    cpuLayout->addWidget(CpuLabel, 0, 1, 2, 1);
    SettingsPages->addTab(cpu, "    CPU Options    ");

    // Peripherals.
    auto *peripherals = new QWidget;
    peripherals->setObjectName("PeripheralsPage");
    auto *peripheralsLayout = new QHBoxLayout(peripherals);
    auto *peripheralBox = new QGroupBox("Peripherals", peripherals);
    auto *peripheralBoxLayout = new QVBoxLayout(peripheralBox);
    PeripheralsCheckListBox = new QListWidget(peripheralBox);
    PeripheralsCheckListBox->setObjectName("PeripheralsCheckListBox");
    peripheralBoxLayout->addWidget(PeripheralsCheckListBox);
    peripheralsLayout->addWidget(peripheralBox);
    PerLabel = new QLabel(peripherals);
    PerLabel->setObjectName("PerLabel");
    PerLabel->setWordWrap(true);
    PerLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    peripheralsLayout->addWidget(PerLabel, 1);
    SettingsPages->addTab(peripherals, "    Peripherals    ");

    // Auto Refresh.
    auto *refresh = new QWidget;
    refresh->setObjectName("AutoRefreshPage");
    auto *refreshLayout = new QGridLayout(refresh); // the register and memory groups share a column
    refreshLayout->setVerticalSpacing(2);
    // Each group covers an inclusive index range of the 18 auto-refresh entries, and each index
    // gets one check box and one spin box.
    const struct {
        const char *caption;
        int first, last;
    } groups[3] = {
        {"Registers Panel", 0, 5}, {"Memories, registers and variables", 6, 9}, {"Peripherals", 10, 17}};
    for (const auto &group : groups) {
        auto *box = new QGroupBox(group.caption, refresh);
        auto *grid = new QGridLayout(box);
        grid->setHorizontalSpacing(2);
        grid->setColumnStretch(0, 1);
        for (int i = group.first; i <= group.last; ++i) {
            const int row = i - group.first;
            AutoRefreshChecks[size_t(i)] = new QCheckBox(AutoRefreshCaptions[i], box);
            AutoRefreshChecks[size_t(i)]->setObjectName(QString("AutoRefreshCheck%1").arg(i));
            AutoRefreshSpins[size_t(i)] = new QSpinBox(box);
            AutoRefreshSpins[size_t(i)]->setObjectName(QString("AutoRefreshSpin%1").arg(i));
            // The range is 1..99 seconds with 5 as the start value; RenderAutoRefresh overwrites
            // it with the model's period for each enabled entry.
            AutoRefreshSpins[size_t(i)]->setRange(1, 99);
            AutoRefreshSpins[size_t(i)]->setValue(5);
            AutoRefreshSpins[size_t(i)]->setFixedWidth(40);
            AutoRefreshSpins[size_t(i)]->setButtonSymbols(QAbstractSpinBox::NoButtons);
            grid->addWidget(AutoRefreshChecks[size_t(i)], row, 0);
            grid->addWidget(new QLabel("every", box), row, 1);
            grid->addWidget(AutoRefreshSpins[size_t(i)], row, 2);
            grid->addWidget(new QLabel("sec", box), row, 3);
        }
        // The empty stretch row under the last entry keeps the rows packed at the top of their
        // box.
        grid->setRowStretch(group.last - group.first + 1, 1);
        grid->setVerticalSpacing(0);
        // The peripherals group (first index 10) fills the right column over both rows. Registers
        // take row 0 of the left column and memories take row 1.
        if (group.first == 10)
            refreshLayout->addWidget(box, 0, 1, 2, 1);
        else
            refreshLayout->addWidget(box, group.first == 0 ? 0 : 1, 0);
    }
    SettingsPages->addTab(refresh, "    Auto Refresh    ");

    // Flash.
    auto *flash = new QWidget;
    flash->setObjectName("FlashPage");
    auto *flashLayout = new QVBoxLayout(flash);
    FlashEnableCheckBox = new QCheckBox("Flash Enable", flash);
    FlashEnableCheckBox->setObjectName("FlashEnableCheckBox");
    FlashEnableCheckBox->setToolTip(
        "Debug software writes program code into hardware chip. \r\nMemory chip should be "
        "FLASH type");
    flashLayout->addWidget(FlashEnableCheckBox);
    FlashView = new TFlashPanelView(Model.Flash, PanelOwner::Settings, flash);
    // The panel gets a callback that reads the model's FlashEnable check, not a copy of its value.
    FlashView->Active = [this] { return Model.FlashEnable.Checked; };
    flashLayout->addWidget(FlashView);
    SettingsPages->addTab(flash, "    Flash    ");

    // ROM.
    auto *rom = new QWidget;
    rom->setObjectName("RomPage");
    auto *romLayout = new QVBoxLayout(rom);
    RomView = new TRomPanelView(Model.Rom, PanelOwner::Settings, rom);
    // Reads the global ProjectSettings.Download, not the dialog's model, and returns true only
    // when it equals 1.
    RomView->DownloadWhole = [] { return ProjectSettings.Download == 1; };
    romLayout->addWidget(RomView);
    SettingsPages->addTab(rom, "ROM");

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(browse, &QToolButton::clicked, this, [this] {
        // The filter follows the current Model.FileType. A cancelled dialog returns an empty name
        // and leaves the field as it was. setText raises textChanged, which stores the chosen file
        // in Model.FileField.
        const QString file = QFileDialog::getOpenFileName(this, QString(), ProgramFilenameEdit->text(),
                                                          QtFilter(SettingsFileFilters[Model.FileType]));
        if (file.isEmpty()) return;
        ProgramFilenameEdit->setText(file);
    });
    connect(ProgramFilenameEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { Model.FileField = text.toStdString(); });
    connect(FileTypeRadioGroup, &QButtonGroup::idClicked, this, [this](int id) {
        Model.ChooseFileType(id);
        RenderGeneral();
    });
    connect(RunToMainCheck, &QCheckBox::clicked, this,
            [this](bool checked) { Model.RunToMain.Checked = checked; });
    // activated comes only from a user choice. ChooseCore runs first, then RenderCpu refills the
    // labels and both check lists from the updated model.
    connect(CpuListComboBox, &QComboBox::activated, this, [this](int index) {
        Model.ChooseCore(index);
        RenderCpu();
    });
    connect(FeaturesCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Rows follow Model.Features order because FillChecks built them from it. The bounds test
        // keeps a row outside the vector from being written.
        const int row = FeaturesCheckListBox->row(item);
        if (row >= 0 && size_t(row) < Model.Features.size())
            Model.Features[size_t(row)].Checked = item->checkState() == Qt::Checked;
    });
    connect(FeaturesCheckListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        CpuLabel->setText(Text(Model.FeatureItemNotes(size_t(FeaturesCheckListBox->row(item)))));
    });
    connect(PeripheralsCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // row is read before FillChecks clears the list, which deletes item. The whole list is
        // rebuilt from Model.Peripherals, so it shows the state CheckPeripheral leaves, not only
        // the clicked box.
        const int row = PeripheralsCheckListBox->row(item);
        Model.CheckPeripheral(size_t(row), item->checkState() == Qt::Checked);
        FillChecks(PeripheralsCheckListBox, Model.Peripherals);
    });
    connect(PeripheralsCheckListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        PerLabel->setText(Text(Model.PeripheralItemNotes(size_t(PeripheralsCheckListBox->row(item)))));
    });
    connect(FlashEnableCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        // The model is updated and FlashEnableClick runs before the panel is rendered, so the
        // panel and the device combo show the new state.
        Model.FlashEnable.Checked = checked;
        Model.FlashEnableClick();
        FlashView->Render();
        FlashView->DeviceComboBox->setEnabled(checked);
    });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    // Model.Open loads the settings before the first Render. The tab is reset to 0 here, and
    // ShowSettingsForm then selects the requested page.
    Model.Open();
    Render();
    SettingsPages->setCurrentIndex(0);
}

// Freed with the main window, the dialog had no close: the Settings command comes back all the same.
TSettingsForm::~TSettingsForm() {
    // After a normal close, closeEvent has already reset OpenForm, so this returns at once. It
    // acts only when the form is destroyed while still registered, for example together with its
    // parent.
    if (OpenForm != this) return;
    OpenForm = nullptr;
    SettingsWinOpen = false;
}

void TSettingsForm::RenderGeneral() {
    // setText runs only when the text differs from the model, with signals blocked so the
    // textChanged handler does not store the same value again.
    if (ProgramFilenameEdit->text().toStdString() != Model.FileField) {
        const QSignalBlocker block(ProgramFilenameEdit);
        ProgramFilenameEdit->setText(Text(Model.FileField));
    }
    // button() returns null for a FileType outside 0..4, and then no radio changes.
    if (QAbstractButton *radio = FileTypeRadioGroup->button(Model.FileType)) radio->setChecked(true);
    const QSignalBlocker block(RunToMainCheck);
    RunToMainCheck->setEnabled(Model.RunToMain.Enabled);
    RunToMainCheck->setChecked(Model.RunToMain.Checked);
}

void TSettingsForm::RenderCpu() {
    {
        const QSignalBlocker block(CpuListComboBox);
        // The core list is rebuilt only when its length differs from CoreDescriptions; otherwise
        // the existing items are kept and only the selection moves.
        if (CpuListComboBox->count() != int(CoreDescriptions.size())) {
            CpuListComboBox->clear();
            for (const ProcessorsType &core : CoreDescriptions)
                CpuListComboBox->addItem(Text(core.Name));
        }
        CpuListComboBox->setCurrentIndex(Model.Core);
    }
    // For an invalid core or an architecture FindArchitectureInfo does not know, the three labels
    // keep their previous text.
    if (Model.Core >= 0 && Model.Core < int(CoreDescriptions.size()))
        if (const auto info = FindArchitectureInfo(CoreDescriptions[size_t(Model.Core)].Architecture)) {
            ArchitectureLabel->setText(info->Architecture);
            SpeedLabel->setText(info->Speed);
            CodeSpaceLabel->setText(info->CodeSpace);
        }
    FillChecks(FeaturesCheckListBox, Model.Features);
    FillChecks(PeripheralsCheckListBox, Model.Peripherals);
}

void TSettingsForm::RenderAutoRefresh() {
    for (size_t i = 0; i < 18; ++i) {
        // Entries the model disables are greyed out and keep whatever they showed. The period is
        // rounded to the nearest integer, half away from zero (2.5 gives 3), and the spin box
        // clamps the result into 1..99.
        AutoRefreshChecks[i]->setEnabled(Model.AutoRefreshEnabled[i]);
        AutoRefreshSpins[i]->setEnabled(Model.AutoRefreshEnabled[i]);
        if (!Model.AutoRefreshEnabled[i]) continue;
        AutoRefreshChecks[i]->setChecked(Model.AutoRefresh[i].Enabled);
        AutoRefreshSpins[i]->setValue(int(std::lround(Model.AutoRefresh[i].Period)));
    }
}

void TSettingsForm::TakeAutoRefresh() {
    // Copies all 18 entries, disabled ones included. Only OKButtonClick calls this, before the
    // model checks the settings.
    for (size_t i = 0; i < 18; ++i) {
        Model.AutoRefresh[i].Enabled = AutoRefreshChecks[i]->isChecked();
        Model.AutoRefresh[i].Period = AutoRefreshSpins[i]->value();
    }
}

void TSettingsForm::Render() {
    RenderGeneral();
    RenderCpu();
    RenderAutoRefresh();
    {
        const QSignalBlocker block(FlashEnableCheckBox);
        FlashEnableCheckBox->setChecked(Model.FlashEnable.Checked);
        FlashEnableCheckBox->setEnabled(Model.FlashEnable.Enabled);
    }
    FlashView->Render();
    // The device combo is usable only when flash is both enabled and checked in the model.
    FlashView->DeviceComboBox->setEnabled(Model.FlashEnable.Checked && Model.FlashEnable.Enabled);
    RomView->Render();
}

void TSettingsForm::OKButtonClick() {
    TakeAutoRefresh();
    // okRunning_ covers Model.Ok, so a ProjectClosed raised by the reload it may start does not
    // cancel the dialog midway. The callback returns true only for a Yes answer to ReloadQuestion.
    okRunning_ = true;
    const OkResult result = Model.Ok([this] {
        return platform::ShowMessage("Confirm", ReloadQuestion, platform::MessageKind::Information,
                                     platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes;
    });
    okRunning_ = false;
    RomView->Render(); // the change test may have switched invalid ROM areas off
    // On Refused the dialog stays open with the user's entries. Otherwise released_ is set before
    // close so closeEvent does not run Cancel over an accepted change.
    if (result == OkResult::Refused) return;
    released_ = true;
    close();
}

void TSettingsForm::CancelButtonClick() {
    Model.Cancel();
    // released_ keeps closeEvent from calling Model.Cancel a second time.
    released_ = true;
    close();
}

void TSettingsForm::ProjectClosed() {
    // Ignored while OK is running or once OK or Cancel has already ended the dialog.
    if (!okRunning_ && !released_) CancelButtonClick();
}

void TSettingsForm::keyPressEvent(QKeyEvent *event) {
    // F1 opens the help topic for the current tab; all other keys go to the default handling.
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(SettingsPageTopic(SettingsPages->currentIndex()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSettingsForm::closeEvent(QCloseEvent *event) {
    if (!released_) Model.Cancel(); // closed by its frame: as Cancel
    // OpenForm is reset before SettingsClosed runs, so SettingsForm() returns nullptr from there.
    // Deletion follows afterwards because of WA_DeleteOnClose.
    if (OpenForm == this) OpenForm = nullptr;
    event->accept();
    SettingsClosed();
}

TSettingsForm *SettingsForm() {
    return OpenForm;
}

TSettingsForm *ShowSettingsForm(QWidget *parent, int page) {
    // One dialog at a time, also from a window's auto-refresh command: two would overwrite each
    // other's changes.
    if (OpenForm == nullptr) {
        // SettingsWinOpen is set before construction, so it is already true while the constructor
        // runs Model.Open.
        SettingsWinOpen = true;
        OpenForm = new TSettingsForm(parent);
        CentreOverWindow(OpenForm, parent);
    }
    // A dialog that is already open is only switched to `page` and brought to the front; it is
    // centred only when first created.
    OpenForm->SettingsPages->setCurrentIndex(page);
    OpenForm->show();
    OpenForm->raise();
    OpenForm->activateWindow();
    return OpenForm;
}
