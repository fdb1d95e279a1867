#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

// A UDP socket as the platform names it (a descriptor on BSD sockets, a SOCKET on Windows).
using DatagramSocket = int;
inline constexpr DatagramSocket kNoSocket = -1;

// UDP over IPv4 for the channel: open, send, a zero-wait readiness test and one read at a time.
// Implemented by platform/bsd_datagram_socket.h; the fuzz target feeds a fake.
class IDatagramSocketPort {
public:
    virtual ~IDatagramSocketPort() = default;

    // A non-blocking socket bound to `port` on every local address (0: any free port); kNoSocket on failure.
    virtual DatagramSocket Open(uint16_t port) = 0;
    // One datagram to a dotted IPv4 address; false when it could not be handed to the network.
    virtual bool SendTo(DatagramSocket socket, const uint8_t* bytes, size_t length, const std::string& address,
                        int port) = 0;
    // Zero-wait test: does a datagram (or an error) wait on the socket?
    virtual bool Waiting(DatagramSocket socket) = 0;
    // Reads one datagram into at most `capacity` bytes. Returns the datagram's full length (which may exceed
    // `capacity`: only `capacity` bytes are then stored), or -1 when nothing could be read. The source comes
    // back as dotted address text and port.
    virtual long Read(DatagramSocket socket, uint8_t* buffer, size_t capacity, std::string& address, int& port) = 0;
    // The local port the socket is bound to, or 0.
    virtual int LocalPort(DatagramSocket socket) = 0;
    virtual void Close(DatagramSocket socket) = 0;
};

}  // namespace zq
