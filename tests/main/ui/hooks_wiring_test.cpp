// The hooks that the windows, the cell editors and the hardware breakpoint dialog call, as the running
// program fills them: the real main window offscreen with the demo project (legacy symbol model) or an
// OMF-51 project (default model) open and every window open. Each hook is called and the window it
// serves is seen to change (a target operation reaches the link's table; where a call is too heavy, the
// installed function is seen to be the one the program means). Each hook table's cases are counted
// against the table's members, so a new hook without a check fails. A window's own hooks go with the
// window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchLocationMark.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/RegsPanel.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/TargetOps.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/RamWindow.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/Uart0Term.h"
#include "app/windows/ui/XramForm.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/windows/ui/grid_cells.h"

namespace {

using form_test::CellOf;
using main_test::WaitFor;

// How many members an aggregate has: the most initialisers it takes.
struct AnyMember {
    template <class T> operator T() const; // only named in unevaluated checks
};
template <class T, class... Members> constexpr std::size_t MemberCount() {
    if constexpr (requires { T{Members{}..., AnyMember{}}; })
        return MemberCount<T, Members..., AnyMember>();
    else
        return sizeof...(Members);
}

// The hook tables the windows call, with their members.
const std::map<std::string, std::size_t> Tables = {
    {"EditorHooks", MemberCount<EditorHooksType>()},
    {"MemoryWindowHooks", MemberCount<MemoryWindowHooksType>()},
    {"MemoryViewHooks", MemberCount<MemoryViewHooksType>()},
    {"WatchBoardFetch", MemberCount<WatchBoardFetchType>()},
};

struct HookCase {
    const char *Table; // one of Tables, or "" for a hook of its own
    const char *Name;
    std::function<void()> Check;
};

// What the target operations received, by the recorders put in the link's table.
std::vector<std::string> &TargetCalls() {
    static std::vector<std::string> calls;
    return calls;
}
void Record(const std::string &call) {
    TargetCalls().push_back(call);
}

// Counts the paints of a window and its children.
class Paints : public QObject {
  public:
    explicit Paints(QWidget *window) {
        window->installEventFilter(this);
        for (QWidget *child : window->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    int Count = 0;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

// Whether `call` makes `window` paint again.
bool Repaints(QWidget *window, const std::function<void()> &call) {
    if (window == nullptr) {
        ADD_FAILURE() << "the window is not open";
        return false;
    }
    // In front, so that no other window covers it.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->mdiArea()->setActiveSubWindow(frame);
    QApplication::processEvents(); // the paints already due
    Paints paints(window);
    call();
    QApplication::processEvents();
    return paints.Count > 0;
}

// The source window repaints; a project whose source window cannot open (no source file) has none, and
// the call does nothing then.
void ExpectSourceRepaints(const std::function<void()> &call) {
    if (LegacySymbolMode) {
        ASSERT_NE(SourceForm, nullptr);
    }
    if (SourceForm == nullptr) return call();
    EXPECT_TRUE(Repaints(SourceForm, call));
}

// The open watch window's grid.
WatchGrid *WatchWindowGrid() {
    if (WatchForm != nullptr) return WatchForm->Grid();
    return WatchDebugForm != nullptr ? WatchDebugForm->Grid() : nullptr;
}

// The value column of the watch grid's row that names `name`, or "" without such a row.
QString WatchValue(const char *name) {
    QTableWidget *grid = WatchWindowGrid();
    for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->columnCount(); ++col)
            if (grid->item(row, col) != nullptr && grid->item(row, col)->text() == name)
                return grid->item(row, 2) != nullptr ? grid->item(row, 2)->text() : QString();
    return {};
}

class HooksWiringTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        // As the program starts: the target link's table, then the main window.
        InstallTargetLink();
        MainWindowFixture::SetUp();
    }
    // Every window the project's core has, the hardware breakpoint dialog and the three editors.
    void OpenEveryWindow() {
        for (int kind = 0; kind < WK_SETTINGS; ++kind)
            form_->OpenWindow(WindowKind(kind));
        OpenCellEditor(CellKind::Ram, 0x24, form_.get());
        OpenCellEditor(CellKind::Xram, 0x10, form_.get());
        OpenCellEditor(CellKind::Sfr, 0x90, form_.get());
        QApplication::processEvents();
    }
    template <class Form> Form *Find() const { return form_->Mdi()->findChild<Form *>(); }
    void CloseMdiWindow(QWidget *form) {
        qobject_cast<QMdiSubWindow *>(form->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    void CloseMdiWindows() {
        form_->Mdi()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // A target operation of the editors reaches the link's table.
    template <class Call> void ExpectTargetCall(Call call, const std::string &expected) {
        const TargetOpsType link = TargetOps;
        TargetOps.SetHardBreakpoints = [] { Record("SetHardBreakpoints"); };
        TargetOps.ReadBreakStatus = [] { Record("ReadBreakStatus"); };
        TargetOps.WriteIdm = [](uint8_t a) { Record("WriteIdm " + std::to_string(a)); };
        TargetOps.WriteXdm = [](uint32_t a) { Record("WriteXdm " + std::to_string(a)); };
        TargetOps.WriteSfr = [](uint8_t a) { Record("WriteSfr " + std::to_string(a)); };
        TargetOps.ReadSfrByte = [](uint8_t a) { Record("ReadSfrByte " + std::to_string(a)); };
        TargetCalls().clear();
        call();
        TargetOps = link;
        EXPECT_EQ(TargetCalls(), std::vector<std::string>{expected});
    }

    // The registers panel shows bank 0's R0 anew after `call`, with R0 changed before it.
    void ExpectRegistersShowR0After(const std::function<void()> &call, uint8_t value) {
        QLineEdit *r0 = form_->Regs()->Field(RegField(0));
        const QString before = r0->text();
        CpuState.Iram[0].Value = value;
        call();
        QApplication::processEvents();
        EXPECT_EQ(r0->text().toStdString(), CurrentFieldText(RegField(0)));
        EXPECT_NE(r0->text(), before);
    }

    // A file dialog shows, and is cancelled.
    void ExpectFileDialog(const std::function<std::string(QWidget *)> &choose) {
        bool shown = false;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&shown] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        cancel.start(5);
        EXPECT_EQ(choose(form_.get()), "");
        EXPECT_TRUE(shown);
    }

    // Every hook that a window, an editor or the breakpoint dialog calls, one case each.
    std::vector<HookCase> Cases() {
        return {
            {"EditorHooks", "TargetSetHardBreakpoints",
             [this] {
                 ExpectTargetCall([] { EditorHooks.TargetSetHardBreakpoints(); }, "SetHardBreakpoints");
             }},
            {"EditorHooks", "TargetReadBreakStatus",
             [this] { ExpectTargetCall([] { EditorHooks.TargetReadBreakStatus(); }, "ReadBreakStatus"); }},
            {"EditorHooks", "TargetWriteIdm",
             [this] { ExpectTargetCall([] { EditorHooks.TargetWriteIdm(0x24); }, "WriteIdm 36"); }},
            {"EditorHooks", "TargetWriteXdm",
             [this] { ExpectTargetCall([] { EditorHooks.TargetWriteXdm(0x10005); }, "WriteXdm 65541"); }},
            {"EditorHooks", "TargetWriteSfr",
             [this] { ExpectTargetCall([] { EditorHooks.TargetWriteSfr(0x90); }, "WriteSfr 144"); }},
            {"EditorHooks", "TargetReadSfrByte",
             [this] { ExpectTargetCall([] { EditorHooks.TargetReadSfrByte(0x81); }, "ReadSfrByte 129"); }},
            {"EditorHooks", "RamWindowResizeUpdate",
             [this] {
                 CpuState.Iram[0x08].Value = 0xA5;
                 EditorHooks.RamWindowResizeUpdate();
                 EXPECT_EQ(CellOf(Find<TRamForm>(), 0x08)->Text, "0xA5");
             }},
            {"EditorHooks", "RamWindowBreakUpdate",
             [this] {
                 SetRamBreakpoint({0x08, 0, 0, 1, 0, 0});
                 EditorHooks.RamWindowBreakUpdate();
                 EXPECT_EQ(CellOf(Find<TRamForm>(), 0x08)->Mark, int(BreakMark::Soft));
                 ClearRamBreakpoints();
             }},
            {"EditorHooks", "XramWindowResetUpdate",
             [this] {
                 if (XdataMemory.Data.size() < 0x100) XdataMemory.Data.resize(0x100);
                 XdataMemory.Data[0x08] = 0x5A;
                 EditorHooks.XramWindowResetUpdate();
                 EXPECT_EQ(CellOf(Find<TXramForm>(), 0x08)->Text, "0x5A");
             }},
            {"EditorHooks", "XramWindowBreakUpdate",
             [this] {
                 SetXramBreakpoint({0x08, 0, 0, 1, 0, 0});
                 EditorHooks.XramWindowBreakUpdate();
                 EXPECT_EQ(CellOf(Find<TXramForm>(), 0x08)->Mark, int(BreakMark::Soft));
                 ClearXramBreakpoints();
             }},
            {"EditorHooks", "SfrWindowResizeUpdate",
             [this] {
                 SfrAt(0x80).Value = 0x3C;
                 EditorHooks.SfrWindowResizeUpdate();
                 EXPECT_EQ(CellOf(Find<TSfrForm>(), 0x80)->Text, "0x3C");
             }},
            {"EditorHooks", "SfrWindowBreakUpdate",
             [this] {
                 SetSfrBreakpoint({0x80, 0, 0, 1, 0, 0});
                 EditorHooks.SfrWindowBreakUpdate();
                 EXPECT_EQ(CellOf(Find<TSfrForm>(), 0x80)->Mark, int(BreakMark::Soft));
                 ClearSfrBreakpoints();
             }},
            {"EditorHooks", "WatchRunUpdate",
             [] {
                 // A watch of internal RAM 0x08 in the list of the model in use, then a new value there.
                 if (LegacySymbolMode)
                     AddLegacyWatch(0, LegacySymbolType{"hookv", 0x08, MS_DATA, T_UCHAR}, false);
                 else
                     AddWatchDebugSymbol(DebugSymbolType{"hookv", 0x08, T_UCHAR, 0, MS_DATA, 0, 0, 0}, false);
                 CpuState.Iram[0x08].Value = 0x55;
                 EditorHooks.WatchRunUpdate();
                 EXPECT_TRUE(WatchValue("hookv").trimmed().startsWith("85"))
                     << WatchValue("hookv").toStdString();
             }},
            {"EditorHooks", "ProgramRunUpdate",
             [] {
                 const ProgramListing &listing = PrgWindow->Listing();
                 CpuState.Pc = listing.LineAddress(listing.LineCount() / 2);
                 EditorHooks.ProgramRunUpdate();
                 EXPECT_TRUE(!listing.IsComment(PrgPcLine) && listing.LineAddress(PrgPcLine) == CpuState.Pc);
             }},
            {"EditorHooks", "SourceRunUpdate",
             [] { ExpectSourceRepaints([] { EditorHooks.SourceRunUpdate(); }); }},
            {"EditorHooks", "ProgramRepaint",
             [] { EXPECT_TRUE(Repaints(PrgWindow, [] { EditorHooks.ProgramRepaint(); })); }},
            {"EditorHooks", "SourceRepaint",
             [] { ExpectSourceRepaints([] { EditorHooks.SourceRepaint(); }); }},
            {"EditorHooks", "RegsValueUpdate",
             [this] { ExpectRegistersShowR0After([] { EditorHooks.RegsValueUpdate(); }, 0x5A); }},
            {"EditorHooks", "RefreshRegisterViews",
             [this] { ExpectRegistersShowR0After([] { EditorHooks.RefreshRegisterViews(); }, 0x6B); }},
            // The memory windows' target operations and model test are the program's own functions.
            {"MemoryWindowHooks", "TargetReadXdm",
             [] { EXPECT_EQ(MemoryWindowHooks.TargetReadXdm, &target::ReadXdmWindow); }},
            {"MemoryWindowHooks", "TargetSetHardBreakpoints",
             [] { EXPECT_EQ(MemoryWindowHooks.TargetSetHardBreakpoints, &target::SetHardBreakpoints); }},
            {"MemoryWindowHooks", "AutoRefreshPage", [] { EXPECT_TRUE(MemoryWindowHooks.AutoRefreshPage); }},
            {"MemoryWindowHooks", "ModelInUse",
             [] { EXPECT_EQ(MemoryWindowHooks.ModelInUse, &CommandRunning); }},
            {"MemoryViewHooks", "OpenCellEditor",
             [this] {
                 for (TCellEditForm *editor : form_->findChildren<TCellEditForm *>())
                     if (editor->Kind() == CellKind::Ram) editor->close();
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                 ASSERT_FALSE(RamEditOpen);
                 MemoryViewHooks.OpenCellEditor(CellKind::Ram, 0x08, form_.get());
                 EXPECT_TRUE(RamEditOpen);
                 bool open = false;
                 for (TCellEditForm *editor : form_->findChildren<TCellEditForm *>())
                     open |= editor->Kind() == CellKind::Ram && editor->Core().Address() == 0x08;
                 EXPECT_TRUE(open);
             }},
            {"MemoryViewHooks", "OpenAutoRefreshSettings",
             [] {
                 MemoryViewHooks.OpenAutoRefreshSettings();
                 ASSERT_NE(SettingsForm(), nullptr);
                 EXPECT_EQ(SettingsForm()->SettingsPages->currentIndex(), 3);
                 SettingsForm()->close();
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             }},
            // The board reads of the watch windows are the target link's.
            {"WatchBoardFetch", "Debug",
             [] { EXPECT_EQ(WatchBoardFetch.Debug, &target::FetchWatchDebugMemory); }},
            {"WatchBoardFetch", "Legacy", [] { EXPECT_EQ(WatchBoardFetch.Legacy, &target::ReadXdm); }},
            {"WatchBoardFetch", "CommandRunning",
             [] { EXPECT_EQ(WatchBoardFetch.CommandRunning, &CommandRunning); }},
            {"", "MainHooks.OpenWindow",
             [this] {
                 CloseMdiWindow(Find<TXramForm>());
                 ASSERT_FALSE(XramWinOpen);
                 MainHooks.OpenWindow(WK_XRAM);
                 EXPECT_TRUE(XramWinOpen);
                 EXPECT_NE(Find<TXramForm>(), nullptr);
             }},
            {"", "MainHooks.ControlsChanged",
             [this] {
                 form_->Action(CTL_STEP_INTO)->setEnabled(false);
                 MainHooks.ControlsChanged();
                 EXPECT_TRUE(form_->Action(CTL_STEP_INTO)->isEnabled());
             }},
            {"", "MainHooks.SourceBreakpointsChanged",
             [] { ExpectSourceRepaints([] { MainHooks.SourceBreakpointsChanged(); }); }},
            {"", "OpenWatchWindow",
             [this] {
                 CloseMdiWindow(WatchForm != nullptr ? static_cast<QWidget *>(WatchForm) : WatchDebugForm);
                 ASSERT_FALSE(WatchWinOpen);
                 OpenWatchWindow();
                 EXPECT_TRUE(WatchWinOpen);
             }},
            {"", "ShowWatchLocation",
             [] {
                 ShowWatchLocation({LocationWindow::InternalRam, 0x08, 2});
                 EXPECT_TRUE(RamLocation.Active);
                 EXPECT_EQ(RamLocation.Start, 0x08u);
                 EXPECT_EQ(RamLocation.Length, 2u);
             }},
            {"", "ChooseWatchFileToSave", [this] { ExpectFileDialog(ChooseWatchFileToSave); }},
            {"", "ChooseWatchFileToLoad", [this] { ExpectFileDialog(ChooseWatchFileToLoad); }},
            {"", "Uart0TerminalHooks.SendChar",
             [this] {
                 UartSendCharHook send = Uart0TerminalHooks.SendChar.load();
                 ASSERT_NE(send, nullptr);
                 send('Z');
                 EXPECT_TRUE(WaitFor([this] {
                     for (TUartMemoForm *term : form_->Mdi()->findChildren<TUartMemoForm *>())
                         if (term->Memo->toPlainText().endsWith('Z')) return true;
                     return false;
                 }));
             }},
        };
    }

    // Every case in turn; a hook left empty fails its case by name, as does a table member without one.
    void CallEveryHook() {
        std::map<std::string, std::size_t> covered;
        for (const HookCase &c : Cases()) {
            const std::string name = std::string(c.Table) + (*c.Table ? "." : "") + c.Name;
            SCOPED_TRACE(name);
            if (*c.Table) ++covered[c.Table];
            try {
                c.Check();
            } catch (const std::bad_function_call &) {
                ADD_FAILURE() << name << " is empty";
            }
            QApplication::processEvents();
        }
        for (const auto &[table, members] : Tables)
            EXPECT_EQ(covered[table], members) << table << ": a member without its case";
        WatchGrid *grid = WatchWindowGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->CanDrop) << "the watch grid's CanDrop";
        EXPECT_TRUE(grid->Dropped) << "the watch grid's Dropped";
    }
};

TEST_F(HooksWiringTest, EveryHookServesItsWindowWithTheLegacyModelsWindowsOpen) {
    Open(scratch_.project());
    ASSERT_TRUE(LegacySymbolMode);
    OpenEveryWindow();
    ASSERT_TRUE(RamWinOpen && XramWinOpen && SfrWinOpen && WatchWinOpen && SymbolWinOpen && SourceWinOpen);
    ASSERT_NE(WatchForm, nullptr);
    CallEveryHook();
}

TEST_F(HooksWiringTest, EveryHookServesItsWindowWithTheDefaultModelsWindowsOpen) {
    const main_test::fs::path fixtures = main_test::SourceDir() / "tests/debuginfo/fixtures/symboldebug";
    for (const char *name : {"explorer.omf", "explorer.vexo"})
        main_test::fs::copy_file(fixtures / name, scratch_.dir() / name);
    Open((scratch_.dir() / "explorer.vexo").string());
    ASSERT_FALSE(LegacySymbolMode);
    OpenEveryWindow();
    ASSERT_NE(WatchDebugForm, nullptr);
    CallEveryHook();
}

// A window's refresh hooks go with it: the editors' calls then do nothing.
TEST_F(HooksWiringTest, ClosedWindowsTakeTheirRefreshHooksAlong) {
    Open(scratch_.project());
    OpenEveryWindow();
    CloseMdiWindows();
    ASSERT_FALSE(RamWinOpen || XramWinOpen || SfrWinOpen || WatchWinOpen);
    for (const auto *hook :
         {&EditorHooks.RamWindowResizeUpdate, &EditorHooks.RamWindowBreakUpdate,
          &EditorHooks.XramWindowResetUpdate, &EditorHooks.XramWindowBreakUpdate,
          &EditorHooks.SfrWindowResizeUpdate, &EditorHooks.SfrWindowBreakUpdate, &EditorHooks.WatchRunUpdate})
        EXPECT_FALSE(*hook);
}

} // namespace
