#include "bench/server_load/load_generator.h"

namespace zq::bench {

CLoadGenerator::~CLoadGenerator() { Stop(); }

std::string CLoadGenerator::Open(std::vector<UserRecord> users, uint32_t threads, uint32_t tcpLimit,
                                 uint16_t tcpPort, uint16_t udpPort, uint32_t messageIds) {
    m_shared.m_users = std::move(users);
    m_shared.m_threads = threads;
    m_shared.m_tcpLimit = tcpLimit;
    m_shared.m_serverTcpPort = tcpPort;
    m_shared.m_serverUdpPort = udpPort;
    const size_t n = m_shared.m_users.size();
    m_shared.m_online = std::make_unique<std::atomic<uint8_t>[]>(n);
    for (size_t i = 0; i < n; ++i) m_shared.m_online[i].store(0);
    m_shared.m_delivered = std::make_unique<std::atomic<uint32_t>[]>(messageIds);
    // Zero stands for "not delivered yet", so chat phases must be nonzero: with phase 0 the first
    // arrival of an id would already look like a duplicate.
    for (uint32_t i = 0; i < messageIds; ++i) m_shared.m_delivered[i].store(0);
    m_shared.m_deliveredSize = messageIds;
    for (uint32_t t = 0; t < threads; ++t) {
        m_workers.push_back(std::make_unique<CLoadWorker>(m_shared, t));
        std::string error = m_workers.back()->Open();
        if (!error.empty()) return error;
    }
    return {};
}

void CLoadGenerator::Start() {
    for (auto& worker : m_workers) m_threads.emplace_back([w = worker.get()] { w->Run(); });
}

void CLoadGenerator::Stop() {
    m_shared.m_stop.store(true);
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
}

uint64_t CLoadGenerator::Publish(Plan plan) {
    std::lock_guard lock(m_shared.m_planMutex);
    // A generation set by the caller is overwritten. Workers compare just this number, so of two
    // plans published in quick succession a worker may see only the second.
    plan.m_generation = m_shared.m_planGeneration.load() + 1;
    m_shared.m_plan = plan;
    m_shared.m_planGeneration.store(plan.m_generation, std::memory_order_release);
    return plan.m_generation;
}

bool CLoadGenerator::AllDone(uint64_t generation) {
    for (auto& worker : m_workers) {
        // The acquire pairs with the worker's release store. A later generation satisfies the test
        // as well.
        if (worker->Counters().m_doneGeneration.load(std::memory_order_acquire) < generation) return false;
    }
    return true;
}

LoadTotals CLoadGenerator::Sum() {
    LoadTotals total;
    for (auto& worker : m_workers) {
        WorkerCounters& c = worker->Counters();
#define ZQ_ADD_COUNTER(name) total.name += c.name.load(std::memory_order_relaxed);
        ZQ_LOAD_COUNTERS(ZQ_ADD_COUNTER)
#undef ZQ_ADD_COUNTER
    }
    return total;
}

uint32_t CLoadGenerator::Online() {
    uint32_t n = 0;
    for (auto& worker : m_workers) n += worker->OnlineCount();
    return n;
}

void CLoadGenerator::ResetLoginClock() {
    for (auto& worker : m_workers) {
        worker->Counters().m_firstLoginStartNs.store(0);
        worker->Counters().m_lastLoginDoneNs.store(0);
    }
}

uint64_t CLoadGenerator::FirstLoginStartNs() {
    uint64_t first = 0;
    for (auto& worker : m_workers) {
        const uint64_t v = worker->Counters().m_firstLoginStartNs.load();
        // 0 means this worker has started no login since the last reset, so it must not win as the
        // minimum.
        if (v != 0 && (first == 0 || v < first)) first = v;
    }
    return first;
}

uint64_t CLoadGenerator::LastLoginDoneNs() {
    uint64_t last = 0;
    for (auto& worker : m_workers) last = std::max(last, worker->Counters().m_lastLoginDoneNs.load());
    return last;
}

uint64_t CLoadGenerator::MinSenderGapNs() {
    uint64_t gap = UINT64_MAX;
    for (auto& worker : m_workers) gap = std::min(gap, worker->Counters().m_minSenderGapNs.load());
    return gap == UINT64_MAX ? 0 : gap;
}

std::array<CLatencyHistogram, 2> CLoadGenerator::TakeChatLatencies() {
    CLatencyHistogram byTransport[2];
    for (auto& worker : m_workers) worker->TakeChatLatencies(byTransport);
    return {std::move(byTransport[0]), std::move(byTransport[1])};
}

CLatencyHistogram CLoadGenerator::TakeLoginLatencies() {
    CLatencyHistogram all;
    for (auto& worker : m_workers) worker->TakeLoginLatencies(all);
    return all;
}

}  // namespace zq::bench
