/*
 * Builds the main window: a registers panel in a scroll area next to an MDI area of debug windows,
 * menus and tool bars built from one table of actions, and a status bar of five fixed panels. The
 * constructor's order matters: actions first, then the menus and tool bars that hold them, then
 * the hooks through which the model calls back into this window, and last ApplyControls, which
 * enables each action from the computed control states. Debug windows open through OpenWindow,
 * which refuses kinds not built or already open and applies the controls again when the window's
 * form is destroyed. Two one-second timers poll the status bar and the CPU status, and tool bars
 * are laid out again after each drag.
 */
#include "app/main/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "app/debuginfo/ui/SourceWindows.h"
#include "app/debuginfo/ui/SymbolForms.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/debuginfo/ui/WatchOpeners.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/disasm/ui/TraceWin.h"
#include "app/main/AutoRefresh.h"
#include "app/main/DebugCommands.h"
#include "app/main/EditorTargetHooks.h"
#include "app/main/HelpTopics.h"
#include "app/main/MainActions.h"
#include "app/main/MainHooks.h"
#include "app/main/MainState.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/RecentProjects.h"
#include "app/main/RegisterWindowKinds.h"
#include "app/main/TargetOps.h"
#include "app/main/ToolbarLayout.h"
#include "app/main/ui/AboutBox.h"
#include "app/main/ui/DesktopOpener.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/main/ui/RegsFrame.h"
#include "app/main/ui/SettingsForm.h"
#include "app/main/ui/ToolButtonIcons.h"
#include "app/main/ui/UpdateBox.h"
#include "app/main/ui/WatchLocationWiring.h"
#include "app/main/ui/WizardForm.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/LocationMarks.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"
#include "app/windows/ui/BreakForm.h"
#include "app/windows/ui/CellEditForm.h"
#include "app/windows/ui/MemoryGridView.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/RegisterForms.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/Uart0Term.h"
#include "app/windows/ui/Uart1Term.h"
#include "app/windows/ui/XramForm.h"
#include "platform/qt/mdi_border.h"

// The one main window: set by the constructor and cleared by the destructor only while it still
// points there; the destroyed handlers in OpenWindow compare against it.
TMainForm *MainForm = nullptr;
// The trace window's size before its saved place is applied.
const QSize TMainForm::TraceWindowSize{280, 500};

namespace {

// Calls `dropped` when a left mouse button is released over a watched tool bar (the end of a drag).
class ToolBarDropWatcher : public QObject {
  public:
    ToolBarDropWatcher(QObject *parent, std::function<void()> dropped)
        : QObject(parent), Dropped(std::move(dropped)) {}

  protected:
    // Only watches: returning false lets the tool bar handle the release as well, so its drag ends
    // as usual.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            Dropped();
        return false;
    }

  private:
    std::function<void()> Dropped;
};

// The help button of a debug window's title bar enters context help; the click that follows opens the
// help page of the window clicked, as F1 in it does.
class ContextHelpFilter : public QObject {
  public:
    explicit ContextHelpFilter(QObject *parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // WhatsThis comes with the click in context-help mode; QueryWhatsThis asks whether the
        // widget has help, and accepting it tells Qt that it does.
        if (event->type() != QEvent::WhatsThis && event->type() != QEvent::QueryWhatsThis) return false;
        if (!watched->isWidgetType()) return false;
        const std::optional<int> context = ContextOf(static_cast<QWidget *>(watched));
        if (!context) return false;
        event->accept();
        // Context help ends first: it is still inside its own handling of the click.
        if (event->type() == QEvent::WhatsThis)
            QTimer::singleShot(0, this, [context = *context] {
                QWhatsThis::leaveWhatsThisMode();
                ShowHelpTopic(context);
            });
        // Returning true consumes the event, so Qt shows none of its own What's This text for the
        // widget.
        return true;
    }

  private:
    // Walks up from the widget; a sub-window takes its form's context instead of its own, so a
    // click on the title bar finds the form's topic. The walk ends after the first top-level
    // widget, so a dialog does not take the main window's context.
    static std::optional<int> ContextOf(const QWidget *widget) {
        for (; widget != nullptr; widget = widget->parentWidget()) {
            QVariant context = widget->property(HelpContextProperty);
            if (const auto *window = qobject_cast<const QMdiSubWindow *>(widget); window && window->widget())
                context = window->widget()->property(HelpContextProperty);
            if (context.isValid()) return context.toInt();
            if (widget->isWindow()) break;
        }
        return std::nullopt;
    }
};

// One row per control: the action's object name, menu text, tool button name, tool tip, icon text
// and shortcut; an empty string leaves that property unset.
struct ActionSpec {
    ControlId Id;
    const char *Item; // the menu item's name
    const char *Caption;
    const char *Button; // the tool button's name, "" for none
    const char *Hint;
    const char *Short; // the tool button's label
    QKeySequence Key;
};

