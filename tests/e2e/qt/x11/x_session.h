#pragma once
#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui_process.h"

// Xlib's types without its macros (None, Bool, Status...) leaking into the tests.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace zq::gui {

// A private X server for one suite: Xvfb on a display number it picks itself (-displayfd), no TCP.
class CXvfb {
public:
    CXvfb() = default;
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    // Starts Xvfb with a 1024x768x24 screen; true once it accepts clients (within 10 s).
    bool Start(int width = 1024, int height = 768);
    void Stop();
    // ":N", empty before Start.
    const std::string& Name() const { return m_name; }
    const std::string& Error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_error;
};

// A top-level window as Xlib sees it.
struct XWindowInfo {
    XID id = 0;
    std::string title;       // _NET_WM_NAME (UTF-8), else WM_NAME
    std::string instance;    // WM_CLASS, first part
    std::string className;   // WM_CLASS, second part
    bool viewable = false;   // mapped, and every ancestor mapped
    bool overrideRedirect = false;
    QRect rect;              // root coordinates
};

// One Xlib connection used from the test's thread: window lookup, screenshots, XTest input.
class CXClient {
public:
    explicit CXClient(const std::string& displayName);
    ~CXClient();
    CXClient(const CXClient&) = delete;
    CXClient& operator=(const CXClient&) = delete;

    bool Ok() const { return m_display != nullptr; }
    bool HasXTest() const { return m_xtest; }

    // Every window below the root (children of children too), in stacking order, bottom first.
    std::vector<XWindowInfo> Windows();
    std::optional<XWindowInfo> Describe(XID window);
    // The first window that passes `matches`, waiting until `deadline`.
    std::optional<XWindowInfo> WaitWindow(const std::function<bool(const XWindowInfo&)>& matches,
                                          Clock::time_point deadline);
    std::optional<XWindowInfo> WaitWindow(const std::function<bool(const XWindowInfo&)>& matches,
                                          std::chrono::milliseconds within = std::chrono::seconds(20)) {
        return WaitWindow(matches, Clock::now() + within);
    }
    static std::function<bool(const XWindowInfo&)> ViewableTitled(const std::string& title);

    // The screen (or one rectangle of it, as shown: whatever lies on top is in the picture).
    QImage Grab(const QRect& area = {});
    // Grab, then save as PNG; true when written.
    bool SavePng(const std::string& path, const QRect& area = {});

    // XTest: a key combination such as {"Control_L", "Alt_L", "x"} pressed in order and released backwards.
    bool PressKeys(const std::vector<std::string>& keysyms);
    // Types printable ASCII (Shift where the keymap needs it) and "\n" as Return.
    bool TypeText(const std::string& ascii);
    // The window that has the keyboard, and giving it to a window as a window manager's click would.
    XID FocusWindow();
    void Focus(XID window);
    bool MoveTo(int x, int y);
    bool Click(int x, int y, int button = 1, int count = 1);
    void Sync();

private:
    bool Key(unsigned long keysym, bool press);

    Display* m_display = nullptr;
    bool m_xtest = false;
};

// Owner of the system tray selection (_NET_SYSTEM_TRAY_S0) on its own connection and thread: programs see a
// tray, and the icon windows they dock are reparented into a visible strip at the bottom right of the screen.
class CTrayOwner {
public:
    CTrayOwner() = default;
    ~CTrayOwner();
    CTrayOwner(const CTrayOwner&) = delete;
    CTrayOwner& operator=(const CTrayOwner&) = delete;

    bool Start(const std::string& displayName);
    void Stop();

    struct Docked {
        XID window = 0;
        Clock::time_point at;
    };
    std::vector<Docked> Icons();
    // The first icon docked, waiting until `deadline`.
    std::optional<Docked> WaitIcon(Clock::time_point deadline);
    // The strip that holds the icons (root coordinates).
    QRect Strip() const { return m_strip; }
    QRect IconRect(size_t index) const;
    static constexpr int kIconSize = 24;

private:
    void Run();

    Display* m_display = nullptr;
    XID m_window = 0;
    QRect m_strip;
    int m_wakeFds[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Docked> m_icons;
};

}  // namespace zq::gui
