// The cell editors of the three memory windows, opened by a double-click on the cell while a Run goes
// on: the editor shows the byte as of the Run's next hand-over (nothing before it), the program changes
// the byte after that, and OK writes the value only when the user changed it; a breakpoint set there is
// stored either way. In the simulator and on a board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <string>

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "app/windows/ui/XramForm.h"
#include "tests/windows/ui/form_helpers.h"
#include "tests/windows/ui/run_project.h"

namespace {

using form_test::Child;
using form_test::Type;
using main_test::WaitFor;
using run_test::Counter;
using run_test::Release;

struct Memory {
    const char *Name;
    ControlId Opener;
    uint32_t Address;
    uint8_t (*Read)(); // the model's byte
};
const Memory Memories[] = {
    {"internal RAM", CTL_RAM, Counter, [] { return CpuState.Iram[Counter].Value; }},
    {"SFR B", CTL_SFR, SfrAddrB, [] { return SfrAt(SfrAddrB).Value; }},
    {"external RAM", CTL_XRAM, Counter, [] { return uint8_t(XdataMemory.Data[Counter]); }},
};

enum class Action { OkUnchanged, OkChanged, Cancel, BreakpointOnly };
const char *const ActionNames[] = {"OK unchanged", "OK changed", "Cancel", "breakpoint only"};

// The breakpoint the editor's box sets, found: the software one in the simulator, the target's one on a
// board (whose software group is off without the software trace).
bool BreakpointStored(const Memory &memory, bool board) {
    if (board) {
        if (memory.Opener == CTL_RAM) return IdmHardBreakpoint.Address == Counter && IdmHardBreakpoint.Write;
        if (memory.Opener == CTL_SFR) return SfrHardBreakpoint.Address == SfrAddrB && SfrHardBreakpoint.Write;
        return XdmHardBreakpoint.Address == Counter && XdmHardBreakpoint.Write;
    }
    if (memory.Opener == CTL_RAM) {
        RamBreakpointType record{Counter, 0, 0, 0, 0, 0};
        return FindRamBreakpoint(record) && record.Write;
    }
    if (memory.Opener == CTL_SFR) {
        SfrBreakpointType record{SfrAddrB, 0, 0, 0, 0, 0};
        return FindSfrBreakpoint(record) && record.Write;
    }
    XramBreakpointType record{Counter, 0, 0, 0, 0, 0};
    return FindXramBreakpoint(record) && record.Write;
}

class EditorBesideARunTest : public run_test::RunProjectFixture, public ::testing::WithParamInterface<bool> {
  protected:
    // The user's click on the cell, then the double-click, delivered at once: no hand-over of the run is
    // served between the editor's opening and the test's first look at it.
    TCellEditForm *DoubleClick(TMemoryForm *window, uint32_t address) {
        const QModelIndex index = IndexOf(window, address);
        window->Grid()->scrollTo(index);
        const QPoint at = window->Grid()->visualRect(index).center();
        QWidget *viewport = window->Grid()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &click);
        return window->findChild<TCellEditForm *>();
    }
    static void ExpectValueShown(TCellEditForm *editor, const char *text) {
        auto *value = Child<ValueEditWidget>(editor, "ValueEdit");
        EXPECT_EQ(value->text().toStdString(), text);
        EXPECT_EQ(value->isEnabled(), *text != 0);
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(Child<QCheckBox>(editor, ("Bit" + std::to_string(bit)).c_str())->isEnabled(),
                      *text != 0);
    }
    void ClearBreakpoints() {
        ClearRamBreakpoints();
        ClearSfrBreakpoints();
        ClearXramBreakpoints();
        ClearHardwareBreakpoints();
        if (board_project_) RunEditorHook(EditorHooks.TargetSetHardBreakpoints);
    }
};

TEST_P(EditorBesideARunTest, TheEditorShowsTheNextHandOversByteAndOkWritesOnlyAChange) {
    const bool board = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenProject(board));
    TMemoryForm *windows[] = {OpenWindow<TRamForm>(CTL_RAM), OpenWindow<TSfrForm>(CTL_SFR),
                              OpenWindow<TXramForm>(CTL_XRAM)};
    for (int m = 0; m < 3; ++m) {
        const Memory &memory = Memories[m];
        TMemoryForm *window = windows[m];
        ASSERT_NE(window, nullptr);
        for (Action action :
             {Action::OkUnchanged, Action::OkChanged, Action::Cancel, Action::BreakpointOnly}) {
            SCOPED_TRACE(testing::Message() << memory.Name << ", " << ActionNames[int(action)]);
            ASSERT_NO_FATAL_FAILURE(Prepare());
            ASSERT_EQ(TextOf(window, memory.Address), "0x00");
            bool release = false;
            bool counted = false;
            ASSERT_NO_FATAL_FAILURE(StartRun([&](int) {
                if (release && !board) CpuState.Iram[Release].Value = 1;
                counted = memory.Read() == 1;
            }));
            QPointer<TCellEditForm> editor = DoubleClick(window, memory.Address);
            ASSERT_NE(editor, nullptr);
            ExpectValueShown(editor, "");
            ASSERT_TRUE(WaitFor([&] { return editor->Core().ValueShown(); }));
            // The program has not counted yet in the simulator; a board's copy dates from before the run.
            ExpectValueShown(editor, "0x00");
            // The simulator's program counts now; a board's has counted at once.
            release = true;
            if (!board) {
                ASSERT_TRUE(WaitFor([&] { return counted; }));
            }
            switch (action) {
            case Action::OkChanged:
                Type(Child<ValueEditWidget>(editor, "ValueEdit"), "0x5A");
                break;
            case Action::BreakpointOnly:
                Child<QCheckBox>(editor, board ? "HardWrite" : "SoftWrite")->click();
                break;
            default:
                break;
            }
            Child<QPushButton>(editor, action == Action::Cancel ? "CancelButton" : "OkButton")->click();
            form_test::Flush();
            EXPECT_TRUE(editor.isNull()) << "the editor closed";
            if (action == Action::BreakpointOnly) {
                // The corner at once, while the run goes on.
                EXPECT_EQ(IndexOf(window, memory.Address).data(BreakMarkRole).toInt(),
                          int(board ? BreakMark::Hard : BreakMark::Soft));
            }
            ASSERT_NO_FATAL_FAILURE(StopAndWait());
            const uint8_t expected = action == Action::OkChanged ? 0x5A : 0x01;
            EXPECT_EQ(int(memory.Read()), expected);
            EXPECT_EQ(TextOf(window, memory.Address), HexText(expected, 2));
            EXPECT_EQ(BreakpointStored(memory, board), action == Action::BreakpointOnly);
            ClearBreakpoints();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, EditorBesideARunTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &board) {
                             return board.param ? "Board" : "Simulator";
                         });

} // namespace