// CreateActions builds Actions[Id] from this table; the menus and tool bars then pick their
// actions by id, not by row order.
const ActionSpec ActionSpecs[] = {
    {CTL_NEW_PROJECT, "NewProjectItem", "Create New...", "NewProjectButton", "Create New Project", "New", {}},
    {CTL_OPEN_PROJECT, "OpenProjectItem", "Open...", "OpenProjectButton", "Open Project", "Open", {}},
    {CTL_REOPEN_PROJECT, "ReopenProjectItem", "Reopen...", "", "", "", {}},
    {CTL_CLOSE_PROJECT, "CloseProjectItem", "Close...", "", "", "", {}},
    {CTL_SETTINGS, "SettingsItem", "Settings", "", "", "", {}},
    {CTL_SOURCE, "SourceItem", "Source Code", "SourceButton", "Source File", "Src", {}},
    {CTL_PROGRAM,
     "ProgramCodeItem",
     "Disassembled Source Code",
     "ProgramButton",
     "Disassembled Program Code",
     "Prg",
     {}},
    {CTL_RAM, "RamItem", "Internal Data Memory", "RamButton", "Internal Data Memory", "IDM", {}},
    {CTL_XRAM, "XramItem", "External Data Memory", "XramButton", "External data memory", "XDM", {}},
    {CTL_SFR, "SfrItem", "Special Function Registers", "SfrButton", "Special Function Registers", "SFR", {}},
    {CTL_SYMBOL, "SymbolItem", "Symbol Explorer", "SymbolButton", "Symbol Explorer", "Sym", {}},
    {CTL_WATCH, "WatchItem", "Watch", "WatchButton", "Watch", "Watch", {}},
    {CTL_TRACE, "TraceItem", "Code Execution Trace", "TraceButton", "Code Execution Trace", "Trace", {}},
    {CTL_UART0_TERM, "Uart0TermItem", "UART0 terminal", "Uart0TermButton", "UART Terminal", "Term0", {}},
    {CTL_UART1_TERM, "Uart1TermItem", "UART1 terminal", "Uart1TermButton", "", "Term1", {}},
    {CTL_SKIP, "SkipItem", "Skip", "SkipButton", "Skip - F4", "Skip", Qt::Key_F4},
    {CTL_RUN, "RunItem", "Run", "RunButton", "Run - F5", "Run", Qt::Key_F5},
    {CTL_STEP_OUT, "StepOutItem", "Step Out", "StepOutButton", "Step Out - F6", "Out", Qt::Key_F6},
    {CTL_STEP_INTO, "StepIntoItem", "Step Into", "StepIntoButton", "Step Into - F7", "Into", Qt::Key_F7},
    {CTL_STEP_OVER, "StepOverItem", "Step Over", "StepOverButton", "Step Over - F8", "Over", Qt::Key_F8},
    {CTL_STOP, "StopItem", "Stop", "StopButton", "Stop - F9", "Stop", Qt::Key_F9},
    // Caption and label follow the switch, the hint once it has been used (ApplyControls).
    {CTL_TRACE_ENABLE, "TraceEnableItem", "", "TraceEnableButton", "Trace Enable", "", {}},
    {CTL_RESET, "ResetItem", "&Reset CPU", "ResetButton", "Reset", "Reset", {}},
    {CTL_HARDWARE_BKT, "HardwareBktItem", "Hadware Breakpoints", "", "", "", {}},
    {CTL_INT, "IntItem", "Interrupts", "", "", "", {}},
    {CTL_PORT0, "Port0Item", "Port 0", "Port0Button", "Port 0", "P0", {}},
    {CTL_PORT1, "Port1Item", "Port 1", "Port1Button", "Port 1", "P1", {}},
    {CTL_PORT2, "Port2Item", "Port 2", "Port2Button", "Port 2", "P2", {}},
    {CTL_PORT3, "Port3Item", "Port 3", "Port3Button", "Port 3", "P3", {}},
    {CTL_TIMER0, "Timer0Item", "Timer 0", "Timer0Button", "Timer 0", "T0", {}},
    {CTL_TIMER1, "Timer1Item", "Timer 1", "Timer1Button", "Timer 1", "T1", {}},
    {CTL_TIMER2, "Timer2Item", "Timer 2", "Timer2Button", "Timer 2", "T2", {}},
    {CTL_CCU, "CCUItem", "CCU", "CCUButton", "Compare/Capture unit", "CCU", {}},
    {CTL_UART0, "Uart0Item", "UART0", "Uart0Button", "UART0", "U0", {}},
    {CTL_UART1, "Uart1Item", "UART1", "Uart1Button", "UART1", "U1", {}},
    {CTL_MDU, "MduItem", "MDU", "MduButton", "Multiplication/division unit", "MDU", {}},
};

// A linear search by id; an id missing from the table gets the first row.
const ActionSpec &SpecOf(ControlId id) {
    for (const ActionSpec &spec : ActionSpecs) {
        if (spec.Id == id) return spec;
    }
    return ActionSpecs[0];
}

QString Text(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
    // Set before anything else is built, so code that reaches the window through MainForm during
    // construction finds it.
    MainForm = this;
    setObjectName("MainForm");
    setWindowTitle(MainCaption);
    // Installed before any dialog can open, so every later top-level window is kept on its screen.
    KeepWindowsOnScreen();
    resize(1280, 800);

    auto *client = new QWidget(this);
    auto *layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel scrolls on screens too low for it (1024 x 600).
    RegsScroll = new QScrollArea(client);
    RegsScroll->setObjectName("RegsScroll");
    RegsScroll->setFrameShape(QFrame::NoFrame);
    RegsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RegsFrame = new TRegsFrame;
    RegsScroll->setWidget(RegsFrame);
    // The fixed width holds the panel plus a vertical scroll bar, so a bar appearing on a low
    // screen never covers the panel or calls for a horizontal one.
    RegsScroll->setFixedWidth(RegsFrame->width() + RegsScroll->verticalScrollBar()->sizeHint().width());
    MdiArea = new QMdiArea(client);
    MdiArea->setBackground(palette().brush(QPalette::Dark));
    // A window left partly outside a shrunk main window stays reachable.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(RegsScroll);
    // Stretch 1: the MDI area takes all the width left beside the fixed panel.
    layout->addWidget(MdiArea, 1);
    setCentralWidget(client);
    RegsFrame->OnRefreshRegisterViews = [this] { RefreshRegisterViews(); };
    RegsScroll->setProperty(HelpContextProperty, RegsPanelHelpContext);
    RegsFrame->setProperty(HelpContextProperty, RegsPanelHelpContext);
    // Fields get their own context: F1 walks up from the focus widget and meets a field's property
    // before the panel's.
    for (QLineEdit *field : RegsFrame->findChildren<QLineEdit *>())
        field->setProperty(HelpContextProperty, RegsFieldHelpContext);

    // Actions come before the menus and tool bars that add them; the hooks follow, since they use
    // RegsFrame, MdiArea and SourceMenu.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    InstallHooks();

    // Besides the status texts, this timer checks the tool bar layout and serves reopen requests
    // (StatusBarTimer).
    StatusBarUpdateTimer = new QTimer(this);
    connect(StatusBarUpdateTimer, &QTimer::timeout, this, [this] { StatusBarTimer(); });
    StatusBarUpdateTimer->start(1000);
    CpuStatusRefreshTimer = new QTimer(this);
    connect(CpuStatusRefreshTimer, &QTimer::timeout, this, [] { StatusPollTick(); });
    CpuStatusRefreshTimer->start(1000);

    LoadRecentMenus();
    ApplyControls();
}

