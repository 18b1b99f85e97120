// winview PROJECT.vexo [actions]
//
// Drives the debugger's windows for tests: starts the main window as vexo does (no splash) under
// the offscreen platform, opens PROJECT (a hardware project connects to the board VEXO_QLB_SOCKET
// names), runs the actions in order, each followed by the pending events, and closes the project.
// Exit status: 0 done, 1 a --run timed out, 2 usage or project error, or an unknown window,
// control, caption or address (message on standard error). Message boxes are answered OK and
// printed as message=CAPTION|TEXT. Settings go to a scratch folder removed at the end.
//
//   --open CLASS             the window's opener            --activate CLASS, --close CLASS
//   --cell CLASS=ADDR        selects the memory cell        --row CLASS.ID=R   current row of a grid
//   --scroll CLASS=ROW       first shown row                --resize CLASS=WxH the form's client size
//   --menu CLASS[.ID]=CAPTION  item of the popup menu of the window or the control ("Parent>Item")
//   --dblclick CLASS.ID      (CLASS.grid: the selected cell)  --click CLASS.ID
//                            (TMainForm.StepOverItem and the other debug commands: until their end,
//                            --timeout as for --run; stop=end|timeout)
//   --type CLASS.ID=TEXT     types TEXT over the control's text, then the focus moves on
//   --key CLASS.ID=enter|escape|delete|CHAR                 --select CLASS.ID=N  choice of a combo
//   --step N                 N instructions (Step Into by instruction)
//   --run-to ADDR, --run     runs (until the address); --timeout S (default 30), then Stop; while it
//                            runs each new text of a watch window's Value cell: running.CLASS.ID.R.2=
//   --reset, --wait MS, --grab DIR (DIR/CLASS.png per open window), --dump (key=value lines)
//   --xram A:B               external bytes A..B-1 in the dump as XRAM=
//   --core-dir DIR           core descriptions (read when the project opens)
//   --source FILE            the Source menu's item FILE    --line TSourceForm=N  a click on line N
//   --tree CLASS=PATH        selects the explorer's node    --drag CLASS=PATH  drags it onto the watch
//                            window (opened first) through Qt's drag and drop events: drop=accepted|ignored

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/link/LinkHooks.h"
#include "app/link/ui/ProgressForm.h"
#include "app/main/Controls.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/TargetOps.h"
#include "app/main/ui/MainForm.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/ModelEdits.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "app/windows/XramWindow.h"
#include "platform/messages.h"
#include "platform/qt/qt_seams.h"
#include "tests/support/runstate/scratch_settings.h"
#include "tests/support/winview/Actions.h"
#include "tests/support/winview/SourceActions.h"
#include "tests/support/winview/Widgets.h"

namespace fs = std::filesystem;

