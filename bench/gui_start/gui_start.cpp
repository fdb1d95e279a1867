// gui_start: zq under Xvfb, against a plain Qt 6 window with a 200-item tree (helpers/gui_start_qt_baseline)
// started the same way in the same run.
//   start: zq as the hall starts it (the hall signs in over HTTP, then spawns zq; the clock starts at its
//          "signed in" line), to the tray icon docked in our tray owner, and to the main window mapped after
//          the hall's show (sent the moment the link is up, so the hall's 100 ms connect retry is part of
//          it); the baseline from spawn to its window mapped.
//          Median of several runs.
//   memory: VmRSS after 10 s idle (zq signed in, window shown; the baseline shown).
//   wake-ups: context switches (voluntary + involuntary, every thread) per second over the 5 s after that.
// Last lines: start_vs_qt_baseline, rss_vs_qt_baseline, idle_wakeups_per_s.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/headline.h"
#include "tests/e2e/qt/x11/gui_process.h"
#include "tests/e2e/qt/x11/x_session.h"

namespace {

using namespace zq::gui;
using namespace std::chrono_literals;

constexpr int kRuns = 9;  // the baseline's start alone varies by a third from run to run
constexpr auto kIdle = 10s;
constexpr auto kWakeWindow = 5s;
constexpr auto kWait = 30s;
const std::string kPassword = "bench-pw";

std::string Bin(const std::string& relative) { return std::string(ZQ_BENCH_BINARY_DIR) + "/" + relative; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a tool to its end; its output, or nothing when it failed.
std::optional<std::string> RunTool(const std::string& binary, const std::vector<std::string>& args) {
    CGuiProcess tool(binary, args);
    if (!tool.Started()) return std::nullopt;
    const auto code = tool.WaitExit(Clock::now() + kWait);
    if (code != 0) {
        std::fprintf(stderr, "gui_start: %s failed:\n%s", binary.c_str(), tool.Output().c_str());
        return std::nullopt;
    }
    tool.WaitFor([](const std::string&) { return false; }, 1s);  // the rest of the output
    return tool.Output();
}

long StatusField(const std::string& path, const std::string& field) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

long RssKb(pid_t pid) { return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }

// Every thread's switches: Qt's X connection has a reader thread of its own.
long ContextSwitches(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long total = 0;
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return -1;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string status = tasks + "/" + e->d_name + "/status";
        const long v = StatusField(status, "voluntary_ctxt_switches");
        const long n = StatusField(status, "nonvoluntary_ctxt_switches");
        if (v >= 0) total += v;
        if (n >= 0) total += n;
    }
    ::closedir(dir);
    return total;
}

double WakeupsPerSecond(pid_t pid) {
    const long before = ContextSwitches(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWakeWindow);
    const long after = ContextSwitches(pid);
    if (before < 0 || after < 0) return -1;
    return double(after - before) / std::chrono::duration<double>(Clock::now() - start).count();
}

// The first child of `parent` (zq under its hall).
pid_t ChildOf(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

struct Session {
    std::string display;
    std::string http;
    std::filesystem::path root;
    CTrayOwner* tray = nullptr;
    CXClient* x = nullptr;
    int counter = 0;

    std::map<std::string, std::string> Env(const std::filesystem::path& folder) const {
        return {{"ZQ_PROGRAM_FOLDER", (folder / "program").string()},
                {"ZQ_RUNTIME_DIR", (folder / "runtime").string()},
                {"XDG_CONFIG_HOME", (folder / "config").string()},
                {"XDG_DATA_HOME", (folder / "data").string()},
                {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
                {"DISPLAY", display},
                {"QT_QPA_PLATFORM", "xcb"},
                {"ZQ_TRACE", "1"}};
    }

    std::filesystem::path NewFolder() {
        const auto folder = root / ("run" + std::to_string(++counter));
        for (const char* sub : {"program", "runtime", "config", "data"}) std::filesystem::create_directories(folder / sub);
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        std::ofstream(folder / "program" / "ZQ.ini") << "[common]\nSrvConfigXml=" << http << "/zqconfig\n";
        return folder;
    }
};

bool WaitViewable(CXClient& x, const std::string& title, Clock::time_point& at) {
    const auto deadline = Clock::now() + kWait;
    while (Clock::now() < deadline) {
        for (const auto& w : x.Windows())
            if (w.viewable && w.title == title) {
                at = Clock::now();
                return true;
            }
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

struct ZqStart {
    double toLinkMs = -1;  // the hall's link up: it retries its connect every 100 ms until zq listens
    double toTrayMs = -1;
    double toWindowMs = -1;
};

// zq under its hall, shown at once; `keep` receives the hall when the caller wants zq to stay up.
std::optional<ZqStart> StartZq(Session& s, std::unique_ptr<CGuiProcess>* keep = nullptr) {
    const auto folder = s.NewFolder();
    const size_t docked = s.tray->Icons().size();
    auto hall = std::make_unique<CGuiProcess>(
        Bin("tools/hall/zq-hall"),
        std::vector<std::string>{"--server", s.http, "--account", "alice", "--password", kPassword, "--client",
                                 Bin("ui/shell/qt/zq")},
        s.Env(folder));
    const auto signedIn = hall->WaitFor([](const std::string& l) { return StartsWith(l, "signed in"); }, kWait);
    const auto linkUp = hall->WaitFor([](const std::string& l) { return l == "link up"; }, kWait);
    if (!signedIn || !linkUp) {
        std::fprintf(stderr, "gui_start: zq did not come up:\n%s", hall->Output().c_str());
        return std::nullopt;
    }
    hall->Write("show");
    const Clock::time_point t0 = hall->LineAt(*signedIn)->at;
    ZqStart result;
    result.toLinkMs = Ms(hall->LineAt(*linkUp)->at - t0);
    Clock::time_point mapped;
    if (WaitViewable(*s.x, "蓝鸽", mapped)) result.toWindowMs = Ms(mapped - t0);
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        const auto icons = s.tray->Icons();
        if (icons.size() > docked) {
            result.toTrayMs = Ms(icons.back().at - t0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (keep) *keep = std::move(hall);
    return result;
}

std::optional<double> StartBaseline(Session& s, std::unique_ptr<CGuiProcess>* keep = nullptr) {
    const auto folder = s.NewFolder();
    auto baseline = std::make_unique<CGuiProcess>(Bin("bench/gui_start/helpers/gui_start_qt_baseline"),
                                                  std::vector<std::string>{}, s.Env(folder));
    Clock::time_point mapped;
    if (!baseline->Started() || !WaitViewable(*s.x, "qt-baseline", mapped)) {
        std::fprintf(stderr, "gui_start: the baseline window did not appear:\n%s", baseline->Output().c_str());
        return std::nullopt;
    }
    const double ms = Ms(mapped - baseline->StartedAt());
    if (keep) *keep = std::move(baseline);
    return ms;
}

// Without the programs or an X server this machine cannot measure it: the headlines are skipped with the
// reason, not failed, and the other benchmarks of a run go on.
int Unmeasured(const std::string& why) {
    zq::bench::CHeadlines headlines;
    for (const char* name : {"start_vs_qt_baseline", "rss_vs_qt_baseline", "idle_wakeups_per_s"})
        headlines.Skipped(name, why);
    return 0;
}

}  // namespace

int main() {
    for (const char* program : {"ui/shell/qt/zq", "tools/hall/zq-hall", "server/zq-server",
                                "bench/gui_start/helpers/gui_start_qt_baseline"}) {
        if (::access(Bin(program).c_str(), X_OK) != 0) return Unmeasured(Bin(program) + " is not built");
    }
    CXvfb xvfb;
    if (!xvfb.Start()) return Unmeasured(xvfb.Error());
    CTrayOwner tray;
    CXClient x(xvfb.Name());
    if (!tray.Start(xvfb.Name()) || !x.Ok()) return Unmeasured("no tray owner or X connection on the private display");
    char pattern[] = "/tmp/zq-gui-start-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    Session s{xvfb.Name(), "", pattern, &tray, &x};

    const std::string data = (s.root / "server").string();
    const std::string server = Bin("server/zq-server");
    const auto alice = RunTool(server, {"add-user", "--data", data, "--account", "alice", "--password", kPassword,
                                        "--nickname", "爱丽丝", "--face", "3"});
    const auto bob = RunTool(server, {"add-user", "--data", data, "--account", "bob", "--password", kPassword,
                                      "--nickname", "小波", "--face", "7"});
    if (!alice || !bob) return 1;
    const std::string aliceId = alice->substr(0, alice->find('\n')), bobId = bob->substr(0, bob->find('\n'));
    if (!RunTool(server, {"befriend", "--data", data, aliceId, bobId})) return 1;
    CGuiProcess serve(server, {"serve", "--data", data, "--port", "0", "--rendezvous-port", "0", "--http-port", "0"});
    const auto ready = serve.WaitFor([](const std::string& l) { return StartsWith(l, "ready "); }, kWait);
    if (!ready) {
        std::printf("gui_start: the server did not start:\n%s", serve.Output().c_str());
        return 1;
    }
    const std::string readyLine = serve.LineAt(*ready)->text;
    s.http = "http://127.0.0.1:" + std::to_string(std::atoi(readyLine.c_str() + readyLine.find("http=") + 5));

    std::vector<double> toLink, toTray, toWindow, baseline;
    for (int i = 0; i < kRuns; ++i) {
        {
            std::unique_ptr<CGuiProcess> hall;
            const auto run = StartZq(s, &hall);
            if (!run) return 1;
            toLink.push_back(run->toLinkMs);
            if (run->toTrayMs >= 0) toTray.push_back(run->toTrayMs);
            if (run->toWindowMs >= 0) toWindow.push_back(run->toWindowMs);
            std::printf("run %d: zq tray %.1f ms, hall link %.1f ms, window %.1f ms\n", i + 1, run->toTrayMs, run->toLinkMs,
                        run->toWindowMs);
            hall->Stop();
        }
        {
            std::unique_ptr<CGuiProcess> plain;
            const auto ms = StartBaseline(s, &plain);
            if (!ms) return 1;
            baseline.push_back(*ms);
            std::printf("run %d: qt baseline window %.1f ms\n", i + 1, *ms);
            plain->Stop();
        }
        std::fflush(stdout);
    }

    // Both up side by side, idle for the same time.
    std::unique_ptr<CGuiProcess> hall, plain;
    if (!StartZq(s, &hall) || !StartBaseline(s, &plain)) return 1;
    const pid_t zqPid = ChildOf(hall->Pid());
    std::this_thread::sleep_for(kIdle);
    const long zqRss = RssKb(zqPid), baseRss = RssKb(plain->Pid());
    double zqWake = -1, baseWake = -1;
    std::thread baseWakeThread([&] { baseWake = WakeupsPerSecond(plain->Pid()); });
    zqWake = WakeupsPerSecond(zqPid);
    baseWakeThread.join();
    hall->Stop();
    plain->Stop();
    serve.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(s.root, ignored);

    const double trayMs = Median(toTray), window = Median(toWindow), base = Median(baseline);
    // A figure the run did not get (a window that never mapped, a process gone before it was read) fails it.
    zq::bench::CHeadlines headlines;
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; };
    headlines.Figure("zq_start_to_tray_ms", trayMs, "%.1f", "zq's tray icon never docked");
    headlines.Figure("zq_start_to_hall_link_ms", Median(toLink), "%.1f", "the hall's link never came up");
    headlines.Figure("zq_start_to_window_ms", window, "%.1f", "zq's main window never mapped");
    headlines.Figure("qt_baseline_start_ms", base, "%.1f", "the Qt baseline's window never mapped");
    headlines.Figure("zq_rss_kb", double(zqRss), "%.0f", "zq's memory could not be read");
    headlines.Figure("qt_baseline_rss_kb", double(baseRss), "%.0f", "the Qt baseline's memory could not be read");
    headlines.Figure("qt_baseline_idle_wakeups_per_s", baseWake, "%.1f", "the Qt baseline's wake-ups could not be read");
    headlines.Figure("tray_vs_qt_baseline", ratio(trayMs, base), "%.2f", "a start time is missing");
    headlines.Figure("start_vs_qt_baseline", ratio(window, base), "%.2f", "a start time is missing");
    headlines.Figure("rss_vs_qt_baseline", ratio(double(zqRss), double(baseRss)), "%.2f", "a memory figure is missing");
    headlines.Figure("idle_wakeups_per_s", zqWake, "%.1f", "zq's wake-ups could not be read");
    return headlines.ExitCode();
}
