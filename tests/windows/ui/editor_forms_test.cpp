// The memory cell editors, the SFR editor and the hardware breakpoint dialog as views, offscreen:
// the value edit's states and when it validates, Return never closing a dialog, one editor per
// kind, OK and Cancel through the widgets reaching the target and the windows in order, the
// dialog's box rules when it fills its boxes, and windows closed under open editors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/ui/BreakForm.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "tests/support/qt_wait_for.h"
#include "tests/windows/editor_fixture.h"
#include "tests/windows/ui/form_helpers.h"

namespace {

using form_test::Child;
using form_test::Flush;
using form_test::Type;

// Keyboard checks need an active window; returns false if Qt never reports the window active, and
// the callers assert on that.
bool Active(QWidget *window) {
    window->activateWindow();
    return testing_support::WaitFor([window] { return window->isActiveWindow(); });
}

// The event goes straight to the widget without moving the real focus, so each test picks the
// reason the edit sees while the edit keeps its keyboard focus.
void SendFocusOut(QWidget *widget, Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(widget, &out);
}

// Counts only visible top-level cell editors, so an editor that is closed but not yet deleted is
// not counted.
int OpenForms() {
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<TCellEditForm *>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    return count;
}

// Each test gets a fresh, shown parent window for its editors. TearDown destroys that window
// first, which frees any editor still open under it, and Flush handles the pending deletions
// before the base fixture resets.
class EditorFormTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        host_ = std::make_unique<QWidget>();
        host_->resize(400, 300);
        host_->show();
    }
    void TearDown() override {
        host_.reset();
        Flush();
        EditorTest::TearDown();
    }
    // OpenCellEditor returns null when an editor of the same kind is already open or the address
    // is outside the memory; this helper records such a null as a failure.
    TCellEditForm *Open(CellKind kind, uint32_t address) {
        TCellEditForm *form = OpenCellEditor(kind, address, host_.get());
        EXPECT_NE(form, nullptr);
        return form;
    }

    std::unique_ptr<QWidget> host_;
};

TEST_F(EditorFormTest, ValueEditIsReadOnlyUntilDoubleClickedAndValidatesWhenTheFocusReallyLeaves) {
    CpuState.Iram[0x30].Value = 0x12;
    TCellEditForm *form = Open(CellKind::Ram, 0x30);
    auto *edit = Child<ValueEditWidget>(form, "ValueEdit");
    // The text colour before editing is kept so the check after validation can show that it comes
    // back.
    const QColor plain = edit->palette().color(QPalette::Text);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), "0x12");
    EXPECT_NE(plain, QColor(0, 0, 255));

    QTest::mouseDClick(edit, Qt::LeftButton);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(edit->font().bold());
    EXPECT_TRUE(edit->font().underline());
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0, 0, 255));

    // A popup or another window taking the focus is no leaving: the entry stays under way.
    edit->selectAll();
    QTest::keyClicks(edit, "0x7");
    // Focus lost to a popup or to another window commits nothing: the edit stays writable and
    // keeps the raw "0x7".
    SendFocusOut(edit, Qt::PopupFocusReason);
    SendFocusOut(edit, Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), "0x7");

    // A Tab focus-out commits: "0x7" is shown as "0x07" with two hex digits, and the style goes
    // back to plain.
    SendFocusOut(edit, Qt::TabFocusReason);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(edit->font().bold());
    EXPECT_FALSE(edit->font().underline());
    EXPECT_EQ(edit->palette().color(QPalette::Text), plain);
    EXPECT_EQ(edit->text(), "0x07");
    // 0x07 is binary 0000 0111, so exactly bits 0 to 2 are ticked.
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(Child<QCheckBox>(form, ("Bit" + std::to_string(bit)).c_str())->isChecked(), bit < 3) << bit;

    // Each entry leaves the edit with the accepted value or the one it showed before.
    const struct {
        const char *typed, *shown;
    } entries[] = {{"300", "0x07"}, {"$1f", "0x1F"}, {"-1", "0x1F"}, {"", "0x1F"},
                   {"0x", "0x1F"},  {"255", "0xFF"}, {"abc", "0xFF"}};
    // Traced in order: "300" is above 255 and leaves "0x07"; "$1f" is read as hex and gives
    // "0x1F"; "-1", the empty entry and a bare "0x" are refused and keep "0x1F"; "255" gives
    // "0xFF"; "abc" keeps "0xFF". The mouse reason commits just as Tab does.
    for (const auto &entry : entries) {
        Type(edit, entry.typed);
        SendFocusOut(edit, Qt::MouseFocusReason);
        EXPECT_EQ(edit->text(), entry.shown) << entry.typed;
        EXPECT_TRUE(edit->isReadOnly()) << entry.typed;
    }
}