namespace {

// The openers: form class to the main window's window kind. Each new window adds its row.
struct Opener {
    const char *Class;
    WindowKind Kind;
};
constexpr Opener Openers[] = {
    {"TSfrForm", WK_SFR},
    {"TRamForm", WK_RAM},
    {"TXramForm", WK_XRAM},
    {"TPrgWindow", WK_PROGRAM},
    {"TTraceForm", WK_TRACE},
    {"TBreakForm", WK_BREAK},
    // The register windows.
    {"TPort0Form", WK_PORT0},
    {"TPort1Form", WK_PORT1},
    {"TPort2Form", WK_PORT2},
    {"TPort3Form", WK_PORT3},
    {"TTimer0Form", WK_TIMER0},
    {"TTimer1Form", WK_TIMER1},
    {"TIntForm", WK_INT},
    {"TTimer2Form", WK_TIMER2},
    {"TTimer2CCForm", WK_TIMER2},
    {"TCCunitForm", WK_CCU},
    {"TUart0Form", WK_UART0},
    {"TUart1Form", WK_UART1},
    {"TMDUForm", WK_MDU},
    // The source window and the symbol explorers.
    {"TSourceForm", WK_SOURCE},
    {"TSymbolForm", WK_SYMBOL},
    {"TSymbolDebugForm", WK_SYMBOL},
    // The watch windows.
    {"TWatchForm", WK_WATCH},
    {"TWatchDebugForm", WK_WATCH},
};

std::string OneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

// Answers every message OK (the first button) and prints it.
class PrintedMessages : public platform::MessageHandler {
  public:
    platform::MessageAnswer Show(std::string_view caption, std::string_view text, platform::MessageKind,
                                 platform::MessageButtons buttons) override {
        const std::string line = "message=" + OneLine(caption) + "|" + OneLine(text) + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return platform::DefaultAnswer(buttons);
    }
};

struct RunState {
    WinviewOptions Options;
    std::size_t Next = 0;
    int Serving = 0; // inside a wait of winview's own: the next action waits
    bool Done = false;
    bool TimedOut = false;
    std::string Stop; // of the last run, "" before any
    int ExitCode = 0;
    fs::path Scratch;
};
RunState State;

class Failure {
  public:
    explicit Failure(std::string text) : Text(std::move(text)) {}
    std::string Text;
};

// Serves events, the deferred deletions included, so that a closed window is gone.
void Serve(int milliseconds = 0) {
    ++State.Serving;
    QElapsedTimer clock;
    clock.start();
    do {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (clock.elapsed() < milliseconds) QThread::msleep(1);
    } while (clock.elapsed() < milliseconds);
    --State.Serving;
}

// The watch windows' Value cells by key (CLASS.GRID.R.2), as the dump names them.
std::map<std::string, std::string> WatchValuesShown() {
    std::map<std::string, std::string> shown;
    for (const OpenWindow &window : OpenWindows()) {
        if (window.Class != "TWatchForm" && window.Class != "TWatchDebugForm") continue;
        for (auto *grid : window.Form->findChildren<QTableWidget *>()) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QTableWidgetItem *cell = grid->item(row, 2);
                shown[window.Class + "." + grid->objectName().toStdString() + "." + std::to_string(row) +
                      ".2"] = cell != nullptr ? cell->text().toStdString() : "";
            }
        }
    }
    return shown;
}

// Waits for the command's end. While a run goes on (`printWatches`), each new text of a watch window's
// Value cell is printed as running.KEY=TEXT: what the run's auto refresh showed.
void WaitForCommand(int timeoutSeconds, bool &timedOut, bool printWatches = false) {
    QElapsedTimer clock;
    clock.start();
    timedOut = false;
    std::map<std::string, std::string> shown;
    if (printWatches) shown = WatchValuesShown();
    while (CommandRunning()) {
        if (!timedOut && timeoutSeconds >= 0 && clock.elapsed() >= timeoutSeconds * 1000LL) {
            timedOut = true;
            StopCommand();
        }
        Serve();
        // A stop, and the command's end served just now, rebuild the grid while the run's thread is
        // still ending: from the time-out's stop on, or once the edits no longer wait for a command, no
        // value shown is the run's refresh.
        if (printWatches && !timedOut && CommandRunning() && EditsWaitForCommand()) {
            for (const auto &[key, text] : WatchValuesShown()) {
                if (shown[key] == text) continue;
                shown[key] = text;
                std::printf("running.%s=%s\n", key.c_str(), OneLine(text).c_str());
            }
        }
        QThread::msleep(1);
    }
    Serve();
}

// Message boxes that forms show themselves: printed, then their default button.
void AnswerMessageBoxes() {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(top);
        if (box == nullptr || !box->isVisible()) continue;
        std::printf("message=%s|%s\n", OneLine(box->windowTitle().toStdString()).c_str(),
                    OneLine(box->text().toStdString()).c_str());
        QAbstractButton *button = box->defaultButton();
        if (button == nullptr) button = box->buttons().value(0);
        if (button != nullptr)
            button->click();
        else
            box->accept();
    }
}

OpenWindow Window(const WinviewAction &action) {
    const OpenWindow window = FindWindow(action.Window);
    if (window.Form == nullptr) throw Failure("no open window " + action.Window);
    return window;
}

