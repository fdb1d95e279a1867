// The cost of the main window's channel tick (timer 1, every 100 ms): idle, and with 50 open connections and
// 200 frames waiting; and how often an idle zq-text wakes up. Printed as a share of the tick's period.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/headline.h"
#include "core/main_dlg.h"
#include "platform/bsd_datagram_socket.h"
#include "platform/bsd_stream_socket.h"
#include "platform/poll_event_loop.h"
#include "protocol/messages.h"
#include "support/recording_chat_views.h"
#include "support/recording_main_window.h"
#include "support/recording_notices.h"
#include "support/recording_request_views.h"
#include "support/recording_shell_ports.h"
#include "support/recording_shell_views.h"
#include "support/recording_tree_view.h"

using namespace zq;

namespace {

std::string MakeFolder() {
    char pattern[] = "/tmp/zq-tick-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
}

// A client core with its ports, started without servers (the configuration URL refuses at once).
struct Client {
    std::string folder = MakeFolder();
    CPollEventLoop loop;
    test::CRecordingNotices notices;
    test::CRecordingMainWindow window;
    CBsdStreamSocket streams{loop};
    CBsdDatagramSocketPort datagrams;
    test::CRecordingDialogs dialogs;
    test::CRecordingShell shell;
    test::CRecordingTray tray;
    test::CRecordingHotKeys hotKeys;
    test::CRecordingSound sound;
    test::CRecordingTreeView treeView;
    test::CRecordingChatViews chatViews;
    test::CRecordingRequestViews requestViews;
    test::CRecordingShellViews shellViews;
    std::unique_ptr<CMainDlg> dlg;

    Client() {
        ::setenv("ZQ_PROGRAM_FOLDER", folder.c_str(), 1);
        ::setenv("ZQ_RUNTIME_DIR", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::ofstream(folder + "ZQ.ini") << "[common]\nSrvConfigXml=http://127.0.0.1:1/cfg\n";
        dlg = std::make_unique<CMainDlg>(CMainDlg::Ports{loop, notices, window, streams, datagrams, dialogs, shell,
                                                         tray, hotKeys, sound,
                                                         {treeView, chatViews, requestViews, shellViews}});
        std::streambuf* old = std::cout.rdbuf(nullptr);  // the configuration download's trace lines
        dlg->OnInitDialog();
        std::cout.rdbuf(old);
    }
};

void BM_IdleTick(benchmark::State& state) {
    Client client;
    for (auto _ : state) client.dlg->OnTimer(kTimerChannelTick);
}

// 50 connections, each from a remote channel of its own; before each tick 200 chat frames (4 per connection)
// are sent to the client, which reads, acknowledges and dispatches what waits: at most 101 datagrams of its
// socket per tick, so the rest waits for the next one, as it would in a burst.
void BM_BusyTick(benchmark::State& state) {
    Client client;
    // One remote channel per connection: a channel keeps one connection per remote endpoint.
    CBsdDatagramSocketPort remotePort;
    std::vector<std::unique_ptr<CUdpChannel>> remotes;
    std::vector<CUdpConnection*> links;
    const int port = client.dlg->UdpChannel().LocalPort();
    for (int i = 0; i < 50; ++i) {
        remotes.push_back(std::make_unique<CUdpChannel>(remotePort));
        remotes.back()->Start(0, 0);
        links.push_back(remotes.back()->OpenConnection("127.0.0.1", port));
    }
    uint32_t clock = 0;
    auto pollRemotes = [&] {
        clock += 100;
        for (auto& r : remotes) {
            r->SetClock(clock);
            r->Poll(clock);
        }
    };
    for (int round = 0; round < 20; ++round) {
        client.dlg->OnTimer(kTimerChannelTick);
        pollRemotes();
    }
    int connected = 0;
    for (CUdpConnection* link : links) connected += link->State() == kStateConnected;
    if (connected != 50) state.SkipWithError(("only " + std::to_string(connected) + " of 50 connections came up").c_str());
    InstantMessage message;
    message.m_senderId = 7;
    message.m_receiverId = 8;
    message.m_senderNickname = "bench";
    message.m_text = "a chat line of a usual length, with some words in it";
    auto frame = message.Encode();
    const uint8_t* bytes = frame->Finish();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 200; ++i) links[size_t(i) % links.size()]->Send(bytes, frame->Length());
        pollRemotes();  // takes the acks of the last tick
        state.ResumeTiming();
        client.dlg->OnTimer(kTimerChannelTick);
    }
}

BENCHMARK(BM_IdleTick);
BENCHMARK(BM_BusyTick)->Iterations(2000);

// Voluntary context switches of an idle zq-text over a few seconds: each one is a wake-up of its loop.
double IdleWakeupsPerSecond() {
    const std::string binary = std::string(ZQ_BENCH_BINARY_DIR) + "/ui/text/zq-text";
    if (::access(binary.c_str(), X_OK) != 0) return -1;
    const std::string folder = MakeFolder();
    std::ofstream(folder + "ZQ.ini") << "[common]\nSrvConfigXml=http://127.0.0.1:1/cfg\n";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("ZQ_PROGRAM_FOLDER", folder.c_str(), 1);
        ::setenv("ZQ_RUNTIME_DIR", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::freopen("/dev/null", "r", stdin);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(binary.c_str(), binary.c_str(), "--no", nullptr);
        ::_exit(127);
    }
    auto switches = [pid] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
        std::string line;
        long value = -1;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) value = std::stol(line.substr(24));
        return value;
    };
    std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up done
    const long before = switches();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long after = switches();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    if (before < 0 || after < 0) return -1;
    return double(after - before) / seconds;
}

// Mean time per iteration of each benchmark, for the headline lines.
class CCollect : public benchmark::ConsoleReporter {
public:
    CCollect() : ConsoleReporter(OO_Tabular) {}  // no colour codes: scripts read the lines
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CCollect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double periodNs = double(kChannelTickMs) * 1e6;
    auto share = [&](const char* name) {
        const auto found = reporter.ns.find(name);
        return found == reporter.ns.end() ? -1.0 : 100.0 * found->second / periodNs;
    };
    const double wakeups = IdleWakeupsPerSecond();
    zq::bench::CHeadlines headlines;
    headlines.Figure("idle_tick_share", share("BM_IdleTick"), "%.4f", "BM_IdleTick did not run");
    headlines.Figure("busy_tick_share", share("BM_BusyTick/iterations:2000"), "%.4f", "BM_BusyTick did not run");
    headlines.Figure("idle_wakeups_per_s", wakeups, "%.1f", "the idle client's context switches could not be read");
    return headlines.ExitCode();
}
