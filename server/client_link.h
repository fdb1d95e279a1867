#pragma once
// One client's link to the friend server, over TCP or a reliable UDP connection. The link carries frames
// and knows who logged in on it; the protocol handlers (CFriendServer) never see the transport.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq::server {

class CClientLink {
public:
    virtual ~CClientLink() = default;

    // One finished frame. Dropped when the link is closing; a link whose output overflows closes itself.
    virtual void SendFrame(const uint8_t* frame, size_t length) = 0;
    // Ends the link; the server hears of it through CFriendServer::OnLinkClosed.
    virtual void Close() = 0;
    virtual bool IsUdp() const = 0;
    // The remote endpoint as the server sees it.
    virtual std::string RemoteAddress() const = 0;
    virtual int RemotePort() const = 0;
    virtual bool IsClosing() const = 0;

    int32_t m_userId = 0;  // 0 until a login succeeds on this link
};

}  // namespace zq::server
