/*
 * Gives tests a private X display and the means to look at it and act on it. One part starts a
 * virtual server and learns its display name. That name then goes to a client connection, which
 * lists windows, takes pictures and fakes keys and mouse, and to a small system tray in which
 * programs dock their icons. The client works in the caller's thread, while the tray serves its
 * own connection from a second thread and shares its icon list under a mutex. Connections are
 * opened after the one-time Xlib setup, and the server has to outlive them.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Xlib last: its macros (None, Bool, Status...) would clash with the Qt headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace zq::gui {

namespace {

// A window can go between a lookup and the next request: such errors are expected, not fatal.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Called before each XOpenDisplay here, because XInitThreads has to precede other Xlib calls. The
// static initialiser runs once even when threads race to it. Xlib's default error handler would
// end the process on the first error.
void InitXlib() {
    static const bool done = [] {
        XInitThreads();
        XSetErrorHandler(IgnoreXErrors);
        return true;
    }();
    (void)done;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// ---- CXvfb ----

CXvfb::~CXvfb() { Stop(); }

// Returns true only once a connection to the new display has succeeded. With -displayfd the server
// picks a free display number itself, so parallel runs need not agree on one.
bool CXvfb::Start(int width, int height) {
    InitXlib();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    char logPattern[] = "/tmp/zq-xvfb-log-XXXXXX";
    // If no log file can be made this is -1, and Xvfb keeps this process's own outputs.
    const int logFd = ::mkstemp(logPattern);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> words{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    // These pointers lead into the strings of `words`, which must stay unchanged until the spawn.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (logFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    }
    // Has to be the number given after -displayfd. The copy loses close-on-exec and so reaches
    // Xvfb, while both original ends close there.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    const int spawned = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (logFd >= 0) ::close(logFd);
    if (spawned != 0) {
        m_pid = -1;
        m_error = "Xvfb could not be started (is the xvfb package installed?)";
        ::close(ready[0]);
        ::unlink(logPattern);
        return false;
    }
    // Xvfb writes its display number once it listens.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The number may come in pieces, so reading goes on up to the line break: "9" alone could be
    // the start of "99\n".
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{ready[0], POLLIN, 0};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // Clamped at 0, since a negative timeout would make poll wait without limit.
        if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
        char buffer[32];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        // Zero means Xvfb ended early: this process has closed its own write end, so the exit
        // shows as end of file instead of costing the whole ten seconds.
        if (n <= 0) break;
        number.append(buffer, size_t(n));
    }
    ::close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        // The log is read before it is unlinked, so the server's own message gets into m_error.
        m_error = "Xvfb did not report a display: " + ReadAll(logPattern);
        ::unlink(logPattern);
        Stop();
        return false;
    }
    ::unlink(logPattern);
    // "99\n" becomes ":99".
    m_name = ":" + number.substr(0, number.find('\n'));
    // Reporting a number is not yet proof that clients can connect, so one connection is tried
    // before success is returned.
    Display* probe = XOpenDisplay(m_name.c_str());
    if (!probe) {
        m_error = "cannot open display " + m_name;
        Stop();
        return false;
    }
    XCloseDisplay(probe);
    return true;
}

// Can be called repeatedly: m_pid becomes -1 at the end, which turns later calls, such as the
// destructor's, into no-ops.
void CXvfb::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // waitpid gives 0 while the server runs, so SIGTERM gets about 100 x 20 ms = 2 seconds. Once
    // the loop has reaped the process, the next waitpid fails with -1 and SIGKILL is skipped.
    for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) ::usleep(20000);
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

// ---- CXClient ----

CXClient::CXClient(const std::string& displayName) {
    InitXlib();
    m_display = XOpenDisplay(displayName.c_str());
    if (!m_display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Asked only on an open display. The key and pointer methods test m_xtest, the others
    // m_display.
    m_xtest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

CXClient::~CXClient() {
    if (m_display) XCloseDisplay(m_display);
}

// Empty when the window vanished before its attributes could be read. The caller must have checked
// m_display.
std::optional<XWindowInfo> CXClient::Describe(XID window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes)) return std::nullopt;
    XWindowInfo info;
    info.id = window;
    info.viewable = attributes.map_state == IsViewable;
    info.overrideRedirect = attributes.override_redirect;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own origin to the root gives screen coordinates instead.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    info.rect = QRect(x, y, attributes.width, attributes.height);

    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4096 bytes of title are read. The call also returns
    // Success when the property is absent, hence the test of `data`.
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        info.title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    // Programs that set only the older WM_NAME are found through this fallback.
    if (info.title.empty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name) {
            info.title = name;
            XFree(name);
        }
    }
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(m_display, window, &hint)) {
        if (hint.res_name) info.instance = hint.res_name;
        if (hint.res_class) info.className = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return info;
}

// Walks the whole window tree with a stack instead of recursion. The root itself is not in the
// result, and without a display the result is empty.
std::vector<XWindowInfo> CXClient::Windows() {
    std::vector<XWindowInfo> out;
    if (!m_display) return out;
    std::vector<Window> pending{DefaultRootWindow(m_display)};
    while (!pending.empty()) {
        const Window parent = pending.back();
        pending.pop_back();
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        // A window destroyed since it was pushed fails here and is passed over; the walk goes on
        // with the rest.
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count)) continue;
        for (unsigned int i = 0; i < count; ++i) {
            if (auto info = Describe(children[i])) out.push_back(std::move(*info));
            // Pushed whatever its description gave, so nested windows, such as clients inside a
            // window manager's frame, are found as well.
            pending.push_back(children[i]);
        }
        if (children) XFree(children);
    }
    return out;
}

// Takes a fresh list every 25 ms and looks at least once, even when the deadline has passed. If
// several windows match, the first in the walk's order wins.
std::optional<XWindowInfo> CXClient::WaitWindow(const std::function<bool(const XWindowInfo&)>& matches,
                                                Clock::time_point deadline) {
    for (;;) {
        for (const auto& w : Windows())
            if (matches(w)) return w;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

std::function<bool(const XWindowInfo&)> CXClient::ViewableTitled(const std::string& title) {
    // The title is captured by value because the returned function outlives the argument. The
    // comparison is exact, not a search within the title.
    return [title](const XWindowInfo& w) { return w.viewable && w.title == title; };
}

QImage CXClient::Grab(const QRect& area) {
    if (!m_display) return {};
    const int screen = DefaultScreen(m_display);
    const QRect whole(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
    // XGetImage fails for an area reaching outside the screen, so it is cut down first: on a
    // screen 1280 wide, x 1200 with width 200 leaves 80 columns. A null rectangle means the whole
    // screen; one entirely outside gives a null image.
    const QRect r = area.isNull() ? whole : area.intersected(whole);
    if (r.isEmpty()) return {};
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), r.x(), r.y(), unsigned(r.width()),
                              unsigned(r.height()), AllPlanes, ZPixmap);
    if (!image) return {};
    QImage out;
    if (image->bits_per_pixel == 32) {
        // This QImage only borrows the X image's memory, so the copy must be made before
        // XDestroyImage frees it.
        out = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height, image->bytes_per_line,
                     QImage::Format_RGB32)
                  .copy();
    } else {
        out = QImage(image->width, image->height, QImage::Format_RGB32);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                // Slower path for other pixel sizes. It takes red, green and blue from bits 16, 8
                // and 0: 0x404850 gives 0x40, 0x48 and 0x50.
                const unsigned long p = XGetPixel(image, x, y);
                out.setPixel(x, y, qRgb(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)));
            }
    }
    XDestroyImage(image);
    return out;
}

bool CXClient::SavePng(const std::string& path, const QRect& area) {
    const QImage image = Grab(area);
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

// Sends one press or release without adding Shift. False when the keyboard map has no key for the
// symbol.
bool CXClient::Key(unsigned long keysym, bool press) {
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (code == 0) return false;
    return XTestFakeKeyEvent(m_display, code, press, CurrentTime);
}

// Presses a chord: keys go down in the given order and up in reverse, so a modifier named first is
// held around the others.
bool CXClient::PressKeys(const std::vector<std::string>& keysyms) {
    if (!m_xtest) return false;
    std::vector<KeySym> syms;
    for (const auto& name : keysyms) {
        const KeySym s = XStringToKeysym(name.c_str());
        // The names are all resolved before the first press, so an unknown one leaves no key held
        // down.
        if (s == NoSymbol) return false;
        syms.push_back(s);
    }
    bool ok = true;
    // Key stands before `&& ok`, so it runs even after an earlier failure; the other order would
    // skip releases and leave keys down.
    for (KeySym s : syms) ok = Key(s, true) && ok;
    for (auto it = syms.rbegin(); it != syms.rend(); ++it) ok = Key(*it, false) && ok;
    // Waits until the server has processed the requests; the program receiving the keys may still
    // have to handle them.
    XSync(m_display, False);
    return ok;
}

bool CXClient::TypeText(const std::string& ascii) {
    if (!m_xtest) return false;
    bool ok = true;
    for (const char c : ascii) {
        // Printable ASCII characters have the same value as their key symbols, so 'A' (0x41) needs
        // no table; a line break has to become Return.
        const KeySym sym = c == '\n' ? XK_Return : KeySym(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (code == 0) {
            // A character without a key is left out and the rest is still typed, with false as the
            // result.
            ok = false;
            continue;
        }
        // Shifted when the unshifted level of the key is another symbol ('A', ':', '(' ...).
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym;
        if (shift) Key(XK_Shift_L, true);
        ok = XTestFakeKeyEvent(m_display, code, True, CurrentTime) && ok;
        ok = XTestFakeKeyEvent(m_display, code, False, CurrentTime) && ok;
        if (shift) Key(XK_Shift_L, false);
    }
    XSync(m_display, False);
    return ok;
}

// Gives 0 without a display. The server may also answer with None or PointerRoot, which are not
// real windows.
XID CXClient::FocusWindow() {
    Window focus = 0;
    int revert = 0;
    if (m_display) XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

void CXClient::Focus(XID window) {
    if (!m_display) return;
    // A window that is not viewable causes an X error, which the installed handler swallows, so
    // the focus stays where it was; FocusWindow can tell.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

bool CXClient::MoveTo(int x, int y) {
    if (!m_xtest) return false;
    // Screen -1 means the one the pointer is on; x and y are absolute there.
    const bool ok = XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
    return ok;
}

// Moves first, so the buttons act at the new place. A count of 2 sends two press and release pairs
// with no pause, for a double click.
bool CXClient::Click(int x, int y, int button, int count) {
    if (!MoveTo(x, y)) return false;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        ok = XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime) && ok;
        ok = XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime) && ok;
        XSync(m_display, False);
    }
    return ok;
}

void CXClient::Sync() {
    if (m_display) XSync(m_display, False);
}

// ---- CTrayOwner ----

CTrayOwner::~CTrayOwner() { Stop(); }

// Sets up the window and its properties before claiming the tray selection and announcing it, so a
// program that reacts to the announcement finds them ready. The event thread comes last.
bool CTrayOwner::Start(const std::string& displayName) {
    InitXlib();
    m_display = XOpenDisplay(displayName.c_str());
    if (!m_display) return false;
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);
    // Room for four icons side by side in the bottom right corner of the screen.
    const int width = 4 * kIconSize;
    m_strip = QRect(DisplayWidth(m_display, screen) - width, DisplayHeight(m_display, screen) - kIconSize, width,
                    kIconSize);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x404850;
    // Keeps a window manager from moving or framing the strip, so m_strip stays its real place.
    attributes.override_redirect = True;
    attributes.event_mask = SubstructureNotifyMask | StructureNotifyMask;
    m_window = XCreateWindow(m_display, root, m_strip.x(), m_strip.y(), unsigned(width), kIconSize, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(m_display, m_window, "zq-tray-owner");
    // Xlib takes format 32 properties as an array of long, even where long has 64 bits, so an int
    // would not do here.
    const long orientation = 0;  // horizontal
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&orientation), 1);
    const long visual = long(XVisualIDFromVisual(DefaultVisual(m_display, screen)));
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&visual), 1);
    XMapRaised(m_display, m_window);

    const Atom selection = XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
    // XSetSelectionOwner does not report whether it worked; asking for the owner afterwards does.
    if (XGetSelectionOwner(m_display, selection) != m_window) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return false;
    }
    // Programs already running watch the root window for this MANAGER message to learn that a tray
    // has appeared; data carries the time, the selection and its owner.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(m_window);
    XSendEvent(m_display, root, False, StructureNotifyMask, &manager);
    XSync(m_display, False);

    if (::pipe2(m_wakeFds, O_CLOEXEC) != 0) return false;
    // Started when the display, the window and the wake pipe all exist, since Run uses them
    // without checking.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Wakes the thread and joins it before closing the pipe and the display it works with. The resets
// to -1 and null let a later call find nothing to do.
void CTrayOwner::Stop() {
    if (m_thread.joinable()) {
        const char byte = 1;
        [[maybe_unused]] ssize_t w = ::write(m_wakeFds[1], &byte, 1);
        m_thread.join();
    }
    for (int& fd : m_wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (m_display) XCloseDisplay(m_display);
    m_display = nullptr;
}

std::vector<CTrayOwner::Docked> CTrayOwner::Icons() {
    // The caller gets a copy, because the event thread may add or remove icons right after the
    // lock is released.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_icons;
}

std::optional<CTrayOwner::Docked> CTrayOwner::WaitIcon(Clock::time_point deadline) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The icon docked earliest among those still present. It is listed before it is moved
            // into the strip, so it may not be visible yet.
            if (!m_icons.empty()) return m_icons.front();
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Screen coordinates, usable for CXClient::Click. The index is not compared with the icons
// actually docked.
QRect CTrayOwner::IconRect(size_t index) const {
    return QRect(m_strip.x() + int(index) * kIconSize, m_strip.y(), kIconSize, kIconSize);
}

void CTrayOwner::Run() {
    const Atom opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom xembed = XInternAtom(m_display, "_XEMBED", False);
    for (;;) {
        // Emptied before poll: Xlib may already have moved events from the socket into its own
        // queue, and poll would then sleep while they wait.
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            // In the tray protocol, opcode 0 in the second value is a dock request, and the third
            // value names the icon's window.
            if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0) {
                const Window icon = Window(e.xclient.data.l[2]);
                // Taken before any of the docking work, so it tells when the request was handled,
                // not when the icon was placed.
                const auto at = Clock::now();
                size_t index;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // The number of icons so far is the new one's slot: with two present it goes
                    // to x = 2 * kIconSize. The lock is dropped before the X requests.
                    index = m_icons.size();
                    m_icons.push_back({icon, at});
                }
                // Selected before the reparenting, so the icon's destruction is reported from here
                // on.
                XSelectInput(m_display, icon, StructureNotifyMask);
                XReparentWindow(m_display, icon, m_window, int(index) * kIconSize, 0);
                XResizeWindow(m_display, icon, kIconSize, kIconSize);
                XMapRaised(m_display, icon);
                // Tells the icon that it is now embedded and in which window, as XEMBED expects.
                // The detail field, l[2], keeps the 0 from the initialiser.
                XEvent notify{};
                notify.xclient.type = ClientMessage;
                notify.xclient.window = icon;
                notify.xclient.message_type = xembed;
                notify.xclient.format = 32;
                notify.xclient.data.l[0] = CurrentTime;
                notify.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
                notify.xclient.data.l[3] = long(m_window);
                notify.xclient.data.l[4] = 0;  // protocol version
                XSendEvent(m_display, icon, False, NoEventMask, &notify);
                XFlush(m_display);
            } else if (e.type == DestroyNotify) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Both the strip and the icon have structure events selected, so one destruction
                // can arrive twice; the second time nothing matches and the list stays as it is.
                std::erase_if(m_icons, [&](const Docked& d) { return d.window == e.xdestroywindow.window; });
            }
        }
        // Sleeps without a timeout until the X connection has data or Stop writes its byte.
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        // After an interrupted poll both revents still hold their initial 0, so the loop simply
        // goes round again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
    }
}

}  // namespace zq::gui