// The mask starts disabled and painted with the form's button colour; a double-click on it leaves
// it read-only.
TEST_F(EditorFormTest, ADisabledMaskEditHasTheButtonFaceAndTakesNoEntry) {
    TCellEditForm *form = Open(CellKind::Ram, 0x30);
    auto *mask = Child<ValueEditWidget>(form, "SoftMask");
    EXPECT_FALSE(mask->isEnabled());
    EXPECT_EQ(mask->palette().color(QPalette::Base), form->palette().color(QPalette::Button));
    QTest::mouseDClick(mask, Qt::LeftButton);
    EXPECT_TRUE(mask->isReadOnly());

    // With SoftWrite and then SoftWriteMask ticked, the mask is enabled and takes the normal base
    // colour.
    Child<QCheckBox>(form, "SoftWrite")->click();
    Child<QCheckBox>(form, "SoftWriteMask")->click();
    EXPECT_TRUE(mask->isEnabled());
    EXPECT_EQ(mask->palette().color(QPalette::Base), form->palette().color(QPalette::Base));
}

TEST_F(EditorFormTest, OneEditorPerKindAndASecondDoubleClickIsIgnored) {
    TCellEditForm *ram = Open(CellKind::Ram, 0x30);
    EXPECT_NE(qobject_cast<TRamEditForm *>(ram), nullptr);
    // The title gives the address in hex and in decimal: 0x30 is 48.
    EXPECT_EQ(ram->windowTitle(), "Internal Data Memory - 0x30 (48)");
    // A second RAM editor is refused while the first one is open, and the first keeps its own
    // address.
    EXPECT_EQ(OpenCellEditor(CellKind::Ram, 0x31, host_.get()), nullptr);
    EXPECT_EQ(ram->Core().Address(), 0x30u);
    EXPECT_EQ(OpenForms(), 1);

    TCellEditForm *xram = Open(CellKind::Xram, 0x1234);
    EXPECT_NE(qobject_cast<TXramEditForm *>(xram), nullptr);
    // XRAM addresses use six hex digits: 0x1234 is 4660.
    EXPECT_EQ(xram->windowTitle(), "External Data Memory - 0x001234 (4660)");
    TCellEditForm *sfr = Open(CellKind::Sfr, 0x81);
    EXPECT_NE(qobject_cast<TSfrEditForm *>(sfr), nullptr);
    EXPECT_EQ(OpenForms(), 3);

    // An address outside the memory opens nothing.
    sfr->close();
    // Flush lets the closed SFR editor be deleted, so its kind is free again for the checks below.
    Flush();
    EXPECT_EQ(OpenCellEditor(CellKind::Sfr, 0x20, host_.get()), nullptr);
    EXPECT_EQ(OpenCellEditor(CellKind::Xram, 0x1000000, host_.get()), nullptr);
    // 0x10 is refused because the XRAM editor for 0x1234 is still open, not because of the
    // address.
    EXPECT_EQ(OpenCellEditor(CellKind::Xram, 0x10, host_.get()), nullptr);
    EXPECT_EQ(xram->Core().Address(), 0x1234u);

    // Once closed, the next double-click opens the editor of its own address.
    ram->close();
    Flush();
    // The count of two is the XRAM editor plus the new RAM editor.
    TCellEditForm *next = Open(CellKind::Ram, 0x31);
    EXPECT_EQ(next->Core().Address(), 0x31u);
    EXPECT_EQ(OpenForms(), 2);
}

TEST_F(EditorFormTest, ReturnValidatesTheEditAndNeverClosesTheEditor) {
    TCellEditForm *form = Open(CellKind::Ram, 0x30);
    ASSERT_TRUE(Active(form));
    for (const char *name : {"ValueEdit", "SoftMask"}) {
        // SoftMask is disabled at first, so the second pass ticks SoftRead and SoftReadMask to
        // enable it before typing.
        if (std::string(name) == "SoftMask") {
            Child<QCheckBox>(form, "SoftRead")->click();
            Child<QCheckBox>(form, "SoftReadMask")->click();
        }
        auto *edit = Child<ValueEditWidget>(form, name);
        Type(edit, "0x7");
        // Return commits "0x7" as "0x07" but leaves the editor open.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(form->isVisible()) << name;
        EXPECT_EQ(edit->text(), "0x07") << name;
        EXPECT_TRUE(edit->isReadOnly()) << name;
        EXPECT_EQ(QApplication::focusWidget(), edit) << name; // to OK and back
    }
    // OK was never pressed, so nothing reached the target and no RAM breakpoint was stored.
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(RamBreakpoints.empty());
}

