#include "tests/support/desktop/desktop.h"

#include <QAbstractNativeEventFilter>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/qt_wait_for.h"

// Qt's xcb platform keeps a D-Bus connection of libdbus's own to the end of the process.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace desktop {

namespace {

struct DesktopSize {
    int width = 0, height = 0, dpi = 0;
    std::string manager = "openbox";
};

// The window managers a desktop may run, each as a user's session starts it (its own panel included),
// with the settings a new user starts with in its home folder.
struct WindowManager {
    std::vector<std::string> command;
    std::map<std::string, std::string> files; // in its home folder: a file's path and its text
};

const std::map<std::string, WindowManager> Managers = {
    {"openbox", {{"openbox", "--sm-disable"}, {}}},
    {"icewm", {{"icewm"}, {}}},
    // Debian's own style sets a wallpaper, for which fluxbox opens a message box where no setter is
    // installed: a window on the desktop beside the program's. One of its styles without a wallpaper.
    {"fluxbox",
     {{"fluxbox"}, {{".fluxbox/init", "session.styleFile: /usr/share/fluxbox/styles/Squared_blue\n"}}}},
};

// "WIDTHxHEIGHT@DPI" or "WIDTHxHEIGHT@DPI:MANAGER".
std::optional<DesktopSize> ParseDesktop(const char *text) {
    DesktopSize size;
    int end = 0;
    if (text == nullptr || std::sscanf(text, "%dx%d@%d%n", &size.width, &size.height, &size.dpi, &end) != 3)
        return std::nullopt;
    if (text[end] == ':')
        size.manager = text + end + 1;
    else if (text[end] != '\0')
        return std::nullopt;
    if (!Managers.contains(size.manager)) return std::nullopt;
    return size;
}

// A program of the desktop, started with its output dropped and ended when the test process ends,
// however it ends; `home`, if given, is its home folder (where a window manager keeps its settings).
pid_t Start(const std::vector<std::string> &args, int keepFd = -1, const std::string &home = "") {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) ::close(fd);
    if (!home.empty()) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Ends a program of the desktop: asked by `signal`, then, if it does not end, killed.
void End(pid_t pid, int signal = SIGTERM) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    const bool ended = testing_support::WaitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0; },
                                                testing_support::Nap);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A property of 32-bit values of an X window (numbers, windows), read from the server.
std::vector<uint32_t> WindowProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr);
    std::vector<uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
        const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(value, value + reply->value_len);
    }
    std::free(reply);
    return values;
}

// A window never shown, by which the program makes a round trip through the window manager: it redirects
// every change of a top-level window (shown or not) to itself and makes it in the order asked, so once the
// probe has the size last asked of it, every request made before has been served. Any window manager
// answers so; not every one answers a request for frame extents of a window it does not manage (fluxbox).
class Probe {
  public:
    Probe(xcb_connection_t *c, const xcb_screen_t *screen) : c_(c) {
        window_ = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }

    // Asks for the other of two sizes: the server tells a change only.
    void Ask() {
        size_ = size_ == 1 ? 2 : 1;
        answered_ = false;
        const uint32_t size[] = {size_, size_};
        xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(c_);
    }
    bool Answered() const { return answered_; }

    // Sees the answer among the connection's events.
    void See(const xcb_generic_event_t *event) {
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return;
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (configure->window == window_ && configure->width == size_) answered_ = true;
    }

  private:
    xcb_connection_t *c_;
    xcb_window_t window_ = 0;
    uint16_t size_ = 1;
    bool answered_ = false;
};

