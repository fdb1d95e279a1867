#pragma once
// The measuring steps every run of server_load is made of: a login wave, a chat rate held for a while,
// waiting for the server to go quiet, and their printouts.
#include <cstdint>
#include <string>

#include "bench/server_load/load_generator.h"
#include "bench/server_load/server_process.h"

namespace zq::bench {

inline constexpr double kP99LimitMs = 100;

struct LoginRun {
    uint32_t m_wanted = 0, m_ok = 0;
    uint64_t m_udpDrops = 0;
    double m_rate = 0, m_seconds = 0, m_p50 = 0, m_p99 = 0;
    LoadTotals m_delta;
    bool m_timedOut = false;
};

struct ChatRun {
    double m_rate = 0, m_achieved = 0, m_seconds = 0;
    uint64_t m_sent = 0, m_onTime = 0, m_late = 0, m_lost = 0;
    double m_p50 = 0, m_p99 = 0, m_maxMs = 0, m_serverVcpu = 0, m_generatorVcpu = 0;
    double m_p99Tcp = 0, m_p99Udp = 0;  // of the lines delivered, by the receiver's transport
    double m_serverWaitShare = 0;       // of the wall time, the server waited for a CPU
    uint64_t m_udpDrops = 0;            // kernel receive-buffer drops, machine-wide
    double m_generatorWait = 0;         // generator threads' CPU wait per wall second, summed
    double m_minSenderGapMs = 0;        // shortest time between two lines of one sender (0: none sent two)
    uint64_t m_backpressure = 0;
    bool m_generatorBound = false, m_serverBackpressure = false, m_ok = false;
};
double NowSeconds();
void Sleep(double seconds);
double OwnCpuSeconds();
// Seconds the generator's threads waited for a CPU, summed.
double OwnRunQueueWaitSeconds();
uint64_t OwnPeakRss();
// Waits until the server has used under 2% of a vCPU for half a second (at most `limit` seconds).
double WaitIdle(CServerProcess& server, double limit);
std::string FailureText(const LoadTotals& d);
// Logs clients [from, to) in at `rate` per second (0: unpaced, `window` attempts in flight per thread).
LoginRun RunLogin(CLoadGenerator& generator, uint32_t from, uint32_t to, double rate, uint32_t window);
// Clients [0, active) send `rate` lines per second for `hold` seconds; a line not in `grace` seconds after the
// end of sending counts as lost.
ChatRun RunChat(CLoadGenerator& generator, CServerProcess& server, uint32_t active, double rate, double hold,
                uint32_t phase, double grace = 1.2);
// "12.3 ms"; a latency that is no figure (-1: lost lines reach the percentile) says so.
std::string Ms(double ms);
void PrintChat(const ChatRun& c);
void PrintLogin(const char* what, const LoginRun& r);
void PrintStats(CServerProcess& server);

}  // namespace zq::bench
