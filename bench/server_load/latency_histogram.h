#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq::bench {

// Delivery latencies in 20 us buckets up to 1 s; anything later counts as late and is kept as it is (the
// first million), so a percentile past 1 s is still a figure.
class CLatencyHistogram {
public:
    static constexpr uint64_t kBucketNs = 20'000;
    static constexpr uint64_t kLateNs = 1'000'000'000;
    static constexpr size_t kBuckets = kLateNs / kBucketNs;

    CLatencyHistogram() : m_buckets(kBuckets, 0) {}

    void Add(uint64_t ns) {
        if (ns >= kLateNs) {
            ++m_late;
            if (m_lateNs.size() < kKeptLate) m_lateNs.push_back(ns);
            if (ns > m_maxNs) m_maxNs = ns;
            return;
        }
        ++m_buckets[ns / kBucketNs];
        ++m_onTime;
        if (ns > m_maxNs) m_maxNs = ns;
    }
    void Merge(const CLatencyHistogram& other) {
        for (size_t i = 0; i < kBuckets; ++i) m_buckets[i] += other.m_buckets[i];
        m_onTime += other.m_onTime;
        m_late += other.m_late;
        for (uint64_t ns : other.m_lateNs)
            if (m_lateNs.size() < kKeptLate) m_lateNs.push_back(ns);
        if (other.m_maxNs > m_maxNs) m_maxNs = other.m_maxNs;
    }
    void Clear() {
        std::fill(m_buckets.begin(), m_buckets.end(), 0);
        m_onTime = m_late = m_maxNs = 0;
        m_lateNs.clear();
    }

    uint64_t OnTime() const { return m_onTime; }
    uint64_t Late() const { return m_late; }
    double MaxMs() const { return double(m_maxNs) / 1e6; }

    // Latency in ms below which `fraction` of `population` samples lie; samples missing from the
    // population (lost) count as infinitely slow, giving -1 when they reach the rank.
    double Percentile(double fraction, uint64_t population) const {
        if (population == 0) return 0;
        uint64_t rank = uint64_t(double(population) * fraction + 0.999999);
        if (rank < 1) rank = 1;
        if (rank > m_onTime) {
            if (rank - m_onTime > m_lateNs.size()) return -1;
            std::vector<uint64_t> late = m_lateNs;
            std::nth_element(late.begin(), late.begin() + ptrdiff_t(rank - m_onTime - 1), late.end());
            return double(late[rank - m_onTime - 1]) / 1e6;
        }
        uint64_t seen = 0;
        for (size_t i = 0; i < kBuckets; ++i) {
            seen += m_buckets[i];
            if (seen >= rank) return double((i + 1) * kBucketNs) / 1e6;
        }
        return -1;
    }

private:
    std::vector<uint32_t> m_buckets;
    uint64_t m_onTime = 0;
    uint64_t m_late = 0;
    uint64_t m_maxNs = 0;
    static constexpr size_t kKeptLate = 1 << 20;
    std::vector<uint64_t> m_lateNs;
};

}  // namespace zq::bench
