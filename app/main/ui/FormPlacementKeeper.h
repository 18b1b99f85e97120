#pragma once
// Keeps a debug window's place in the project file (FormPlacement): the saved place is applied
// when the window opens, fitted into the MDI area, and the place is written when it closes.

class QMdiSubWindow;
class QWidget;

// A form's own section name, when it is not its class name.
inline constexpr const char *FormPlacementSectionProperty = "FormPlacementSection";

// Places the window as its section says (the section is named after the class of its form,
// "TTraceForm", unless the form names its own in FormPlacementSectionProperty), shows it, and writes its
// place when it closes. Without a saved place the area places the window at its own size, and the window
// is then moved and if need be shrunk into the area (the source window opens larger, DefaultFormPlacement).
// The saved or own size is grown where the window's content needs more to show whole (its least size:
// columns, bars, texts), at opening and whenever the content asks for more while the window is open.
void ShowWithFormPlacement(QMdiSubWindow *window);

// Centres a top-level window over `over` (the main window) and keeps it wholly on that screen.
void CentreOverWindow(QWidget *window, const QWidget *over);

// Installs, once, the application's check that every dialog and top-level window other than the main
// window opens wholly on its screen.
void KeepWindowsOnScreen();
