#pragma once
// One client's link to the friend server, over TCP or a reliable UDP connection. The link carries frames
// and knows who logged in on it; the protocol handlers (CFriendServer) never see the transport.

#include <cstddef>
#include <cstdint>
#include <functional>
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

    // Paced sending, for chat lines and stored lines: SendRoom is how many frame bytes the link takes now
    // without overrunning the receiver (UDP: its piece window; TCP: the output bound). SentMark names
    // everything sent so far; Delivered(mark) once all of it reached the receiver (UDP: every piece
    // acknowledged; TCP: written to the socket). m_onRoom runs when acknowledgements or writes free room.
    virtual size_t SendRoom() const = 0;
    virtual uint64_t SentMark() const = 0;
    virtual bool Delivered(uint64_t mark) const = 0;
    std::function<void(CClientLink&)> m_onRoom{};

    int32_t m_userId = 0;  // 0 until a login succeeds on this link
};

}  // namespace zq::server