TMainForm::~TMainForm() {
    // Each hook set holds lambdas that capture this window; emptying them leaves no hook pointing
    // at the freed window.
    MainHooks = MainHooksType();
    EditorHooks = EditorHooksType();
    MemoryWindowHooks = MemoryWindowHooksType();
    MemoryViewHooks = MemoryViewHooksType();
    if (MainForm == this) MainForm = nullptr;
}

// One QAction per table row goes into Actions[Id]; then each trigger is wired to its command, and
// every window-opening control to OpenWindow.
void TMainForm::CreateActions() {
    for (const ActionSpec &spec : ActionSpecs) {
        auto *action = new QAction(spec.Caption, this);
        action->setObjectName(spec.Item);
        // A first character of zero means an empty column, and the property keeps Qt's default.
        if (*spec.Hint) action->setToolTip(spec.Hint);
        if (*spec.Short) action->setIconText(spec.Short);
        if (!spec.Key.isEmpty()) action->setShortcut(spec.Key);
        Actions[spec.Id] = action;
    }
    connect(Actions[CTL_OPEN_PROJECT], &QAction::triggered, this, [this] { ChooseAndOpenProject(); });
    connect(Actions[CTL_CLOSE_PROJECT], &QAction::triggered, this, [] { CloseProject(); });
    connect(Actions[CTL_SKIP], &QAction::triggered, this, [] { SkipCommand(); });
    connect(Actions[CTL_RUN], &QAction::triggered, this, [] { RunCommand(); });
    connect(Actions[CTL_STEP_OUT], &QAction::triggered, this, [] { StepOutCommand(); });
    connect(Actions[CTL_STEP_INTO], &QAction::triggered, this, [] { StepIntoCommand(); });
    connect(Actions[CTL_STEP_OVER], &QAction::triggered, this, [] { StepOverCommand(); });
    connect(Actions[CTL_STOP], &QAction::triggered, this, [] { StopCommand(); });
    connect(Actions[CTL_RESET], &QAction::triggered, this, [] { ResetTarget(); });
    connect(Actions[CTL_TRACE_ENABLE], &QAction::triggered, this, [this] {
        // Once set, ApplyControls also makes the switch's caption its tool tip.
        TraceSwitchUsed = true;
        ToggleSoftwareTrace();
    });
    // The settings dialog (one instance) and the new-project wizard (one at a time).
    connect(Actions[CTL_SETTINGS], &QAction::triggered, this, [this] {
        // The controls are computed again when the call returns, since the settings may change
        // what is enabled.
        ShowSettingsForm(this, 0);
        ApplyControls();
    });
    connect(Actions[CTL_NEW_PROJECT], &QAction::triggered, this, [this] { ShowWizardForm(this); });
    // Each window kind with an opener control opens through OpenWindow; kinds without one
    // (CTL_COUNT) are skipped, and so is the settings item, which has its own handler above and
    // would otherwise be connected twice.
    for (int k = 0; k < WK_COUNT; ++k) {
        const ControlId id = OpenerControl(WindowKind(k));
        if (id == CTL_COUNT || id == CTL_SETTINGS) continue;
        connect(Actions[id], &QAction::triggered, this, [this, k] { OpenWindow(WindowKind(k)); });
    }

    // The menu item opens Help Topics; F1 opens the topic of what has the focus. The item shows F1
    // but takes it only inside its menu, so the two never compete for the key.
    HelpTopicsItem = new QAction("Help Topics", this);
    HelpTopicsItem->setObjectName("HelpTopicsItem");
    HelpTopicsItem->setShortcut(Qt::Key_F1);
    // WidgetShortcut ties the key to the widget that shows the action, here its menu.
    HelpTopicsItem->setShortcutContext(Qt::WidgetShortcut);
    connect(HelpTopicsItem, &QAction::triggered, this, [] { HelpTopicsCommand(); });
    auto *contextHelp = new QShortcut(Qt::Key_F1, this);
    contextHelp->setObjectName("ContextHelpShortcut");
    connect(contextHelp, &QShortcut::activated, this, [this] { ShowHelpTopic(FocusHelpContext()); });
    // Installed on the application, the filter sees the help events of every widget; as a child of
    // this window it is freed with it.
    qApp->installEventFilter(new ContextHelpFilter(this));
    HelpVersionItem = new QAction("&Software Updates", this);
    HelpVersionItem->setObjectName("HelpVersionItem");
    HelpVersionItem->setToolTip("Download from URL");
    HelpAboutItem = new QAction("&About Vexo", this);
    HelpAboutItem->setObjectName("HelpAboutItem");
    // The update check waits in a local event loop: the item stays off meanwhile, so it cannot nest.
    connect(HelpVersionItem, &QAction::triggered, this, [this] {
        HelpVersionItem->setEnabled(false);
        HelpVersionItemClick(this);
        HelpVersionItem->setEnabled(true);
    });
    connect(HelpAboutItem, &QAction::triggered, this, [this] { HelpAboutItemClick(this); });
}

