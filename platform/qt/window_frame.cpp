#include "platform/qt/window_frame.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t *X11Connection() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A property of 32-bit numbers of an X window; empty where the window has none.
std::vector<uint32_t> Cardinals(xcb_connection_t *c, xcb_window_t window, const char *name) {
    std::vector<uint32_t> values;
    const xcb_atom_t atom = Atom(c, name);
    if (atom == XCB_ATOM_NONE) return values;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_CARDINAL, 0, 64), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(value, value + reply->value_len);
    }
    std::free(reply);
    return values;
}

// The screen in its own pixels: Qt keeps a screen's corner as the window system has it and scales its size.
QRect ScreenPixels(const QRect &own, qreal ratio) {
    return {own.topLeft(),
            QSize(int(std::floor(own.width() * ratio + 0.5)), int(std::floor(own.height() * ratio + 0.5)))};
}

// Qt's word on a window's place is the X server's: a synthetic ConfigureNotify of the window is handed on
// as the server's own, whose place Qt asks the server for. A change of the window's _NET_FRAME_EXTENTS is
// told.
class WindowManagerWatch : public QObject, public QAbstractNativeEventFilter {
  public:
    WindowManagerWatch(QWidget *window, std::function<void()> frameTold, xcb_atom_t extents)
        : QObject(window), window_(window), frameTold_(std::move(frameTold)), extents_(extents) {
        qApp->installNativeEventFilter(this);
    }
    ~WindowManagerWatch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t" || !window_->testAttribute(Qt::WA_WState_Created)) return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const auto id = xcb_window_t(window_->winId());
        constexpr uint8_t sent = 0x80; // the event came from a client (SendEvent), not from the server
        if (event->response_type == (XCB_CONFIGURE_NOTIFY | sent) &&
            reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == id)
            event->response_type = XCB_CONFIGURE_NOTIFY;
        if ((event->response_type & ~sent) == XCB_PROPERTY_NOTIFY) {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (property->window == id && property->atom == extents_)
                QMetaObject::invokeMethod(this, frameTold_, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget *window_;
    std::function<void()> frameTold_;
    xcb_atom_t extents_;
};

} // namespace

QMargins ToldFrame(const QWidget *window) {
    if (!window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) return {};
    if (xcb_connection_t *c = X11Connection()) {
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        const std::vector<uint32_t> told = Cardinals(c, xcb_window_t(window->winId()), "_NET_FRAME_EXTENTS");
        if (told.size() != 4) return {};
        return {int(told[0]), int(told[2]), int(told[1]), int(told[3])};
    }
    const qreal ratio = window->devicePixelRatioF();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const auto pixels = [ratio](int own) { return int(std::lround(own * ratio)); };
    return {pixels(client.left() - frame.left()), pixels(client.top() - frame.top()),
            pixels(frame.right() - client.right()), pixels(frame.bottom() - client.bottom())};
}

QRect AvailableArea(const QScreen *screen) {
    const qreal ratio = screen->devicePixelRatio();
    const QRect whole = ScreenPixels(screen->geometry(), ratio);
    if (xcb_connection_t *c = X11Connection()) {
        // _NET_WORKAREA: x, y, width, height of each desktop, on the whole of the screens; Qt's own
        // account rounds it to the window's pixels.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const std::vector<uint32_t> areas = Cardinals(c, root, "_NET_WORKAREA");
        const std::vector<uint32_t> current = Cardinals(c, root, "_NET_CURRENT_DESKTOP");
        const size_t at = 4 * (current.empty() ? 0 : current[0]);
        if (areas.size() >= at + 4) {
            const QRect area{int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3])};
            if (area.intersects(whole)) return area & whole;
        }
        return whole;
    }
    // Qt's own account, scaled from the screen's corner and shrunk to whole pixels of the screen's.
    const QRect available = screen->availableGeometry();
    const QPoint corner = whole.topLeft() + (available.topLeft() - whole.topLeft()) * ratio;
    return QRect(corner, QSize(int(available.width() * ratio), int(available.height() * ratio))) & whole;
}

std::optional<QPoint> HeldCorner(const QWidget *window) {
    xcb_connection_t *c = X11Connection();
    if (c == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    std::optional<QPoint> corner;
    if (reply != nullptr) corner = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    return corner;
}

void WatchWindowManager(QWidget *window, std::function<void()> frameTold) {
    if (xcb_connection_t *c = X11Connection())
        new WindowManagerWatch(window, std::move(frameTold), Atom(c, "_NET_FRAME_EXTENTS"));
}
