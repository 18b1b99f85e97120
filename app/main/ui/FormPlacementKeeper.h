#pragma once
// Keeps a debug window's place in the project file (FormPlacement): the saved place is applied
// when the window opens, fitted into the MDI area, and the place is written when it closes.

class QMdiSubWindow;

// A form's own section name, when it is not its class name.
inline constexpr const char *FormPlacementSectionProperty = "FormPlacementSection";

// Places the window as its section says (the section is named after the class of its form,
// "TTraceForm", unless the form names its own in FormPlacementSectionProperty), shows it, and writes its
// place when it closes. Without a saved place the window keeps its own size and the area places it.
void ShowWithFormPlacement(QMdiSubWindow *window);
