/*
 * Implements a project wizard as a stay-on-top top-level window: a stacked widget holds one page
 * per step, and Model decides which page is current and whether it may move on. Every Next or Back
 * first copies the current page's controls into the global WizardSettings (TakePage), then lets
 * the model move, then refills the new page from the settings (ShowPage). OpenWizard keeps at most
 * one instance alive: ShowWizardForm creates it, WA_DeleteOnClose deletes it on close and the
 * destructor clears the pointer. The two bank fields stay read-only until double-clicked and
 * commit their edit on focus loss or when the page is taken.
 */
#include "app/main/ui/WizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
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
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include "app/main/DebugCommands.h"
#include "app/main/HelpTopics.h"
#include "app/main/SettingsModel.h"
#include "app/main/ui/FlashRomPanels.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/model/CoreIni.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/qt/form_size.h"
#include "platform/typed_number.h"

namespace {

// The single live wizard; it is null whenever none is open, so ShowWizardForm builds a fresh one
// after a close.
TWizardForm *OpenWizard = nullptr;

// Indexed by WizardSettings.FileType, in the same order as the file-type radio buttons (ids 0 to
// 4), to pick the browse dialog's filter.
const char *const SourceFilters[5] = {"Keil OMF-51 files (*.omf)", "Keil OMF-251 files (*.omf)",
                                      "Intel HEX files (*.hex)", "Binary files (*.bin)", "CDB files (*.cdb)"};

QString Text(const std::string &text) {
    return QString::fromStdString(text);
}

// A page shows its text and choices whole: the wizard grows to its largest page. Its heading keeps
// its lines as written (the introduction breaks before "the following:").
QWidget *NewPage(QStackedWidget *pages, const char *name, const char *heading) {
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop); // a page smaller than the largest keeps its rows together
    // An empty heading adds no label, as the Rom and Flash pages rely on. The page's index in the
    // stack is its creation order.
    if (*heading) layout->addWidget(new QLabel(heading, page));
    pages->addWidget(page);
    return page;
}

QRadioButton *NewRadio(QWidget *parent, const char *caption, const char *hint) {
    auto *radio = new QRadioButton(caption, parent);
    if (*hint) radio->setToolTip(hint);
    return radio;
}

QSpinBox *NewSpin(QWidget *parent, int low, int high, int value, const char *hint) {
    auto *spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(value);
    if (*hint) spin->setToolTip(hint);
    return spin;
}

QString Hex2(unsigned value) {
    char text[8];
    // Only the low byte is printed, so 0x1A5 shows as "0xA5"; the buffer of eight comfortably
    // holds "0xFF" and its terminator.
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// A bank field while it is edited after a double click: blue, bold, underlined.
void ShowEditing(QLineEdit *field, bool editing) {
    QFont font = field->font();
    font.setBold(editing);
    font.setUnderline(editing);
    field->setFont(font);
    QPalette palette = field->palette();
    // The normal colour comes from the style's standard palette rather than a saved value, so
    // leaving edit mode always returns to the default text colour.
    palette.setColor(QPalette::Text,
                     editing ? QColor(Qt::blue) : field->style()->standardPalette().color(QPalette::Text));
    field->setPalette(palette);
    // The read-only flag doubles as the "not being edited" state that eventFilter and
    // LeaveBankField test.
    field->setReadOnly(!editing);
}

} // namespace

