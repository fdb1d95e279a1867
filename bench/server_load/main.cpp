// server_load: how many idle clients zq-server holds, what each costs it in memory, and the chat rate it
// carries with p99 delivery under 100 ms, at 1,000, 10,000 and 100,000 clients (TCP and reliable UDP).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/headline.h"
#include "bench/server_load/attack_step.h"
#include "bench/server_load/load_generator.h"
#include "bench/server_load/load_steps.h"
#include "bench/server_load/server_process.h"
#include "bench/server_load/udp_endpoints.h"

namespace zq::bench {
namespace {

constexpr uint32_t kFdMargin = 150;
// Comes to 50,000 clients per vCPU, the figure the step summary also prints as text. A server that
// holds 10,000 clients on 0.25 vCPU has 40,000 per vCPU, a ratio of 0.80.
constexpr double kEjabberdClientsPerVcpu = 2'000'000.0 / 40.0;
constexpr double kTigaseBytesPerConnection = 20'000;

struct Options {
    std::string m_server;
    bool m_quick = false;
    uint32_t m_maxClients = 100'000;
    uint32_t m_threads = 4;
    double m_loginRate = 550;
    double m_holdSeconds = 3;
    uint32_t m_unpacedSample = 20'000;
    bool m_keepData = false;
    double m_senderRate = 1;  // lines per second one client sends at most
    bool m_attack = true, m_attackOnly = false;
};

// What one client count gave. m_best is the last rate that passed and means something only with
// m_haveBest; m_last is the last rate tried, passed or not, and explains why the climb ended.
struct StepResult {
    uint32_t m_clients = 0, m_tcp = 0, m_udp = 0, m_online = 0;
    LoginRun m_paced, m_unpaced;
    uint64_t m_rss = 0;
    double m_bytesPerClient = 0, m_idleVcpu = 0;
    bool m_haveBest = false, m_boundByGenerator = false;
    ChatRun m_best, m_last;
    bool m_held = false;
};

// Resolves the server relative to this executable, not to the working directory: a binary in
// /b/bench/server_load leads to /b/server/zq-server. If the link cannot be read, the bare name is
// returned, and Run's access() check then looks for it in the working directory, since access()
// does not search PATH.
std::string DefaultServerPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "zq-server";
    return (self.parent_path() / "../../server/zq-server").lexically_normal().string();
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--quick") {
            options.m_quick = true;
        } else if (a == "--keep-data") {
            options.m_keepData = true;
        } else if (a == "--attack-only") {
            options.m_attackOnly = true;
        } else if (a == "--no-attack") {
            options.m_attack = false;
        } else if (a == "--sender-rate" && (v = value())) {
            options.m_senderRate = std::clamp(std::strtod(v, nullptr), 0.01, 100.0);
        } else if (a == "--server" && (v = value())) {
            options.m_server = v;
        } else if (a == "--max-clients" && (v = value())) {
            options.m_maxClients = uint32_t(std::strtoul(v, nullptr, 10));
        } else if (a == "--threads" && (v = value())) {
            options.m_threads = std::clamp<uint32_t>(uint32_t(std::strtoul(v, nullptr, 10)), 1, 64);
        } else if (a == "--login-rate" && (v = value())) {
            options.m_loginRate = std::max(1.0, std::strtod(v, nullptr));
        } else if (a == "--hold" && (v = value())) {
            options.m_holdSeconds = std::clamp(std::strtod(v, nullptr), 0.5, 30.0);
        } else {
            std::fprintf(stderr,
                         "usage: server_load [--server PATH] [--quick] [--max-clients N] [--threads N]\n"
                         "                   [--login-rate R] [--hold SECONDS] [--sender-rate R] [--keep-data]\n"
                         "                   [--attack-only | --no-attack]\n");
            return false;
        }
    }
    if (options.m_maxClients < 20) options.m_maxClients = 20;  // the ring needs 18 friends
    return true;
}