// Builds the menu bar from the actions made in CreateActions; the Reopen item and the Window menu
// get their entries later, when the recent list loads and each time the Window menu opens.
void TMainForm::CreateMenus() {
    QMenu *project = menuBar()->addMenu("Project");
    project->addAction(Actions[CTL_OPEN_PROJECT]);
    ReopenMenu = new QMenu(this);
    // LoadRecentMenus fills this submenu.
    Actions[CTL_REOPEN_PROJECT]->setMenu(ReopenMenu);
    project->addAction(Actions[CTL_REOPEN_PROJECT]);
    project->addAction(Actions[CTL_NEW_PROJECT]);
    project->addAction(Actions[CTL_CLOSE_PROJECT]);
    project->addSeparator();
    project->addAction(Actions[CTL_SETTINGS]);

    QMenu *view = menuBar()->addMenu("&View");
    for (ControlId id : {CTL_SOURCE, CTL_PROGRAM, CTL_RAM, CTL_XRAM, CTL_SFR, CTL_SYMBOL, CTL_WATCH,
                         CTL_TRACE, CTL_UART0_TERM, CTL_UART1_TERM})
        view->addAction(Actions[id]);

    QMenu *debug = menuBar()->addMenu("&Debug");
    for (ControlId id : {CTL_SKIP, CTL_RUN, CTL_STEP_OUT, CTL_STEP_INTO, CTL_STEP_OVER, CTL_STOP})
        debug->addAction(Actions[id]);
    debug->addSeparator();
    debug->addAction(Actions[CTL_TRACE_ENABLE]);
    debug->addAction(Actions[CTL_RESET]);
    debug->addAction(Actions[CTL_HARDWARE_BKT]);

    QMenu *peripherals = menuBar()->addMenu("Peripherals");
    peripherals->addAction(Actions[CTL_INT]);
    QMenu *ports = peripherals->addMenu("I/O Ports");
    // The submenu actions get object names so they can be found by name.
    ports->menuAction()->setObjectName("PortsItem");
    for (ControlId id : {CTL_PORT0, CTL_PORT1, CTL_PORT2, CTL_PORT3})
        ports->addAction(Actions[id]);
    QMenu *timers = peripherals->addMenu("Timers");
    timers->menuAction()->setObjectName("TimersItem");
    for (ControlId id : {CTL_TIMER0, CTL_TIMER1, CTL_TIMER2})
        timers->addAction(Actions[id]);
    QMenu *uarts = peripherals->addMenu("Uarts");
    uarts->menuAction()->setObjectName("UartsItem");
    for (ControlId id : {CTL_UART0, CTL_UART1})
        uarts->addAction(Actions[id]);
    peripherals->addAction(Actions[CTL_MDU]);
    peripherals->addAction(Actions[CTL_CCU]);

    WindowMenu = menuBar()->addMenu("Window");
    WindowMenu->setObjectName("WindowItemGroup");
    // Rebuilt on each opening, so the window list and the check on the current window match the
    // area at that moment.
    connect(WindowMenu, &QMenu::aboutToShow, this, [this] {
        WindowMenu->clear();
        WindowMenu->addAction("&Cascade", MdiArea, &QMdiArea::cascadeSubWindows);
        WindowMenu->addAction("Tile &Horizontally", this, [this] {
            const auto windows = MdiArea->subWindowList();
            // Each window spans the full width with an equal share of the height: a 600 px
            // viewport and four windows give 150 px each, at y = 0, 150, 300 and 450. An empty
            // list skips the division.
            const int height = windows.isEmpty() ? 0 : MdiArea->viewport()->height() / int(windows.size());
            for (int i = 0; i < windows.size(); ++i)
                windows[i]->setGeometry(0, i * height, MdiArea->viewport()->width(), height);
        });
        WindowMenu->addAction("&Tile Vertically", this, [this] {
            const auto windows = MdiArea->subWindowList();
            // The same split across the width: 800 px and four windows give 200 px each, at x = 0,
            // 200, 400 and 600.
            const int width = windows.isEmpty() ? 0 : MdiArea->viewport()->width() / int(windows.size());
            for (int i = 0; i < windows.size(); ++i)
                windows[i]->setGeometry(i * width, 0, width, MdiArea->viewport()->height());
        });
        WindowMenu->addAction("&Minimize All", this, [this] {
            for (QMdiSubWindow *window : MdiArea->subWindowList())
                window->showMinimized();
        });
        WindowMenu->addAction("C&lose", MdiArea, &QMdiArea::closeActiveSubWindow);
        const auto windows = MdiArea->subWindowList();
        if (!windows.isEmpty()) WindowMenu->addSeparator();
        for (QMdiSubWindow *window : windows) {
            QAction *item = WindowMenu->addAction(window->windowTitle(), this,
                                                  [this, window] { MdiArea->setActiveSubWindow(window); });
            item->setCheckable(true);
            item->setChecked(window == MdiArea->currentSubWindow());
        }
    });

    QMenu *help = menuBar()->addMenu("&Help");
    help->addAction(HelpTopicsItem);
    help->addAction(HelpVersionItem);
    help->addAction(HelpAboutItem);
}

