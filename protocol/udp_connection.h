#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ports/datagram_socket_port.h"
#include "protocol/reliable_link.h"

namespace zq {

// One reliable connection of the UDP channel: to the friend server or to a friend's client. The channel
// creates and destroys it; everyone else refers to it by its handle.
class CUdpConnection : public CReliableLink {
public:
    CUdpConnection(uint32_t handle, IDatagramSocketPort& port, DatagramSocket socket, std::string_view address,
                   int remotePort, uint32_t clock);
    virtual ~CUdpConnection() = default;

    CUdpConnection(const CUdpConnection&) = delete;
    CUdpConnection& operator=(const CUdpConnection&) = delete;

    // Never given to another connection during the run.
    uint32_t Handle() const { return m_handle; }
    DatagramSocket Socket() const { return m_socket; }
    uint32_t LastFlush() const { return m_lastFlush; }
    uint32_t LastKeepAlive() const { return m_lastKeepAlive; }

    // Queues one finished frame and sends its pieces; dropped unless connected with a socket.
    void Send(const uint8_t* bytes, size_t length);
    // Flush, keep-alive, health check, then the clock: steps 1 to 3 see the previous tick's clock.
    void Tick(uint32_t now);
    // A data or ack datagram from the remote endpoint (at least the 11 header bytes).
    void OnDatagram(const uint8_t* bytes, size_t length);
    // Sends a close datagram when connected; the connection is broken afterwards in every case.
    void Close();
    void CheckHealth();

    // A header-only datagram (connect, accept, close, keep-alive, ack) to the remote endpoint.
    void SendControl(uint8_t type, uint32_t sequence = 0);
    // Sends the connect datagram and starts the connect time-out.
    void BeginConnect();
    // A keep-alive arrived.
    void OnKeepAlive() { m_lastAlive = m_clock; }

    // Marks a connection that the channel created for a connect datagram it received at `clock`.
    void SetAccepted(uint32_t clock) {
        m_accepted = true;
        m_acceptedAt = clock;
    }
    // Whether this connection was created for a received connect less than `ms` before `clock`.
    bool AcceptedWithin(uint32_t clock, uint32_t ms) const { return m_accepted && uint32_t(clock - m_acceptedAt) < ms; }

private:
    void SendDuePieces();
    bool CanSend() const { return m_state == kStateConnected && m_socket != kNoSocket; }

    DatagramSocket m_socket;  // not owned: the channel's main socket or an adopted one
    uint32_t m_lastFlush = 0;
    uint32_t m_lastKeepAlive = 0;
    IDatagramSocketPort& m_port;
    uint32_t m_handle;
    bool m_accepted = false;
    uint32_t m_acceptedAt = 0;
};

}  // namespace zq
