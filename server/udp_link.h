#pragma once
// A client's reliable UDP connection as the server keeps it: the client channel's sequencing
// (CReliableLink) with the server's own scheduling. It sends through its CUdpFront, which batches datagrams,
// and is ticked only when something is due (a resend, a keep-alive, the silence limit).

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "protocol/reliable_link.h"
#include "server/client_link.h"
#include "server/stranger_book.h"

namespace zq::server {

class CUdpFront;

class CUdpLink : public CReliableLink, public CClientLink {
public:
    CUdpLink(CUdpFront& front, uint64_t key, const sockaddr_in& peer, std::string_view address, uint32_t clock);

    void SendFrame(const uint8_t* frame, size_t length) override;
    void Close() override;
    bool IsUdp() const override { return true; }
    std::string RemoteAddress() const override { return std::string(CReliableLink::RemoteAddress()); }
    int RemotePort() const override { return m_remotePort; }
    bool IsClosing() const override { return m_closing; }
    size_t SendRoom() const override;
    uint64_t SentMark() const override { return m_nextSendNumber; }
    bool Delivered(uint64_t mark) const override;

    uint64_t Key() const { return m_key; }
    const sockaddr_in& Peer() const { return m_peer; }

    // A data or ack datagram (at least the header). Returns true when data arrived (frames may be ready).
    bool OnDatagram(const uint8_t* bytes, size_t length);
    void OnKeepAlive() { m_lastAlive = m_clock; }
    void SetClock(uint32_t now) { m_clock = now; }
    // Resends, keep-alive and the health check; the clock is `now` throughout.
    void Tick(uint32_t now);
    // When Tick must run next.
    uint32_t NextDue() const;
    void SendControl(uint8_t type, uint32_t sequence = 0);
    bool Broken() const { return m_state == kStateBroken; }
    void MarkClosing() { m_closing = true; }

    uint32_t CreatedAt() const { return m_createdAt; }
    // Whether `connect` can only be a late copy of the one that made this link: it came within the
    // client's connect time-out, with the same bytes, before any data piece. A client that has sent data
    // and connects again has opened a new connection.
    bool IsCopyOfOpening(uint32_t now, const uint8_t* connect) const;
    void SetOpening(const uint8_t* connect);
    // Logged in, and nothing suggests the client is gone: a close now either ends a running session or
    // was forged with the client's source endpoint.
    bool Healthy() const;
    // Bytes of heap the link holds beyond itself (its pieces).
    size_t HeldBytes() const;

    uint32_t m_dueTick = 0;         // the front's wheel tick this link is filed under; 0 when none
    uint64_t m_strangerSerial = 0;  // its entry in the front's stranger book while it has not logged in
    bool m_loginTried = false;      // a LoginRequest was answered on it (it may stay past the deadline)

private:
    void SendDuePieces();
    void CheckHealth();
    // Pieces either map may hold: few before a login.
    size_t PieceBudget() const { return m_userId ? kMaxMapPieces : kStrangerPieces; }

    CUdpFront& m_front;
    uint64_t m_key;
    sockaddr_in m_peer;
    uint32_t m_lastFlush = 0;
    uint32_t m_lastKeepAlive = 0;
    uint32_t m_createdAt = 0;
    bool m_closing = false;
    bool m_dataReceived = false;
    uint8_t m_opening[kDatagramHeaderSize] = {};
};

}  // namespace zq::server