TWizardForm::TWizardForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("WizardForm");
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormSize(this, {472, 333});
    auto *layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages, 1);

    // Introduction.
    QWidget *intro = NewPage(Pages, "IntroPage",
                             "The Project Wizard helps you enter settings that apply to your entire project, "
                             "including\r\nthe following:");
    for (const char *item :
         {"• Project type", "• Project name and directory", "• CPU architecture",
          "• CPU communication interface", "• QLB communication interface", "• Memory size"})
        intro->layout()->addWidget(new QLabel(item, intro));

    // Type.
    QWidget *type = NewPage(Pages, "TypePage", "Please specify your project type:");
    SimulatorRadio =
        NewRadio(type, "Software based simulator",
                 "Select this option if you don't have hardware or would \r\nlike to simulate your code");
    HardwareRadio =
        NewRadio(type, "Hardware based on-Chip Debugger",
                 "Select this option if you have hardware (FPGA or ASIC) \r\nconnected to you workstation");
    DownloadCheck = new QCheckBox("Download Program Code from chip", type);
    DownloadCheck->setToolTip("Reads whole program code from chip into debug software");
    UploadCheck = new QCheckBox("Upload Program Code into RAM chip", type);
    UploadCheck->setToolTip(
        "Debug software writes program code into hardware chip. \r\nMemory chip should be RAM "
        "type: SRAM, SDRAM");
    FlashUploadCheck = new QCheckBox("Upload Program Code into FLASH chip", type);
    FlashUploadCheck->setToolTip(
        "Debug software writes program code into hardware chip. \r\nMemory chip should be "
        "FLASH type");
    for (QWidget *w : std::initializer_list<QWidget *>{SimulatorRadio, HardwareRadio, DownloadCheck,
                                                       UploadCheck, FlashUploadCheck})
        type->layout()->addWidget(w);
    // The three transfer options make sense only for hardware, so they are enabled just while the
    // hardware radio is checked.
    const auto typeChosen = [this] {
        for (QCheckBox *box : {DownloadCheck, UploadCheck, FlashUploadCheck})
            box->setEnabled(HardwareRadio->isChecked());
    };
    // Both radios share a parent and are auto-exclusive, so any change toggles the simulator radio
    // as well; one connection covers both.
    connect(SimulatorRadio, &QRadioButton::toggled, this, typeChosen);

    // Communication.
    QWidget *comm = NewPage(Pages, "CommPage",
                            "Please specify your communication interface between Workstation and QLB board.");
    InterfaceRadios = {
        NewRadio(comm, "USB", "Select this option if you have QLB2 board connected to USB port"),
        NewRadio(comm, "COM1", "Select this option if you have QLB connected to RS-232 port 1"),
        NewRadio(comm, "COM2", "Select this option if you have QLB connected to RS-232 port 2")};
    // The loop index is the stored interface code: 0 is USB, 1 is COM1 and 2 is COM2.
    for (uint8_t i = 0; i < 3; ++i) {
        comm->layout()->addWidget(InterfaceRadios[i]);
        connect(InterfaceRadios[i], &QRadioButton::clicked, this, [this, i] { Model.ChooseInterface(i); });
    }

    // Chain.
    QWidget *chain =
        NewPage(Pages, "ChainPage", "Please specify your communication interface between QLB and Debug IP:");
    WyrlRadio = NewRadio(
        chain, "WYRL",
        "Select this option if you have IP Core with 3 wire \r\nWYRL interface: vexodatai, vexodatao, "
        "vexoclk pins");
    JtagRadio = NewRadio(
        chain, "JTAG",
        "Select this option if you have IP Core with \r\nJTAG interface: tdi, tdo, tck, tms, rtck pins");
    chain->layout()->addWidget(WyrlRadio);
    chain->layout()->addWidget(JtagRadio);
    const char *chainHint =
        "Leave it default if Vexo is the only JTAG device. \r\nIn other case refer to help file "
        "for details";
    auto *scans = new QHBoxLayout;
    // The new spin boxes are written back through the reference parameters, which is how the four
    // Ir/Dr members get set; their 0..255 range fits the uint8_t casts in TakePage.
    const auto scanGroup = [&](const char *caption, QSpinBox *&prefix, QSpinBox *&postfix) {
        auto *box = new QGroupBox(caption, chain);
        auto *grid = new QGridLayout(box);
        prefix = NewSpin(box, 0, 255, 0, chainHint);
        postfix = NewSpin(box, 0, 255, 0, chainHint);
        grid->addWidget(new QLabel("Prefix", box), 0, 0);
        grid->addWidget(prefix, 0, 1);
        grid->addWidget(new QLabel("Postfix", box), 1, 0);
        grid->addWidget(postfix, 1, 1);
        scans->addWidget(box);
    };
    scanGroup("Instruction Register (IR) Scan", IrPrefixSpin, IrPostfixSpin);
    scanGroup("Data Register (DR) Scan", DrPrefixSpin, DrPostfixSpin);
    // NewPage always gives the page a QVBoxLayout, which this cast depends on.
    static_cast<QVBoxLayout *>(chain->layout())->addLayout(scans);
    auto *clock = new QGroupBox("Clock frequency", chain);
    auto *clockLayout = new QHBoxLayout(clock);
    clockLayout->addWidget(new QLabel("CLK signal frequency (MHz):", clock));
    // The range 1..635 fits the uint16_t that TakePage stores in ClkFreq.
    ClockSpin = NewSpin(clock, 1, 635, 1,
                        "Enter clock frequency applied to main CLK pin \r\n(do not mismatch it with VEXOCLK");
    clockLayout->addWidget(ClockSpin);
    chain->layout()->addWidget(clock);
    // Like the type page, one toggle signal covers both exclusive chain radios.
    connect(WyrlRadio, &QRadioButton::toggled, this, [this] { ChainUpdate(); });

    // Architecture.
    QWidget *arch = NewPage(Pages, "ArchPage", "Processor selection:");
    CpuListComboBox = new QComboBox(arch);
    CpuListComboBox->setObjectName("CpuListComboBox");
    CpuListComboBox->setToolTip(
        "Select the IP Core you actually have in hardware (FPGA, ASIC) or would \r\nlike to "
        "simulate");
    arch->layout()->addWidget(CpuListComboBox);
    auto *archGrid = new QGridLayout;
    const auto archRow = [&](int row, const char *caption, QLabel *&value) {
        archGrid->addWidget(new QLabel(caption, arch), row, 0, Qt::AlignTop);
        value = new QLabel(arch);
        archGrid->addWidget(value, row, 1);
    };
    archRow(0, "Architecture:", ArchitectureValue);
    archRow(1, "Code space:", CodeSpaceValue);
    archRow(2, "Features:", FeaturesValue);
    archRow(3, "Peripherals:", PeripheralsValue);
    static_cast<QVBoxLayout *>(arch->layout())->addLayout(archGrid);
    // ShowPage blocks this signal while it refills the list and then calls ArchChange once itself.
    connect(CpuListComboBox, &QComboBox::currentIndexChanged, this, [this] { ArchChange(); });

    // Bank.
    QWidget *bank = NewPage(Pages, "BankPage", "Please specify CODE banking settings");
    CodeBankingCheck = new QCheckBox("Code Banking", bank);
    CodeBankingCheck->setToolTip(
        "Select this option if you have enabled CODE banking in \r\nKeil compiler, and have "
        "correctly configured hardware");
    bank->layout()->addWidget(CodeBankingCheck);
    auto *bankGrid = new QGridLayout;
    BankCountComboBox = new QComboBox(bank);
    BankCountComboBox->addItems({"2", "4", "8", "16"});
    BankCountComboBox->setToolTip("Select number of banks - the same value as was select in Keil compiler");
    // The register field is filled from the settings only here and in LeaveBankField, not in
    // ShowPage.
    BankRegisterEdit = new QLineEdit(Hex2(WizardSettings.BankSelectSfr), bank);
    BankRegisterEdit->setObjectName("BankRegisterEdit");
    BankRegisterEdit->setReadOnly(true);
    BankRegisterEdit->setToolTip("Type address of SFR register which is used to switch banks");
    BankList = new QListWidget(bank);
    BankList->setObjectName("BankList");
    BankSwitchEdit = new QLineEdit("0x00", bank);
    BankSwitchEdit->setObjectName("BankSwitchEdit");
    BankSwitchEdit->setToolTip(
        "Select the pattern which selects the x bank for each bank. \r\nThis pattern is written "
        "into Banks Switch Register");
    bankGrid->addWidget(new QLabel("Number of Banks:", bank), 0, 0);
    bankGrid->addWidget(BankCountComboBox, 0, 1);
    bankGrid->addWidget(new QLabel("Banks Switch Register:", bank), 1, 0);
    bankGrid->addWidget(BankRegisterEdit, 1, 1);
    bankGrid->addWidget(new QLabel("Bank Switch:", bank), 2, 0);
    bankGrid->addWidget(BankList, 3, 0);
    bankGrid->addWidget(BankSwitchEdit, 3, 1, Qt::AlignTop);
    static_cast<QVBoxLayout *>(bank->layout())->addLayout(bankGrid);
    // The filter turns a double click into edit mode and turns focus loss into a commit, for both
    // bank fields.
    BankRegisterEdit->installEventFilter(this);
    BankSwitchEdit->installEventFilter(this);
    const auto bankingEnables = [this] {
        for (QWidget *w :
             std::initializer_list<QWidget *>{BankCountComboBox, BankRegisterEdit, BankList, BankSwitchEdit})
            w->setEnabled(Model.CodeBanking);
    };
    // clicked rather than toggled is used so that ShowPage's programmatic setChecked does not
    // write the model or rebuild the list.
    connect(CodeBankingCheck, &QCheckBox::clicked, this, [this, bankingEnables](bool checked) {
        Model.CodeBanking = checked;
        bankingEnables();
        if (checked) RebuildBankList(0);
    });
    connect(BankCountComboBox, &QComboBox::activated, this, [this](int index) {
        // The combo index maps to a power of two: 0 to 3 give 2, 4, 8 and 16; index 2, for
        // example, gives 2 << 2 = 8 banks.
        WizardSettings.BankCount = uint8_t(2 << index);
        RebuildBankList(0);
    });
    connect(BankList, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is bounds-checked because it can be -1 or beyond the stored values when the list
        // changes.
        if (row >= 0 && row < int(WizardSettings.BankSelectValues.size()))
            BankSwitchEdit->setText(Hex2(WizardSettings.BankSelectValues[size_t(row)]));
    });
    // Moving the focus on Enter triggers the FocusOut that commits the edit through eventFilter.
    connect(BankRegisterEdit, &QLineEdit::returnPressed, this, [this] { BankSwitchEdit->setFocus(); });
    connect(BankSwitchEdit, &QLineEdit::returnPressed, this, [this] { CodeBankingCheck->setFocus(); });
    bankingEnables();

    // Rom.
    QWidget *rom = NewPage(Pages, "RomPage", "Please specify your ROM space");
    RomView = new TRomPanelView(Model.Rom, PanelOwner::Wizard, rom);
    // This is read each time it is called, so it follows the type page's latest Download choice.
    RomView->DownloadWhole = [] { return WizardSettings.Download != 0; };
    rom->layout()->addWidget(RomView);

    // Name.
    QWidget *name = NewPage(Pages, "NamePage", "Please specify your Project name and destination directory:");
    name->layout()->addWidget(new QLabel("Project name:", name));
    ProjectNameEdit = new QLineEdit(name);
    ProjectNameEdit->setObjectName("ProjectNameEdit");
    name->layout()->addWidget(ProjectNameEdit);
    name->layout()->addWidget(new QLabel("Destination directory:", name));
    auto *dirRow = new QHBoxLayout;
    DirectoryEdit = new QLineEdit(name);
    DirectoryEdit->setObjectName("DirectoryEdit");
    auto *dirBrowse = new QToolButton(name);
    dirBrowse->setText("...");
    dirRow->addWidget(DirectoryEdit);
    dirRow->addWidget(dirBrowse);
    static_cast<QVBoxLayout *>(name->layout())->addLayout(dirRow);
    connect(dirBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), QDir::currentPath());
        // A cancelled dialog returns an empty string and leaves the field unchanged.
        if (!folder.isEmpty()) DirectoryEdit->setText(folder);
    });

    // Source.
    QWidget *source = NewPage(Pages, "SourcePage", "Please specify your code file:");
    source->layout()->setSpacing(2);
    auto *sizeBox = new QGroupBox("Code memory size", source);
    auto *sizeLayout = new QGridLayout(sizeBox);
    sizeLayout->addWidget(new QLabel("Code memory size (kB):", sizeBox), 0, 0);
    CodeSizeSpin = NewSpin(sizeBox, 1, 64, 1, "");
    sizeLayout->addWidget(CodeSizeSpin, 0, 1);
    UseCodeFileCheck = new QCheckBox("- use code source file", sizeBox);
    sizeLayout->addWidget(UseCodeFileCheck, 0, 2); // one row: the page is small
    source->layout()->addWidget(sizeBox);
    auto *fileBox = new QGroupBox("Code source file", source);
    auto *fileLayout = new QGridLayout(fileBox);
    fileLayout->addWidget(new QLabel("File Name:", fileBox), 0, 0);
    CodeFileEdit = new QLineEdit(fileBox);
    CodeFileEdit->setObjectName("CodeFileEdit");
    auto *fileBrowse = new QToolButton(fileBox);
    fileBrowse->setText("...");
    fileLayout->addWidget(CodeFileEdit, 0, 1);
    fileLayout->addWidget(fileBrowse, 0, 2);
    auto *typeGroup = new QGroupBox("File type", fileBox);
    auto *typeGrid = new QGridLayout(typeGroup);
    typeGrid->setContentsMargins(4, 2, 4, 2);
    FileTypeGroup = new QButtonGroup(this);
    // The group is non-exclusive so SourceUpdate can clear every radio; SourceFilterUpdate then
    // checks exactly the one that matches FileType.
    FileTypeGroup->setExclusive(false);
    const char *const typeHints[5] = {
        "It should be selected for CODE size not larger than 64 kB - usually 8051 case",
        "It should be selected for CODE size larger than 64 kB - usually 80390 case",
        "It should be selected if your CODE resides inside file where \r\neach its line begins with :",
        "It should be selected if your CODE resides inside file in binary format", ""};
    const char *const typeCaptions[5] = {"Keil OMF-51", "Keil OMF-251", "Intel HEX", "Binary",
                                         "CDB File Format"};
    for (int i = 0; i < 5; ++i) {
        QRadioButton *radio = NewRadio(typeGroup, typeCaptions[i], typeHints[i]);
        FileTypeGroup->addButton(radio, i);
        // Three per row: ids 0 to 2 fill row 0, and ids 3 and 4 fill row 1.
        typeGrid->addWidget(radio, i / 3, i % 3);
    }
    fileLayout->addWidget(typeGroup, 1, 0, 1, 3);
    RunToMainCheck = new QCheckBox("- Run till main()", fileBox);
    RunToMainCheck->setToolTip(
        "When code has been uploaded Debugger runs it as long until \r\nmain() function is not "
        "reached. In other case Debugger stops at 0x0000 address.");
    fileLayout->addWidget(RunToMainCheck, 2, 0, 1, 3);
    source->layout()->addWidget(fileBox);
    connect(UseCodeFileCheck, &QCheckBox::clicked, this, [this](bool checked) {
        // The checkbox and the current spin value are saved before SourceUpdate, which rereads
        // both from the settings; otherwise a typed size would be lost.
        WizardSettings.UseCodeFile = checked;
        WizardSettings.CodeSize = CodeSizeSpin->value();
        SourceUpdate();
    });
    connect(FileTypeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        WizardSettings.FileType = uint8_t(id);
        SourceFilterUpdate();
    });
    connect(fileBrowse, &QToolButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), DirectoryEdit->text(),
                                         QString(SourceFilters[WizardSettings.FileType]) + ";;All files (*)");
        if (!file.isEmpty()) CodeFileEdit->setText(file);
    });

    // Flash.
    QWidget *flash = NewPage(Pages, "FlashPage", "Please specify your FLASH device options");
    FlashView = new TFlashPanelView(Model.Flash, PanelOwner::Wizard, flash);
    FlashView->BeforeAutodetect = [this] { Model.BeforeAutodetect(); };
    FlashView->AfterAutodetect = [this] { Model.AfterAutodetect(); };
    // After the model handles the reloaded device list, the panel is redrawn so it shows the new
    // devices.
    FlashView->DevicesReloaded = [this] {
        Model.FlashDevicesReloaded();
        FlashView->Render();
    };
    flash->layout()->addWidget(FlashView);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BackButton = new QPushButton("< Back", this);
    BackButton->setObjectName("BackButton");
    NextButton = new QPushButton("Next >", this);
    NextButton->setObjectName("NextButton");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    for (QPushButton *button : {BackButton, NextButton, CancelButton}) {
        button->setFlat(true);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(BackButton, &QPushButton::clicked, this, [this] { BackButtonClick(); });
    connect(NextButton, &QPushButton::clicked, this, [this] { NextButtonClick(); });
    // Cancel closes without TakePage, so the current page's unsaved changes are dropped; the close
    // also deletes the form.
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    // This shows whichever page the model starts on.
    ShowPage();
}

