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
    std::atomic<int64_t> m_offlineDelivered{0};   // stored lines deleted once their frame was delivered
    std::atomic<int64_t> m_offlineRefused{0};     // box full or the stranger's share used up; the sender gets no ack
    std::atomic<int64_t> m_droppedOversized{0};   // relayed frames above their message's largest size
    std::atomic<int64_t> m_linesRateLimited{0};   // lines over the sender's allowance; the sender gets no ack
    std::atomic<int64_t> m_relayQueueFull{0};     // lines that found the receiver's queue full (then stored)
    std::atomic<int64_t> m_acksDropped{0};        // relayed acks that found the receiver's queue full
    std::atomic<int64_t> m_tcpLinks{0};
    std::atomic<int64_t> m_udpLinks{0};
    std::atomic<int64_t> m_linkBytes{0};  // heap bytes held by links and sessions (approximate, counted)
    // Links not logged in yet ("strangers"): how many, what they hold, and what the limits did to them.
    std::atomic<int64_t> m_tcpStrangers{0};
    std::atomic<int64_t> m_udpStrangers{0};
    std::atomic<int64_t> m_tcpStrangerBytes{0};  // the links and their input buffers
    std::atomic<int64_t> m_udpStrangerBytes{0};  // the links and their pieces
    std::atomic<int64_t> m_strangersRefused{0};  // their source address had its share already
    std::atomic<int64_t> m_strangersEvicted{0};  // the oldest, to make room for a new one
    std::atomic<int64_t> m_loginDeadlineCloses{0};
    // Close datagrams ending a logged-in, healthy UDP link: the client's own, or forged with its endpoint.
    std::atomic<int64_t> m_udpClosesWhileHealthy{0};

    std::string ToJson() const {
        auto field = [](const char* name, const std::atomic<int64_t>& v, bool last = false) {
            return std::string("\"") + name + "\":" + std::to_string(v.load()) + (last ? "" : ",");
        };
        return "{" + field("online", m_online) + field("logins", m_logins) + field("logins_refused", m_loginsRefused) +
               field("dropped_spoofed", m_droppedSpoofed) + field("dropped_unauthenticated", m_droppedUnauthenticated) +
               field("dropped_blacklisted", m_droppedBlacklisted) + field("dropped_malformed", m_droppedMalformed) +
               field("relayed", m_relayed) + field("offline_stored", m_offlineStored) +
               field("offline_delivered", m_offlineDelivered) + field("offline_refused", m_offlineRefused) +
               field("dropped_oversized", m_droppedOversized) + field("lines_rate_limited", m_linesRateLimited) +
               field("relay_queue_full", m_relayQueueFull) + field("acks_dropped", m_acksDropped) +
               field("tcp_links", m_tcpLinks) + field("udp_links", m_udpLinks) +
               field("link_bytes", m_linkBytes) + field("tcp_strangers", m_tcpStrangers) +
               field("udp_strangers", m_udpStrangers) + field("tcp_stranger_bytes", m_tcpStrangerBytes) +
               field("udp_stranger_bytes", m_udpStrangerBytes) + field("strangers_refused", m_strangersRefused) +
               field("strangers_evicted", m_strangersEvicted) +
               field("login_deadline_closes", m_loginDeadlineCloses) +
               field("udp_closes_while_healthy", m_udpClosesWhileHealthy, true) + "}";
    }
};

}  // namespace zq::server