QObject *Control(const WinviewAction &action) {
    QObject *control = FindControl(Window(action).Form, action.Control);
    if (control == nullptr) throw Failure("no control " + action.Control + " in " + action.Window);
    return control;
}

template <typename T> T *ControlAs(const WinviewAction &action, const char *what) {
    auto *control = qobject_cast<T *>(Control(action));
    if (control == nullptr) throw Failure(action.Window + "." + action.Control + " is no " + what);
    return control;
}

// Makes the window the active one, as a click on it would.
void Activate(QWidget *form) {
    if (auto *child = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        MainForm->Mdi()->setActiveSubWindow(child);
    form->window()->raise();
    form->window()->activateWindow();
    Serve();
}

QAbstractItemView *Grid(const WinviewAction &action) {
    auto *grid = ControlAs<QAbstractItemView>(action, "grid");
    if (grid->model() == nullptr) throw Failure(action.Window + "." + action.Control + " shows nothing");
    return grid;
}

void OpenAction(const WinviewAction &action) {
    for (const Opener &opener : Openers) {
        if (action.Window != opener.Class) continue;
        // Already open: the opener is disabled; the user brings the window forward instead.
        if (const OpenWindow open = FindWindow(action.Window); open.Form != nullptr) {
            Activate(open.Form);
            return;
        }
        QAction *item = MainForm->Action(OpenerControl(opener.Kind));
        if (!item->isEnabled()) throw Failure("the opener of " + action.Window + " is disabled");
        item->trigger();
        Serve();
        if (FindWindow(action.Window).Form == nullptr) throw Failure(action.Window + " did not open");
        return;
    }
    throw Failure("no opener of " + action.Window);
}

void CellAction(const WinviewAction &action) {
    QAbstractItemView *grid = MemoryGrid(Window(action).Form);
    if (grid == nullptr) throw Failure(action.Window + " has no memory grid");
    const QModelIndex index = CellOfAddress(grid, action.Number);
    if (!index.isValid())
        throw Failure(action.Window + " shows no cell at address " + std::to_string(action.Number));
    grid->scrollTo(index);
    grid->setCurrentIndex(index);
}

void RowAction(const WinviewAction &action) {
    QAbstractItemView *grid = Grid(action);
    if (action.Number >= static_cast<uint64_t>(grid->model()->rowCount()))
        throw Failure(action.Window + "." + action.Control + " has no row " + std::to_string(action.Number));
    const int column = std::max(0, grid->currentIndex().column());
    const QModelIndex index = grid->model()->index(static_cast<int>(action.Number), column);
    grid->scrollTo(index);
    grid->setCurrentIndex(index);
}

void ScrollAction(const WinviewAction &action) {
    auto *area = Window(action).Form->findChild<QAbstractScrollArea *>();
    if (area == nullptr) throw Failure(action.Window + " does not scroll");
    auto *grid = qobject_cast<QAbstractItemView *>(area);
    if (grid != nullptr && grid->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        if (action.Number >= static_cast<uint64_t>(grid->model()->rowCount()))
            throw Failure(action.Window + " has no row " + std::to_string(action.Number));
        grid->scrollTo(grid->model()->index(static_cast<int>(action.Number), 0),
                       QAbstractItemView::PositionAtTop);
        return;
    }
    QScrollBar *bar = area->verticalScrollBar();
    if (action.Number > static_cast<uint64_t>(bar->maximum()))
        throw Failure(action.Window + " cannot scroll to row " + std::to_string(action.Number));
    bar->setValue(static_cast<int>(action.Number));
}

void ResizeAction(const WinviewAction &action) {
    const OpenWindow window = Window(action);
    const QSize frame = window.Frame->size() - window.Form->size();
    window.Frame->resize(frame + QSize(action.Width, action.Height));
}

void CloseAction(const WinviewAction &action) {
    Window(action).Frame->close();
}

// Picks the item of the popup menu that is open now; false when there is none or no such item.
std::string ChooseMenuItem(const QString &path) {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (menu == nullptr) return "no popup menu";
    const QStringList parts = path.split('>');
    QAction *chosen = nullptr;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        QAction *item = nullptr;
        for (QAction *candidate : menu->actions()) {
            if (candidate->isVisible() && PlainCaption(candidate->text()) == parts[k]) item = candidate;
        }
        if (item == nullptr || !item->isEnabled()) {
            QApplication::activePopupWidget()->close();
            while (QApplication::activePopupWidget() != nullptr)
                QApplication::activePopupWidget()->close();
            return item == nullptr ? "no menu item '" + parts[k].toStdString() + "'"
                                   : "menu item '" + parts[k].toStdString() + "' is disabled";
        }
        if (k + 1 < parts.size()) {
            if (item->menu() == nullptr) return "'" + parts[k].toStdString() + "' has no submenu";
            item->menu()->popup(menu->pos());
            menu = item->menu();
        } else {
            chosen = item;
        }
    }
    while (QApplication::activePopupWidget() != nullptr)
        QApplication::activePopupWidget()->close();
    chosen->trigger();
    return "";
}