TWizardForm::~TWizardForm() {
    // The pointer is cleared only when it refers to this instance.
    if (OpenWizard == this) OpenWizard = nullptr;
}

void TWizardForm::ChainUpdate() {
    const bool wyrl = WyrlRadio->isChecked();
    // WYRL uses only the clock frequency, while JTAG uses only the four prefix and postfix counts.
    ClockSpin->setEnabled(wyrl);
    for (QSpinBox *spin : {IrPrefixSpin, IrPostfixSpin, DrPrefixSpin, DrPostfixSpin})
        spin->setEnabled(!wyrl);
}

void TWizardForm::ArchChange() {
    const int index = CpuListComboBox->currentIndex();
    // Next is updated before the range check, so an empty list or the kNoCoreName entry always
    // blocks moving on.
    NextButton->setEnabled(index >= 0 && CpuListComboBox->currentText() != kNoCoreName);
    if (index < 0 || index >= int(CoreDescriptions.size())) return;
    const ProcessorsType &core = CoreDescriptions[size_t(index)];
    const std::string &a = core.Architecture;
    // Only these four architecture strings set the two labels; any other leaves the previous texts
    // in place.
    if (a == "Garret" || a == "Hollin") ArchitectureValue->setText("High Performance RISC");
    if (a == "Arvel" || a == "Fenwick") ArchitectureValue->setText("Ultra High Performance Pipelined RISC");
    if (a == "Garret" || a == "Arvel") CodeSpaceValue->setText("64kB");
    if (a == "Hollin" || a == "Fenwick") CodeSpaceValue->setText("16MB");
    std::string features, peripherals;
    for (const FeaturesType &slot : core.Features)
        if (!slot.Name.empty())
            features += (!slot.Notes.empty() && !slot.Notes[0].empty() ? slot.Notes[0] : slot.Name) + "\r\n";
    for (const PeripheralsType &slot : core.Peripherals)
        if (!slot.Name.empty()) peripherals += slot.Name + "\r\n";
    FeaturesValue->setText(Text(features));
    PeripheralsValue->setText(Text(peripherals));
}