TEST_F(EditorFormTest, OkThroughTheWidgetsReachesTheTargetBeforeTheViewsAndCancelStoresNothing) {
    // A hardware project gives each editor its HardWrite box; in every expected list the
    // breakpoints are sent before the value is written.
    ProjectSettings.TargetType = 1;
    const struct {
        CellKind kind;
        uint32_t address;
        std::vector<std::string> calls;
    } cases[] = {
        {CellKind::Ram, 0x30, {"SetHardBreakpoints", "WriteIdm 48", "RegsValueUpdate"}},
        {CellKind::Xram, 0x1234, {"SetHardBreakpoints", "WriteXdm 4660"}},
        {CellKind::Sfr,
         0x81,
         {"SetHardBreakpoints", "WriteSfr 129", "RegsValueUpdate", "RefreshRegisterViews"}},
    };
    // The expected calls carry the addresses in decimal (0x30 is 48, 0x1234 is 4660, 0x81 is 129),
    // and only the RAM and SFR cases refresh the register values.
    for (const auto &c : cases) {
        Calls.clear();
        // The cancelled pass types a value and ticks a box; neither may reach the target, and the
        // editor must close.
        TCellEditForm *cancelled = Open(c.kind, c.address);
        Type(Child<ValueEditWidget>(cancelled, "ValueEdit"), "0x55");
        Child<QCheckBox>(cancelled, "HardWrite")->click();
        Child<QPushButton>(cancelled, "CancelButton")->click();
        Flush();
        EXPECT_TRUE(Calls.empty());
        EXPECT_EQ(OpenForms(), 0);

        // The reopened editor shows 0x00 and an unticked box, so nothing from the cancelled pass
        // was kept.
        TCellEditForm *form = Open(c.kind, c.address);
        EXPECT_EQ(Child<ValueEditWidget>(form, "ValueEdit")->text(), "0x00");
        EXPECT_FALSE(Child<QCheckBox>(form, "HardWrite")->isChecked());
        // The entry is still being typed when OK is clicked.
        Type(Child<ValueEditWidget>(form, "ValueEdit"), "0x55");
        Child<QCheckBox>(form, "HardWrite")->click();
        Child<QPushButton>(form, "OkButton")->click();
        Flush();
        EXPECT_EQ(Calls, c.calls);
        EXPECT_EQ(OpenForms(), 0);
    }
    // After the loop, each memory holds 0x55 and each hardware record holds its own address.
    EXPECT_EQ(CpuState.Iram[0x30].Value, 0x55);
    EXPECT_EQ(XdataMemory.Data.at(0x1234), 0x55);
    EXPECT_EQ(SfrAt(0x81).Value, 0x55);
    EXPECT_EQ(IdmHardBreakpoint.Address, 0x30);
    EXPECT_EQ(IdmHardBreakpoint.Write, 1);
    EXPECT_EQ(XdmHardBreakpoint.Address, 0x1234u);
    EXPECT_EQ(SfrHardBreakpoint.Address, 0x81);
}

TEST_F(EditorFormTest, ASoftwareBreakpointSetThroughTheBoxesAndTheMaskIsStoredOnOk) {
    // With the RAM window marked open, OK also updates that window: RamResizeUpdate, then
    // RegsValueUpdate.
    RamWinOpen = true;
    TCellEditForm *form = Open(CellKind::Ram, 0x30);
    Child<QCheckBox>(form, "SoftWrite")->click();
    EXPECT_TRUE(Child<QCheckBox>(form, "SoftWriteMask")->isEnabled());
    Child<QCheckBox>(form, "SoftWriteMask")->click();
    Type(Child<ValueEditWidget>(form, "SoftMask"), "0x55");
    Child<QPushButton>(form, "OkButton")->click();
    Flush();
    // The lookup is by address 0x30; the zeroed fields are filled from the stored breakpoint when
    // it is found.
    RamBreakpointType found{0x30, 0, 0, 0, 0, 0};
    ASSERT_TRUE(FindRamBreakpoint(found));
    EXPECT_EQ(found.Data, 0x55);
    EXPECT_EQ(found.Write, 1);
    EXPECT_EQ(found.DataWrite, 1);
    EXPECT_EQ(found.Read, 0);
    EXPECT_EQ(Calls, (std::vector<std::string>{"RamResizeUpdate", "RegsValueUpdate"}));
}

