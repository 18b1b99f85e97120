#pragma once
// The main window "System on Chip Debugger": menus, ten tool bars, the registers panel at the left,
// the MDI area with the debug windows and the status bar. It renders the state of the logic
// (enabled commands, counters, open windows) and forwards the user's commands to it.

#include <QMainWindow>
#include <QSize>
#include <array>
#include <span>

#include "app/main/Controls.h"
#include "app/main/ToolbarLayout.h"
#include "app/windows/RegisterWindow.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;
class TMemoryForm;
class TRegsFrame;

class TMainForm : public QMainWindow {
    Q_OBJECT

  public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The trace window opens at this size, frame included.
    static const QSize TraceWindowSize;

    QAction *Action(ControlId id) const { return Actions[id]; }
    TRegsFrame *Regs() const { return RegsFrame; }
    QScrollArea *RegsScrollArea() const { return RegsScroll; }
    QMdiArea *Mdi() const { return MdiArea; }
    QString StatusText(int panel) const;

    // Applies the enabled states the logic computes.
    void ApplyControls();
    void RefreshAllWindows();
    void RefreshRegisterViews();
    void StatusBarUpdate();
    void OpenWindow(WindowKind kind);
    // Opens the program window with a complete listing and returns it, or brings the open one
    // forward and returns nullptr.
    QWidget *ShowProgramWindow();

    // The tool bars in the order of the saved layout (MduToolBar first).
    QToolBar *ToolBar(int index) const { return ToolBars[index]; }
    // Where the tool bars are now. A tool bar counts as visible unless it was hidden, so that a
    // minimised main window changes nothing.
    ToolBarLayoutList CurrentToolbarLayout() const;
    // Puts the tool bars into the rows and order of ToolBarLayouts and shows or hides them.
    void RestoreToolbarLayout();
    // Lays the tool bars out afresh in their present rows and order, each at its full size: a drag
    // shrinks the bars it passes, and Qt would keep them folded behind their "»".
    void RelayToolBars();
    // The one-second check: stores the layout when a tool bar moved, was hidden or shown.
    void CheckToolbarLayout();
    // The check menu of the tool-bar area, one item per tool bar.
    QMenu *createPopupMenu() override;
    // The help context of the panel or window with the focus, else of the current debug window;
    // Help Topics (0) when neither has one.
    int FocusHelpContext() const;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void PlaceToolBars(std::span<const ToolBarLayoutType, ToolBarCount> layouts);
    void CreateStatusBar();
    void InstallHooks();
    void LoadRecentMenus();
    void ChooseAndOpenProject();
    void ResetAllWindows();
    void ShowSessionState();
    // The window of `kind` made and shown, nullptr when none was made (one open already, or one that
    // makes its own).
    QWidget *NewWindow(WindowKind kind);
    // Opens a memory window in the area with its help topic and its section of the project file.
    QWidget *ShowMemoryWindow(TMemoryForm *form, int helpContext, const char *section);
    QWidget *ShowRegisterWindow(RegWinId id);
    void CloseAllWindows();
    void StatusBarTimer();
    void SetStatusTexts(const std::array<std::string, 4> &texts);

    std::array<QAction *, CTL_COUNT> Actions{};
    std::array<QToolBar *, ToolBarCount> ToolBars{};
    QAction *HelpTopicsItem = nullptr;
    QAction *HelpVersionItem = nullptr;
    QAction *HelpAboutItem = nullptr;
    QMenu *ReopenMenu = nullptr;      // RecentProject1Item .. RecentProject5Item
    QMenu *OpenProjectMenu = nullptr; // OpenProject1Item .. OpenProject5Item
    QMenu *SourceMenu = nullptr;      // the drop-down of SourceButton: the program's source files
    bool TraceSwitchUsed = false;     // the trace button's hint names the switch from its first use
    QMenu *WindowMenu = nullptr;
    QMdiArea *MdiArea = nullptr;
    QScrollArea *RegsScroll = nullptr;
    TRegsFrame *RegsFrame = nullptr;
    std::array<QLabel *, 5> StatusPanels{};
    QTimer *StatusBarUpdateTimer = nullptr;
    QTimer *CpuStatusRefreshTimer = nullptr;
};

// The one main window while it exists.
extern TMainForm *MainForm;
