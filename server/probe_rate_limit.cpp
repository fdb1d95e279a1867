#include "server/probe_rate_limit.h"

#include <algorithm>

namespace zq::server {

bool CProbeRateLimit::Allow(uint32_t source, uint32_t nowMs) {
    const uint64_t full = uint64_t(m_burst) * 1000;
    auto found = m_table.find(source);
    if (found == m_table.end()) {
        if (m_capacity == 0) return false;
        if (m_table.size() >= m_capacity) {
            m_table.erase(m_recent.back().m_source);
            m_recent.pop_back();
        }
        m_recent.push_front({source, uint32_t(full), nowMs});
        found = m_table.emplace(source, m_recent.begin()).first;
    } else {
        m_recent.splice(m_recent.begin(), m_recent, found->second);
    }
    Bucket& bucket = *found->second;
    // Elapsed time wraps with the clock; a source silent for longer than a wrap is long since refilled anyway.
    const uint64_t elapsed = uint32_t(nowMs - bucket.m_stampMs);
    bucket.m_stampMs = nowMs;
    bucket.m_tokensMilli = uint32_t(std::min<uint64_t>(full, bucket.m_tokensMilli + elapsed * m_perSecond));
    if (bucket.m_tokensMilli < 1000) return false;
    bucket.m_tokensMilli -= 1000;
    return true;
}

}  // namespace zq::server
