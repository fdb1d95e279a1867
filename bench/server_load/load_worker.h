#pragma once
// One generator thread: its share of the simulated clients (index k with k % threads == its number), one
// epoll set over their TCP sockets and its one UDP socket, which carries all its UDP clients.
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/server_load/latency_histogram.h"
#include "bench/server_load/load_shared.h"
#include "bench/server_load/udp_client_link.h"

namespace zq {
class CPackage;
}

namespace zq::bench {

class CLoadWorker {
public:
    CLoadWorker(LoadShared& shared, uint32_t number);
    ~CLoadWorker();
    CLoadWorker(const CLoadWorker&) = delete;
    CLoadWorker& operator=(const CLoadWorker&) = delete;

    // Opens the epoll set and the UDP socket; empty on success, else what failed.
    std::string Open();
    void Run();

    WorkerCounters& Counters() { return m_counters; }
    // Moves the latencies gathered so far into `into` and starts afresh; chat lines by the receiver's
    // transport (0 TCP, 1 UDP).
    void TakeChatLatencies(CLatencyHistogram (&into)[2]);
    void TakeLoginLatencies(CLatencyHistogram& into);
    // Clients of this thread that are logged in now.
    uint32_t OnlineCount() const { return m_onlineCount.load(std::memory_order_relaxed); }

private:
    enum ClientState : uint8_t { kOff, kConnecting, kLoggingIn, kOnline };

    struct Client {
        std::unique_ptr<CUdpClientLink> m_link;  // UDP clients while connected
        std::vector<uint8_t> m_in;               // TCP: bytes of an incomplete frame
        std::vector<uint8_t> m_out;              // TCP: bytes the socket did not take yet
        uint64_t m_startNs = 0;                  // when the current login attempt started
        uint64_t m_lastLineNs = 0;               // when it last sent a chat line
        int m_fd = -1;
        int32_t m_sequence = 0;  // InstantMessage counter, from 1
        uint8_t m_state = kOff;
        uint8_t m_attempts = 0;
        bool m_pendingLogin = false;  // counted in the current login plan
        bool m_watchingOut = false;
    };

    struct OutDatagram {
        uint32_t m_source = 0;
        uint16_t m_length = 0;
        uint8_t m_bytes[kMaxDataDatagram];
    };

    uint32_t GlobalIndex(uint32_t local) const { return local * m_shared.m_threads + m_number; }

    void CheckPlan(uint64_t now);
    void DoLoginWork(uint64_t now);
    void DoChatWork(uint64_t now);
    void Periodic(uint64_t now);

    void StartLogin(uint32_t local, uint64_t now);
    void StartTcp(uint32_t local);
    void StartUdp(uint32_t local);
    void SendLoginRequest(uint32_t local);
    void LoginSucceeded(uint32_t local, uint64_t now);
    void LoginFailed(uint32_t local, std::atomic<uint64_t>& reason);
    void Disconnect(uint32_t local, bool sendClose);

    void OnTcpEvent(uint32_t local, uint32_t events);
    void ReadTcp(uint32_t local);
    void FlushTcp(uint32_t local);
    void WatchOut(uint32_t local, bool on);
    void ReadUdp();
    void OnFrame(uint32_t local, CPackage& frame);
    void OnInstantMessage(uint32_t local, CPackage& frame);

    // False when the client cannot take the frame now (not connected or its output is backed up).
    bool SendFrame(uint32_t local, CPackage& frame);
    void Emit(uint32_t source, const uint8_t* bytes, size_t length);
    void FlushUdp();
    uint32_t Random() {
        m_random ^= m_random << 13;
        m_random ^= m_random >> 17;
        m_random ^= m_random << 5;
        return m_random;
    }
    uint32_t ClockMs(uint64_t now) const { return uint32_t(now / 1'000'000); }

    LoadShared& m_shared;
    const uint32_t m_number;
    WorkerCounters m_counters;
    int m_epoll = -1;
    int m_udp = -1;
    uint16_t m_udpPort = 0;
    std::vector<Client> m_clients;  // by local index
    std::atomic<uint32_t> m_onlineCount{0};
    uint32_t m_clock = 0;  // ms of the steady clock, for the UDP links
    uint32_t m_random;

    Plan m_plan;
    std::vector<uint32_t> m_todo;       // login plan: local indices in order
    size_t m_todoNext = 0;
    std::vector<uint32_t> m_attempting;  // local indices with a login in progress (some may have ended)
    uint32_t m_inFlight = 0;
    double m_tokens = 0;
    uint64_t m_lastTokenNs = 0;
    bool m_planDone = true;
    uint32_t m_messageCounter = 0;
    uint32_t m_messageCapacity = 0;  // message ids this thread may use in the current chat
    std::vector<uint32_t> m_senders;  // chat: local indices in the order they take turns
    uint32_t m_nextSender = 0;

    uint64_t m_lastPendingCheck = 0, m_lastUdpWalk = 0;

    std::vector<OutDatagram> m_outQueue;
    size_t m_outCount = 0;
    std::vector<uint8_t> m_readBuffer;

    std::mutex m_histogramMutex;
    CLatencyHistogram m_chatLatency[2], m_loginLatency;
};

uint64_t SteadyNs();

}  // namespace zq::bench
