#pragma once
// A top-level window as the window system has it, in the screen's pixels: the frame it puts around the
// window (title bar and borders), the area it leaves windows on a screen, and the window's place.
// X11 window managers frame a window only once it is shown and tell the frame in the window's
// _NET_FRAME_EXTENTS; Qt's own account of the frame, read from the window tree, may be taken while the
// window manager is still framing the window and then stays wrong until the window next moves. Qt scales a
// window's pixels (at 120 dpi by 1.25): what must fit in the screen's pixels is reckoned in them.

#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

// The frame around the window, in the screen's pixels; none before the window system has told it.
QMargins ToldFrame(const QWidget *window);

// The area of the screen the window system leaves windows (clear of its panels), in the screen's pixels.
QRect AvailableArea(const QScreen *screen);

// The corner of the window's own area (its frame left out) where the X server has it, in the screen's
// pixels; none where the window system does not tell it. Qt's own account may hold a window manager's
// word on an earlier place, which it handles after the program has moved the window on.
std::optional<QPoint> HeldCorner(const QWidget *window);

// From now on Qt takes the window's place from the X server alone, and `frameTold` runs (from the event
// loop) whenever the window manager tells the window's frame anew: it may frame a window again after it
// is shown (openbox drops a resize handle once a window is told its size is fixed). A window manager tells
// a window where it is in a synthetic ConfigureNotify, which Qt takes as it stands; a busy one (icewm under
// load) may tell a place the window has already left, the program having moved it on, and Qt's next
// resize of the window then sends it back there (a title bar above the screen). The X server's word is
// always the latest.
void WatchWindowManager(QWidget *window, std::function<void()> frameTold);