void TWizardForm::RebuildBankList(int select) {
    RebuildBanks();
    // Signals are blocked so that clearing and refilling do not fire currentRowChanged; the switch
    // field is therefore set by hand below.
    const QSignalBlocker block(BankList);
    BankList->clear();
    for (int i = 0; i < WizardSettings.BankCount; ++i)
        BankList->addItem(Text(BankItem(i)));
    BankList->setCurrentRow(select);
    if (select >= 0 && select < int(WizardSettings.BankSelectValues.size()))
        BankSwitchEdit->setText(Hex2(WizardSettings.BankSelectValues[size_t(select)]));
}

void TWizardForm::LeaveBankField(bool registerField) {
    QLineEdit *field = registerField ? BankRegisterEdit : BankSwitchEdit;
    // A read-only field is not being edited, so focus loss and TakePage commit only an edit in
    // progress.
    if (field->isReadOnly()) return;
    const std::string text = field->text().toStdString();
    // The global qualifier reaches the free LeaveBankField function, which the member of the same
    // name hides; both conversions receive the value saved when editing began.
    const uint8_t value = registerField ? Model.LeaveBankRegister(text, WizardSettings.EditBackup)
                                        : ::LeaveBankField(text, WizardSettings.EditBackup);
    field->setText(Hex2(value));
    ShowEditing(field, false);
    if (registerField) return;
    const int row = BankList->currentRow();
    if (row >= 0 && row < int(WizardSettings.BankSelectValues.size())) {
        WizardSettings.BankSelectValues[size_t(row)] = value;
        // The new switch value is stored for the selected bank, and the list is rebuilt with that
        // row still selected so its text shows the change.
        RebuildBankList(row);
    }
}

