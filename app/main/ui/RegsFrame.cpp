/*
 * Builds the registers panel at fixed pixel positions: the R0..R7 fields of four banks, the CPU
 * registers with one check box per PSW bit, and the ALU registers. Every field starts read-only
 * and disabled; RegsEnable and RegsDisable switch them as a group. Each refresh first ends any
 * open edit through FinishEdition, then rewrites the texts, and the run-style refreshes let Marks
 * decide which fields show red. A double-click, caught by the frame's event filter, starts an
 * edit; Enter or a focus change commits it through CommitField and then refreshes the views that
 * depend on the field.
 */
#include "app/main/ui/RegsFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/debuginfo/ui/SourceWindows.h"
#include "app/debuginfo/ui/WatchOpeners.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/main/DebugCommands.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "platform/messages.h"
#include "platform/qt/form_size.h"

namespace {

// After an R0..R7 edit: the internal-RAM window and the watch window.
void RefreshRamAndWatch() {
    // The RAM window is looked up only while RamWinOpen is set; a null result skips the update.
    if (RamWindow *window = RamWinOpen ? RamWindow::Open() : nullptr) window->RunUpdate();
    RefreshWatchWindow();
}

// After a flag box click: the SFR window and the watch window.
void RefreshSfrAndWatch() {
    if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->RunUpdate();
    RefreshWatchWindow();
}

// Shared by BeginEdit and EndEdit when a field has to wait until the running command stops.
void RefusePcWhileRunning() {
    platform::ShowMessage(PcBusyCaption, PcBusyText);
}

// A pixel size rather than a point size, so the text matches the fixed pixel geometry used
// throughout the panel.
QFont ArialPx(int pixels, bool bold = false) {
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// adjustSize fits the label to its text; callers that centre a title override this geometry
// afterwards.
QLabel *Title(QWidget *parent, const QString &text, int x, int y, int pixels = 13) {
    auto *label = new QLabel(text, parent);
    label->setFont(ArialPx(pixels));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QFrame *Panel(QWidget *parent, const char *name, int x, int y, int w, int h) {
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(x, y, w, h);
    return panel;
}

// These three tables are indexed by PSW bit number: index 0 is P and index 7 is CY.
const char *const FlagNames[8] = {"P", "F1", "0V", "RS0", "RS1", "F0", "AC", "CY"}; // by bit
const char *const FlagBoxNames[8] = {"P_check",   "F1_check", "OV_check", "RS0_check",
                                     "RS1_check", "F0_check", "AC_check", "CY_check"};
const char *const FlagHints[8] = {"Parity flag",
                                  "User flag 1",
                                  "Overflow flag",
                                  "Register bank select 0",
                                  "Register bank select 1",
                                  "User flag 0",
                                  "Auxiliary Carry flag",
                                  "Carry flag"};

} // namespace

TRegsFrame::TRegsFrame(QWidget *parent) : QWidget(parent) {
    setObjectName("RegsFrame");
    // Its full size; the main window scrolls it on small screens.
    SetFormSize(this, {240, 553});

    // Fields is indexed by RegField. A field shows zero at its width until the first refresh, and
    // the frame filters its events so that it can be edited.
    auto makeField = [this](RegField field, QWidget *panel, int x, int y, int width, int maxLength,
                            const char *hint) {
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromStdString(FieldName(field)));
        edit->setGeometry(x, y, width, 19);
        edit->setFont(ArialPx(12));
        edit->setMaxLength(maxLength);
        edit->setReadOnly(true);
        edit->setEnabled(false);
        edit->setText(FieldWidth(field) == RW_BYTE ? "0x00" : "0x0000");
        edit->setTextMargins(0, 0, 0, 0);
        // An empty hint, as the R0..R7 fields pass, leaves the field without a tool tip.
        if (*hint) edit->setToolTip(hint);
        edit->installEventFilter(this);
        Fields[field] = edit;
    };

    QFrame *rx = Panel(this, "RxPanel", 8, 8, 225, 233);
    // The move done by Title is replaced by setGeometry, which gives each label the 50-pixel width
    // of its bank column.
    for (int bank = 0; bank < 4; ++bank) {
        BankLabels[bank] = Title(rx, bank == 3 ? "Bank3" : QString("Bank %1").arg(bank), 34 + 50 * bank, 8);
        BankLabels[bank]->setObjectName(QString("Bank%1_Label").arg(bank));
        BankLabels[bank]->setGeometry(25 + 50 * bank, 8, 50, 16); // centred over its column
        BankLabels[bank]->setAlignment(Qt::AlignHCenter);
    }
    for (int r = 0; r < 8; ++r) {
        Title(rx, QString("R%1").arg(r), 8, 34 + 24 * r);
        // The field index is 8 * bank + r and the column x is 32 + 50 * bank; for example, bank 2,
        // R5 is field 21 at x = 132.
        for (int bank = 0; bank < 4; ++bank)
            makeField(RegField(8 * bank + r), rx, 32 + 50 * bank, 32 + 24 * r, 36, 4, "");
    }
    // The separators sit at x = 26 + 50 * bank, for example 76 for bank 1, between the 36-pixel
    // fields of neighbouring columns.
    for (int bank = 1; bank < 4; ++bank) {
        auto *line = new QFrame(rx);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(26 + 50 * bank, 30, 2, 192);
    }

    QFrame *cpu = Panel(this, "CpuPanel", 8, 248, 225, 217);
    auto *cpuTitle = Title(cpu, "CPU registers", 0, 4);
    cpuTitle->setGeometry(0, 4, 225, 16);
    cpuTitle->setAlignment(Qt::AlignHCenter);
    Title(cpu, "PC", 8, 24);
    makeField(RF_PC, cpu, 48, 22, 72, 6, "Program Counter");
    Title(cpu, "SP", 8, 48);
    makeField(RF_SP, cpu, 48, 46, 36, 4, "Stack Pointer");
    Title(cpu, "DPX0", 8, 72);
    makeField(RF_DPX0, cpu, 48, 70, 36, 4, "Data Pointer 0 Extended register");
    Title(cpu, "DPTR0", 104, 72);
    makeField(RF_DPTR0, cpu, 152, 70, 57, 6, "Data Pointer 0");
    Title(cpu, "DPX1", 8, 96);
    makeField(RF_DPX1, cpu, 48, 94, 36, 4, "Data Pointer 1 Extended register");
    Title(cpu, "DPTR1", 104, 96);
    makeField(RF_DPTR1, cpu, 152, 94, 57, 6, "Data Pointer 1");
    Title(cpu, "MXAX", 8, 120);
    makeField(RF_MXAX, cpu, 48, 118, 36, 4, "Extended Address register");
    Title(cpu, "PSW", 8, 152);
    makeField(RF_PSW, cpu, 48, 150, 36, 4, "Program Status Word");
    // The boxes run left to right from CY (bit 7) down to P (bit 0); the RS0 and RS1 titles move 3
    // pixels left because their names are wider.
    for (int i = 0; i < 8; ++i) {
        const int bit = 7 - i; // CY first
        Title(cpu, FlagNames[bit], 10 + 27 * i - (bit == 3 || bit == 4 ? 3 : 0), 177, 11);
        auto *box = new QCheckBox(cpu);
        box->setObjectName(FlagBoxNames[bit]);
        box->setToolTip(FlagHints[bit]);
        box->setGeometry(10 + 27 * i, 192, 14, 17);
        box->setEnabled(false);
        connect(box, &QCheckBox::clicked, this, [this, bit] { FlagClicked(bit); });
        Flags[bit] = box;
    }

    QFrame *alu = Panel(this, "Panel4", 8, 472, 225, 73);
    auto *aluTitle = Title(alu, "ALU registers", 0, 4);
    aluTitle->setGeometry(0, 4, 225, 16);
    aluTitle->setAlignment(Qt::AlignHCenter);
    Title(alu, "ACC", 8, 24);
    makeField(RF_ACC, alu, 48, 22, 36, 4, "Accumulator register");
    Title(alu, "B", 8, 48);
    makeField(RF_B, alu, 48, 46, 36, 4, "B register");
}

// Only an Enabled value of exactly 1 shows the second data pointer.
bool TRegsFrame::Dptr1Shown() const {
    return CpuState.Features[FI_DPTR1].Enabled == 1;
}

// Everything is enabled first, and then DPX1 and DPTR1 follow the feature. A 16-bit PC takes "0x"
// plus 4 digits (6 characters); any other PC takes 8.
void TRegsFrame::RegsEnable() {
    for (int f = 0; f < RF_COUNT; ++f)
        Fields[f]->setEnabled(true);
    Fields[RF_DPX1]->setEnabled(Dptr1Shown());
    Fields[RF_DPTR1]->setEnabled(Dptr1Shown());
    Fields[RF_PC]->setMaxLength(IsPc16Bit() ? 6 : 8);
    for (QCheckBox *box : Flags)
        box->setEnabled(true);
}

void TRegsFrame::RegsDisable() {
    for (QLineEdit *field : Fields)
        field->setEnabled(false);
    for (QCheckBox *box : Flags)
        box->setEnabled(false);
}

// Red and Editing (blue, bold, underlined) mark changed and edited fields, WindowText restores the
// palette colour, and any other look is black.
void TRegsFrame::SetLook(RegField field, Look look) {
    QLineEdit *edit = Fields[field];
    QPalette palette = edit->palette();
    QColor color = Qt::black;
    if (look == Look::Red) color = Qt::red;
    if (look == Look::Editing) color = Qt::blue;
    if (look == Look::WindowText) color = QApplication::palette().color(QPalette::WindowText);
    // A disabled field keeps the style's grey.
    palette.setColor(QPalette::Active, QPalette::Text, color);
    palette.setColor(QPalette::Inactive, QPalette::Text, color);
    edit->setPalette(palette);
    QFont font = edit->font();
    font.setBold(look == Look::Editing);
    font.setUnderline(look == Look::Editing);
    edit->setFont(font);
}

// The repaint paints the field at once instead of waiting for the event loop.
void TRegsFrame::ShowValue(RegField field, Look look, bool repaint) {
    Fields[field]->setText(QString::fromStdString(CurrentFieldText(field)));
    SetLook(field, look);
    if (repaint) Fields[field]->repaint();
}

// Marks.Update reports whether the value differs from the last one compared; a changed field turns
// red and is repainted at once.
void TRegsFrame::MarkChange(RegField field) {
    // A stopped run refreshes twice, the run's end and the Stop's: the Stop's keeps the run's marks.
    const bool changed = Marks.Update(field, RefreshingAfterStop());
    ShowValue(field, changed ? Look::Red : Look::Black, changed);
}

// The selected register bank gets a bold title; the other three stay regular.
void TRegsFrame::BankTitles() {
    const int selected = SelectedBank();
    for (int bank = 0; bank < 4; ++bank)
        BankLabels[bank]->setFont(ArialPx(13, bank == selected));
}

// Bit n of the PSW sets box n; for example, PSW 0x81 checks CY and P.
void TRegsFrame::FlagUpdate() {
    const uint8_t psw = uint8_t(FieldValue(RF_PSW));
    for (int bit = 0; bit < 8; ++bit)
        Flags[bit]->setChecked((psw >> bit & 1) != 0);
}

// An edit that was not committed is dropped: the field shows RegsSavedValue again. Only one field
// is edited at a time, because BeginEdit calls this first, so one saved value is enough.
void TRegsFrame::FinishEdition() {
    for (int f = 0; f < RF_COUNT; ++f) {
        if (!Edited[f]) continue;
        Edited[f] = false;
        Fields[f]->setReadOnly(true);
        SetLook(RegField(f), Look::WindowText);
        Fields[f]->setText(QString::fromStdString(FormatField(RegField(f), RegsSavedValue)));
    }
}

// Clears every mark, so all shown fields come back black.
void TRegsFrame::ResetUpdate() {
    RegsUpdating = true;
    FinishEdition();
    Marks.Clear();
    BankTitles();
    // While the second data pointer is hidden, DPX1 and DPTR1 keep their old texts.
    for (int f = 0; f < RF_COUNT; ++f) {
        if ((f == RF_DPX1 || f == RF_DPTR1) && !Dptr1Shown()) continue;
        ShowValue(RegField(f), Look::Black, true);
    }
    FlagUpdate();
    RegsUpdating = false;
}

// Rewrites the texts and lets Marks.Show reapply the existing marks without comparing the values
// again.
void TRegsFrame::ValueUpdate() {
    RegsUpdating = true;
    FinishEdition();
    BankTitles();
    for (int f = 0; f < RF_COUNT; ++f) {
        if ((f == RF_DPX1 || f == RF_DPTR1) && !Dptr1Shown()) continue;
        Fields[f]->setText(QString::fromStdString(CurrentFieldText(RegField(f))));
        Marks.Show(RegField(f));
    }
    FlagUpdate();
    RegsUpdating = false;
}

// Compares each shown field with its last value through MarkChange, so the values that changed
// turn red.
void TRegsFrame::RunUpdate() {
    RegsUpdating = true;
    FinishEdition();
    BankTitles();
    for (int f = 0; f < RF_COUNT; ++f) {
        if ((f == RF_DPX1 || f == RF_DPTR1) && !Dptr1Shown()) continue;
        MarkChange(RegField(f));
    }
    FlagUpdate();
    RegsUpdating = false;
}

// bank must be 0..3. This refresh leaves the flags and RegsUpdating untouched.
void TRegsFrame::BankUpdate(int bank) {
    FinishEdition();
    BankTitles();
    for (int r = 0; r < 8; ++r)
        MarkChange(RegField(8 * bank + r));
}

// DPX1 and DPTR1 are marked here even while the second data pointer is hidden.
void TRegsFrame::CpuUpdate() {
    FinishEdition();
    RegsUpdating = true;
    for (RegField f : {RF_PC, RF_SP, RF_DPX0, RF_DPTR0, RF_DPX1, RF_DPTR1, RF_MXAX, RF_PSW})
        MarkChange(f);
    FlagUpdate();
    RegsUpdating = false;
}

void TRegsFrame::AluUpdate() {
    FinishEdition();
    MarkChange(RF_ACC);
    MarkChange(RF_B);
}

// Returns -1 for any object that is not one of the fields.
int TRegsFrame::FieldIndex(QObject *object) const {
    for (int f = 0; f < RF_COUNT; ++f) {
        if (Fields[f] == object) return f;
    }
    return -1;
}

// A double-click is consumed; a focus-out ends the edit but is still passed on to QWidget.
bool TRegsFrame::eventFilter(QObject *watched, QEvent *event) {
    const int f = FieldIndex(watched);
    if (f < 0) return QWidget::eventFilter(watched, event);
    const RegField field = RegField(f);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        BeginEdit(field);
        return true;
    case QEvent::FocusOut:
        EndEdit(field);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // NextField is told whether DPX1 is enabled, so that it can step over the hidden
            // pointer fields.
            Fields[NextField(field, Fields[RF_DPX1]->isEnabled())]->setFocus(Qt::OtherFocusReason);
            // A focus that did not move (no active window) still ends the edit.
            EndEdit(field);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A disabled field, or one that is already writable, is left as it is.
void TRegsFrame::BeginEdit(RegField field) {
    if (!Fields[field]->isEnabled() || !Fields[field]->isReadOnly()) return;
    // Said, not dropped: a double-click that does nothing would look like a panel that is broken.
    if (FieldWaitsForStop(field)) {
        RefusePcWhileRunning();
        return;
    }
    FinishEdition();
    // Text that TypedValue cannot parse saves 0.
    RegsSavedValue = uint32_t(TypedValue(Fields[field]->text().toStdString()).value_or(0));
    Edited[field] = true;
    Fields[field]->setReadOnly(false);
    SetLook(field, Look::Editing);
    Fields[field]->setFocus(Qt::MouseFocusReason);
    Fields[field]->selectAll();
}

void TRegsFrame::EndEdit(RegField field) {
    // Returns at once when the field is not being edited, so a second call for the same edit does
    // nothing.
    if (!Edited[field]) return;
    Edited[field] = false;
    Fields[field]->setReadOnly(true);
    SetLook(field, Look::WindowText);
    // An edit of the PC begun before the command started: it shows the saved value again, as a
    // cancelled edit does, and says why.
    if (FieldWaitsForStop(field)) {
        Fields[field]->setText(QString::fromStdString(FormatField(field, RegsSavedValue)));
        RefusePcWhileRunning();
        return;
    }
    // CommitField supplies the text to show, whether the value was written, the value itself and
    // which refresh is needed.
    const RegCommit commit = CommitField(field, Fields[field]->text().toStdString(), RegsSavedValue);
    Fields[field]->setText(QString::fromStdString(commit.Text));
    if (!commit.Written) {
        // The running command writes it at its next boundary; its refresh shows it in the views.
        Marks.CommittedLater(field, commit.Value);
    } else {
        Marks.Committed(field);
        RefreshAfterCommit(commit.Refresh);
    }
    // With no project open, the focus goes back to the main window instead of staying on the
    // field.
    if (ProjectSettings.ProjectOpen == 0 && window() != nullptr) window()->setFocus();
}

// A PSW commit refreshes this panel, since the bank selection may change, and the register views
// as well.
void TRegsFrame::RefreshAfterCommit(RegRefresh refresh) {
    if (refresh == RR_PSW) ValueUpdate();
    if (refresh == RR_PSW || refresh == RR_REGISTER_VIEWS) {
        if (OnRefreshRegisterViews) OnRefreshRegisterViews();
    }
    if (refresh == RR_RAM_AND_WATCH) RefreshRamAndWatch();
    // A PC commit updates the program window, when it is open, and the source windows.
    if (refresh == RR_PC) {
        if (PrgWinOpen && PrgWindow != nullptr) PrgWindow->RunUpdate();
        SourceWindowRunUpdate();
    }
}

// Clicks that arrive while a refresh is running are ignored.
void TRegsFrame::FlagClicked(int bit) {
    if (RegsUpdating) return;
    // While a command runs the box shows the click, and the command's refresh shows the PSW it wrote.
    if (!CommitPswBit(bit, Flags[bit]->isChecked())) return;
    ValueUpdate();
    RefreshSfrAndWatch();
}
