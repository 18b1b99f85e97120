#include "platform/qt/window_frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t *X11Connection() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t FrameExtentsAtom(xcb_connection_t *c) {
    static const char name[] = "_NET_FRAME_EXTENTS";
    static xcb_atom_t atom = XCB_ATOM_NONE; // the same on every connection to one server
    if (atom != XCB_ATOM_NONE) return atom;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (reply != nullptr) atom = reply->atom;
    std::free(reply);
    return atom;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom, in the screen's pixels.
QMargins FrameExtents(xcb_connection_t *c, const QWidget *window) {
    const xcb_atom_t atom = FrameExtentsAtom(c);
    if (atom == XCB_ATOM_NONE) return {};
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QMargins told;
    if (reply != nullptr && reply->format == 32 && reply->value_len == 4) {
        const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        // A window scaled by 1.5 has one of its pixels on 1.5 of the screen's: the frame's corner in the
        // nearest of the window's pixels (the window's corner rounds alike), its breadth and height in as
        // many as cover it.
        const qreal ratio = window->devicePixelRatioF();
        const int left = int(std::lround(value[0] / ratio)), top = int(std::lround(value[2] / ratio));
        const int across = int(std::ceil((value[0] + value[1]) / ratio));
        const int down = int(std::ceil((value[2] + value[3]) / ratio));
        told = {left, top, across - left, down - top};
    }
    std::free(reply);
    return told;
}

} // namespace

QMargins ToldFrame(const QWidget *window) {
    if (!window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) return {};
    if (xcb_connection_t *c = X11Connection()) return FrameExtents(c, window);
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}