bool TWizardForm::eventFilter(QObject *watched, QEvent *event) {
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field == BankRegisterEdit || field == BankSwitchEdit) {
        if (event->type() == QEvent::MouseButtonDblClick && field->isReadOnly()) {
            const auto shown = platform::ParseTypedNumber(field->text().toStdString());
            // The value on show is kept as the edit backup, or 0 if the text does not parse; the
            // double click is consumed so the line edit does not also select a word.
            WizardSettings.EditBackup = uint8_t(shown ? shown->Value : 0);
            ShowEditing(field, true);
            return true;
        }
        // Focus loss is not consumed, so the line edit still handles it after the commit.
        if (event->type() == QEvent::FocusOut) LeaveBankField(field == BankRegisterEdit);
    }
    return QWidget::eventFilter(watched, event);
}

void TWizardForm::SourceUpdate() {
    const WizardSettingsType &s = WizardSettings;
    // The maximum is set before the value, because setValue clamps to the current range.
    CodeSizeSpin->setMaximum(CodeSizeMaximum());
    CodeSizeSpin->setValue(s.CodeSize);
    UseCodeFileCheck->setChecked(s.UseCodeFile);
    const bool optional = CodeFileOptional();
    UseCodeFileCheck->setEnabled(optional);
    CodeSizeSpin->setEnabled(optional && !s.UseCodeFile);
    CodeFileEdit->setEnabled(s.UseCodeFile);
    for (int i = 0; i < 5; ++i) {
        QAbstractButton *radio = FileTypeGroup->button(i);
        // While code banking is on, only ids 0 and 2 (Keil OMF-51 and Intel HEX) can be picked.
        radio->setEnabled(s.UseCodeFile && (!Model.CodeBanking || i == 0 || i == 2));
        // Every radio is cleared here; SourceFilterUpdate rechecks the stored type only when a
        // code file is used.
        radio->setChecked(false);
    }
    if (s.UseCodeFile) {
        CodeFileEdit->setText(Text(s.CodeFileName));
        SourceFilterUpdate();
    } else {
        RunToMainCheck->setEnabled(false);
    }
    NextButton->setText(NextIsFinish(WP_SOURCE) ? "Finish" : "Next >");
}

