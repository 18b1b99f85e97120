#pragma once
// The frame a window system puts around a top-level window (title bar and borders), as it has told it.
// X11 window managers frame a window only once it is shown and tell the frame in the window's
// _NET_FRAME_EXTENTS; Qt's own account of the frame, read from the window tree, may be taken while the
// window manager is still framing the window and then stays wrong until the window next moves.

#include <QMargins>

class QWidget;

// The frame around the window, in the window's pixels; none before the window system has told it.
QMargins ToldFrame(const QWidget *window);
