#include "server/udp_link.h"

#include <cstring>

#include "server/udp_front.h"

namespace zq::server {

CUdpLink::CUdpLink(CUdpFront& front, uint64_t key, const sockaddr_in& peer, std::string_view address, uint32_t clock)
    : CReliableLink(address, ntohs(peer.sin_port), clock),
      m_front(front),
      m_key(key),
      m_peer(peer),
      m_lastFlush(clock),
      m_lastKeepAlive(clock),
      m_createdAt(clock) {
    m_state = kStateConnected;
}

void CUdpLink::SendControl(uint8_t type, uint32_t sequence) {
    uint8_t datagram[kDatagramHeaderSize];
    WriteDatagramHeader(datagram, {type, sequence, 0, 0});
    m_front.Queue(datagram, sizeof datagram, m_peer);
}

void CUdpLink::SendDuePieces() {
    ForEachDuePiece([&](const SendPiece& piece) { m_front.Queue(piece.datagram, piece.DatagramLength(), m_peer); });
}

void CUdpLink::SendFrame(const uint8_t* frame, size_t length) {
    if (m_closing || m_state != kStateConnected) return;
    if (!QueuePieces(frame, length)) return;
    SendDuePieces();
    // A receiver that stops acknowledging cannot hold more than this: the connection breaks instead.
    if (SendPieces() > PieceBudget()) {
        m_state = kStateBroken;
        m_front.LinkBroke(*this);
        return;
    }
    m_front.Schedule(*this, m_clock + kResendIntervalMs);
}

bool CUdpLink::OnDatagram(const uint8_t* bytes, size_t length) {
    if (m_state == kStateBroken) return false;
    m_lastAlive = m_clock;
    const DatagramHeader header = ReadDatagramHeader(bytes);
    if (header.type == kDatagramData) SendControl(kDatagramAck, header.sequence);
    m_lastReceive = m_clock;
    if (header.type == kDatagramAck) {
        if (AcknowledgePiece(header.sequence) && m_onRoom) m_onRoom(*this);
        return false;
    }
    if (header.type != kDatagramData) return false;
    m_dataReceived = true;
    // A link that may hold only a few pieces keeps a small ring; the rest wait in the overflow map.
    AcceptPiece(header, bytes, length, PieceBudget() < kMaxMapPieces ? 16 : kReceiveRingSlots);
    if (ReceivedPieces() > PieceBudget()) m_state = kStateBroken;
    return true;
}

void CUdpLink::Tick(uint32_t now) {
    m_clock = now;
    if (uint32_t(now - m_lastFlush) >= kFlushIntervalMs) {
        if (m_state == kStateConnected) SendDuePieces();
        m_lastFlush = now;
    }
    if (uint32_t(now - m_lastKeepAlive) >= kKeepAliveIntervalMs) {
        if (m_state == kStateConnected) SendControl(kDatagramKeepAlive);
        m_lastKeepAlive = now;
        ReleaseIdleRings();
    }
    CheckHealth();
}

void CUdpLink::CheckHealth() {
    if (m_state != kStateConnected) return;
    if (SendPieces() > PieceBudget() || ReceivedPieces() > PieceBudget() ||
        uint32_t(m_clock - m_lastAlive) > kSilenceLimitMs) {
        m_state = kStateBroken;
        return;
    }
    // Pieces are resent oldest first, so the oldest carries the highest resend count.
    const SendPiece* oldest = OldestUnacknowledged();
    if (oldest && oldest->resendCount >= kMaxResends) m_state = kStateBroken;
}

uint32_t CUdpLink::NextDue() const {
    uint32_t due = m_lastKeepAlive + kKeepAliveIntervalMs;
    auto sooner = [&](uint32_t t) {
        if (int32_t(t - due) < 0) due = t;
    };
    sooner(m_lastAlive + kSilenceLimitMs + 1);
    if (SendPieces() > 0) sooner(m_lastFlush + kFlushIntervalMs);
    return due;
}

size_t CUdpLink::SendRoom() const {
    // Paced frames keep the window below this, so the frames sent straight (presence, replies) still fit
    // under the channel's 500-piece limit.
    constexpr uint32_t kPacedWindowPieces = 400;
    if (m_closing || m_state != kStateConnected) return 0;
    const uint32_t inFlight = SendWindow();
    return inFlight >= kPacedWindowPieces ? 0 : size_t(kPacedWindowPieces - inFlight) * kPiecePayload;
}

bool CUdpLink::Delivered(uint64_t mark) const {
    // Pieces leave the send map only through their ack, so everything below the lowest one left is acknowledged.
    const SendPiece* oldest = OldestUnacknowledged();
    return !oldest || int32_t(oldest->sequence - uint32_t(mark)) >= 0;
}

bool CUdpLink::IsCopyOfOpening(uint32_t now, const uint8_t* connect) const {
    return !m_dataReceived && uint32_t(now - m_createdAt) <= kConnectTimeoutMs &&
           std::memcmp(connect, m_opening, sizeof m_opening) == 0;
}

void CUdpLink::SetOpening(const uint8_t* connect) { std::memcpy(m_opening, connect, sizeof m_opening); }

bool CUdpLink::Healthy() const {
    if (m_userId == 0 || m_state != kStateConnected || m_closing) return false;
    // Heard from within two keep-alive intervals, and nothing of ours waits for a second send.
    if (uint32_t(m_clock - m_lastAlive) > 2 * kKeepAliveIntervalMs) return false;
    const SendPiece* oldest = OldestUnacknowledged();
    return !oldest || oldest->resendCount == 0;
}

size_t CUdpLink::HeldBytes() const { return HeldPieceBytes(); }

void CUdpLink::Close() {
    if (m_closing) return;
    if (m_state == kStateConnected) SendControl(kDatagramClose);
    m_state = kStateBroken;
    m_front.LinkBroke(*this);
}

}  // namespace zq::server