void TWizardForm::SourceFilterUpdate() {
    for (int i = 0; i < 5; ++i)
        FileTypeGroup->button(i)->setChecked(i == WizardSettings.FileType);
    // Run-to-main is offered only for file types that FileTypeHasMain accepts.
    RunToMainCheck->setEnabled(FileTypeHasMain(WizardSettings.FileType));
}

// Fills the current page's controls from WizardSettings and the model.
void TWizardForm::ShowPage() {
    const WizardPage page = Model.Page();
    const WizardSettingsType &s = WizardSettings;
    // The page value is used directly as the stack index, so the WizardPage order must match the
    // order of the NewPage calls.
    Pages->setCurrentIndex(page);
    setWindowTitle(WizardPageCaption(page));
    // Pages without a topic keep the previous one for F1.
    if (WizardPageTopic(page) != 0) topic_ = WizardPageTopic(page);
    BackButton->setEnabled(page != WP_INTRO);
    NextButton->setEnabled(true);
    // The Source and Flash pages set their own label below; any page in neither group keeps the
    // last label set.
    if (page == WP_BANK || page == WP_ROM || page == WP_NAME || page == WP_INTRO || page == WP_TYPE)
        NextButton->setText("Next >");
    switch (page) {
    case WP_TYPE:
        (s.TargetType ? HardwareRadio : SimulatorRadio)->setChecked(true);
        DownloadCheck->setChecked(s.Download);
        UploadCheck->setChecked(s.Upload);
        FlashUploadCheck->setChecked(s.FlashUpload);
        for (QCheckBox *box : {DownloadCheck, UploadCheck, FlashUploadCheck})
            box->setEnabled(s.TargetType == 1);
        break;
    case WP_COMM:
        // A stored interface beyond 2 falls back to USB.
        InterfaceRadios[s.QlbInterface <= 2 ? s.QlbInterface : 0]->setChecked(true);
        break;
    case WP_CHAIN:
        // JTAG can be chosen only with the USB interface, which is code 0.
        JtagRadio->setEnabled(s.QlbInterface == 0);
        (s.CpuInterface ? JtagRadio : WyrlRadio)->setChecked(true);
        ChainUpdate();
        break;
    case WP_ARCH: {
        // The core descriptions are re-read each time the page is shown, and the list is refilled
        // with signals blocked, then ArchChange runs once.
        ReadCoreIniFiles();
        const QSignalBlocker block(CpuListComboBox);
        CpuListComboBox->clear();
        for (const ProcessorsType &core : CoreDescriptions)
            CpuListComboBox->addItem(Text(core.Name));
        // A stored core index beyond the list falls back to the first entry.
        CpuListComboBox->setCurrentIndex(s.CoreIndex < CpuListComboBox->count() ? s.CoreIndex : 0);
        ArchChange();
        break;
    }
    case WP_BANK:
        CodeBankingCheck->setChecked(Model.CodeBanking);
        break;
    case WP_ROM:
        RomView->Render();
        break;
    case WP_NAME:
        ProjectNameEdit->setText(Text(s.ProjectName));
        DirectoryEdit->setText(Text(s.Directory));
        break;
    case WP_SOURCE:
        RunToMainCheck->setChecked(Model.RunToMain);
        SourceUpdate();
        break;
    case WP_FLASH:
        FlashView->FillDevices();
        FlashView->Render();
        NextButton->setText("Finish");
        break;
    default:
        break;
    }
}

