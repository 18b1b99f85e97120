#pragma once
// Windows on a desktop as a user's: an X server of the test's own (Xvfb) of a given size and dpi, with a
// window manager that frames each window only once it is shown, as window managers do: openbox, icewm
// (with its task bar) or fluxbox (with its tool bar), each as a new user's. A test executable's main calls
// RunOnDesktop: the process starts its own server and window manager, its QApplication runs on them (Qt's
// xcb platform), and both end with it. The desktop is named by VEXO_TEST_DESKTOP,
// "WIDTHxHEIGHT@DPI[:MANAGER]" ("1280x720@144:icewm"; openbox unless named). The dpi is set as a desktop
// sets it: the X server's and Xft.dpi in the root window's resources, by which Qt scales the windows, so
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

// The window's own area (its frame left out) as the X server has it, in the screen's pixels.
QRect ClientOnServer(const QWidget *window);

// The user drags the window's frame, by its title bar, to put its top-left corner at `corner` (in the
// screen's pixels); returns once the window manager has moved it.
void DragFrame(const QWidget *window, QPoint corner);

// The area the window manager leaves windows (_NET_WORKAREA), in the screen's pixels.
QRect WorkArea();

// What is wrong with where the window lies: its frame, title bar included, partly off the work area; a
// window of a fixed size another size on the screen; a scroll bar of its own though it could grow in that
// direction, or with a pixel to scroll; its content not scrolled to its top-left corner (`opened`: as it
// opens); a button that ends it (OK, Cancel, Back, Next, ...) scrolling with its content or outside it.
std::vector<std::string> PlaceFaults(const QWidget *window, bool opened);

// The window manager tells the program, in a synthetic ConfigureNotify, that the window's own area has
// its corner at `corner` (in the screen's pixels): as a busy window manager tells a place the window has
// since left.
void TellPlace(const QWidget *window, QPoint corner);

// Runs the tests on the desktop VEXO_TEST_DESKTOP names; `started`, if given, runs once the
// application is made.
int RunOnDesktop(int argc, char **argv, const std::function<void()> &started = {});

} // namespace desktop
