// zq-xdriver: the X side of the GUI demo and of hand checks, on the display $DISPLAY names.
//   zq-xdriver probe                      exit 0 when the display accepts a client
//   zq-xdriver tray                       own the system tray until SIGTERM or SIGINT
//   zq-xdriver wait-window TITLE [SECS]   wait for a viewable window with that title (UTF-8); prints
//                                         "window ID X Y WIDTH HEIGHT INSTANCE.CLASS"
//   zq-xdriver wait-popup [SECS]          wait for a viewable pop-up (override-redirect) window, tray strip aside
//   zq-xdriver shot OUT.png [TITLE]       save the screen, or the window with that title, as PNG
//   zq-xdriver click-tray [BUTTON]        click the first docked tray icon (1 left, 3 right)
//   zq-xdriver click X Y [BUTTON [COUNT]] click at a screen point
//   zq-xdriver type TEXT                  type printable ASCII through XTest
//   zq-xdriver key KEY[+KEY...]           press a key combination, e.g. Control_L+Alt_L+x or Escape
// Each prints one line saying what it did; the exit code is 0 on success.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/qt/x11/x_session.h"

namespace {

using namespace zq::gui;

constexpr const char* kTrayTitle = "zq-tray-owner";

int Usage() {
    std::fputs(
        "usage: zq-xdriver probe | tray | wait-window TITLE [SECS] | wait-popup [SECS] | shot OUT.png [TITLE] |\n"
        "       click-tray [BUTTON] | click X Y [BUTTON [COUNT]] | type TEXT | key KEY[+KEY...]\n",
        stderr);
    return 2;
}

std::string DisplayName() {
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
}

std::chrono::milliseconds Seconds(int argc, char** argv, int at, int fallback) {
    return std::chrono::milliseconds(int((at < argc ? std::atof(argv[at]) : fallback) * 1000));
}

void PrintWindow(const char* what, const XWindowInfo& w) {
    std::printf("%s 0x%lx %d %d %d %d %s.%s\n", what, w.id, w.rect.x(), w.rect.y(), w.rect.width(), w.rect.height(),
                w.instance.c_str(), w.className.c_str());
}

int RunTray() {
    CTrayOwner tray;
    if (!tray.Start(DisplayName())) {
        std::puts("error: the tray selection is taken or the display cannot be opened");
        return 1;
    }
    std::puts("tray ready");
    std::fflush(stdout);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    size_t reported = 0;
    for (;;) {
        const auto icons = tray.Icons();
        for (; reported < icons.size(); ++reported) std::printf("tray docked 0x%lx\n", icons[reported].window);
        std::fflush(stdout);
        timespec tick{0, 100 * 1000 * 1000};
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (DisplayName().empty()) {
        std::puts("error: DISPLAY is not set");
        return 1;
    }
    if (command == "tray") return RunTray();

    CXClient x(DisplayName());
    if (!x.Ok()) {
        std::puts("error: cannot open the display");
        return 1;
    }
    if (command == "probe") return std::puts("display ok"), 0;
    if (command == "wait-window" && argc >= 3) {
        const auto w = x.WaitWindow(CXClient::ViewableTitled(argv[2]), Seconds(argc, argv, 3, 20));
        if (!w) return std::puts("error: no such window"), 1;
        PrintWindow("window", *w);
        return 0;
    }
    if (command == "wait-popup") {
        const auto w = x.WaitWindow(
            [](const XWindowInfo& i) {
                return i.viewable && i.overrideRedirect && i.title != kTrayTitle && i.rect.width() > 30 &&
                       i.rect.height() > 30;
            },
            Seconds(argc, argv, 2, 10));
        if (!w) return std::puts("error: no pop-up window"), 1;
        PrintWindow("popup", *w);
        return 0;
    }
    if (command == "shot" && argc >= 3) {
        QRect area;
        if (argc >= 4) {
            const auto w = x.WaitWindow(CXClient::ViewableTitled(argv[3]), std::chrono::seconds(10));
            if (!w) return std::puts("error: no such window"), 1;
            area = w->rect;
        }
        if (!x.SavePng(argv[2], area)) return std::puts("error: the picture could not be saved"), 1;
        std::printf("saved %s\n", argv[2]);
        return 0;
    }
    if (command == "click-tray") {
        const auto strip = x.WaitWindow(CXClient::ViewableTitled(kTrayTitle), std::chrono::seconds(5));
        if (!strip) return std::puts("error: no tray owner runs"), 1;
        const QRect icon(strip->rect.topLeft(), QSize(CTrayOwner::kIconSize, CTrayOwner::kIconSize));
        if (!x.Click(icon.center().x(), icon.center().y(), argc >= 3 ? std::atoi(argv[2]) : 1))
            return std::puts("error: XTest is not available"), 1;
        std::printf("clicked %d %d\n", icon.center().x(), icon.center().y());
        return 0;
    }
    if (command == "click" && argc >= 4) {
        const int button = argc >= 5 ? std::atoi(argv[4]) : 1;
        const int count = argc >= 6 ? std::atoi(argv[5]) : 1;
        if (!x.Click(std::atoi(argv[2]), std::atoi(argv[3]), button, count))
            return std::puts("error: XTest is not available"), 1;
        std::puts("clicked");
        return 0;
    }
    if (command == "type" && argc >= 3) {
        if (!x.TypeText(argv[2])) return std::puts("error: a character has no key or no XTest"), 1;
        std::puts("typed");
        return 0;
    }
    if (command == "key" && argc >= 3) {
        std::vector<std::string> keys;
        std::string combo = argv[2];
        for (size_t start = 0;;) {
            const size_t plus = combo.find('+', start);
            keys.push_back(combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        if (!x.PressKeys(keys)) return std::puts("error: unknown key or no XTest"), 1;
        std::printf("pressed %s\n", argv[2]);
        return 0;
    }
    return Usage();
}