// Makes the ten tool bars from the table below; the Open Project and Source buttons get drop-down
// menus, and a drop watcher makes every drag end in RelayToolBars.
void TMainForm::CreateToolBars() {
    struct Bar {
        const char *Name;
        std::vector<ControlId> Buttons;
    };
    // In the order they are created, left to right.
    const Bar bars[] = {
        {"ProjectToolBar", {CTL_NEW_PROJECT, CTL_OPEN_PROJECT}},
        {"ResetToolBar", {CTL_RESET}},
        {"ProgramToolBar", {CTL_RUN, CTL_SKIP, CTL_STEP_INTO, CTL_STEP_OUT, CTL_STEP_OVER, CTL_STOP}},
        {"ViewToolBar", {CTL_SOURCE, CTL_PROGRAM, CTL_RAM, CTL_SFR, CTL_XRAM}},
        {"SymbolsToolBar", {CTL_WATCH, CTL_SYMBOL}},
        {"TraceToolBar", {CTL_TRACE_ENABLE, CTL_TRACE}},
        {"PortsToolBar", {CTL_PORT0, CTL_PORT1, CTL_PORT2, CTL_PORT3}},
        {"TimersToolBar", {CTL_TIMER0, CTL_TIMER1, CTL_TIMER2, CTL_CCU}},
        {"UartToolBar", {CTL_UART0, CTL_UART0_TERM, CTL_UART1, CTL_UART1_TERM}},
        {"MduToolBar", {CTL_MDU}},
    };
    // Made before the bars so that the Open Project and Source buttons can take them.
    OpenProjectMenu = new QMenu(this);
    OpenProjectMenu->setObjectName("OpenProjectMenu");
    SourceMenu = new QMenu(this);
    SourceMenu->setObjectName("SourceMenu");
    for (const Bar &bar : bars) {
        QToolBar *toolBar = addToolBar(bar.Name);
        toolBar->setObjectName(bar.Name);
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolBar->setIconSize(QSize(20, 20));
        toolBar->setMovable(true);
        toolBar->setFloatable(false);
        toolBar->setAllowedAreas(Qt::TopToolBarArea);
        for (ControlId id : bar.Buttons) {
            Actions[id]->setIcon(ToolButtonIcon(id));
            toolBar->addAction(Actions[id]);
            // widgetForAction gives the button Qt made for the action; it is named from the table
            // so it can be found by name.
            auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(Actions[id]));
            if (button == nullptr) continue;
            button->setObjectName(SpecOf(id).Button);
            button->setAutoRaise(true);
            if (id == CTL_OPEN_PROJECT || id == CTL_SOURCE) {
                button->setMenu(id == CTL_SOURCE ? SourceMenu : OpenProjectMenu);
                // MenuButtonPopup: the button's main part triggers the action, and its arrow opens
                // the recent projects or source files list.
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
        // ToolBars is indexed by ToolBarNames, not by the table's order, so each bar lands in its
        // own slot.
        for (int i = 0; i < ToolBarCount; ++i) {
            if (std::string_view(ToolBarNames[i]) == bar.Name) ToolBars[i] = toolBar;
        }
    }
    // A dropped tool bar takes its place at once: an animated drop would still be on its way when the
    // relay reads the places, and the relay would put the bar back into the row it came from.
    setAnimated(false);
    // A drag of a tool bar ends with the mouse released over it.
    auto *dropWatcher =
        new ToolBarDropWatcher(this, [this] { QTimer::singleShot(0, this, [this] { RelayToolBars(); }); });
    for (QToolBar *toolBar : ToolBars)
        toolBar->installEventFilter(dropWatcher);
    // The form's own layout stays unless all of the saved one could be read.
    if (LoadToolbarLayout(MainSettings())) RestoreToolbarLayout();
}

// Each bar's top and left in the main window and whether it is shown (1) or hidden (0);
// PlaceToolBars and the layout check both read this.
ToolBarLayoutList TMainForm::CurrentToolbarLayout() const {
    ToolBarLayoutList layouts{};
    for (int i = 0; i < ToolBarCount; ++i) {
        const QRect place = ToolBars[i]->geometry();
        layouts[i] = {place.top(), place.left(), uint8_t(ToolBars[i]->isHidden() ? 0 : 1)};
    }
    return layouts;
}

void TMainForm::RestoreToolbarLayout() {
    PlaceToolBars(ToolBarLayouts);
}

// Places the bars again in the order their current pixel places give, so a dropped bar is fixed
// into the row and order where it landed.
void TMainForm::RelayToolBars() {
    PlaceToolBars(CurrentToolbarLayout());
}

// Removes all bars with their row breaks, then adds them back in ToolBarPlacementOrder's order,
// with a break before each bar that starts a new row, and sets each bar's visibility.
void TMainForm::PlaceToolBars(std::span<const ToolBarLayoutType, ToolBarCount> layouts) {
    // Qt places tool bars by row and order, not by pixels: rows from the Tops, the order in a row from
    // the Lefts. Bars added afresh take their full sizes.
    for (QToolBar *toolBar : ToolBars) {
        // The break goes before its bar, so no row break from the old layout stays.
        removeToolBarBreak(toolBar);
        removeToolBar(toolBar);
    }
    for (const ToolBarPlacement &place : ToolBarPlacementOrder(layouts)) {
        if (place.NewRow) addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, ToolBars[place.Index]);
        ToolBars[place.Index]->setHidden(!place.Visible);
    }
}

void TMainForm::CheckToolbarLayout() {
    ::CheckToolbarLayout(MainSettings(), CurrentToolbarLayout());
}

// The context menu of the tool bar area: one check item per bar, made anew for each request,
// showing and hiding its bar.
QMenu *TMainForm::createPopupMenu() {
    static const std::pair<const char *, const char *> items[] = {
        {"ProjectCheck", "Project Control"},
        {"ResetCheck", "Reset"},
        {"ProgramCheck", "Program Control"},
        {"ViewCheck", "View"},
        {"SymbolsCheck", "Symbols"},
        {"TraceCheck", "Trace"},
        {"PortsCheck", "I/O Ports"},
        {"TimersCheck", "Timers"},
        {"UartCheck", "UART"},
        {"MduCheck", "MDU"},
    };
    auto *menu = new QMenu(this);
    menu->setObjectName("MenuControlPopupMenu");
    for (const auto &[name, caption] : items) {
        // "ProjectCheck" stands for "ProjectToolBar", "UartCheck" for "UartToolBar".
        const std::string barName = std::string(name, std::strlen(name) - 5) + "ToolBar";
        QToolBar *toolBar = findChild<QToolBar *>(QString::fromStdString(barName));
        QAction *item = menu->addAction(caption);
        item->setObjectName(name);
        item->setCheckable(true);
        item->setChecked(!toolBar->isHidden());
        // The bar is the connection's context, so the connection ends with the bar; the item's
        // checked state hides or shows it.
        connect(item, &QAction::triggered, toolBar,
                [toolBar](bool checked) { toolBar->setHidden(!checked); });
    }
    return menu;
}

// The first help context from the focus widget up to, not including, this window; else the current
// debug window's form; else the Help Topics page.
int TMainForm::FocusHelpContext() const {
    for (const QWidget *widget = QApplication::focusWidget(); widget != nullptr && widget != this;
         widget = widget->parentWidget()) {
        const QVariant context = widget->property(HelpContextProperty);
        if (context.isValid()) return context.toInt();
    }
    if (const QMdiSubWindow *window = MdiArea->currentSubWindow(); window && window->widget()) {
        const QVariant context = window->widget()->property(HelpContextProperty);
        if (context.isValid()) return context.toInt();
    }
    return HelpTopicsContext;
}

void TMainForm::CreateStatusBar() {
    // Fixed widths and a monospaced font keep each panel's fixed-format text in place as it
    // changes.
    static const int widths[] = {220, 230, 230, 130, 50};
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(8);
    // Five panels are made; SetStatusTexts fills only the first four.
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[i]->setFixedWidth(widths[i]);
        StatusPanels[i]->setFont(font);
        statusBar()->addWidget(StatusPanels[i]);
    }
    statusBar()->setObjectName("StatusBar");
}

// `panel` must be from 0 to 4.
QString TMainForm::StatusText(int panel) const {
    return StatusPanels[panel]->text();
}

