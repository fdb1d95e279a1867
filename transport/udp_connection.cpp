#include "transport/udp_connection.h"

#include <string>

#include "core/ports/held_sends.h"

namespace zq {

CUdpConnection::CUdpConnection(uint32_t handle, IDatagramSocketPort& port, DatagramSocket socket,
                               std::string_view address, int remotePort, uint32_t clock)
    : CReliableLink(address, remotePort, clock), m_socket(socket), m_port(port), m_handle(handle) {}

void CUdpConnection::SendControl(uint8_t type, uint32_t sequence) {
    if (m_socket == kNoSocket) return;
    CHeldSends held(m_port);
    uint8_t datagram[kDatagramHeaderSize];
    WriteDatagramHeader(datagram, {type, sequence, 0, 0});
    m_port.SendTo(m_socket, datagram, sizeof datagram, std::string(RemoteAddress()), m_remotePort);
}

void CUdpConnection::BeginConnect() {
    SendControl(kDatagramConnect);
    m_connectStart = m_clock;
    m_state = kStateConnecting;
}

void CUdpConnection::SendDuePieces() {
    CHeldSends held(m_port);
    const std::string address(RemoteAddress());
    ForEachDuePiece([&](const SendPiece& piece) {
        m_port.SendTo(m_socket, piece.datagram, piece.DatagramLength(), address, m_remotePort);
    });
}

void CUdpConnection::Send(const uint8_t* bytes, size_t length) {
    if (!CanSend()) return;
    if (!QueuePieces(bytes, length)) return;
    SendDuePieces();
}

void CUdpConnection::Tick(uint32_t now) {
    if (uint32_t(now - m_lastFlush) >= kFlushIntervalMs) {
        if (CanSend()) SendDuePieces();
        m_lastFlush = now;
    }
    // Stamped whether or not anything was sent, so a connection still connecting at this step waits a
    // whole interval for its first keep-alive.
    if (uint32_t(now - m_lastKeepAlive) >= kKeepAliveIntervalMs) {
        if (CanSend()) SendControl(kDatagramKeepAlive);
        m_lastKeepAlive = now;
        ReleaseIdleRings();
    }
    CheckHealth();
    m_clock = now;
}

void CUdpConnection::CheckHealth() {
    // Idle connections are out of the channel; failed and broken ones wait to be reported as such.
    if (m_state == kStateIdle || m_state == kStateFailed || m_state == kStateBroken) return;
    if (m_state == kStateConnecting && uint32_t(m_clock - m_connectStart) > kConnectTimeoutMs) {
        m_state = kStateFailed;
        return;
    }
    if (SendPieces() > kMaxMapPieces || ReceivedPieces() > kMaxMapPieces) {
        m_state = kStateBroken;
        return;
    }
    if (uint32_t(m_clock - m_lastAlive) > kSilenceLimitMs) {
        m_state = kStateBroken;
        return;
    }
    if (AnyResentAtLeast(kMaxResends)) m_state = kStateBroken;
}

void CUdpConnection::OnDatagram(const uint8_t* bytes, size_t length) {
    if (m_state == kStateBroken || length < kDatagramHeaderSize) return;
    m_lastAlive = m_clock;
    const DatagramHeader header = ReadDatagramHeader(bytes);
    if (header.type == kDatagramData) m_dataReceived = true;
    // Until an accepted connection has brought a whole frame it takes only the first pieces: a stranger
    // cannot make it hold more, and a real peer's later pieces, not acknowledged, come again once its
    // first frame is whole.
    if (header.type == kDatagramData && IsUnproven() && header.sequence >= kUnprovenReceivePieces) return;
    // Every data datagram is acknowledged before it is checked, duplicates included, so a sender never
    // resends a piece that already arrived.
    if (header.type == kDatagramData) SendControl(kDatagramAck, header.sequence);
    m_lastReceive = m_clock;
    if (header.type == kDatagramAck) {
        AcknowledgePiece(header.sequence);
    } else if (header.type == kDatagramData) {
        AcceptPiece(header, bytes, length);
    }
}

void CUdpConnection::Close() {
    if (m_state == kStateConnected) SendControl(kDatagramClose);
    m_state = kStateBroken;
}

}  // namespace zq
