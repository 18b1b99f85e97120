#pragma once
// Opening and refreshing the watch window of the symbol model in use: the legacy window with the
// project's "WCH" file and section "NewWatchWin", or the default one with the project's ".wch" file and
// section "TWatchDebugForm".
#include <string>

class QMdiArea;
class QWidget;

// The default window's watch file: the project file with the extension ".wch".
std::string WatchDebugFileName(const std::string &projectFile);

// Opens the window of the model and returns it, or brings the open one to the front and returns nullptr.
QWidget *OpenWatchForm(QMdiArea *area);
// After a debug command: values read again (the default window marks changes red).
void RefreshWatchWindow();
// After a reset: the default window reads its values again, nothing red; the legacy window shows its
// values until the next command's refresh.
void ResetWatchWindow();
// The auto refresh during a run: the values the run thread has just read, changes red; nothing is read
// here, so the waiting run thread never waits for a second read of the board.
void ShowAutoRefreshedWatches();