// Xvfb and a window manager on a display of their own. Xvfb chooses a free display and tells it; Qt reads
// the dpi from the X resources (Xft.dpi), as on a user's desktop; the window manager, with a home folder of
// its own (its settings as a new user's), runs once it answers a request for a frame.
class Desktop {
  public:
    explicit Desktop(const DesktopSize &size) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            error = "no pipe for Xvfb's display";
            return;
        }
        const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
        server_ = Start({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", screen, "-dpi",
                         std::to_string(size.dpi), "-nolisten", "tcp", "-noreset"},
                        pipe[1]);
        ::close(pipe[1]);
        display = ReadDisplay(pipe[0]);
        ::close(pipe[0]);
        if (display.empty()) {
            error = "Xvfb did not start (is it installed? scripts/install-deps.sh)";
            return;
        }
        xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c) != 0) {
            error = "no connection to Xvfb on " + display;
            xcb_disconnect(c);
            return;
        }
        const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const std::string resources = "Xft.dpi:\t" + std::to_string(size.dpi) + "\n";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                            8, uint32_t(resources.size()), resources.data());
        ::setenv("DISPLAY", display.c_str(), 1);
        char home[] = "/tmp/vexo-desktop-XXXXXX";
        if (::mkdtemp(home) != nullptr) home_ = home;
        const WindowManager &manager = Managers.at(size.manager);
        for (const auto &[path, text] : manager.files) {
            if (home_.empty()) break;
            const std::filesystem::path file = std::filesystem::path(home_) / path;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }
        manager_ = Start(manager.command, -1, home_);
        if (!WaitForWindowManager(c, root))
            error = size.manager + " did not start (" +
                    (manager_ < 0 ? "it ended, status " + std::to_string(ended_) : "no answer") +
                    "; is it installed? scripts/install-deps.sh)";
        xcb_disconnect(c);
    }
    ~Desktop() {
        // A window manager keeps nothing (its home goes); fluxbox may hang in its handler of SIGTERM.
        End(manager_, SIGKILL);
        End(server_);
        if (!home_.empty()) std::filesystem::remove_all(home_);
    }

    std::string display, error;

  private:
    static std::string ReadDisplay(int fd) {
        std::string number;
        char c = 0;
        pollfd wait{fd, POLLIN, 0};
        while (testing_support::WaitFor([&] { return ::poll(&wait, 1, 0) > 0; }, testing_support::Nap) &&
               ::read(fd, &c, 1) == 1 && c != '\n')
            number += c;
        return number.empty() ? "" : ":" + number;
    }

    // The window manager runs once it has said so on the root window (_NET_SUPPORTING_WM_CHECK) and has
    // served a request made after that, so that it has set up its panels (the work area); one that is
    // still starting may drop the request, which is made again. A window manager that ended (not
    // installed, no display) ends the wait.
    bool WaitForWindowManager(xcb_connection_t *c, const xcb_screen_t *screen) {
        Probe probe(c, screen);
        const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
        int naps = 0;
        testing_support::WaitFor(
            [&] {
                while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                    probe.See(event);
                    std::free(event);
                }
                if (!probe.Answered() && naps++ % 100 == 0 && !WindowProperty(c, screen->root, check).empty())
                    probe.Ask();
                if (::waitpid(manager_, &ended_, WNOHANG) == manager_) manager_ = -1;
                return probe.Answered() || manager_ < 0 || xcb_connection_has_error(c) != 0;
            },
            testing_support::Nap);
        return probe.Answered();
    }

    pid_t server_ = -1, manager_ = -1;
    int ended_ = 0; // how the window manager ended, if it did
    std::string home_;
};

xcb_connection_t *Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The probe on the application's connection, its answers seen among the application's events.
class ProbeAnswers : public QAbstractNativeEventFilter {
  public:
    ProbeAnswers() : probe_(Connection(), xcb_setup_roots_iterator(xcb_get_setup(Connection())).data) {
        qApp->installNativeEventFilter(this);
    }
    ~ProbeAnswers() override { qApp->removeNativeEventFilter(this); }

    void Ask() { probe_.Ask(); }
    bool Answered() const { return probe_.Answered(); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type == "xcb_generic_event_t") probe_.See(static_cast<const xcb_generic_event_t *>(message));
        return false;
    }

  private:
    Probe probe_;
};

std::unique_ptr<ProbeAnswers> WindowManagerProbe;

// A property of 32-bit numbers (CARDINAL) of an X window, read from the server.
std::vector<uint32_t> Cardinals(xcb_window_t window, const char *name) {
    xcb_connection_t *c = Connection();
    return WindowProperty(c, window, Atom(c, name));
}

// The frame a window manager put around a window: left, right, top, bottom in the screen's pixels.
std::vector<uint32_t> FrameExtents(const QWidget *window) {
    return Cardinals(xcb_window_t(window->winId()), "_NET_FRAME_EXTENTS");
}

