#include "bench/server_load/attack_step.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "bench/server_load/load_generator.h"
#include "bench/server_load/load_steps.h"

namespace zq::bench {

namespace {
constexpr uint32_t kFdMargin = 150;

void PrintFlood(const CAttackFlood& flood, double seconds) {
    const AttackCounters& c = flood.Counters();
    std::printf("    flood after %.0f s: TCP %u open (%llu opened, %llu sent their 64 KB less a byte, %llu dropped by the "
                "server, %llu connects failed); UDP %llu connects (%llu full passes over %llu endpoints), %llu accepts, "
                "%llu closes, %llu held pieces sent (%llu acked), %llu sends failed\n",
                seconds, c.m_tcpOpen.load(), (unsigned long long)c.m_tcpOpened.load(),
                (unsigned long long)c.m_tcpFilled.load(), (unsigned long long)c.m_tcpClosedByServer.load(),
                (unsigned long long)c.m_tcpConnectFailures.load(), (unsigned long long)c.m_udpConnects.load(),
                (unsigned long long)c.m_connectCycles.load(), (unsigned long long)flood.UdpEndpoints(),
                (unsigned long long)c.m_udpAccepts.load(), (unsigned long long)c.m_udpCloses.load(),
                (unsigned long long)c.m_piecesSent.load(), (unsigned long long)c.m_udpAcks.load(),
                (unsigned long long)c.m_sendFailures.load());
}
}  // namespace

AttackStepResult RunAttackStep(CServerProcess& server, const std::vector<UserRecord>& users,
                               const AttackStepOptions& options) {
    AttackStepResult result;
    const double start = NowSeconds();
    const uint32_t clients = std::min<uint32_t>(options.m_clients, uint32_t(users.size()));
    const uint32_t relogins = std::min(options.m_relogins, clients);
    const uint32_t realTcp = (clients + 1) / 2;
    AttackOptions flood = options.m_flood;
    const uint32_t reserved = kFdMargin + realTcp + flood.m_udpPorts;
    flood.m_maxTcp = options.m_fdLimit > reserved ? options.m_fdLimit - reserved : 0;
    std::printf("\n== step under attack: %u real clients (%u TCP, %u UDP) chatting at %.0f lines/s; %u flooding sources "
                "(127.100.x.y): %u TCP links each sending 64 KB less a byte, UDP connects from %u ports each "
                "(%llu endpoints), %u links per source sent %u held pieces; %.0f datagrams/s ==\n",
                clients, realTcp, clients - realTcp, options.m_chatRate, flood.m_sources,
                std::min(flood.m_sources * flood.m_tcpPerSource, flood.m_maxTcp), flood.m_udpPorts,
                (unsigned long long)(uint64_t(flood.m_sources) * flood.m_udpPorts), flood.m_pieceLinksPerSource, 399u,
                flood.m_datagramRate);
    if (flood.m_maxTcp < flood.m_sources * flood.m_tcpPerSource)
        std::printf("note: the descriptor limit (%u) leaves room for %u flooding TCP links only\n", options.m_fdLimit,
                    flood.m_maxTcp);

    CLoadGenerator generator;
    const uint32_t messageIds = uint32_t(options.m_chatRate * options.m_hold * 1.2) + 64 * options.m_threads;
    std::string error = generator.Open(users, options.m_threads, realTcp, server.TcpPort(), server.UdpPort(), messageIds);
    if (!error.empty()) {
        result.m_error = "generator: " + error;
        return result;
    }
    generator.Start();
    const LoginRun first = RunLogin(generator, 0, clients, options.m_loginRate, 0);
    PrintLogin("logins paced, before the flood", first);
    WaitIdle(server, 20);
    result.m_quietRssMb = double(server.RssBytes()) / 1e6;
    const ChatRun quiet = RunChat(generator, server, clients, options.m_chatRate, options.m_hold, 1, 10);
    PrintChat(quiet);
    result.m_quietP99Ms = quiet.m_p99;
    std::printf("  before the flood: server RSS %.1f MB, chat p99 %s\n", result.m_quietRssMb, Ms(quiet.m_p99).c_str());
    // The re-login sample leaves now, so its logins meet the flood from the first connect.
    Plan logout;
    logout.m_kind = PlanKind::kLogout;
    logout.m_from = clients - relogins;
    logout.m_to = clients;
    const uint64_t g = generator.Publish(logout);
    while (!generator.AllDone(g)) Sleep(0.01);

    CAttackFlood attack;
    error = attack.Open(flood, server.TcpPort(), server.UdpPort());
    if (!error.empty()) {
        result.m_error = "flood: " + error;
        return result;
    }
    // The server's resident memory, sampled while the flood runs; the peak is the figure.
    std::atomic<bool> sampling{true};
    std::atomic<uint64_t> peakRss{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            const uint64_t rss = server.RssBytes();
            if (rss > peakRss.load()) peakRss.store(rss);
            Sleep(0.1);
        }
    });
    const double attack0 = NowSeconds();
    attack.Start();
    for (double next = 5; NowSeconds() - attack0 < options.m_ramp;) {
        Sleep(0.1);
        if (NowSeconds() - attack0 >= next) {
            PrintFlood(attack, NowSeconds() - attack0);
            std::printf("    server RSS %.1f MB\n", double(server.RssBytes()) / 1e6);
            next += 5;
        }
    }
    const ChatRun under = RunChat(generator, server, clients - relogins, options.m_chatRate * (clients - relogins) / clients,
                                  options.m_hold, 2, 10);
    PrintChat(under);
    result.m_p99Ms = under.m_p99;
    result.m_sent = under.m_sent;
    result.m_lost = under.m_lost;
    const LoginRun again = RunLogin(generator, clients - relogins, clients, options.m_loginRate, 0);
    PrintLogin("logins paced, during the flood", again);
    result.m_loginWanted = again.m_wanted;
    result.m_loginOk = again.m_ok;
    PrintFlood(attack, NowSeconds() - attack0);
    PrintStats(server);
    sampling.store(false);
    sampler.join();
    result.m_rssMb = double(peakRss.load()) / 1e6;
    std::printf("  during the flood: server RSS peak %.1f MB (%.1f MB before), %u of %u logins, chat p99 %s "
                "(%llu of %llu lines lost)\n",
                result.m_rssMb, result.m_quietRssMb, result.m_loginOk, result.m_loginWanted, Ms(result.m_p99Ms).c_str(),
                (unsigned long long)result.m_lost, (unsigned long long)result.m_sent);
    attack.Stop();
    generator.Stop();
    if (!server.Alive()) result.m_error = "the server process ended during the attack";
    result.m_seconds = NowSeconds() - start;
    std::printf("  step under attack took %.0f s\n", result.m_seconds);
    return result;
}

}  // namespace zq::bench
