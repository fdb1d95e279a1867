#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ports/datagram_socket_port.h"
#include "protocol/udp_connection.h"

namespace zq {

// Accepted connections that have brought no whole frame yet; a client has a handful of real peers at a time.
inline constexpr size_t kMaxUnprovenConnections = 32;

// The client's UDP channel: its sockets and reliable connections. No thread, never blocks; time comes only
// from Start, SetClock and Poll.
class CUdpChannel {
public:
    // What one Poll found. Lost, failed and reset connections have left the channel: the caller owns them
    // and destroys them after handling. The others stay owned by the channel.
    struct PollResult {
        std::vector<CUdpConnection*> connected;
        std::vector<std::unique_ptr<CUdpConnection>> lost;
        std::vector<std::unique_ptr<CUdpConnection>> failed;
        std::vector<std::unique_ptr<CUdpConnection>> reset;
        std::vector<CUdpConnection*> holdingData;
    };

    explicit CUdpChannel(IDatagramSocketPort& port);
    ~CUdpChannel();

    CUdpChannel(const CUdpChannel&) = delete;
    CUdpChannel& operator=(const CUdpChannel&) = delete;

    // Drops every connection and socket silently, then binds a new main socket to `port` (0: any free
    // port). False when the socket could not be opened.
    bool Start(uint16_t port, uint32_t clock);
    // Ticks every connection in list order, then takes the clock.
    void SetClock(uint32_t now);
    PollResult Poll(uint32_t now);

    // Replaces any connection to the same endpoint (closing it first) and sends a connect datagram from
    // `socket` (the main socket when none is given).
    CUdpConnection* OpenConnection(std::string_view address, int port, DatagramSocket socket = kNoSocket);
    // Sends on the connection to address:port; none (nothing sent) when there is no such connection.
    CUdpConnection* SendTo(const uint8_t* bytes, size_t length, std::string_view address, int port);
    CUdpConnection* FindConnection(std::string_view address, int port) const;
    // The connection with this handle while it belongs to the channel, else none.
    CUdpConnection* FindByHandle(uint32_t handle) const;
    void AdoptSocket(DatagramSocket socket);
    // Asked before a connect datagram opens a connection on `socket`; a refused connect is dropped unanswered.
    using ConnectFilter = std::function<bool(DatagramSocket socket, std::string_view address, int port)>;
    void SetConnectFilter(ConnectFilter filter) { m_connectFilter = std::move(filter); }
    // Moves a connection to a new remote endpoint and keeps the index in step.
    void SetRemote(CUdpConnection& connection, std::string_view address, int port);

    DatagramSocket MainSocket() const { return m_mainSocket; }
    int LocalPort() const { return m_mainSocket == kNoSocket ? 0 : m_port.LocalPort(m_mainSocket); }
    uint32_t Clock() const { return m_clock; }
    const std::vector<DatagramSocket>& Sockets() const { return m_sockets; }
    const std::list<std::unique_ptr<CUdpConnection>>& Connections() const { return m_connections; }

private:
    static int64_t IndexKey(std::string_view address, int port);
    void AddConnection(std::unique_ptr<CUdpConnection> connection);
    // Takes the connection out of the list and the index and hands it over.
    std::unique_ptr<CUdpConnection> TakeConnection(CUdpConnection* connection);
    void RemoveFromIndex(CUdpConnection* connection);
    void CloseSockets();
    void ReadSocket(DatagramSocket socket, PollResult& result, std::vector<CUdpConnection*>& noted);
    void OnConnectDatagram(DatagramSocket socket, std::string_view address, int port, const uint8_t* datagram,
                           PollResult& result);
    // Closes the oldest accepted connection that has brought no frame when the cap is reached.
    void EvictUnprovenBeyondCap(PollResult& result);

    std::list<std::unique_ptr<CUdpConnection>> m_connections;
    DatagramSocket m_mainSocket = kNoSocket;
    std::vector<DatagramSocket> m_sockets;  // the main socket first, then adopted ones in adoption order
    uint32_t m_clock = 0;
    std::unordered_map<int64_t, CUdpConnection*> m_index;  // only a speed-up: lookups check exactly
    IDatagramSocketPort& m_port;
    uint32_t m_nextHandle = 1;
    std::vector<uint8_t> m_buffers;    // one read buffer of kDatagramReadBuffer bytes per datagram of a poll
    std::vector<DatagramSlot> m_slots;
    ConnectFilter m_connectFilter;
};

}  // namespace zq
