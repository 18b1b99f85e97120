#pragma once
// What the logic of the main window asks of the window side. The GUI fills these in; tests fill in
// recorders. Every hook runs on the main thread and may be empty.

#include <array>
#include <functional>
#include <string>

#include "app/main/Controls.h"

struct MainHooksType {
    std::function<void()> ControlsChanged;    // the enabled states may have changed
    std::function<void()> RefreshAllWindows;  // status bar, registers panel, every open window
    std::function<void()> ResetAllWindows;    // the views after a reset
    std::function<void()> ClearLocationMarks; // highlighted cells of the memory windows
    std::function<void(WindowKind)> OpenWindow;
    std::function<void()> CloseAllWindows; // in the closing order, clearing the open flags
    std::function<void(const std::string &)> SetCaption;
    std::function<void()> ProjectOpened; // the status bar, the registers panel, the source-file menu
    // The registers panel and the open windows show the state just loaded or read from the target.
    std::function<void()> ShowSessionState;
    std::function<void()> ProjectClosed;
    std::function<void()> RecentProjectsChanged;
    std::function<bool()> ProgramWindowIsCurrent;
    // A code breakpoint changed elsewhere: the source window repaints its gutter (only while it is open).
    std::function<void()> SourceBreakpointsChanged;
    // Hands a file to the desktop's viewer; `notShown` runs when nothing showed it, also later on.
    std::function<void(const std::string &path, std::function<void()> notShown)> OpenDocument;
    // The update of a view refreshed during a run, by auto-refresh entry (AutoRefresh.h); a window
    // built later sets its own.
    std::array<std::function<void()>, 18> AutoRefreshViews;
    std::array<bool, WK_COUNT> WindowBuilt{}; // the windows this program has
    bool WizardBuilt = false;                 // the program has the new-project wizard
};

extern MainHooksType MainHooks;

// Calls the hook when it is set.
template <class Hook, class... Args> void CallHook(const Hook &hook, Args &&...args) {
    if (hook) hook(std::forward<Args>(args)...);
}

// The open flag of a window kind.
std::atomic<bool> &WindowOpenFlag(WindowKind kind);
