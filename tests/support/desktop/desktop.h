#pragma once
// Windows on a desktop as a user's: an X server of the test's own (Xvfb) of a given size and dpi, with a
// window manager (openbox) that frames each window only once it is shown, as window managers do. A test
// executable's main calls RunOnDesktop: each test process starts its own server and window manager, its
// QApplication runs on them (Qt's xcb platform), and both end with it. The desktop is named by
// VEXO_TEST_DESKTOP, "WIDTHxHEIGHT@DPI" ("1280x720@144"); at a dpi above 96 Qt scales the windows, so
// that 1280 x 720 at 144 dpi holds 853 x 480 of their pixels.
// A test decides by what the window manager did: WaitPlaced waits until the window manager has mapped a
// window framed and has answered every request made of it since.

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

// The program's windows placed as the window manager has them: it has mapped `window` in its frame
// and has answered every request the program made of it since (a move, a resize). False (and a
// failure said) when that did not come about: a hang.
bool WaitPlaced(QWidget *window);

// Every request the program has made of the window manager has been answered, and the answers have
// reached the program's windows.
void SettleWindowManager();

// The window's frame, title bar included, as the X server has it: in the screen's pixels (not Qt's).
QRect Frame(const QWidget *window);

// The user drags the window's frame, by its title bar, to put its top-left corner at `corner` (in the
// screen's pixels); returns once the window manager has moved it.
void DragFrame(const QWidget *window, QPoint corner);

// The area the window manager leaves windows (_NET_WORKAREA), in the screen's pixels.
QRect WorkArea();

// What is wrong with where the window lies: its frame, title bar included, partly off the work area; a
// scroll bar of its own though it could grow in that direction; its content not scrolled to its
// top-left corner (`opened`: as it opens).
std::vector<std::string> PlaceFaults(const QWidget *window, bool opened);

// Runs the tests on the desktop VEXO_TEST_DESKTOP names; `started`, if given, runs once the
// application is made.
int RunOnDesktop(int argc, char **argv, const std::function<void()> &started = {});

} // namespace desktop