// The widget whose popup menu the window shows: the first with a context menu of its own.
QWidget *PopupOwner(QWidget *form) {
    if (form->contextMenuPolicy() == Qt::CustomContextMenu ||
        form->contextMenuPolicy() == Qt::ActionsContextMenu)
        return form;
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        const Qt::ContextMenuPolicy policy = widget->contextMenuPolicy();
        if (policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu) return widget;
    }
    return form;
}

void MenuAction(const WinviewAction &action) {
    const OpenWindow window = Window(action);
    QWidget *owner = nullptr;
    if (action.Control.empty()) {
        owner = PopupOwner(window.Form);
    } else {
        owner = qobject_cast<QWidget *>(Control(action));
        if (owner == nullptr) throw Failure(action.Window + "." + action.Control + " has no popup menu");
    }
    Activate(window.Form);
    // A right click where the user would make it: on the selected cell of a grid.
    QWidget *target = owner;
    QPoint point = owner->rect().center();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(owner)) {
        target = area->viewport();
        point = target->rect().center();
        if (auto *grid = qobject_cast<QAbstractItemView *>(owner); grid && grid->currentIndex().isValid())
            point = grid->visualRect(grid->currentIndex()).center();
    }
    // The menu may run its own loop (exec): the choice is made from the event loop either way.
    std::string error = "no popup menu";
    bool chosen = false;
    QTimer::singleShot(0, qApp, [&] {
        error = ChooseMenuItem(QString::fromStdString(action.Text));
        chosen = true;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
    QApplication::sendEvent(target, &event);
    for (int i = 0; i < 100 && !chosen; ++i)
        Serve(1);
    if (!error.empty()) throw Failure(action.Window + ": " + error);
}

void DoubleClickAction(const WinviewAction &action) {
    QObject *control = Control(action);
    auto *widget = qobject_cast<QWidget *>(control);
    if (widget == nullptr) throw Failure(action.Window + "." + action.Control + " cannot be double-clicked");
    Activate(Window(action).Form);
    if (auto *grid = qobject_cast<QAbstractItemView *>(widget)) {
        const QModelIndex index = grid->currentIndex();
        if (!index.isValid()) throw Failure(action.Window + "." + action.Control + " has no selected cell");
        grid->scrollTo(index);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        return;
    }
    QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void ClickAction(const WinviewAction &action) {
    QObject *control = Control(action);
    if (auto *item = qobject_cast<QAction *>(control)) {
        if (!item->isEnabled()) throw Failure(action.Window + "." + action.Control + " is disabled");
        const uint64_t started = CommandsStarted();
        item->trigger();
        // A debug command of the main window: its end, as the user waits for it.
        if (CommandsStarted() != started) {
            bool timedOut = false;
            WaitForCommand(State.Options.TimeoutSeconds, timedOut);
            State.TimedOut = State.TimedOut || timedOut;
            State.Stop = timedOut ? "timeout" : "end";
        }
        return;
    }
    auto *widget = static_cast<QWidget *>(control);
    Activate(Window(action).Form);
    // A box takes clicks on its indicator and text only: click the indicator.
    const bool box = qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget);
    const QPoint point =
        box ? QPoint(std::min(6, widget->width() / 2), widget->height() / 2) : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

// Moves the focus to the next control that takes it by Tab, as leaving a field does.
void FocusNext(QWidget *widget) {
    for (QWidget *next = widget->nextInFocusChain(); next != nullptr && next != widget;
         next = next->nextInFocusChain()) {
        if (next->window() == widget->window() && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    widget->clearFocus();
}

void TypeAction(const WinviewAction &action) {
    auto *widget = qobject_cast<QWidget *>(Control(action));
    if (widget == nullptr) throw Failure(action.Window + "." + action.Control + " takes no text");
    Activate(Window(action).Form);
    widget->setFocus(Qt::MouseFocusReason);
    Serve();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->selectAll();
    else
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, QString::fromStdString(action.Text));
    Serve();
    FocusNext(widget);
}

void KeyAction(const WinviewAction &action) {
    auto *widget = qobject_cast<QWidget *>(Control(action));
    if (widget == nullptr) throw Failure(action.Window + "." + action.Control + " takes no key");
    Activate(Window(action).Form);
    widget->setFocus(Qt::MouseFocusReason);
    Serve();
    const std::string &key = action.Text;
    if (key == "enter")
        QTest::keyClick(widget, Qt::Key_Return);
    else if (key == "escape")
        QTest::keyClick(widget, Qt::Key_Escape);
    else if (key == "delete")
        QTest::keyClick(widget, Qt::Key_Delete);
    else if (key.size() == 1)
        QTest::keyClick(widget, key[0]);
    else
        throw Failure("unknown key '" + key + "'");
}

void SelectAction(const WinviewAction &action) {
    auto *combo = ControlAs<QComboBox>(action, "combo box");
    if (action.Number >= static_cast<uint64_t>(combo->count()))
        throw Failure(action.Window + "." + action.Control + " has no item " + std::to_string(action.Number));
    const int index = static_cast<int>(action.Number);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
}

void StepAction(const WinviewAction &action) {
    for (uint64_t k = 0; k < action.Number; ++k) {
        if (!StartDebugCommand(DC_STEP_INTO)) throw Failure("cannot step now");
        bool timedOut = false;
        WaitForCommand(-1, timedOut);
    }
}

void RunUntilStop(bool &timedOut) {
    if (!StartDebugCommand(DC_RUN)) throw Failure("cannot run now");
    WaitForCommand(State.Options.TimeoutSeconds, timedOut, true);
    State.TimedOut = State.TimedOut || timedOut;
}

void RunAction() {
    bool timedOut = false;
    RunUntilStop(timedOut);
    State.Stop = timedOut ? "timeout" : "break";
}

// Runs until the address with the breakpoint the run to main sets there: a software breakpoint in the
// simulator; on the board the hardware code breakpoint, since a plain run on the board stops only at
// the board's own breakpoints. The user's breakpoints are as before afterwards.
void RunToAction(const WinviewAction &action) {
    if (action.Number >= SoftwareBreakpoints.size())
        throw Failure("no code at address " + std::to_string(action.Number));
    const auto address = static_cast<uint32_t>(action.Number);
    bool timedOut = false;
    if (ProjectSettings.TargetType == 1) {
        const PcBreakpointType saved = PcBreakpoint;
        PcBreakpoint = {1, address};
        target::SetHardBreakpoints();
        if (CpuState.Pc != address) RunUntilStop(timedOut);
        PcBreakpoint = saved;
        target::SetHardBreakpoints();
    } else {
        const bool added = SoftwareBreakpoints[address] == 0;
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, true);
        if (CpuState.Pc != address) RunUntilStop(timedOut);
        if (added) SetCodeBreakpointFlag(SoftwareBreakpoints, address, false);
    }
    State.Stop = timedOut ? "timeout" : CpuState.Pc == address ? "until" : "break";
}

void GrabAction(const WinviewAction &action) {
    std::error_code ec;
    fs::create_directories(action.Text, ec);
    for (const OpenWindow &window : OpenWindows()) {
        const fs::path file = fs::path(action.Text) / (window.Class + ".png");
        if (!window.Frame->grab().save(QString::fromStdString(file.string())))
            throw Failure("cannot write " + file.string());
    }
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

template <typename Record> std::string BreakpointText(const Record &record, int digits) {
    std::string flags;
    if (record.Read) flags += 'R';
    if (record.Write) flags += 'W';
    if (record.DataRead) flags += 'r';
    if (record.DataWrite) flags += 'w';
    return Hex(record.Address, digits) + ":" + flags + ":" + Hex(record.Data, 2);
}

template <typename Table> void PrintBreakpoints(const char *key, const Table &table, int digits) {
    std::string text;
    for (const auto &record : table)
        text += (text.empty() ? "" : ",") + BreakpointText(record, digits);
    std::printf("%s=%s\n", key, text.c_str());
}

void DumpAction() {
    for (const OpenWindow &window : OpenWindows()) {
        DumpWindow(window);
        if (window.Class == "TSourceForm") DumpSourceForm(window.Form);
        DumpSymbolTree(window.Class, window.Form);
    }
    const XramRangeType shown = LoadXramRange();
    std::printf("XramLowAddr=%s\n", Hex(shown.XramLowAddr, 6).c_str());
    std::printf("XramHighAddr=%s\n", Hex(shown.XramHighAddr, 6).c_str());
    if (!State.Stop.empty()) {
        std::printf("stop=%s\n", State.Stop.c_str());
        std::printf("PC=%s\n", Hex(CpuState.Pc, IsPc16Bit() ? 4 : 6).c_str());
    }
    std::printf("IRAM=");
    for (const IramCellType &cell : CpuState.Iram)
        std::printf("%02X", cell.Value);
    std::printf("\nSFR=");
    for (const CpuSfrType &sfr : CpuState.Sfr)
        std::printf("%02X", sfr.Value);
    std::printf("\n");
    if (const auto &range = State.Options.Xram) {
        std::printf("XRAM=");
        for (uint32_t address = range->first; address < range->second; ++address)
            std::printf("%02X", address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0);
        std::printf("\n");
    }
    std::printf("PortPins=");
    for (const auto &port : CpuState.PortPins) {
        for (uint8_t pin : port)
            std::printf("%u", pin);
    }
    std::printf("\nPinLevels=");
    for (uint8_t level : CpuState.PinLevels)
        std::printf("%u", level);
    std::printf("\n");
    PrintBreakpoints("RamBreakpoints", RamBreakpoints, 2);
    PrintBreakpoints("XramBreakpoints", XramBreakpoints, 6);
    PrintBreakpoints("SfrBreakpoints", SfrBreakpoints, 2);
    std::printf("IdmHardBreakpoint=%s\n", BreakpointText(IdmHardBreakpoint, 2).c_str());
    std::printf("SfrHardBreakpoint=%s\n", BreakpointText(SfrHardBreakpoint, 2).c_str());
    std::printf("XdmHardBreakpoint=%s\n", BreakpointText(XdmHardBreakpoint, 6).c_str());
    std::printf("PcBreakpoint=%s:%u\n", Hex(PcBreakpoint.Address, IsPc16Bit() ? 4 : 6).c_str(),
                PcBreakpoint.Enabled);
}

void Execute(const WinviewAction &action) {
    const std::string &flag = action.Flag;
    const std::map<std::string, std::function<void()>> actions = {
        {"--open", [&] { OpenAction(action); }},
        {"--cell", [&] { CellAction(action); }},
        {"--row", [&] { RowAction(action); }},
        {"--scroll", [&] { ScrollAction(action); }},
        {"--resize", [&] { ResizeAction(action); }},
        {"--activate", [&] { Activate(Window(action).Form); }},
        {"--close", [&] { CloseAction(action); }},
        {"--menu", [&] { MenuAction(action); }},
        {"--dblclick", [&] { DoubleClickAction(action); }},
        {"--click", [&] { ClickAction(action); }},
        {"--type", [&] { TypeAction(action); }},
        {"--key", [&] { KeyAction(action); }},
        {"--select", [&] { SelectAction(action); }},
        {"--step", [&] { StepAction(action); }},
        {"--run-to", [&] { RunToAction(action); }},
        {"--run", [] { RunAction(); }},
        {"--reset",
         [] {
             ResetTarget();
             bool timedOut = false;
             WaitForCommand(-1, timedOut);
         }},
        {"--wait", [&] { Serve(static_cast<int>(action.Number)); }},
        {"--grab", [&] { GrabAction(action); }},
        {"--dump", [] { DumpAction(); }},
        {"--source",
         [&] {
             if (const std::string problem = SourceMenuAction(action.Text); !problem.empty())
                 throw Failure(problem);
         }},
        {"--tree",
         [&] {
             if (const std::string problem = SymbolTreeAction(Window(action).Form, action.Text, false);
                 !problem.empty())
                 throw Failure(problem);
         }},
        {"--drag",
         [&] {
             if (const std::string problem = SymbolTreeAction(Window(action).Form, action.Text, true);
                 !problem.empty())
                 throw Failure(problem);
         }},
        {"--line",
         [&] {
             if (const std::string problem = SourceLineAction(Window(action).Form, action.Number);
                 !problem.empty())
                 throw Failure(problem);
         }},
    };
    actions.at(flag)();
    std::fflush(stdout);
}

void Finish(int code) {
    if (State.Done) return;
    State.Done = true;
    State.ExitCode = code;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) dialog->reject();
    }
    CloseProject();
    QApplication::exit(code);
}

// Runs the next action. It is queued before the action runs, so that an action that opens a modal
// dialog is followed by the next one inside the dialog's own loop.
void RunNext() {
    if (State.Done) return;
    if (State.Serving > 0) {
        QTimer::singleShot(1, qApp, RunNext);
        return;
    }
    Serve();
    AnswerMessageBoxes();
    if (State.Next == State.Options.Actions.size()) {
        Finish(State.TimedOut ? 1 : 0);
        return;
    }
    const WinviewAction action = State.Options.Actions[State.Next++];
    QTimer::singleShot(0, qApp, RunNext);
    try {
        Execute(action);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "winview: %s\n", failure.Text.c_str());
        Finish(2);
    }
}