// Appends one record per "id ticket" pair and stops at the first pair it cannot read. The result
// only tells whether the file opened; Run compares the number of records with the number seeded,
// which catches a short file too. The order of lines becomes the client index, so it must be kept.
bool ReadTickets(const std::string& path, std::vector<UserRecord>& users) {
    std::ifstream in(path);
    if (!in) return false;
    int64_t id = 0;
    uint64_t ticket = 0;
    while (in >> id >> ticket) users.push_back({int32_t(id), uint32_t(ticket)});
    return true;
}

// Keeps a sliding window of 15 lines while reading, so a long log does not pile up in memory. A
// file that cannot be opened yields just the heading. Call it before the data directory is
// removed.
void PrintTail(const std::string& path, const char* what) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
        if (lines.size() > 15) lines.erase(lines.begin());
    }
    std::printf("%s (last lines of %s):\n", what, path.c_str());
    for (const std::string& l : lines) std::printf("  | %s\n", l.c_str());
}

// What ended the climb of one step, from its last rate.
std::string LimitText(const ChatRun& c, double highestRate) {
    char text[320];
    if (c.m_ok) {
        std::snprintf(text, sizeof text, "nothing: %.0f/s is the highest rate tried (clients x lines per sender)", highestRate);
    } else if (c.m_generatorBound) {
        std::snprintf(text, sizeof text,
                      "the generator: it sent only %.0f of %.0f msgs/s (%.2f vCPU), the server was not the limit",
                      c.m_achieved, c.m_rate, c.m_generatorVcpu);
    } else if (c.m_serverBackpressure) {
        std::snprintf(text, sizeof text, "the server stopped taking input at %.0f/s (%llu sends found its links full)",
                      c.m_rate, (unsigned long long)c.m_backpressure);
    } else {
        const double busy = c.m_serverVcpu + c.m_serverWaitShare;
        std::snprintf(text, sizeof text, "at %.0f/s p99 %s, %llu late, %llu lost; server %.2f vCPU + %.0f%% waiting for a CPU%s",
                      c.m_rate, Ms(c.m_p99).c_str(), (unsigned long long)c.m_late, (unsigned long long)c.m_lost,
                      c.m_serverVcpu, 100 * c.m_serverWaitShare,
                      busy > 0.9 ? " = its event-loop thread saturated"
                      : c.m_generatorWait > 0.2 ? "; the generator's threads waited for CPUs (shared machine)" : "");
    }
    return text;
}