bool HasFrameExtents(const QWidget *window) {
    return FrameExtents(window).size() == 4;
}

std::string Describe(const std::vector<uint32_t> &values) {
    std::string text;
    for (uint32_t value : values)
        text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

class DesktopEnvironment : public ::testing::Environment {
  public:
    DesktopEnvironment(int &argc, char **argv, std::function<void()> started)
        : argc_(argc), argv_(argv), started_(std::move(started)) {}

    void SetUp() override {
        const std::optional<DesktopSize> size = ParseDesktop(std::getenv("VEXO_TEST_DESKTOP"));
        ASSERT_TRUE(size) << "VEXO_TEST_DESKTOP names no desktop as WIDTHxHEIGHT@DPI[:openbox|icewm|fluxbox]";
        desktop_ = std::make_unique<Desktop>(*size);
        ASSERT_EQ(desktop_->error, "");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const char *scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"})
            ::unsetenv(scaling);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        WindowManagerProbe = std::make_unique<ProbeAnswers>();
        if (started_) started_();
    }
    void TearDown() override {
        WindowManagerProbe.reset();
        app_.reset();
        desktop_.reset();
    }

  private:
    int &argc_;
    char **argv_;
    std::function<void()> started_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<QApplication> app_;
};

} // namespace

void SettleWindowManager() {
    WindowManagerProbe->Ask();
    testing_support::WaitFor([] { return WindowManagerProbe->Answered(); });
}

QRect ClientOnServer(const QWidget *window) {
    xcb_connection_t *c = Connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    xcb_translate_coordinates_reply_t *corner =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr);
    QRect client;
    if (geometry != nullptr && corner != nullptr)
        client = QRect(corner->dst_x, corner->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(corner);
    return client;
}

// The X server holds the window where and as large as the program last asked (within the rounding of
// a scaled window's pixels to the screen's).
bool ServerHoldsTheProgramsGeometry(const QWidget *window) {
    const qreal ratio = window->devicePixelRatioF();
    const QRect asked = window->geometry();
    const QRect held = ClientOnServer(window);
    const auto near = [ratio](int screen, int own) { return std::abs(screen - own * ratio) <= ratio + 1; };
    return near(held.left(), asked.left()) && near(held.top(), asked.top()) &&
           near(held.width(), asked.width()) && near(held.height(), asked.height());
}

bool WaitPlaced(QWidget *window) {
    const bool mapped = testing_support::WaitFor([window] {
        return window->windowHandle() != nullptr && window->windowHandle()->isExposed() &&
               HasFrameExtents(window);
    });
    // What the program does on the window manager's word asks more of it, and a loaded machine may
    // bring that word late: the window manager is asked again till the server holds what the program
    // last asked for. Bounded: a window that never gets there is judged as it is.
    for (int round = 0; round < 2 || (round < 50 && !ServerHoldsTheProgramsGeometry(window)); ++round)
        SettleWindowManager();
    return mapped;
}

QRect Frame(const QWidget *window) {
    const QRect client = ClientOnServer(window);
    const std::vector<uint32_t> extents = FrameExtents(window);
    if (client.isEmpty() || extents.size() != 4) return {};
    return client.marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
}

void DragFrame(const QWidget *window, QPoint corner) {
    xcb_connection_t *c = Connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = Atom(c, "_NET_MOVERESIZE_WINDOW");
    // North-west gravity (the frame's corner), x and y given, from a pager (as the user's own doing).
    message.data.data32[0] = 1 | 1 << 8 | 1 << 9 | 2 << 12;
    message.data.data32[1] = uint32_t(corner.x());
    message.data.data32[2] = uint32_t(corner.y());
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    SettleWindowManager();
}

QRect WorkArea() {
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data;
    const std::vector<uint32_t> area = Cardinals(screen->root, "_NET_WORKAREA");
    return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]))
                            : QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

namespace {

// A button that ends a form: OK, Cancel, Apply, Back, Next, Finish.
bool EndsTheForm(const QPushButton *button) {
    static const QStringList endings = {"OK", "Ok", "Cancel", "Apply", "< Back", "Next >", "Finish"};
    return qobject_cast<const QDialogButtonBox *>(button->parentWidget()) != nullptr ||
           endings.contains(button->text().remove('&'));
}

} // namespace

