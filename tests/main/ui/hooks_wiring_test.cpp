// The hooks that the windows, the cell editors and the hardware breakpoint dialog call, as the running
// program fills them: the real main window offscreen with the demo project (legacy symbol model) or an
// OMF-51 project (default model) open and every window open. Each hook is called and the window it
// serves is seen to change (a target operation reaches the link's table; where a call is too heavy, the
// installed function is seen to be the one the program means). Each hook table's cases are counted
// against the table's members, and the hooks of their own against the program's headers, so a new hook
// without a check fails. A window's own hooks go with the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchLocationMark.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchGrid.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/main/AutoRefresh.h"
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
#include "app/windows/LocationMarks.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/RamWindow.h"
#include "app/windows/XramWindow.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/Uart0Term.h"
#include "app/windows/ui/Uart1Term.h"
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
    {"MainHooks", MemberCount<MainHooksType>()},
    {"Uart0TerminalHooks", MemberCount<UartTerminalHooksType>()},
    {"Uart1TerminalHooks", MemberCount<UartTerminalHooksType>()},
};

// What the program's headers declare: the hooks of their own (`extern std::function<...> Name;`) and the
// hook tables (`extern ...HooksType Name;`). The link's table is what the link needs of the debugger,
// not of its windows; the link's tests check it.
struct DeclaredHooks {
    std::set<std::string> Own, HookTables;
};
DeclaredHooks HooksInTheHeaders() {
    DeclaredHooks declared;
    const std::regex own(R"(^extern std::function<.*> (\w+);)"), table(R"(^extern \w+HooksType (\w+);)");
    const main_test::fs::path app = main_test::SourceDir() / "app";
    for (const auto &entry : main_test::fs::recursive_directory_iterator(app)) {
        if (entry.path().extension() != ".h" || entry.path().parent_path() == app / "link") continue;
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            if (std::regex_search(line, match, own)) declared.Own.insert(match[1]);
            if (std::regex_search(line, match, table)) declared.HookTables.insert(match[1]);
        }
    }
    return declared;
}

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
        TargetOps.ReadXdm = [](uint32_t a, uint32_t n) {
            Record("ReadXdm " + std::to_string(a) + " " + std::to_string(n));
        };
        TargetOps.FetchWatchDebugMemory = [] { Record("FetchWatchDebugMemory"); };
        TargetCalls().clear();
        call();
        TargetOps = link;
        EXPECT_EQ(TargetCalls(), std::vector<std::string>{expected});
    }

    // False while no command runs, true during a Run (the demo program loops until stopped).
    void ExpectTrueOnlyDuringARun(bool (*test)()) {
        ASSERT_FALSE(CommandRunning());
        EXPECT_FALSE(test());
        form_->Action(CTL_RUN)->trigger();
        ASSERT_TRUE(WaitFor([] { return CommandRunning(); }));
        EXPECT_TRUE(test());
        form_->Action(CTL_STOP)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
        EXPECT_FALSE(test());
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

    // The RAM window shows internal RAM 0x08 anew after `call`, with the byte changed before it.
    void ExpectRamWindowShowsAfter(const std::function<void()> &call, uint8_t value) {
        CpuState.Iram[0x08].Value = value;
        call();
        QApplication::processEvents();
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", value);
        EXPECT_EQ(CellOf(Find<TRamForm>(), 0x08)->Text, text);
    }

    // A terminal's SendChar hook puts the byte into that terminal's window.
    template <class Terminal> void ExpectTerminalShows(UartTerminalHooksType &hooks, char byte) {
        UartSendCharHook send = hooks.SendChar.load();
        ASSERT_NE(send, nullptr);
        send(uint8_t(byte));
        EXPECT_TRUE(WaitFor([this, byte] {
            for (Terminal *term : form_->Mdi()->findChildren<Terminal *>())
                if (term->Memo->toPlainText().endsWith(QChar(byte))) return true;
            return false;
        }));
    }

    // Activates the MDI window that holds `form`.
    void Activate(QWidget *form) {
        ASSERT_NE(form, nullptr);
        auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        ASSERT_NE(frame, nullptr);
        form_->Mdi()->setActiveSubWindow(frame);
        QApplication::processEvents();
    }

    // Every view that a run refreshes shows the state anew: each byte of the memories changed, then the
    // view's entry called, and the main window repaints: the registers panel, or one of the windows in
    // front of the others (a covered window is not painted).
    void ExpectAutoRefreshViewsRepaint() {
        // The state of the later cases is kept.
        std::vector<uint8_t> iram(256), sfrs(256);
        for (int a = 0; a < 256; ++a)
            iram[std::size_t(a)] = CpuState.Iram[a].Value;
        for (int a = 0x80; a < 0x100; ++a)
            sfrs[std::size_t(a)] = SfrAt(uint8_t(a)).Value;
        const std::vector<uint8_t> xdata = XdataMemory.Data;
        for (int k = 0; k < AR_COUNT; ++k) {
            SCOPED_TRACE("AutoRefreshViews entry " + std::to_string(k));
            // The MDU has no view that a run refreshes (the refresh rows leave it out).
            if (k == AR_MDU) continue;
            const std::function<void()> &view = MainHooks.AutoRefreshViews[std::size_t(k)];
            ASSERT_TRUE(view) << "empty";
            const auto changeAndRefresh = [&view] {
                for (auto &cell : CpuState.Iram)
                    cell.Value = uint8_t(cell.Value + 1);
                for (int a = 0x80; a < 0x100; ++a)
                    SfrAt(uint8_t(a)).Value = uint8_t(SfrAt(uint8_t(a)).Value + 1);
                for (auto &byte : XdataMemory.Data)
                    byte = uint8_t(byte + 1);
                view();
            };
            bool repainted = Repaints(form_.get(), changeAndRefresh);
            for (QMdiSubWindow *window : form_->Mdi()->subWindowList())
                repainted = repainted || Repaints(window->widget(), changeAndRefresh);
            EXPECT_TRUE(repainted);
        }
        for (int a = 0; a < 256; ++a)
            CpuState.Iram[a].Value = iram[std::size_t(a)];
        for (int a = 0x80; a < 0x100; ++a)
            SfrAt(uint8_t(a)).Value = sfrs[std::size_t(a)];
        XdataMemory.Data = xdata;
    }

    // The watch grid takes a drop only from the open explorer with a watchable node selected, and the
    // drop adds that node to the watch window.
    void ExpectWatchGridTakesTheExplorersDrop() {
        WatchGrid *grid = WatchWindowGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->CanDrop && grid->Dropped);
        ASSERT_NE(SymbolExplorer, nullptr);
        QMimeData ours, foreign, plain;
        ours.setData(SymbolNodeMimeType,
                     QByteArray::number(quintptr(static_cast<QWidget *>(SymbolExplorer))));
        foreign.setData(SymbolNodeMimeType, QByteArray::number(quintptr(form_.get())));
        plain.setText("hookv");
        bool added = false;
        for (QTreeWidgetItemIterator it(SymbolExplorer->Tree()); *it != nullptr && !added; ++it) {
            SymbolExplorer->Tree()->setCurrentItem(*it);
            EXPECT_FALSE(grid->CanDrop(&foreign));
            EXPECT_FALSE(grid->CanDrop(&plain));
            if (!grid->CanDrop(&ours)) continue;
            const int rows = grid->rowCount();
            grid->Dropped();
            QApplication::processEvents();
            added = grid->rowCount() > rows;
        }
        EXPECT_TRUE(added) << "no node the grid takes was added by its drop";
        SymbolExplorer->Tree()->setCurrentItem(nullptr);
        EXPECT_FALSE(grid->CanDrop(&ours)) << "nothing selected";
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
                 // A watch of the program's unsigned char in internal RAM (the demo's report_length, the
                 // explorer's ticks) in the list of the model in use, then a new value there. A symbol of
                 // the program: the list, written when the windows close, is read back when they open
                 // again, and a watch of a symbol the program lacks is then not in scope.
                 const char *name = LegacySymbolMode ? "report_length" : "ticks";
                 std::uint32_t address = 0x100;
                 const auto named = [name](const auto &s) { return s.Name == name; };
                 if (LegacySymbolMode) {
                     const std::vector<LegacySymbolType> &symbols = ModuleTable.at(0).Symbols;
                     const auto s = std::find_if(symbols.begin(), symbols.end(), named);
                     ASSERT_NE(s, symbols.end()) << name;
                     AddLegacyWatch(0, *s, false);
                     address = s->Address;
                 } else {
                     const auto s = std::find_if(DebugSymbols.begin(), DebugSymbols.end(), named);
                     ASSERT_NE(s, DebugSymbols.end()) << name;
                     AddWatchDebugSymbol(*s, false);
                     address = s->Address;
                 }
                 ASSERT_LT(address, 0x80u) << name;
                 CpuState.Iram[address].Value = 0x55;
                 EditorHooks.WatchRunUpdate();
                 EXPECT_TRUE(WatchValue(name).trimmed().startsWith("85")) << WatchValue(name).toStdString();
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
            // The memory windows' target operations reach the link's table; the model is in use while
            // a command runs.
            {"MemoryWindowHooks", "TargetReadXdm",
             [this] {
                 form_->OpenWindow(WK_XRAM);
                 const std::optional<XramRangeType> range = XramReadRange();
                 ASSERT_TRUE(range.has_value());
                 ExpectTargetCall([] { MemoryWindowHooks.TargetReadXdm(); },
                                  "ReadXdm " + std::to_string(range->XramLowAddr) + " " +
                                      std::to_string(range->XramHighAddr - range->XramLowAddr));
             }},
            {"MemoryWindowHooks", "TargetSetHardBreakpoints",
             [this] {
                 ExpectTargetCall([] { MemoryWindowHooks.TargetSetHardBreakpoints(); }, "SetHardBreakpoints");
             }},
            {"MemoryWindowHooks", "AutoRefreshPage", [] { EXPECT_TRUE(MemoryWindowHooks.AutoRefreshPage); }},
            {"MemoryWindowHooks", "ModelInUse",
             [this] { ExpectTrueOnlyDuringARun(MemoryWindowHooks.ModelInUse); }},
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
            // The board reads of the watch windows reach the link's table.
            {"WatchBoardFetch", "Debug",
             [this] { ExpectTargetCall([] { WatchBoardFetch.Debug(); }, "FetchWatchDebugMemory"); }},
            {"WatchBoardFetch", "Legacy",
             [this] { ExpectTargetCall([] { WatchBoardFetch.Legacy(0x30, 4); }, "ReadXdm 48 4"); }},
            {"WatchBoardFetch", "CommandRunning",
             [this] { ExpectTrueOnlyDuringARun(WatchBoardFetch.CommandRunning); }},
            {"", "OpenWatchWindow",
             [this] {
                 CloseMdiWindow(WatchForm != nullptr ? static_cast<QWidget *>(WatchForm) : WatchDebugForm);
                 ASSERT_FALSE(WatchWinOpen);
                 OpenWatchWindow();
                 EXPECT_TRUE(WatchWinOpen);
                 EXPECT_NE(WatchWindowGrid(), nullptr);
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
            {"Uart0TerminalHooks", "SendChar",
             [this] { ExpectTerminalShows<TUart0MemoForm>(Uart0TerminalHooks, 'Z'); }},
            {"Uart1TerminalHooks", "SendChar",
             [this] { ExpectTerminalShows<TUart1MemoForm>(Uart1TerminalHooks, 'Y'); }},
            {"MainHooks", "ControlsChanged",
             [this] {
                 form_->Action(CTL_STEP_INTO)->setEnabled(false);
                 MainHooks.ControlsChanged();
                 EXPECT_TRUE(form_->Action(CTL_STEP_INTO)->isEnabled());
             }},
            {"MainHooks", "RefreshAllWindows",
             [this] {
                 ExpectRamWindowShowsAfter([] { MainHooks.RefreshAllWindows(); }, 0x71);
                 ExpectRegistersShowR0After([] { MainHooks.RefreshAllWindows(); }, 0x17);
             }},
            {"MainHooks", "ResetAllWindows",
             [this] {
                 ExpectRamWindowShowsAfter([] { MainHooks.ResetAllWindows(); }, 0x72);
                 ExpectRegistersShowR0After([] { MainHooks.ResetAllWindows(); }, 0x27);
             }},
            {"MainHooks", "ShowSessionState",
             [this] {
                 ExpectRamWindowShowsAfter([] { MainHooks.ShowSessionState(); }, 0x73);
                 ExpectRegistersShowR0After([] { MainHooks.ShowSessionState(); }, 0x37);
             }},
            {"MainHooks", "ClearLocationMarks",
             [] {
                 ShowWatchLocation({LocationWindow::InternalRam, 0x08, 2});
                 ASSERT_TRUE(RamLocation.Active);
                 MainHooks.ClearLocationMarks();
                 EXPECT_FALSE(RamLocation.Active);
             }},
            {"MainHooks", "OpenWindow",
             [this] {
                 CloseMdiWindow(Find<TXramForm>());
                 ASSERT_FALSE(XramWinOpen);
                 MainHooks.OpenWindow(WK_XRAM);
                 EXPECT_TRUE(XramWinOpen);
                 EXPECT_NE(Find<TXramForm>(), nullptr);
             }},
            {"MainHooks", "SetCaption",
             [this] {
                 const QString caption = form_->windowTitle();
                 MainHooks.SetCaption("Hook caption");
                 EXPECT_EQ(form_->windowTitle(), "Hook caption");
                 form_->setWindowTitle(caption);
             }},
            {"MainHooks", "ProjectClosed",
             [this] {
                 MainHooks.ProjectClosed();
                 EXPECT_FALSE(form_->Regs()->Field(RegField(0))->isEnabled());
                 EXPECT_EQ(form_->StatusText(0), " ");
                 MainHooks.ProjectOpened(); // the panel back for the next cases
             }},
            {"MainHooks", "ProjectOpened",
             [this] {
                 form_->Regs()->Field(RegField(0))->setEnabled(false);
                 MainHooks.ProjectOpened();
                 EXPECT_TRUE(form_->Regs()->Field(RegField(0))->isEnabled());
             }},
            {"MainHooks", "RecentProjectsChanged",
             [this] {
                 delete form_->findChild<QAction *>("RecentProject1Item");
                 ASSERT_EQ(form_->findChild<QAction *>("RecentProject1Item"), nullptr);
                 MainHooks.RecentProjectsChanged();
                 EXPECT_NE(form_->findChild<QAction *>("RecentProject1Item"), nullptr)
                     << "the open project is the first recent one";
             }},
            {"MainHooks", "ProgramWindowIsCurrent",
             [this] {
                 Activate(PrgWindow);
                 EXPECT_TRUE(MainHooks.ProgramWindowIsCurrent());
                 Activate(Find<TRamForm>());
                 EXPECT_FALSE(MainHooks.ProgramWindowIsCurrent());
             }},
            {"MainHooks", "SourceBreakpointsChanged",
             [] { ExpectSourceRepaints([] { MainHooks.SourceBreakpointsChanged(); }); }},
            {"MainHooks", "OpenDocument",
             [] {
                 // Without a desktop opener nothing shows the file, and the hook says so.
                 const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
                 ::setenv("PATH", "/nonexistent", 1);
                 bool notShown = false;
                 MainHooks.OpenDocument("/nonexistent/help.html", [&notShown] { notShown = true; });
                 EXPECT_TRUE(WaitFor([&notShown] { return notShown; }));
                 ::setenv("PATH", path.c_str(), 1);
             }},
            {"MainHooks", "AutoRefreshViews", [this] { ExpectAutoRefreshViewsRepaint(); }},
            {"MainHooks", "WindowBuilt",
             [] {
                 // Every window that opened is one the program has, and so are the memory windows.
                 for (int kind = 0; kind < WK_COUNT; ++kind) {
                     if (WindowOpenFlag(WindowKind(kind))) {
                         EXPECT_TRUE(MainHooks.WindowBuilt[std::size_t(kind)]) << "window kind " << kind;
                     }
                 }
                 for (WindowKind kind : {WK_RAM, WK_XRAM, WK_SFR, WK_PROGRAM, WK_WATCH, WK_SETTINGS})
                     EXPECT_TRUE(MainHooks.WindowBuilt[kind]) << "window kind " << int(kind);
             }},
            {"MainHooks", "WizardBuilt",
             [this] {
                 EXPECT_TRUE(MainHooks.WizardBuilt);
                 MainHooks.ControlsChanged();
                 EXPECT_TRUE(form_->Action(CTL_NEW_PROJECT)->isEnabled());
             }},
            // Last: the windows close, and open again for the checks after the cases.
            {"MainHooks", "CloseAllWindows",
             [this] {
                 MainHooks.CloseAllWindows();
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                 QApplication::processEvents();
                 EXPECT_TRUE(form_->Mdi()->subWindowList().isEmpty());
                 EXPECT_FALSE(RamWinOpen || XramWinOpen || SfrWinOpen || WatchWinOpen || PrgWinOpen);
                 OpenEveryWindow();
             }},
        };
    }

    // Every case in turn; a hook left empty fails its case by name, as does a table member or a declared
    // hook without one.
    void CallEveryHook() {
        std::map<std::string, std::size_t> covered;
        std::set<std::string> ownCases;
        for (const HookCase &c : Cases()) {
            const std::string name = std::string(c.Table) + (*c.Table ? "." : "") + c.Name;
            SCOPED_TRACE(name);
            if (*c.Table)
                ++covered[c.Table];
            else
                ownCases.insert(c.Name);
            try {
                c.Check();
            } catch (const std::bad_function_call &) {
                ADD_FAILURE() << name << " is empty";
            }
            QApplication::processEvents();
        }
        for (const auto &[table, members] : Tables)
            EXPECT_EQ(covered[table], members) << table << ": a member without its case";
        const DeclaredHooks declared = HooksInTheHeaders();
        EXPECT_EQ(ownCases, declared.Own) << "a hook of its own without its case";
        std::set<std::string> tables;
        for (const auto &[table, members] : Tables)
            if (table.find("Hooks") != std::string::npos) tables.insert(table);
        EXPECT_EQ(tables, declared.HookTables) << "a hook table without its cases";
        ExpectWatchGridTakesTheExplorersDrop();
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
