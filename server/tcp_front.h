#pragma once
// The friend server's TCP side: the listening socket and every CTcpLink. Links are destroyed on the loop
// after the call that closed them has returned.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/ports/event_loop.h"
#include "server/friend_server.h"
#include "server/stranger_book.h"
#include "server/tcp_link.h"

namespace zq::server {

class CTcpFront {
public:
    CTcpFront(IEventLoop& loop, CFriendServer& server, CServerCounters& counters);
    ~CTcpFront();

    // Listens on host:port (0: any free port); false with a reason when that fails.
    bool Listen(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }
    size_t LinkCount() const { return m_links.size(); }
    // Ends every link (server stop).
    void CloseAll();

private:
    void AcceptAll();
    void OnClosed(CTcpLink& link);
    void OnFrame(CTcpLink& link, CPackage& frame);
    CTcpLink* LiveStranger(const CStrangerBook::Entry& entry) const;
    void NoLongerStranger(CTcpLink& link);
    // Login deadlines, and the strangers' figures for /stats.
    void OnStrangerTimer();

    IEventLoop& m_loop;
    CFriendServer& m_server;
    CServerCounters& m_counters;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::unordered_map<CTcpLink*, std::unique_ptr<CTcpLink>> m_links;
    CStrangerBook m_strangers;
};

}  // namespace zq::server