// Copies the current page's controls into WizardSettings (the model's close does the rest).
void TWizardForm::TakePage() {
    WizardSettingsType &s = WizardSettings;
    switch (Model.Page()) {
    case WP_TYPE:
        s.TargetType = SimulatorRadio->isChecked() ? 0 : 1;
        s.Download = DownloadCheck->isChecked();
        s.Upload = UploadCheck->isChecked();
        s.FlashUpload = FlashUploadCheck->isChecked();
        break;
    case WP_COMM:
        for (uint8_t i = 0; i < 3; ++i)
            if (InterfaceRadios[i]->isChecked()) s.QlbInterface = i;
        break;
    case WP_CHAIN:
        s.CpuInterface = JtagRadio->isChecked() ? 1 : 0;
        s.ClkFreq = uint16_t(ClockSpin->value());
        s.DrPrefix = uint8_t(DrPrefixSpin->value());
        s.IrPrefix = uint8_t(IrPrefixSpin->value());
        s.DrPostfix = uint8_t(DrPostfixSpin->value());
        s.IrPostfix = uint8_t(IrPostfixSpin->value());
        break;
    case WP_ARCH:
        s.CoreIndex = CpuListComboBox->currentIndex();
        break;
    case WP_BANK:
        // Any bank edit still open is committed before the page is left.
        LeaveBankField(true);
        LeaveBankField(false);
        break;
    case WP_ROM:
        for (int i = 0; i < 4; ++i)
            RomView->LeaveField(i);
        break;
    case WP_NAME:
        s.ProjectName = ProjectNameEdit->text().toStdString();
        s.Directory = DirectoryEdit->text().toStdString();
        break;
    case WP_SOURCE:
        s.CodeSize = CodeSizeSpin->value();
        s.UseCodeFile = UseCodeFileCheck->isChecked();
        s.CodeFileName = CodeFileEdit->text().toStdString();
        // With no radio checked (as happens when no code file is used), checkedId is -1 and the
        // previous file type is kept.
        if (FileTypeGroup->checkedId() >= 0) s.FileType = uint8_t(FileTypeGroup->checkedId());
        Model.RunToMain = RunToMainCheck->isChecked();
        break;
    case WP_FLASH:
        for (int i = 0; i < kFlashFieldCount; ++i)
            FlashView->LeaveField(i);
        break;
    default:
        break;
    }
}