// Wires the model's hooks to this window's views. WindowBuilt marks the kinds OpenWindow may open:
// a kind left false is refused.
void TMainForm::InstallHooks() {
    MainHooks.ControlsChanged = [this] { ApplyControls(); };
    MainHooks.RefreshAllWindows = [this] { RefreshAllWindows(); };
    MainHooks.ResetAllWindows = [this] { ResetAllWindows(); };
    MainHooks.OpenWindow = [this](WindowKind kind) { OpenWindow(kind); };
    MainHooks.CloseAllWindows = [this] { CloseAllWindows(); };
    MainHooks.SetCaption = [this](const std::string &caption) { setWindowTitle(Text(caption)); };
    // Enables the registers panel, fills the Source menu (whose changes apply the controls again)
    // and sets the status texts when OpeningStatusBarTexts gives some.
    MainHooks.ProjectOpened = [this] {
        RegsFrame->RegsEnable();
        FillSourceMenu(SourceMenu, MdiArea, [this] { ApplyControls(); });
        if (const auto texts = OpeningStatusBarTexts()) SetStatusTexts(*texts);
    };
    MainHooks.ShowSessionState = [this] { ShowSessionState(); };
    MainHooks.ProjectClosed = [this] {
        SourceMenu->clear();
        if (TSettingsForm *settings = SettingsForm()) settings->ProjectClosed();
        // Each of the four panels gets one space.
        SetStatusTexts({" ", " ", " ", " "});
        RegsFrame->RegsDisable();
        RegsFrame->ResetUpdate();
    };
    MainHooks.RecentProjectsChanged = [this] { LoadRecentMenus(); };
    // Steps go by instruction while the program window is the current debug window.
    MainHooks.ProgramWindowIsCurrent = [this] {
        const QMdiSubWindow *window = MdiArea->currentSubWindow();
        // True only when the program window exists and is the form of the current sub-window.
        return PrgWindow != nullptr && window != nullptr && window->widget() == PrgWindow;
    };
    MainHooks.OpenDocument = [](const std::string &path, std::function<void()> notShown) {
        OpenWithDesktop(Text(path), std::move(notShown));
    };
    // All kinds start as not built; each kind this window can build is then marked.
    MainHooks.WindowBuilt.fill(false);
    MainHooks.WindowBuilt[WK_TRACE] = true;
    MainHooks.WindowBuilt[WK_PROGRAM] = true;
    MainHooks.WindowBuilt[WK_RAM] = true;
    MainHooks.WindowBuilt[WK_XRAM] = true;
    MainHooks.WindowBuilt[WK_SFR] = true;
    MainHooks.WindowBuilt[WK_WATCH] = true;
    OpenWatchWindow = [this] { OpenWindow(WK_WATCH); };
    InstallWatchLocation(MdiArea, [this](WindowKind kind) { OpenWindow(kind); });
    MainHooks.ClearLocationMarks = [] { ClearLocationMarks(); };
    MemoryWindowHooks.TargetReadXdm = target::ReadXdmWindow;
    MemoryWindowHooks.TargetSetHardBreakpoints = target::SetHardBreakpoints;
    // The memory windows learn from CommandRunning whether the model is busy.
    MemoryWindowHooks.ModelInUse = CommandRunning;
    // The parts of the registers panel that refresh during a run.
    MainHooks.AutoRefreshViews[AR_BANK0] = [this] { RegsFrame->Bank0Update(); };
    MainHooks.AutoRefreshViews[AR_BANK1] = [this] { RegsFrame->Bank1Update(); };
    MainHooks.AutoRefreshViews[AR_BANK2] = [this] { RegsFrame->Bank2Update(); };
    MainHooks.AutoRefreshViews[AR_BANK3] = [this] { RegsFrame->Bank3Update(); };
    MainHooks.AutoRefreshViews[AR_CPU] = [this] { RegsFrame->CpuUpdate(); };
    MainHooks.AutoRefreshViews[AR_ALU] = [this] { RegsFrame->AluUpdate(); };
    // The memory cell editors, the SFR editor and the hardware breakpoint dialog; the windows
    // behind them set their own hooks when they are built.
    InstallEditorTargetHooks();
    EditorHooks.ProgramRunUpdate = [] {
        if (PrgWindow != nullptr) PrgWindow->RunUpdate();
    };
    EditorHooks.ProgramRepaint = [] {
        if (PrgWindow != nullptr) PrgWindow->update();
    };
    // Forwarded through CallHook to whatever the source windows set as SourceBreakpointsChanged.
    EditorHooks.SourceRepaint = [] { CallHook(MainHooks.SourceBreakpointsChanged); };
    EditorHooks.RegsValueUpdate = [this] { RegsFrame->ValueUpdate(); };
    EditorHooks.RefreshRegisterViews = [this] { RefreshRegisterViews(); };
    MainHooks.WindowBuilt[WK_BREAK] = true;
    MainHooks.WindowBuilt[WK_UART0_TERM] = true;
    MainHooks.WindowBuilt[WK_UART1_TERM] = true;
    MemoryViewHooks.OpenCellEditor = [](CellKind kind, uint32_t address, QWidget *parent) {
        OpenCellEditor(kind, address, parent);
    };
    MainHooks.AutoRefreshViews[AR_IDM] = [] {
        // Refreshed only when RamWindow::Open yields a window.
        if (RamWindow *window = RamWindow::Open()) window->RunUpdate();
    };
    MainHooks.AutoRefreshViews[AR_XDM] = [] {
        if (XramWindow *window = XramWindow::Open()) window->RunUpdate();
    };
    MainHooks.AutoRefreshViews[AR_SFR] = [] {
        if (SfrWindow *window = SfrWindow::Open()) window->RunUpdate();
    };
    // The register windows: the ones built, and those refreshed during a run.
    for (int kind = WK_PORT0; kind <= WK_INT; ++kind)
        if (RegisterFormBuilt(RegisterWindowOf(WindowKind(kind)))) MainHooks.WindowBuilt[kind] = true;
    MainHooks.AutoRefreshViews[AR_PORT0] = [] { RefreshWindows({RW_PORT0}); };
    MainHooks.AutoRefreshViews[AR_PORT1] = [] { RefreshWindows({RW_PORT1}); };
    MainHooks.AutoRefreshViews[AR_PORT2] = [] { RefreshWindows({RW_PORT2}); };
    MainHooks.AutoRefreshViews[AR_PORT3] = [] { RefreshWindows({RW_PORT3}); };
    MainHooks.AutoRefreshViews[AR_TIMER0] = [] { RefreshWindows({RW_TIMER0}); };
    MainHooks.AutoRefreshViews[AR_TIMER1] = [] { RefreshWindows({RW_TIMER1}); };
    MainHooks.AutoRefreshViews[AR_UART0] = [] { RefreshWindows({RW_UART0}); };
    // The watch windows show what the run thread has just read from the board: no second read.
    MainHooks.AutoRefreshViews[AR_WATCH] = [] { ShowAutoRefreshedWatches(); };
    InstallSourceWindowHooks();
    // The settings dialog and the wizard; the memory windows' "Auto refresh..." opens page 3.
    MainHooks.WindowBuilt[WK_SETTINGS] = true;
    MainHooks.WizardBuilt = true;
    MemoryWindowHooks.AutoRefreshPage = true;
    // Page 3 of the settings; the controls are computed again when it returns.
    MemoryViewHooks.OpenAutoRefreshSettings = [this] {
        ShowSettingsForm(this, 3);
        ApplyControls();
    };
}