std::vector<std::string> PlaceFaults(const QWidget *window, bool opened) {
    const auto describe = [](const QRect &r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
               std::to_string(r.left()) + "," + std::to_string(r.top());
    };
    std::vector<std::string> faults;
    const QRect frame = Frame(window);
    const QRect area = WorkArea();
    if (!area.contains(frame))
        faults.push_back("its frame " + describe(frame) + " reaches past the work area " + describe(area) +
                         " (in the screen's pixels; its frame's extents " + Describe(FrameExtents(window)) +
                         ")");
    // A window of a fixed size is as large on the screen as the program made it (Qt's scaling rounds each
    // length to the screen's pixels).
    const qreal ratio = window->devicePixelRatioF();
    const QSize made(qRound(window->width() * ratio), qRound(window->height() * ratio));
    const QSize held = ClientOnServer(window).size();
    if (window->minimumSize() == window->maximumSize() && held != made)
        faults.push_back("the window manager made it " + std::to_string(held.width()) + "x" +
                         std::to_string(held.height()) + ", the program " + std::to_string(made.width()) +
                         "x" + std::to_string(made.height()) + " (in the screen's pixels)");
    // Short of the area by less than a pixel of the window's at each edge: as large as it can be.
    const int pixel = 2 * int(std::ceil(ratio));
    for (const QScrollArea *scroll : window->findChildren<QScrollArea *>()) {
        if (scroll->window() != window) continue;
        const QScrollBar *across = scroll->horizontalScrollBar(), *down = scroll->verticalScrollBar();
        if (across->isVisible() && frame.width() + pixel < area.width())
            faults.push_back("it scrolls " + std::to_string(across->maximum()) + " px sideways, its frame " +
                             std::to_string(area.width() - frame.width()) +
                             " px narrower than the work area");
        if (down->isVisible() && frame.height() + pixel < area.height())
            faults.push_back("it scrolls " + std::to_string(down->maximum()) + " px down, its frame " +
                             std::to_string(area.height() - frame.height()) + " px lower than the work area");
        // A content a pixel larger than its room gets a pixel less; a bar with that to scroll is rounding's.
        for (const QScrollBar *bar : {across, down})
            if (bar->isVisible() && bar->maximum() <= 1)
                faults.push_back("it shows a scroll bar with " + std::to_string(bar->maximum()) +
                                 " px to scroll");
        if (opened && (across->value() != 0 || down->value() != 0))
            faults.push_back("it opens scrolled by " + std::to_string(across->value()) + "," +
                             std::to_string(down->value()) + " px");
    }
    // The buttons that end the form lie in view: in the window, outside what scrolls.
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->window() != window || !button->isVisible() || !EndsTheForm(button)) continue;
        const QRect in(button->mapTo(window, QPoint(0, 0)), button->size());
        bool scrolls = false;
        for (const QWidget *p = button->parentWidget(); p != window; p = p->parentWidget())
            scrolls = scrolls || qobject_cast<const QScrollArea *>(p) != nullptr;
        if (scrolls || !window->rect().contains(in))
            faults.push_back("its button \"" + button->text().toStdString() + "\"" +
                             (scrolls ? " scrolls with its content" : " lies outside it"));
    }
    return faults;
}

void TellPlace(const QWidget *window, QPoint corner) {
    xcb_connection_t *c = Connection();
    xcb_configure_notify_event_t told{};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = told.window = xcb_window_t(window->winId());
    const QRect client = ClientOnServer(window);
    told.x = int16_t(corner.x());
    told.y = int16_t(corner.y());
    told.width = uint16_t(client.width());
    told.height = uint16_t(client.height());
    xcb_send_event(c, 0, told.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&told));
    xcb_flush(c);
}

int RunOnDesktop(int argc, char **argv, const std::function<void()> &started) {
    static int count = argc;
    ::testing::InitGoogleTest(&count, argv);
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment(count, argv, started));
    return RUN_ALL_TESTS();
}

} // namespace desktop
