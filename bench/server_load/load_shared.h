#pragma once
// What the generator threads share: the seeded users, the plan the main thread publishes, the presence
// flags chat targets are picked by, and the per-message delivery marks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zq::bench {

struct UserRecord {
    int32_t m_id = 0;
    uint32_t m_ticket = 0;
};

enum class PlanKind : uint8_t { kIdle, kLogin, kLogout, kChat };

struct Plan {
    uint64_t m_generation = 0;
    PlanKind m_kind = PlanKind::kIdle;
    uint32_t m_from = 0, m_to = 0;  // client index range of a login or logout
    double m_rate = 0;              // all threads together: logins/s (0: unpaced) or messages/s
    uint32_t m_window = 0;          // unpaced login: attempts in flight per thread
    uint32_t m_active = 0;          // chat: clients [0, active) take part
    uint32_t m_phase = 0;           // chat: carried in each text, so stragglers of older rates are told apart
    uint64_t m_startNs = 0, m_endNs = 0;  // chat: the sending window
};

struct LoadShared {
    std::vector<UserRecord> m_users;  // index = client index; friends are the 9 on each side around the ring
    uint32_t m_threads = 4;
    uint32_t m_tcpLimit = 0;  // client k uses TCP when k is even and k / 2 < this
    uint16_t m_serverTcpPort = 0, m_serverUdpPort = 0;
    std::unique_ptr<std::atomic<uint8_t>[]> m_online;
    // Message id -> the phase in which it was first delivered.
    std::unique_ptr<std::atomic<uint32_t>[]> m_delivered;
    uint32_t m_deliveredSize = 0;
    std::atomic<uint32_t> m_currentPhase{0};

    std::mutex m_planMutex;
    Plan m_plan;
    std::atomic<uint64_t> m_planGeneration{0};
    std::atomic<bool> m_stop{false};

    bool IsTcp(uint32_t k) const { return k % 2 == 0 && k / 2 < m_tcpLimit; }
};

// The counters every thread keeps, cumulative; the main thread sums them and works with differences.
#define ZQ_LOAD_COUNTERS(X)                                                                          \
    X(m_loginsOk) X(m_loginsRefused) X(m_versionErrors) X(m_loginTimeouts) X(m_connectFailures)      \
    X(m_udpConnectRetries) X(m_descriptorFailures) X(m_closedByServer) X(m_udpSilent) X(m_badFrames) \
    X(m_msgsSent) X(m_msgsBackpressure) X(m_msgsNoTarget) X(m_msgsCapacity) X(m_msgsReceived)        \
    X(m_msgsDuplicate) X(m_msgsStale) X(m_msgsWrongReceiver) X(m_acksReceived) X(m_presenceFrames)   \
    X(m_otherFrames) X(m_udpSendFailures) X(m_udpStrayDatagrams) X(m_udpAfterClose)

struct WorkerCounters {
#define ZQ_ATOMIC_COUNTER(name) std::atomic<uint64_t> name{0};
    ZQ_LOAD_COUNTERS(ZQ_ATOMIC_COUNTER)
#undef ZQ_ATOMIC_COUNTER
    std::atomic<uint64_t> m_firstLoginStartNs{0}, m_lastLoginDoneNs{0};
    std::atomic<uint64_t> m_doneGeneration{0};
    // Chat: the shortest time between two lines of one sender in the current plan (the last rate's included).
    std::atomic<uint64_t> m_minSenderGapNs{UINT64_MAX};
};

// A sum of WorkerCounters at one moment.
struct LoadTotals {
#define ZQ_PLAIN_COUNTER(name) uint64_t name = 0;
    ZQ_LOAD_COUNTERS(ZQ_PLAIN_COUNTER)
#undef ZQ_PLAIN_COUNTER
    LoadTotals operator-(const LoadTotals& before) const {
        LoadTotals d;
#define ZQ_SUBTRACT_COUNTER(name) d.name = name - before.name;
        ZQ_LOAD_COUNTERS(ZQ_SUBTRACT_COUNTER)
#undef ZQ_SUBTRACT_COUNTER
        return d;
    }
};

}  // namespace zq::bench