// Enables each action from the states computed from the current inputs, then sets the trace
// switch's caption, tool tip and icon.
void TMainForm::ApplyControls() {
    const ControlStates states = ComputeControls(CurrentControlInputs());
    // Every ControlId below CTL_COUNT needs a row in ActionSpecs, since each Actions[id] is used
    // here.
    for (int id = 0; id < CTL_COUNT; ++id)
        Actions[id]->setEnabled(states[id]);
    QAction *trace = Actions[CTL_TRACE_ENABLE];
    trace->setText(Text(SoftwareTraceCaption()));
    if (TraceSwitchUsed) trace->setToolTip(Text(SoftwareTraceCaption()));
    // A new icon relays out the tool bar: drawn only when the trace's state changed.
    const QString iconText = SoftwareTraceImage() == 1 ? "T off" : "T on";
    if (trace->iconText() == iconText) return;
    trace->setIconText(iconText);
    trace->setIcon(ToolButtonIcon(CTL_TRACE_ENABLE, SoftwareTraceImage() == 1));
}

// Both menus are rebuilt with the same entries, numbered from 1, which is how OpenRecentProject
// takes them.
void TMainForm::LoadRecentMenus() {
    const std::vector<std::string> recent = LoadRecentProjects();
    ReopenMenu->clear();
    OpenProjectMenu->clear();
    for (int k = 1; k <= int(recent.size()); ++k) {
        // A "&" in a path is no mnemonic.
        QString caption = Text(recent[k - 1]);
        // "C:/a&b.vexo" becomes "C:/a&&b.vexo", which the menu shows as "C:/a&b.vexo".
        caption.replace("&", "&&");
        QAction *item = ReopenMenu->addAction(caption, this, [k] { OpenRecentProject(k); });
        item->setObjectName(QString("RecentProject%1Item").arg(k));
        QAction *open = OpenProjectMenu->addAction(caption, this, [k] { OpenRecentProject(k); });
        open->setObjectName(QString("OpenProject%1Item").arg(k));
    }
    ApplyControls();
}

void TMainForm::ChooseAndOpenProject() {
    const QString file =
        QFileDialog::getOpenFileName(this, "Open Project", QString(), "Project files (*.vexo)");
    // An empty name, as when the dialog is cancelled, opens nothing.
    if (!file.isEmpty()) OpenProjectInItsFolder(file.toStdString());
}

void TMainForm::SetStatusTexts(const std::array<std::string, 4> &texts) {
    for (int i = 0; i < 4; ++i)
        StatusPanels[i]->setText(Text(texts[i]));
}

void TMainForm::StatusBarUpdate() {
    // A hardware project's status bar stays as it is.
    if (ProjectReady() && ProjectSettings.TargetType == 0) SetStatusTexts(CurrentStatusBarTexts());
}

// Runs each second: status texts, the tool bar layout check, then any waiting reopen request.
void TMainForm::StatusBarTimer() {
    StatusBarUpdate();
    CheckToolbarLayout();
    ServeReopenRequest();
}

// After a run or step: every open view, each refreshed only when its open flag is set and its
// window exists.
void TMainForm::RefreshAllWindows() {
    StatusBarUpdate();
    RegsFrame->RunUpdate();
    if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->RunUpdate();
    if (RamWindow *window = RamWinOpen ? RamWindow::Open() : nullptr) window->RunUpdate();
    if (XramWindow *window = XramWinOpen ? XramWindow::Open() : nullptr) window->RunUpdate();
    RunUpdateRegisterWindows();
    RefreshWatchWindow();
    if (TraceWinOpen && TraceForm != nullptr) TraceForm->TraceUpdate();
    if (PrgWinOpen && PrgWindow != nullptr) PrgWindow->RunUpdate();
    SourceWindowRunUpdate();
}

// The register views only: the panel, the SFR window, the register windows and the watches, not
// the memory, trace, program or source windows.
void TMainForm::RefreshRegisterViews() {
    RegsFrame->RunUpdate();
    if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->RunUpdate();
    RunUpdateRegisterWindows();
    RefreshWatchWindow();
}

// Shows a session's state: reset views for the panel, SFR and RAM windows and the register
// windows, a refresh for the watches, program and source windows.
void TMainForm::ShowSessionState() {
    RegsFrame->ResetUpdate();
    if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->ResetUpdate();
    if (RamWindow *window = RamWinOpen ? RamWindow::Open() : nullptr) window->ResetUpdate();
    SessionResetRegisterWindows();
    RefreshWatchWindow();
    if (PrgWinOpen && PrgWindow != nullptr) PrgWindow->RunUpdate();
    SourceWindowRunUpdate();
}

// A full reset of every open view; the trace window is cleared and the watches are reset last.
void TMainForm::ResetAllWindows() {
    RegsFrame->ResetUpdate();
    StatusBarUpdate();
    if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->ResetUpdate();
    if (RamWindow *window = RamWinOpen ? RamWindow::Open() : nullptr) window->ResetUpdate();
    if (XramWindow *window = XramWinOpen ? XramWindow::Open() : nullptr) window->ResetUpdate();
    ResetRegisterWindows();
    if (TraceWinOpen && TraceForm != nullptr) TraceForm->TraceReset();
    if (PrgWinOpen && PrgWindow != nullptr) PrgWindow->RunUpdate();
    SourceWindowRunUpdate();
    ResetWatchWindow();
}

