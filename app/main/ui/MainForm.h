#pragma once
// The main window "System on Chip Debugger": menus, ten tool bars, the registers panel at the left,
// the MDI area with the debug windows and the status bar. It renders the state of the logic
// (enabled commands, counters, open windows) and forwards the user's commands to it.

#include <QMainWindow>
#include <QSize>
#include <array>

#include "app/main/Controls.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;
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

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void InstallHooks();
    void LoadRecentMenus();
    void ChooseAndOpenProject();
    void ResetAllWindows();
    void CloseAllWindows();
    void StatusBarTimer();
    void SetStatusTexts(const std::array<std::string, 4> &texts);

    std::array<QAction *, CTL_COUNT> Actions{};
    QAction *HelpTopicsItem = nullptr;
    QAction *HelpVersionItem = nullptr;
    QAction *HelpAboutItem = nullptr;
    QMenu *ReopenMenu = nullptr;      // RecentProject1Item .. RecentProject5Item
    QMenu *OpenProjectMenu = nullptr; // OpenProject1Item .. OpenProject5Item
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