void TWizardForm::NextButtonClick() {
    // NextIsFinish is asked about the page before the model moves, since the Finish test belongs
    // to the page being left.
    const bool finishing = NextIsFinish(Model.Page());
    if (finishing && CommandRunning()) {
        // The open project's command still runs, so the new project cannot replace it yet; a silent
        // refusal would look like a Finish that does nothing.
        platform::ShowMessage(SettingsBusyCaption, SettingsBusyText);
        return;
    }
    // The controls are copied first so that Model.Next judges what the user entered; after a
    // refusal, ShowPage redisplays whichever page the model now holds.
    TakePage();
    if (auto refusal = Model.Next()) {
        if (!refusal->Answered) platform::ShowMessage(refusal->Caption, refusal->Text);
        ShowPage();
        return;
    }
    if (Model.Finished()) {
        close();
        return;
    }
    ShowPage();
}

void TWizardForm::BackButtonClick() {
    // Back also takes the page, so edits survive going back and returning.
    TakePage();
    Model.Back();
    ShowPage();
}

void TWizardForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F1) {
        // This opens the most recent non-zero topic set by ShowPage.
        ShowHelpTopic(topic_);
        return;
    }
    QWidget::keyPressEvent(event);
}

TWizardForm *WizardForm() {
    return OpenWizard;
}

TWizardForm *ShowWizardForm(QWidget *parent) {
    if (OpenWizard == nullptr) {
        OpenWizard = new TWizardForm(parent);
        // The form is centred only when first created; later calls just bring the existing wizard
        // to the front.
        CentreOverWindow(OpenWizard, parent);
    }
    OpenWizard->show();
    OpenWizard->raise();
    OpenWizard->activateWindow();
    return OpenWizard;
}