void TMainForm::OpenWindow(WindowKind kind) {
    // The hardware-breakpoint item makes a new dialog each time.
    if (!MainHooks.WindowBuilt[kind] || (WindowOpenFlag(kind) && kind != WK_BREAK)) return;
    // Every window has cleared its open flag by the time it is freed, however it was closed (its title
    // bar's X, the Window menu, the project's close): its item and button come back then. A closing
    // main window needs no controls.
    if (QWidget *form = NewWindow(kind))
        connect(form, &QObject::destroyed, this, [this] {
            if (MainForm == this) ApplyControls();
        });
    // Applied at once as well, so the opener is disabled while its window is open.
    ApplyControls();
}

// Builds the window of one kind and returns the form whose destruction should apply the controls
// again, or nullptr when there is none.
QWidget *TMainForm::NewWindow(WindowKind kind) {
    if (kind == WK_TRACE) {
        auto *form = new TTraceForm;
        QMdiSubWindow *window = MdiArea->addSubWindow(form, MdiBorderFlags(MdiMinimizeHelp));
        // WA_DeleteOnClose frees the sub-window and its form on close, which emits the destroyed
        // signal OpenWindow waits for.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The size is set before ShowWithFormPlacement, which takes it as the window's own size
        // when no place is saved.
        window->resize(TraceWindowSize);
        ShowWithFormPlacement(window);
        form->TraceUpdate();
        return form;
    }
    if (kind == WK_PROGRAM) return ShowProgramWindow();
    // Its item and button are never disabled: its close changes no control.
    if (kind == WK_SOURCE) {
        OpenSourceWindow(MdiArea, -1, {});
        return nullptr;
    }
    if (kind == WK_SYMBOL) return OpenSymbolExplorer(MdiArea);
    if (kind == WK_WATCH) return OpenWatchForm(MdiArea);
    if (kind == WK_BREAK) return ShowBreakForm(MdiArea);
    if (kind == WK_RAM) return ShowMemoryWindow(new TRamForm, RamWindowHelpContext, RamWindowSection);
    if (kind == WK_XRAM) return ShowMemoryWindow(new TXramForm, XramWindowHelpContext, XramWindowSection);
    if (kind == WK_SFR) return ShowMemoryWindow(new TSfrForm, SfrWindowHelpContext, SfrWindowSection);
    if (RegisterFormBuilt(RegisterWindowOf(kind))) return ShowRegisterWindow(RegisterWindowOf(kind));
    // The UART terminals.
    if (kind == WK_UART0_TERM || kind == WK_UART1_TERM) {
        const bool uart0 = kind == WK_UART0_TERM;
        // The static_cast gives both branches of the conditional the same type.
        TUartMemoForm *form = uart0 ? static_cast<TUartMemoForm *>(new TUart0MemoForm) : new TUart1MemoForm;
        form->setProperty(HelpContextProperty, UartTermHelpContext);
        // Separate sections keep the two terminals' places apart.
        form->setProperty(FormPlacementSectionProperty, uart0 ? Uart0TermSection : Uart1TermSection);
        // The form's size is read before it is wrapped and then given to the sub-window, so the
        // window starts at the form's size until a saved place applies.
        const QSize size = form->size();
        QMdiSubWindow *window = MdiArea->addSubWindow(form, MdiBorderFlags(MdiMinimizeMaximizeHelp));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(size);
        ShowWithFormPlacement(window);
        return form;
    }
    return nullptr;
}

QWidget *TMainForm::ShowRegisterWindow(RegWinId id) {
    QWidget *form = CreateRegisterForm(id);
    const RegisterWindowInfo &info = RegisterWindowInfoOf(id);
    // A context of 0 sets no property, and F1 looks further up the parents.
    if (info.HelpContext != 0) form->setProperty(HelpContextProperty, info.HelpContext);
    form->setProperty(FormPlacementSectionProperty, info.Section);
    // The port, timer 0 and 1 and interrupt windows carry the system menu and help only; the others
    // the usual buttons.
    const bool helpOnly = (id >= RW_PORT0 && id <= RW_TIMER1) || id == RW_INT;
    QMdiSubWindow *window =
        MdiArea->addSubWindow(form, helpOnly ? MdiBorderFlags(MdiHelpOnly) : Qt::WindowFlags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->adjustSize(); // the form's own size, then the saved place
    ShowWithFormPlacement(window);
    return form;
}

// Takes a new form, which the sub-window then owns; its help context and placement section are set
// before it is placed.
QWidget *TMainForm::ShowMemoryWindow(TMemoryForm *form, int helpContext, const char *section) {
    form->setProperty(HelpContextProperty, helpContext);
    form->setProperty(FormPlacementSectionProperty, section);
    const QSize size = form->size();
    QMdiSubWindow *window = MdiArea->addSubWindow(form, MdiBorderFlags(MdiMinimizeHelp));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size); // the form's own size, then the saved place
    ShowWithFormPlacement(window);
    return form;
}

QWidget *TMainForm::ShowProgramWindow() {
    // An open program window is only activated, and nullptr keeps OpenWindow from connecting a
    // second handler.
    if (PrgWinOpen && PrgWindow != nullptr) {
        if (auto *window = qobject_cast<QMdiSubWindow *>(PrgWindow->parentWidget()))
            MdiArea->setActiveSubWindow(window);
        return nullptr;
    }
    auto *form = new TPrgWindow;
    QMdiSubWindow *window = MdiArea->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The size is set on the sub-window, so it includes the frame.
    window->resize(380, 400); // frame included, then the saved place
    ShowWithFormPlacement(window);
    ApplyControls(); // the opener disabled while the window is open
    // The code is shown only once the window has its final place and size.
    form->ViewCode();
    return form;
}

void TMainForm::CloseAllWindows() {
    for (QMdiSubWindow *window : MdiArea->subWindowList())
        window->close();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    // The project is closed before the window accepts the close.
    CloseProject();
    event->accept();
}
