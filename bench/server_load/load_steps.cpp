#include "bench/server_load/load_steps.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zq::bench {

double NowSeconds() { return double(SteadyNs()) / 1e9; }

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double OwnRunQueueWaitSeconds() {
    std::error_code ec;
    double total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        uint64_t onCpu = 0, waiting = 0;
        if (in >> onCpu >> waiting) total += double(waiting) / 1e9;
    }
    return total;
}

uint64_t OwnPeakRss() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return uint64_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    }
    return 0;
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }


double WaitIdle(CServerProcess& server, double limit) {
    const double start = NowSeconds();
    double cpu = server.CpuSeconds(), at = start;
    while (NowSeconds() - start < limit) {
        Sleep(0.5);
        const double c = server.CpuSeconds(), t = NowSeconds();
        if (NowSeconds() - start >= 1.0 && (c - cpu) / (t - at) < 0.02) break;
        cpu = c;
        at = t;
    }
    return NowSeconds() - start;
}

std::string FailureText(const LoadTotals& d) {
    std::ostringstream out;
    auto add = [&](uint64_t n, const char* what) {
        if (n) out << (out.tellp() > 0 ? ", " : "") << n << " " << what;
    };
    add(d.m_loginsRefused, "refused (LoginReply result != 0)");
    add(d.m_versionErrors, "VersionError");
    add(d.m_loginTimeouts, "no LoginReply within 15 s");
    add(d.m_connectFailures, "connect failed/timed out");
    add(d.m_descriptorFailures, "out of descriptors (generator)");
    add(d.m_closedByServer, "closed by the server");
    add(d.m_udpConnectRetries, "UDP connect retries");
    return out.str();
}

LoginRun RunLogin(CLoadGenerator& generator, uint32_t from, uint32_t to, double rate, uint32_t window) {
    LoginRun run;
    run.m_wanted = to - from;
    generator.ResetLoginClock();
    generator.TakeLoginLatencies();
    const LoadTotals before = generator.Sum();
    const uint64_t drops0 = CServerProcess::UdpReceiveBufferDrops();
    Plan plan;
    plan.m_kind = PlanKind::kLogin;
    plan.m_from = from;
    plan.m_to = to;
    plan.m_rate = rate;
    plan.m_window = window;
    const double expected = rate > 0 ? run.m_wanted / rate : run.m_wanted / 500.0;
    const double limit = expected * 2 + 60;
    const double start = NowSeconds();
    double lastReport = start;
    const uint64_t generation = generator.Publish(plan);
    while (!generator.AllDone(generation)) {
        if (NowSeconds() - start > limit) {
            run.m_timedOut = true;
            break;
        }
        Sleep(0.05);
        if (NowSeconds() - lastReport >= 20) {
            lastReport = NowSeconds();
            std::printf("    ... %llu of %u logged in after %.0f s\n",
                        (unsigned long long)(generator.Sum().m_loginsOk - before.m_loginsOk), run.m_wanted,
                        lastReport - start);
            std::fflush(stdout);
        }
    }
    run.m_delta = generator.Sum() - before;
    run.m_udpDrops = CServerProcess::UdpReceiveBufferDrops() - drops0;
    run.m_ok = uint32_t(run.m_delta.m_loginsOk);
    const uint64_t first = generator.FirstLoginStartNs(), last = generator.LastLoginDoneNs();
    run.m_seconds = last > first ? double(last - first) / 1e9 : 0;
    run.m_rate = run.m_seconds > 0 ? run.m_ok / run.m_seconds : 0;
    const CLatencyHistogram latency = generator.TakeLoginLatencies();
    run.m_p50 = latency.Percentile(0.50, latency.OnTime() + latency.Late());
    run.m_p99 = latency.Percentile(0.99, latency.OnTime() + latency.Late());
    return run;
}

std::string Ms(double ms) {
    char buffer[32];
    if (ms < 0) return "none (lost lines)";
    std::snprintf(buffer, sizeof buffer, ms < 10 ? "%.2f ms" : "%.1f ms", ms);
    return buffer;
}

