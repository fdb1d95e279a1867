#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/ports/datagram_socket_port.h"
#include "protocol/reliable_link.h"

namespace zq {

// Pieces an accepted connection takes (numbers 0 to 31) before it has brought its first whole frame: a
// greeting or a chat line fits, a stranger's heap of unfinished frames does not.
inline constexpr size_t kUnprovenReceivePieces = 32;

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

    // Marks a connection that the channel created for the connect datagram `opening` it received at `clock`.
    void SetAccepted(uint32_t clock, const uint8_t* opening) {
        m_accepted = true;
        m_acceptedAt = clock;
        std::memcpy(m_opening, opening, sizeof m_opening);
    }
    // Whether `connect` can only be a late copy of the one that opened this connection: it came less than
    // `ms` after it, with the same bytes, and no data piece has arrived on the connection yet. Once one
    // has, the other side has moved on, and a connect from it is a new connection.
    bool IsCopyOfOpening(uint32_t clock, uint32_t ms, const uint8_t* connect) const {
        return m_accepted && !m_dataReceived && uint32_t(clock - m_acceptedAt) < ms &&
               std::memcmp(connect, m_opening, sizeof m_opening) == 0;
    }
    // An accepted connection that has not yet brought a whole frame: anyone may have opened it.
    bool IsUnproven() const { return m_accepted && m_nextExpectedNumber == 0 && !HasFrameReady(); }

private:
    void SendDuePieces();
    bool CanSend() const { return m_state == kStateConnected && m_socket != kNoSocket; }

    DatagramSocket m_socket;  // not owned: the channel's main socket or an adopted one
    uint32_t m_lastFlush = 0;
    uint32_t m_lastKeepAlive = 0;
    IDatagramSocketPort& m_port;
    uint32_t m_handle;
    bool m_accepted = false;
    bool m_dataReceived = false;
    uint32_t m_acceptedAt = 0;
    uint8_t m_opening[kDatagramHeaderSize] = {};
};

}  // namespace zq
