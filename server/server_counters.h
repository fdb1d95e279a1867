#pragma once
// What the server did, for /stats and the logs. Written by the loop thread, read by the HTTP thread.

#include <atomic>
#include <cstdint>
#include <string>

namespace zq::server {

struct CServerCounters {
    std::atomic<int64_t> m_online{0};
    std::atomic<int64_t> m_logins{0};
    std::atomic<int64_t> m_loginsRefused{0};
    std::atomic<int64_t> m_droppedSpoofed{0};          // a user id or sender that is not the link's user
    std::atomic<int64_t> m_droppedUnauthenticated{0};  // frames before a login
    std::atomic<int64_t> m_droppedBlacklisted{0};
    std::atomic<int64_t> m_droppedMalformed{0};
    std::atomic<int64_t> m_relayed{0};
    std::atomic<int64_t> m_offlineStored{0};
    std::atomic<int64_t> m_tcpLinks{0};
    std::atomic<int64_t> m_udpLinks{0};
    std::atomic<int64_t> m_linkBytes{0};  // heap bytes held by links and sessions (approximate, counted)

    std::string ToJson() const {
        auto field = [](const char* name, const std::atomic<int64_t>& v, bool last = false) {
            return std::string("\"") + name + "\":" + std::to_string(v.load()) + (last ? "" : ",");
        };
        return "{" + field("online", m_online) + field("logins", m_logins) + field("logins_refused", m_loginsRefused) +
               field("dropped_spoofed", m_droppedSpoofed) + field("dropped_unauthenticated", m_droppedUnauthenticated) +
               field("dropped_blacklisted", m_droppedBlacklisted) + field("dropped_malformed", m_droppedMalformed) +
               field("relayed", m_relayed) + field("offline_stored", m_offlineStored) +
               field("tcp_links", m_tcpLinks) + field("udp_links", m_udpLinks) +
               field("link_bytes", m_linkBytes, true) + "}";
    }
};

}  // namespace zq::server