ChatRun RunChat(CLoadGenerator& generator, CServerProcess& server, uint32_t active, double rate, double hold,
                uint32_t phase, double grace) {
    ChatRun run;
    run.m_rate = rate;
    generator.SetPhase(phase);
    generator.TakeChatLatencies();
    const LoadTotals before = generator.Sum();
    Plan plan;
    plan.m_kind = PlanKind::kChat;
    plan.m_active = active;
    plan.m_rate = rate;
    plan.m_phase = phase;
    plan.m_startNs = SteadyNs() + 20'000'000;
    plan.m_endNs = plan.m_startNs + uint64_t(hold * 1e9);
    const double cpu0 = server.CpuSeconds(), own0 = OwnCpuSeconds(), wait0Cpu = server.RunQueueWaitSeconds();
    const uint64_t drops0 = CServerProcess::UdpReceiveBufferDrops();
    const double ownWait0 = OwnRunQueueWaitSeconds();
    const uint64_t generation = generator.Publish(plan);
    const double wait0 = NowSeconds();
    while (!generator.AllDone(generation) && NowSeconds() - wait0 < hold + 10) Sleep(0.005);
    const double wall = double(SteadyNs() - plan.m_startNs) / 1e9;
    run.m_serverVcpu = (server.CpuSeconds() - cpu0) / wall;
    run.m_serverWaitShare = (server.RunQueueWaitSeconds() - wait0Cpu) / wall;
    run.m_generatorWait = (OwnRunQueueWaitSeconds() - ownWait0) / wall;
    run.m_generatorVcpu = (OwnCpuSeconds() - own0) / wall;
    run.m_seconds = hold;
    // Grace: a line not in by then counts as lost.
    const uint64_t sent = (generator.Sum() - before).m_msgsSent;
    const double grace0 = NowSeconds();
    while (NowSeconds() - grace0 < grace) {
        const LoadTotals d = generator.Sum() - before;
        if (d.m_msgsReceived - d.m_msgsDuplicate - d.m_msgsStale >= sent) break;
        Sleep(0.01);
    }
    const LoadTotals d = generator.Sum() - before;
    run.m_udpDrops = CServerProcess::UdpReceiveBufferDrops() - drops0;
    const auto byTransport = generator.TakeChatLatencies();
    CLatencyHistogram latency = byTransport[0];
    latency.Merge(byTransport[1]);
    run.m_p99Tcp = byTransport[0].Percentile(0.99, byTransport[0].OnTime() + byTransport[0].Late());
    run.m_p99Udp = byTransport[1].Percentile(0.99, byTransport[1].OnTime() + byTransport[1].Late());
    run.m_sent = d.m_msgsSent;
    run.m_achieved = run.m_sent / hold;
    run.m_onTime = latency.OnTime();
    run.m_late = latency.Late();
    run.m_lost = run.m_sent > run.m_onTime + run.m_late ? run.m_sent - run.m_onTime - run.m_late : 0;
    run.m_p50 = latency.Percentile(0.50, run.m_sent);
    run.m_p99 = latency.Percentile(0.99, run.m_sent);
    run.m_maxMs = latency.MaxMs();
    run.m_minSenderGapMs = double(generator.MinSenderGapNs()) / 1e6;
    run.m_backpressure = d.m_msgsBackpressure;
    const double target = rate * hold;
    run.m_serverBackpressure = double(d.m_msgsBackpressure) > 0.001 * target;
    run.m_generatorBound = !run.m_serverBackpressure && double(run.m_sent) < 0.97 * target;
    run.m_ok = !run.m_generatorBound && !run.m_serverBackpressure && run.m_p99 >= 0 && run.m_p99 < kP99LimitMs &&
               run.m_lost == 0 && run.m_late == 0;
    return run;
}

void PrintChat(const ChatRun& c) {
    std::printf("    rate %7.0f/s: sent %8llu (%7.0f/s)  on time %8llu  late %llu  lost %llu  p50 %s  p99 %s "
                "(TCP %s, UDP %s)  max %s  one sender's lines >= %.0f ms apart  server %.2f vCPU (waited for a CPU %.0f%%)  generator %.2f vCPU (waited %.2f)%s%s%s%s\n",
                c.m_rate, (unsigned long long)c.m_sent, c.m_achieved, (unsigned long long)c.m_onTime,
                (unsigned long long)c.m_late, (unsigned long long)c.m_lost, Ms(c.m_p50).c_str(), Ms(c.m_p99).c_str(),
                Ms(c.m_p99Tcp).c_str(), Ms(c.m_p99Udp).c_str(), Ms(c.m_maxMs).c_str(), c.m_minSenderGapMs, c.m_serverVcpu, 100 * c.m_serverWaitShare, c.m_generatorVcpu, c.m_generatorWait, c.m_ok ? "  ok" : "",
                c.m_generatorBound ? "  [the generator could not send at this rate]" : "",
                c.m_serverBackpressure ? "  [server not taking the input: backpressure]" : "",
                c.m_udpDrops ? ("  [" + std::to_string(c.m_udpDrops) + " UDP datagrams dropped by the kernel, full receive buffers, machine-wide]").c_str() : "");
    std::fflush(stdout);
}

void PrintLogin(const char* what, const LoginRun& r) {
    std::printf("  %s: %u of %u in %.1f s = %.0f logins/s, latency p50 %s p99 %s%s\n", what, r.m_ok, r.m_wanted,
                r.m_seconds, r.m_rate, Ms(r.m_p50).c_str(), Ms(r.m_p99).c_str(), r.m_timedOut ? " (timed out)" : "");
    const std::string failures = FailureText(r.m_delta);
    if (!failures.empty()) std::printf("    failures/events: %s\n", failures.c_str());
    if (r.m_udpDrops)
        std::printf("    %llu UDP datagrams dropped by the kernel meanwhile (full receive buffers, machine-wide)\n",
                    (unsigned long long)r.m_udpDrops);
    std::fflush(stdout);
}

void PrintStats(CServerProcess& server) {
    const std::string stats = server.Stats();
    if (stats.empty()) {
        std::printf("  server /stats: no answer\n");
        return;
    }
    std::printf("  server /stats: online %lld, tcp_links %lld, udp_links %lld, logins %lld, refused %lld, "
                "relayed %lld, offline_stored %lld, dropped spoofed/unauthenticated %lld/%lld\n",
                (long long)server.Counter(stats, "online"), (long long)server.Counter(stats, "tcp_links"),
                (long long)server.Counter(stats, "udp_links"), (long long)server.Counter(stats, "logins"),
                (long long)server.Counter(stats, "logins_refused"), (long long)server.Counter(stats, "relayed"),
                (long long)server.Counter(stats, "offline_stored"), (long long)server.Counter(stats, "dropped_spoofed"),
                (long long)server.Counter(stats, "dropped_unauthenticated"));
}

}  // namespace zq::bench
