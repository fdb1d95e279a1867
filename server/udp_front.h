#pragma once
// The friend server's UDP side: one socket, every client's CUdpLink found by its full endpoint in constant
// time, datagrams read in batches until none waits, sends collected and written in batches at Flush, and a
// timing wheel so that only links with something due are ticked.

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ports/event_loop.h"
#include "server/friend_server.h"
#include "server/stranger_book.h"
#include "server/udp_link.h"

namespace zq::server {

inline constexpr size_t kMaxUdpLinks = 250000;
inline constexpr uint32_t kMaxUdpFrame = 64 * 1024;

class CUdpFront {
public:
    CUdpFront(IEventLoop& loop, CFriendServer& server, CServerCounters& counters);
    ~CUdpFront();

    bool Open(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }
    size_t LinkCount() const { return m_links.size(); }

    // Datagrams leave at the next Flush (the loop calls it after every round) or when the batch is full.
    void Queue(const uint8_t* bytes, size_t length, const sockaddr_in& to);
    void Flush();
    // Files the link to be ticked at `dueMs` unless it is due earlier already.
    void Schedule(CUdpLink& link, uint32_t dueMs);
    // The link broke or was closed: it leaves the table now and is destroyed later.
    void LinkBroke(CUdpLink& link);
    void CloseAll();

private:
    static uint64_t Key(const sockaddr_in& a) {
        return uint64_t(a.sin_addr.s_addr) << 16 | a.sin_port;
    }
    void ReadAll();
    void OnDatagram(const uint8_t* bytes, size_t length, const sockaddr_in& from, uint32_t now);
    void DeliverFrames(CUdpLink& link);
    void OnWheelTimer();
    void Remove(CUdpLink& link);
    // A new link from `from` may come in: false when its address has its share of strangers already. The
    // oldest stranger goes when the table or the strangers' share of it is full.
    bool MakeRoomForStranger(const sockaddr_in& from);
    CUdpLink* LiveStranger(const CStrangerBook::Entry& entry) const;
    // The link logged in or ended: it leaves the stranger book.
    void NoLongerStranger(CUdpLink& link);
    // Login deadlines, and the strangers' figures for /stats.
    void OnStrangerTimer();

    IEventLoop& m_loop;
    CFriendServer& m_server;
    CServerCounters& m_counters;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::unordered_map<uint64_t, std::unique_ptr<CUdpLink>> m_links;
    std::vector<std::unique_ptr<CUdpLink>> m_dead;  // destroyed after the current round
    CStrangerBook m_strangers;

    struct Outgoing {
        sockaddr_in to;
        uint16_t length;
        uint8_t bytes[kMaxDataDatagram];
    };
    std::vector<Outgoing> m_out;
    size_t m_outCount = 0;

    // Timing wheel: slot = tick % size, one tick per kWheelTickMs; entries are endpoint keys, checked
    // against the link's m_dueTick when the slot comes round (a link filed again earlier leaves stale entries).
    static constexpr uint32_t kWheelTickMs = 100;
    static constexpr size_t kWheelSlots = 4096;  // 409.6 s, beyond the longest wait (the silence limit)
    std::vector<std::vector<uint64_t>> m_wheel;
    uint32_t m_currentTick = 0;
};

}  // namespace zq::server