// In a hardware project the read boxes are hidden, the write boxes become the change conditions,
// and SoftWrite is disabled.
TEST_F(EditorFormTest, AHardwareProjectShowsTheChangeConditions) {
    ProjectSettings.TargetType = 1;
    TCellEditForm *form = Open(CellKind::Ram, 0x30);
    EXPECT_TRUE(Child<QCheckBox>(form, "SoftRead")->isHidden());
    EXPECT_TRUE(Child<QCheckBox>(form, "SoftReadMask")->isHidden());
    EXPECT_EQ(Child<QCheckBox>(form, "SoftWrite")->text(), "Change");
    EXPECT_EQ(Child<QCheckBox>(form, "SoftWriteMask")->text(), "Change to:");
    EXPECT_FALSE(Child<QCheckBox>(form, "SoftWrite")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(form, "SoftMaskLabel")->isHidden());
}

TEST_F(EditorFormTest, ClosingTheWindowOrTheProjectUnderOpenEditorsFreesThem) {
    // The window behind the editor closes while its value is being typed.
    QPointer<TCellEditForm> form = Open(CellKind::Ram, 0x30);
    ASSERT_TRUE(Active(form));
    auto *edit = Child<ValueEditWidget>(form, "ValueEdit");
    Type(edit, "0x44");
    edit->setFocus();
    // The host is destroyed while the edit holds the focus and "0x44" is still being typed. The
    // editor goes with it, its flags are cleared and the typed value is never stored, so the cell
    // stays 0.
    host_.reset();
    Flush();
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(RamEditActive);
    EXPECT_FALSE(RamEditOpen);
    EXPECT_EQ(CpuState.Iram[0x30].Value, 0);

    // Closing the project closes every window of the MDI area: the memory window with its editor
    // and the hardware breakpoint dialog with an entry under way.
    ProjectSettings.TargetType = 1;
    QMdiArea mdi;
    mdi.resize(800, 600);
    mdi.show();
    auto *memoryWindow = new QWidget;
    // With WA_DeleteOnClose, closing the sub-window deletes the memory window and the editor
    // opened over it.
    mdi.addSubWindow(memoryWindow)->setAttribute(Qt::WA_DeleteOnClose);
    memoryWindow->show();
    QPointer<TCellEditForm> xram = OpenCellEditor(CellKind::Xram, 0x10, memoryWindow);
    QPointer<TBreakForm> dialog = ShowBreakForm(&mdi);
    ASSERT_TRUE(BreakWinOpen);
    Child<QCheckBox>(dialog, "CodeEnable")->click();
    Type(Child<ValueEditWidget>(dialog, "CodeAddress"), "0x99");
    // Closing every sub-window drops the dialog's typed "0x99". The only recorded call is
    // ReadBreakStatus, made when the dialog opened, and the PC breakpoint stays disabled.
    for (QMdiSubWindow *window : mdi.subWindowList())
        window->close();
    Flush();
    EXPECT_TRUE(xram.isNull());
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(XramEditOpen);
    EXPECT_FALSE(BreakWinOpen);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    EXPECT_TRUE(Calls == std::vector<std::string>{"ReadBreakStatus"});
}

// Every dialog test runs in a hardware project with a fresh MDI area, which TearDown destroys
// before flushing pending deletions.
class BreakFormTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        ProjectSettings.TargetType = 1;
        mdi_ = std::make_unique<QMdiArea>();
        mdi_->resize(800, 600);
        mdi_->show();
    }
    void TearDown() override {
        mdi_.reset();
        Flush();
        EditorTest::TearDown();
    }
    std::unique_ptr<QMdiArea> mdi_;
};

TEST_F(BreakFormTest, EachOpeningMakesANewDialogWithItsCaptionAndHelp) {
    TBreakForm *form = ShowBreakForm(mdi_.get());
    EXPECT_EQ(form->windowTitle(), "Hardware Breakpoints");
    // The help link is kept as a dynamic property named HelpContext.
    EXPECT_EQ(form->property("HelpContext").toInt(), 5700);
    TBreakForm *second = ShowBreakForm(mdi_.get());
    EXPECT_NE(second, form);
    EXPECT_EQ(mdi_->subWindowList().size(), 2);
    EXPECT_TRUE(BreakWinOpen);
}

