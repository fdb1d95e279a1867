#pragma once
// Per-source limit of the rendezvous server's answers: a token bucket for each source address, in a table of
// bounded size. Without it the server answers anything sent to it, so a forged source turns it into a
// reflector aimed at that address.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace zq::server {

class CProbeRateLimit {
public:
    // A client sends one probe per friend that comes online, most of them right after its login, and many
    // clients may share one address behind a translating router: the burst is generous, the steady rate not.
    static constexpr uint32_t kBurst = 256;
    static constexpr uint32_t kPerSecond = 32;
    static constexpr size_t kSources = 4096;

    CProbeRateLimit(uint32_t burst = kBurst, uint32_t perSecond = kPerSecond, size_t sources = kSources)
        : m_burst(burst), m_perSecond(perSecond), m_capacity(sources) {}

    // Whether a probe from this IPv4 address (any byte order, as long as it is always the same) at `nowMs`
    // (monotonic) may be answered. The least recently seen source leaves a full table.
    bool Allow(uint32_t source, uint32_t nowMs);
    size_t Size() const { return m_table.size(); }

private:
    struct Bucket {
        uint32_t m_source = 0;
        uint32_t m_tokensMilli = 0;  // thousandths of a probe
        uint32_t m_stampMs = 0;
    };

    uint32_t m_burst;
    uint32_t m_perSecond;
    size_t m_capacity;
    std::list<Bucket> m_recent;  // most recently seen first
    std::unordered_map<uint32_t, std::list<Bucket>::iterator> m_table;
};

}  // namespace zq::server