// The offscreen platform's notes on what it cannot do (raise, keyboard grabs) are no news.
QtMessageHandler StandardQtMessages = nullptr;
void QuietQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (!text.startsWith("This plugin does not support")) StandardQtMessages(type, context, text);
}

} // namespace

int main(int argc, char **argv) {
    const std::string error = ParseWinviewArguments(argc, argv, State.Options);
    if (!error.empty()) {
        std::fprintf(stderr, "winview: %s\n", error.c_str());
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<fs::path> scratch = runstate::MakeScratchSettings("winview", State.Options.CoreDir);
    if (!scratch) {
        std::fprintf(stderr, "winview: cannot make the scratch settings\n");
        return 2;
    }
    State.Scratch = *scratch;
    int code = 2;
    {
        StandardQtMessages = qInstallMessageHandler(QuietQtMessages);
        QApplication app(argc, argv);
        platform::qt::InstallQtSeams();
        PrintedMessages messages;
        platform::MessageHandler *previous = platform::SetMessageHandler(&messages);
        ResetGlobalState();
        InstallTargetLink();
        LinkHooks.CreateProgress = CreateProgressForm;
        SimReset();
        TMainForm mainForm;
        mainForm.showMaximized();
        Serve();
        std::error_code ec;
        OpenProjectFile(fs::absolute(State.Options.Project, ec).string());
        bool timedOut = false;
        WaitForCommand(State.Options.TimeoutSeconds, timedOut);
        if (!ProjectReady()) {
            std::fprintf(stderr, "winview: cannot open the project %s\n", State.Options.Project.c_str());
            Finish(2);
        } else {
            QTimer::singleShot(0, qApp, RunNext);
            app.exec();
        }
        code = State.ExitCode;
        CloseProject();
        platform::SetMessageHandler(previous);
    }
    std::error_code ec;
    fs::remove_all(State.Scratch, ec);
    return code;
}