TEST_F(BreakFormTest, FillingTheBoxesRunsTheirRulesAsAClickWould) {
    // A record with Read and Write opens with Read only on a debug IP below version 4.
    const struct {
        bool valid;
        uint8_t major;
        bool write, writeMask;
    } cases[] = {{true, 3, false, false}, {true, 4, true, true}, {false, 3, true, true}};
    // On a valid version 3, Write is unticked and its mask box disabled; version 4 keeps both. An
    // invalid version is not taken as below 4, so Write stays ticked even with major 3.
    for (const auto &c : cases) {
        ProjectSettings.IpVersionValid = c.valid;
        ProjectSettings.IpVersion[0] = c.major;
        IdmHardBreakpoint = {0x30, 0x11, 1, 1, 0, 0};
        // A new dialog is built for each case because it fills its boxes from the records when
        // constructed.
        auto form = std::make_unique<TBreakForm>();
        EXPECT_TRUE(Child<QCheckBox>(form.get(), "IdmRead")->isChecked()) << int(c.major);
        EXPECT_EQ(Child<QCheckBox>(form.get(), "IdmWrite")->isChecked(), c.write) << int(c.major);
        EXPECT_EQ(Child<QCheckBox>(form.get(), "IdmWriteMask")->isEnabled(), c.writeMask) << int(c.major);
        EXPECT_EQ(Child<QWidget>(form.get(), "IdmAddress")->isEnabled(), true);
        EXPECT_EQ(Child<ValueEditWidget>(form.get(), "IdmAddress")->text(), "0x30");
    }

    // Ticking Write unticks Read on version 3, and the Read Mask box follows.
    ProjectSettings.IpVersionValid = true;
    ProjectSettings.IpVersion[0] = 3;
    auto form = std::make_unique<TBreakForm>();
    // On version 3, clicking Write unticks Read, and the Read Mask box is disabled with it.
    Child<QCheckBox>(form.get(), "IdmWrite")->click();
    EXPECT_FALSE(Child<QCheckBox>(form.get(), "IdmRead")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(form.get(), "IdmReadMask")->isEnabled());

    // BreakRefresh after the records changed elsewhere sets the boxes and the fields they enable.
    XdmHardBreakpoint = {0x123456, 0x22, 0, 1, 0, 1};
    // BreakRefresh reads the records again after construction and enables the address and mask
    // fields of the ticked boxes.
    form->BreakRefresh();
    EXPECT_TRUE(Child<QCheckBox>(form.get(), "XdmWrite")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(form.get(), "XdmWriteMask")->isChecked());
    EXPECT_TRUE(Child<QWidget>(form.get(), "XdmAddress")->isEnabled());
    EXPECT_EQ(Child<ValueEditWidget>(form.get(), "XdmAddress")->text(), "0x123456");
    EXPECT_TRUE(Child<QWidget>(form.get(), "XdmMask")->isEnabled());
    EXPECT_EQ(Child<ValueEditWidget>(form.get(), "XdmMask")->text(), "0x22");
}

TEST_F(BreakFormTest, ReturnMovesTheFocusToOkWithoutPressingItAndOkStoresAndSends) {
    ProjectSettings.Architecture = ARCH_ARVEL;
    TBreakForm *form = ShowBreakForm(mdi_.get());
    ASSERT_TRUE(Active(mdi_.get()));
    Child<QCheckBox>(form, "CodeEnable")->click();
    auto *address = Child<ValueEditWidget>(form, "CodeAddress");
    // 70000 is above 0xFFFF (65535), so it is refused and the field keeps its former 0x0000; 65535
    // is accepted as 0xFFFF.
    Type(address, "70000");
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(address->text(), "0x0000");
    Type(address, "65535");
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(address->text(), "0xFFFF");
    // Return only moved the focus to OK: the dialog is still open, nothing beyond ReadBreakStatus
    // was called, and the PC breakpoint is still disabled.
    EXPECT_EQ(QApplication::focusWidget(), Child<QPushButton>(form, "OkButton"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Calls, std::vector<std::string>{"ReadBreakStatus"});
    EXPECT_EQ(PcBreakpoint.Enabled, 0);

    Child<QCheckBox>(form, "SfrRead")->click();
    // With the program and RAM windows marked open, OK repaints them after SetHardBreakpoints.
    PrgWinOpen = true;
    RamWinOpen = true;
    Child<QPushButton>(form, "OkButton")->click();
    Flush();
    EXPECT_EQ(Calls, (std::vector<std::string>{"ReadBreakStatus", "SetHardBreakpoints", "ProgramRepaint",
                                               "RamBreakUpdate"}));
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 0xFFFFu);
    EXPECT_EQ(SfrHardBreakpoint.Read, 1);
    // OK closes the dialog's sub-window and clears BreakWinOpen.
    EXPECT_TRUE(mdi_->subWindowList().isEmpty());
    EXPECT_FALSE(BreakWinOpen);
}

} // namespace
