// A presence storm on a logged-in CMainDlg whose tree holds N friends (1,000 and 10,000): N FriendOnline
// frames through the dispatcher, N FriendOffline, then the tree's one-second ticks until every friend
// shows offline. Also one channel tick with the probe sockets the storm left open.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/headline.h"
#include "core/main_dlg.h"
#include "platform/hallipc/ipc_hall.h"
#include "protocol/friend_info.h"
#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

namespace zq::bench {
namespace {

constexpr int32_t kUser = 12345;
constexpr int32_t kFirstFriend = 20000;

// A loopback UDP socket that plays the rendezvous server and never answers.
class CSilentUdp {
public:
    CSilentUdp() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~CSilentUdp() { ::close(m_fd); }
    int Port() const { return m_port; }
    // Empties the receive queue; returns the datagrams that were waiting.
    int Drain() {
        char buffer[2048];
        int n = 0;
        while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++n;
        return n;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

std::string ConfigDocument(int port, int rendezvousPort) {
    const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"" +
                            std::to_string(port) + "\" tailid=\"5\" p2psrvip=\"127.0.0.1\" p2psrvport=\"" +
                            std::to_string(rendezvousPort) + "\"/></root>";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

// A real CMainDlg with recording ports, logged in over the UDP channel against an in-process server
// channel, handed over by the real hall library. Time is the manual loop's.
class CBenchClient {
public:
    CBenchClient() {
        m_server.Start(0, 0);
        m_http = std::make_unique<test::CScriptedHttpServer>(ConfigDocument(m_server.LocalPort(), m_rendezvous.Port()));
        m_folder.Write("ZQ.ini", "[common]\nSrvConfigXml=" + m_http->Url("/cfg") + "\n");
    }
    ~CBenchClient() {
        m_hall.Close();
        if (m_dlg) m_ports->window.onDestroy = nullptr;
        m_dlg.reset();
    }

    bool Login() {
        m_ports = std::make_unique<test::CMainDlgPorts>();
        m_dlg = std::make_unique<CMainDlg>(m_ports->Ports());
        m_dlg->Lists().SetViews(m_ports->shellViews);
        m_dlg->Presence().SetViews(m_ports->shellViews);
        m_dlg->Requests().SetViews(m_ports->requestViews);
        std::ostringstream diagnostics;
        std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());
        m_dlg->OnInitDialog();
        std::cout.rdbuf(old);
        if (!m_hall.Connect("zq")) return false;
        if (!m_ports->loop.PumpUntil([&] { return m_dlg->HallConnected(); })) return false;
        HallHelloFromHall hello{kUser, 77, "secret"};
        auto frame = hello.Encode();
        const uint8_t* bytes = frame->Finish();
        if (!m_hall.Send(bytes, frame->Length())) return false;
        m_ports->loop.PumpUntil([] { return false; }, 20);
        for (int i = 0; i < 50 && m_server.Connections().empty(); ++i) Tick();
        if (m_server.Connections().empty()) return false;
        for (int i = 0; i < 10; ++i) Tick();
        LoginReply reply;
        reply.m_listUserId = kUser;
        auto replyFrame = reply.Encode();
        m_server.Connections().front()->Send(replyFrame->Finish(), replyFrame->Length());
        for (int i = 0; i < 6; ++i) Tick();
        return m_dlg->LoggedIn();
    }

    CMainDlg& Dlg() { return *m_dlg; }
    CSilentUdp& Rendezvous() { return m_rendezvous; }

private:
    void Tick() {
        m_ports->loop.Advance(100);
        m_serverClock += 100;
        m_server.SetClock(m_serverClock);
        CUdpChannel::PollResult r = m_server.Poll(m_serverClock);
        for (CUdpConnection* c : r.holdingData)
            while (c->NextFrame()) {
            }
        m_ports->loop.PumpFds(0);
    }

    test::CTempFolder m_folder;
    test::CTempFolder m_config;
    test::CScopedEnv m_programFolder{"ZQ_PROGRAM_FOLDER", m_folder.Path()};
    test::CScopedEnv m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    test::CScopedEnv m_runtimeDir{"ZQ_RUNTIME_DIR", m_config.Path()};
    CSilentUdp m_rendezvous;
    CBsdDatagramSocketPort m_serverPort;
    CUdpChannel m_server{m_serverPort};
    uint32_t m_serverClock = 0;
    std::unique_ptr<test::CScriptedHttpServer> m_http;
    std::unique_ptr<test::CMainDlgPorts> m_ports;
    std::unique_ptr<CMainDlg> m_dlg;
    CIPCHall m_hall;
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Phases {
    double online = 0, offline = 0, drain = 0, channelTick = 0;
    int runs = 0;
    bool handlersWork = true;
};
std::map<int, Phases> g_phases;

// One storm per iteration; the time is the sum of the three timed phases. The wait for the five-second
// offline delay and the reset of the probe sockets are not timed.
void BM_PresenceStorm(benchmark::State& state) {
    const int n = int(state.range(0));
    CBenchClient client;
    if (!client.Login()) {
        state.SkipWithError("login failed");
        return;
    }
    CMainDlg& dlg = client.Dlg();
    CFriendTree& tree = dlg.Tree();
    std::vector<std::unique_ptr<CFriendInfo>> list;
    for (int i = 0; i < n; ++i) {
        auto r = std::make_unique<CFriendInfo>();
        r->m_userId = kFirstFriend + i;
        r->m_account = "player" + std::to_string(i);
        r->m_nickname = "nick" + std::to_string(i);
        r->m_faceIndex = i % 74;
        list.push_back(std::move(r));
    }
    tree.AddFriendsFromList(list);
    if (tree.CountFriends() != n) {
        state.SkipWithError("friends not in the tree");
        return;
    }
    Phases& p = g_phases[n];
    for (auto _ : state) {
        std::vector<std::unique_ptr<CPackage>> online, offline;
        for (int i = 0; i < n; ++i) {
            FriendOnline on;
            on.m_friendId = kFirstFriend + i;
            on.m_nickname = "nick" + std::to_string(i);
            on.m_peerAddress = "127.0.0.1";
            on.m_peerPort = 30000 + i % 20000;
            on.m_online = 1;
            online.push_back(on.Encode());
            online.back()->Finish();
            offline.push_back(FriendOffline{kFirstFriend + i}.Encode());
            offline.back()->Finish();
        }
        const auto t0 = Clock::now();
        for (auto& f : online) dlg.Dispatcher().Dispatch(*f, CFrameOrigin::ServerTcp());
        const auto t1 = Clock::now();
        if (tree.CountOnlineFriends() != n) p.handlersWork = false;
        for (auto& f : offline) dlg.Dispatcher().Dispatch(*f, CFrameOrigin::ServerTcp());
        const auto t2 = Clock::now();
        // The delay is in the tree's wall-clock seconds: wait until it passed for every friend.
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        const auto t3 = Clock::now();
        // One friend per tick goes offline: N ticks (N seconds of the real timer) empty the storm.
        for (int i = 0; i < n; ++i) tree.OnTick();
        const auto t4 = Clock::now();
        if (tree.CountOnlineFriends() != 0) p.handlersWork = false;
        // What the storm leaves behind: one probe socket per notice, each looked at by every channel tick.
        const auto t5 = Clock::now();
        dlg.OnTimer(kTimerChannelTick);
        const auto t6 = Clock::now();
        const double timed = Seconds(t0, t2) + Seconds(t3, t4);
        state.SetIterationTime(timed);
        p.online += Seconds(t0, t1);
        p.offline += Seconds(t1, t2);
        p.drain += Seconds(t3, t4);
        p.channelTick += Seconds(t5, t6);
        ++p.runs;
        dlg.Peers().Reset();
        client.Rendezvous().Drain();
    }
    state.counters["friends"] = n;
}

BENCHMARK(BM_PresenceStorm)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

class CCollect : public benchmark::ConsoleReporter {
public:
    CCollect() : ConsoleReporter(OO_Tabular) {}  // no colour codes: scripts read the lines
};

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using namespace zq::bench;
    benchmark::Initialize(&argc, argv);
    CCollect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const Phases& small = g_phases[1000];
    const Phases& large = g_phases[10000];
    if (small.runs == 0 || large.runs == 0) {
        CHeadlines headlines;
        headlines.Missing("presence_10x_growth", "the storm of 1,000 or of 10,000 friends did not run");
        return headlines.ExitCode();
    }
    auto ms = [](double total, int runs) { return 1000.0 * total / runs; };
    for (const auto& [n, p] : g_phases) {
        std::printf("online_storm_ms_%d: %.3f\n", n, ms(p.online, p.runs));
        std::printf("offline_storm_ms_%d: %.3f\n", n, ms(p.offline, p.runs));
        std::printf("offline_drain_ms_%d: %.3f\n", n, ms(p.drain, p.runs));
        std::printf("channel_tick_after_storm_ms_%d: %.3f\n", n, ms(p.channelTick, p.runs));
        std::printf("presence_handlers_work_%d: %d\n", n, p.handlersWork ? 1 : 0);
    }
    const double t1k = small.online + small.offline + small.drain;
    const double t10k = large.online + large.offline + large.drain;
    std::printf("presence_10x_growth: %.2f\n", (t10k / large.runs) / (t1k / small.runs));
    return 0;
}