int Run(const Options& options) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string serverPath = options.m_server.empty() ? DefaultServerPath() : options.m_server;
    if (access(serverPath.c_str(), X_OK) != 0) {
        std::printf("error: zq-server not found at %s (build the zq-server target or pass --server PATH)\n",
                    serverPath.c_str());
        return 2;
    }
    // Descriptors: the soft limit goes to the hard one; the server inherits it.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    const bool unlimited = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 100'000'000;

    const std::string routing = CheckPktinfoRouting();
    if (!routing.empty()) {
        std::printf("error: simulated UDP clients need one socket to send from and receive at many 127/8 "
                    "addresses (IP_PKTINFO): %s\n", routing.c_str());
        return 2;
    }

    std::vector<uint32_t> steps = options.m_quick ? std::vector<uint32_t>{200, 1000}
                                                  : std::vector<uint32_t>{1000, 10'000, 100'000};
    std::vector<double> rates = options.m_quick
                                    ? std::vector<double>{1000, 2000, 5000}
                                    : std::vector<double>{1000, 2000, 5000, 10'000, 15'000, 20'000, 30'000, 50'000,
                                                          100'000, 150'000, 200'000};
    const double hold = options.m_quick ? std::min(options.m_holdSeconds, 2.0) : options.m_holdSeconds;
    std::erase_if(steps, [&](uint32_t s) { return s > options.m_maxClients; });
    if (steps.empty() || (steps.back() < options.m_maxClients && options.m_maxClients < (options.m_quick ? 1000u : 100'000u)))
        steps.push_back(options.m_maxClients);
    // The step under attack runs on a server of its own: 10,000 real clients beside 1,000 flooding sources.
    AttackStepOptions attack;
    attack.m_threads = options.m_threads;
    attack.m_loginRate = options.m_loginRate;
    attack.m_fdLimit = unlimited ? 1'000'000 : uint32_t(std::min<rlim_t>(limit.rlim_cur, 1'000'000));
    attack.m_flood.m_pieceLinksPerSource = 1;
    attack.m_flood.m_datagramRate = 60'000;
    if (options.m_quick) {
        attack.m_clients = 2'000;
        attack.m_relogins = 500;
        attack.m_hold = 3;
        attack.m_ramp = 6;
        attack.m_flood.m_sources = 200;
        attack.m_flood.m_tcpPerSource = 2;
        attack.m_flood.m_udpPorts = 100;
        attack.m_flood.m_datagramRate = 20'000;
    }
    attack.m_relogins = std::min(attack.m_relogins, attack.m_clients);
    // Half of what the clients may send: the chat goes on at a pace people type.
    attack.m_chatRate = attack.m_clients * options.m_senderRate / 2;
    const bool runAttack = options.m_attack || options.m_attackOnly;
    const uint32_t largest = options.m_attackOnly ? attack.m_clients : steps.back();
    const uint32_t seedCount = std::max(largest, runAttack ? attack.m_clients : 0u);

    const uint32_t half = (largest + 1) / 2;
    const uint32_t tcpCap = unlimited ? half : uint32_t(limit.rlim_cur > kFdMargin ? limit.rlim_cur - kFdMargin : 0);
    const uint32_t tcpLimit = std::min(half, tcpCap);
    std::printf("server_load: zq-server %s\n", serverPath.c_str());
    if (!options.m_attackOnly) {
        std::printf("steps:");
        for (uint32_t s : steps) std::printf(" %u", s);
        std::printf(" clients; logins paced at %.0f/s; chat rates up to %.0f/s and %.2f lines/s per sender, each held "
                    "%.1f s; %u generator threads\n",
                    options.m_loginRate, rates.back(), options.m_senderRate, hold, options.m_threads);
    }
    if (runAttack)
        std::printf("then a step under attack with %u real clients on a server of its own\n", attack.m_clients);
    std::printf("simulated UDP clients: one socket per thread, a distinct 127/8 source address per client (IP_PKTINFO check passed)\n");
    if (tcpLimit < half && !options.m_attackOnly) {
        std::printf("note: the descriptor hard limit is %llu per process (the server has the same), so TCP is capped at "
                    "%u links (limit - %u for the server's own descriptors); at %u clients %u use TCP and %u UDP "
                    "instead of half and half\n",
                    (unsigned long long)limit.rlim_cur, tcpLimit, kFdMargin, largest, tcpLimit, largest - tcpLimit);
    }

    char dirTemplate[] = "/tmp/zq-server-load-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::printf("error: mkdtemp: %s\n", strerror(errno));
        return 2;
    }
    const std::string dir = dirTemplate;
    const std::string ticketsPath = dir + "/tickets.txt";
    CServerProcess server(serverPath);
    auto cleanup = [&] {
        if (!options.m_keepData) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        } else {
            std::printf("data kept in %s\n", dir.c_str());
        }
    };

    double t0 = NowSeconds();
    const int seeded = server.RunCommand({"seed", "--data", dir, "--users", std::to_string(seedCount), "--friends", "18",
                                          "--password", "load-password", "--tickets", ticketsPath},
                                         dir + "/seed.log");
    if (seeded != 0) {
        std::printf("error: zq-server seed exited with %d\n", seeded);
        PrintTail(dir + "/seed.log", "seed output");
        cleanup();
        return 1;
    }
    std::vector<UserRecord> users;
    ReadTickets(ticketsPath, users);
    std::printf("seed: %u users with 18 friends each in %.1f s\n", uint32_t(users.size()), NowSeconds() - t0);
    if (users.size() != seedCount) {
        std::printf("error: the tickets file %s has %zu entries, wanted %u\n", ticketsPath.c_str(), users.size(), seedCount);
        cleanup();
        return 1;
    }
    for (size_t i = 1; i < users.size(); ++i) {
        if (users[i].m_id != users[0].m_id + int32_t(i)) {
            std::printf("warning: user ids are not consecutive (line %zu: %d after %d); friends are taken by line order\n",
                        i + 1, users[i].m_id, users[i - 1].m_id);
            break;
        }
    }

    std::string error;
    std::vector<StepResult> results;
    if (!options.m_attackOnly) {
        t0 = NowSeconds();
        if (!server.Start(dir, dir + "/server.log", 120, error)) {
            std::printf("error: zq-server serve: %s\n", error.c_str());
            PrintTail(dir + "/server.log", "server output");
            cleanup();
            return 1;
        }
        std::printf("server: pid %d, ready in %.1f s, tcp=%u udp=%u http=%u\n", int(server.Pid()), NowSeconds() - t0,
                    server.TcpPort(), server.UdpPort(), server.HttpPort());
        WaitIdle(server, 5);
        const uint64_t rssBase = server.RssBytes();
        std::printf("server RSS before any client: %.1f MB\n", double(rssBase) / 1e6);

        const uint32_t messageIds = uint32_t(rates.back() * hold * 1.2) + 64 * options.m_threads;
        CLoadGenerator generator;
        error = generator.Open(users, options.m_threads, tcpLimit, server.TcpPort(), server.UdpPort(), messageIds);
        if (!error.empty()) {
            std::printf("error: generator: %s\n", error.c_str());
            cleanup();
            return 1;
        }
        generator.Start();

        uint32_t connected = 0;
        uint32_t phase = 0;
        const LoadTotals runStart = generator.Sum();
        for (size_t s = 0; s < steps.size(); ++s) {
            const uint32_t n = steps[s];
            StepResult r;
            r.m_clients = n;
            r.m_tcp = std::min((n + 1) / 2, tcpLimit);
            r.m_udp = n - r.m_tcp;
            std::printf("\n== step %zu: %u clients (%u TCP, %u UDP) ==\n", s + 1, n, r.m_tcp, r.m_udp);
            r.m_paced = RunLogin(generator, connected, n, options.m_loginRate, 0);
            PrintLogin("logins paced", r.m_paced);
            connected = n;
            const double idle = WaitIdle(server, 20);
            r.m_online = generator.Online();
            r.m_rss = server.RssBytes();
            r.m_bytesPerClient = r.m_online ? (double(r.m_rss) - double(rssBase)) / r.m_online : 0;
            std::printf("  idle after %.1f s: %u clients connected, server RSS %.1f MB, %.0f bytes per idle client\n", idle,
                        r.m_online, double(r.m_rss) / 1e6, r.m_bytesPerClient);
            PrintStats(server);

            // Once the paced logins hold: log a sample of this step's clients out and in again, unpaced.
            const uint32_t first = s == 0 ? 0 : steps[s - 1];
            const uint32_t sample = std::min(n - first, options.m_unpacedSample);
            Plan logout;
            logout.m_kind = PlanKind::kLogout;
            logout.m_from = first;
            logout.m_to = first + sample;
            const uint64_t g = generator.Publish(logout);
            while (!generator.AllDone(g)) Sleep(0.01);
            const double wait0 = NowSeconds();
            const int64_t target = int64_t(generator.Online());
            while (NowSeconds() - wait0 < 10) {
                const int64_t online = CServerProcess::Counter(server.Stats(), "online");
                if (online < 0 || online <= target) break;
                Sleep(0.1);
            }
            r.m_unpaced = RunLogin(generator, first, first + sample, 0, 256);
            PrintLogin("logins unpaced (re-login of a sample)", r.m_unpaced);
            WaitIdle(server, 20);
            r.m_online = generator.Online();

            // Idle cost: server CPU over two quiet seconds (keep-alives only).
            const double c0 = server.CpuSeconds(), w0 = NowSeconds();
            Sleep(2);
            r.m_idleVcpu = (server.CpuSeconds() - c0) / (NowSeconds() - w0);

            // Rates are spread over every client, none above what one person sends (per-sender limits).
        std::vector<double> ladder;
        const double cap = n * options.m_senderRate;
        for (double rate : rates)
            if (rate < cap) ladder.push_back(rate);
        ladder.push_back(std::min(cap, rates.back()));
        for (double rate : ladder) {
                const ChatRun c = RunChat(generator, server, n, rate, hold, ++phase);
                PrintChat(c);
                r.m_last = c;
                if (c.m_ok) {
                    r.m_best = c;
                    r.m_haveBest = true;
                }
                if (!c.m_ok) {
                    r.m_boundByGenerator = c.m_generatorBound;
                    break;
                }
                if (!server.Alive()) break;
            }
            if (!r.m_last.m_ok && !r.m_last.m_generatorBound) WaitIdle(server, 10);
            r.m_online = generator.Online();
            r.m_held = r.m_haveBest;

            const double bestVcpu = r.m_haveBest ? r.m_best.m_serverVcpu : 0;
            std::printf("  -- step %zu summary --\n", s + 1);
            std::printf("  clients connected            : %u of %u (%u TCP, %u UDP)\n", r.m_online, n, r.m_tcp, r.m_udp);
            std::printf("  login rate paced             : %.0f/s (wanted %.0f/s)\n", r.m_paced.m_rate, options.m_loginRate);
            std::printf("  login rate unpaced           : %.0f/s (%u re-logins)\n", r.m_unpaced.m_rate, r.m_unpaced.m_wanted);
            std::printf("  RSS per idle client          : %.0f bytes (Tigase ~20 kB per connection: ratio %.3f)\n",
                        r.m_bytesPerClient, r.m_bytesPerClient / kTigaseBytesPerConnection);
            std::printf("  server vCPU when idle        : %.3f\n", r.m_idleVcpu);
            if (r.m_haveBest) {
                std::printf("  highest rate with p99<100 ms : %.0f msgs/s (p99 %s)%s\n", r.m_best.m_rate,
                            Ms(r.m_best.m_p99).c_str(),
                            r.m_boundByGenerator ? "  [bounded by the generator, not the server]"
                            : r.m_best.m_rate == ladder.back() ? "  [the highest rate tried at this size]" : "");
                std::printf("  server vCPU at that rate     : %.2f (and %.0f%% of the time waiting for a CPU)\n", bestVcpu,
                            100 * r.m_best.m_serverWaitShare);
                if (bestVcpu > 0) {
                    const double perVcpu = n / bestVcpu;
                    std::printf("  clients per vCPU             : %.0f (ejabberd 2,000,000 on 40 vCPUs = 50,000: ratio %.2f)\n",
                                perVcpu, perVcpu / kEjabberdClientsPerVcpu);
                    std::printf("  msgs/s per vCPU              : %.0f\n", r.m_best.m_rate / bestVcpu);
                }
            } else {
                std::printf("  highest rate with p99<100 ms : none (the lowest rate, %.0f/s, already failed)\n", ladder.front());
            }
            std::printf("  limited by                   : %s\n", LimitText(r.m_last, ladder.back()).c_str());
            results.push_back(r);
            if (!server.Alive()) {
                std::printf("error: the server process ended during step %zu\n", s + 1);
                PrintTail(dir + "/server.log", "server output");
                break;
            }
        }

        const LoadTotals whole = generator.Sum() - runStart;
        PrintStats(server);
        // Every client leaves at once; then the server is stopped on its own, so the two are timed apart.
        const uint32_t leaving = generator.Online();
        const uint64_t drops0 = CServerProcess::UdpReceiveBufferDrops();
        const double leave0 = NowSeconds();
        generator.Stop();
        int64_t stillOnline = -1;
        while (NowSeconds() - leave0 < 60) {
            stillOnline = CServerProcess::Counter(server.Stats(), "online");
            if (stillOnline <= 0) break;
            Sleep(0.1);
        }
        std::printf("all %u clients left at once: server online count %lld after %.1f s "
                    "(%llu UDP datagrams dropped by the kernel meanwhile, machine-wide)\n",
                    leaving, (long long)stillOnline, NowSeconds() - leave0,
                    (unsigned long long)(CServerProcess::UdpReceiveBufferDrops() - drops0));
        std::printf("generator peak RSS: %.0f MB\n", double(OwnPeakRss()) / 1e6);
        std::printf("\ngenerator totals: %llu presence frames, %llu message acks received, %llu other frames, %llu bad frames, "
                    "%llu stray datagrams, %llu datagrams after a client closed, %llu UDP send failures, %llu links closed by the server, %llu UDP links silent > 180 s, "
                    "%llu lines to the wrong receiver, %llu duplicate lines\n",
                    (unsigned long long)whole.m_presenceFrames, (unsigned long long)whole.m_acksReceived,
                    (unsigned long long)whole.m_otherFrames, (unsigned long long)whole.m_badFrames,
                    (unsigned long long)whole.m_udpStrayDatagrams, (unsigned long long)whole.m_udpAfterClose, (unsigned long long)whole.m_udpSendFailures,
                    (unsigned long long)whole.m_closedByServer, (unsigned long long)whole.m_udpSilent,
                    (unsigned long long)whole.m_msgsWrongReceiver, (unsigned long long)whole.m_msgsDuplicate);
        const double stop0 = NowSeconds();
        const std::string stopped = server.Stop(60);
        std::printf("server stop (SIGTERM): %s after %.1f s\n", stopped.c_str(), NowSeconds() - stop0);
    }

    AttackStepResult attackResult;
    if (runAttack) {
        CServerProcess attackServer(serverPath);
        t0 = NowSeconds();
        if (!attackServer.Start(dir, dir + "/server-attack.log", 120, error)) {
            std::printf("error: zq-server serve: %s\n", error.c_str());
            PrintTail(dir + "/server-attack.log", "server output");
            cleanup();
            return 1;
        }
        std::printf("\nserver for the step under attack: pid %d, ready in %.1f s, tcp=%u udp=%u http=%u\n",
                    int(attackServer.Pid()), NowSeconds() - t0, attackServer.TcpPort(), attackServer.UdpPort(),
                    attackServer.HttpPort());
        WaitIdle(attackServer, 5);
        attackResult = RunAttackStep(attackServer, users, attack);
        if (!attackResult.m_error.empty()) PrintTail(dir + "/server-attack.log", "server output");
        const std::string stopped = attackServer.Stop(60);
        std::printf("server stop (SIGTERM): %s\n", stopped.c_str());
    }
    cleanup();

    uint64_t clientsHeld = 0, maxRate = 0, bytesPerClient = 0;
    for (const StepResult& r : results) {
        if (r.m_haveBest) maxRate = std::max(maxRate, uint64_t(r.m_best.m_rate));
        if (r.m_held && r.m_online >= clientsHeld) {
            clientsHeld = r.m_online;
            bytesPerClient = uint64_t(std::llround(std::max(0.0, r.m_bytesPerClient)));
        }
    }
    // Headlines last; a figure that could not be measured is named with the reason instead, and the run fails.
    std::printf("\n");
    CHeadlines headlines;
    if (!options.m_attackOnly) {
        std::printf("clients_held: %llu\n", (unsigned long long)clientsHeld);
        std::printf("max_msgs_per_s: %llu\n", (unsigned long long)maxRate);
        std::printf("bytes_per_idle_client: %llu\n", (unsigned long long)bytesPerClient);
    }
    if (runAttack && !attackResult.m_error.empty()) {
        for (const char* name : {"attack_rss_mb", "attack_login_ok", "attack_p99_ms"})
            headlines.Missing(name, attackResult.m_error);
    } else if (runAttack) {
        const AttackStepResult& a = attackResult;
        headlines.Figure("attack_rss_mb", a.m_rssMb > 0 ? a.m_rssMb : -1, "%.1f", "the server's memory could not be read");
        headlines.Figure("attack_login_ok", a.m_loginWanted ? double(a.m_loginOk) / a.m_loginWanted : -1, "%.3f",
                         "no login was tried during the attack");
        headlines.Figure("attack_p99_ms", a.m_sent ? a.m_p99Ms : -1, "%.2f",
                         a.m_sent ? std::to_string(a.m_lost) + " of " + std::to_string(a.m_sent) +
                                        " chat lines under attack were lost, more than 1%"
                                  : "no chat line could be sent under attack");
    }
    return headlines.ExitCode();
}

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    zq::bench::Options options;
    // Bad arguments share exit code 2 with an unusable setup.
    if (!zq::bench::ParseOptions(argc, argv, options)) return 2;
    return zq::bench::Run(options);
}
