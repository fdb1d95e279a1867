#pragma once
// The simulated clients, spread over a few threads (CLoadWorker), driven by plans from the main thread.
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_load/latency_histogram.h"
#include "bench/server_load/load_shared.h"
#include "bench/server_load/load_worker.h"

namespace zq::bench {

class CLoadGenerator {
public:
    CLoadGenerator() = default;
    ~CLoadGenerator();
    CLoadGenerator(const CLoadGenerator&) = delete;
    CLoadGenerator& operator=(const CLoadGenerator&) = delete;

    // `messageIds`: how many chat lines one rate may send at most. Empty on success.
    std::string Open(std::vector<UserRecord> users, uint32_t threads, uint32_t tcpLimit, uint16_t tcpPort,
                     uint16_t udpPort, uint32_t messageIds);
    void Start();
    // Every link is closed (UDP links with a close datagram) when the threads end.
    void Stop();

    // Hands a plan to every thread; returns its generation.
    uint64_t Publish(Plan plan);
    bool AllDone(uint64_t generation);
    void SetPhase(uint32_t phase) { m_shared.m_currentPhase.store(phase); }

    LoadTotals Sum();
    uint32_t Online();
    void ResetLoginClock();
    uint64_t FirstLoginStartNs();
    uint64_t LastLoginDoneNs();
    // The shortest gap between two chat lines of one sender in the last chat plan; 0 when none sent two.
    uint64_t MinSenderGapNs();
    // [0]: lines received over TCP, [1]: over UDP.
    std::array<CLatencyHistogram, 2> TakeChatLatencies();
    CLatencyHistogram TakeLoginLatencies();

    const LoadShared& Shared() const { return m_shared; }

private:
    LoadShared m_shared;
    std::vector<std::unique_ptr<CLoadWorker>> m_workers;
    std::vector<std::thread> m_threads;
};

}  // namespace zq::bench
