#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

// A UDP socket as the platform names it (a descriptor on BSD sockets, a SOCKET on Windows).
using DatagramSocket = int;
inline constexpr DatagramSocket kNoSocket = -1;

// One datagram of a batch read: the caller's buffer, the datagram's full length and its source.
struct DatagramSlot {
    uint8_t* buffer = nullptr;  // `capacity` bytes, owned by the caller
    size_t capacity = 0;
    long length = -1;      // the full length, which may exceed `capacity` (only `capacity` bytes are stored)
    char address[16] = {};  // dotted IPv4 text, NUL-terminated
    int port = 0;
};

// UDP over IPv4 for the channel: open, send, a zero-wait readiness test and reads. Implemented by
// platform/bsd_datagram_socket.h; the fuzz target feeds a fake that only has the one-at-a-time calls.
class IDatagramSocketPort {
public:
    virtual ~IDatagramSocketPort() = default;

    // A non-blocking socket bound to `port` on every local address (0: any free port); kNoSocket on failure.
    virtual DatagramSocket Open(uint16_t port) = 0;
    // One datagram to a dotted IPv4 address; false when it could not be handed to the network. While sends
    // are held (HoldSends) it may only be queued; it then leaves, in order, at the outermost Flush.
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
    // Sends still held for the socket leave first.
    virtual void Close(DatagramSocket socket) = 0;

    // Reads up to `count` waiting datagrams, each into its own slot; returns how many slots were filled (a
    // slot whose read failed has length -1). Fewer than `count` means none waited any more. One datagram at
    // a time unless the platform can do better.
    virtual int ReadMany(DatagramSocket socket, DatagramSlot* batch, int count) {
        int n = 0;
        std::string address;
        while (n < count && Waiting(socket)) {
            DatagramSlot& slot = batch[n];
            // A failed read still takes its place in the batch, so a socket that keeps saying it is ready
            // cannot hold the caller.
            slot.length = Read(socket, slot.buffer, slot.capacity, address, slot.port);
            const size_t copied = address.copy(slot.address, sizeof slot.address - 1);
            slot.address[copied] = '\0';
            ++n;
        }
        return n;
    }
    // Between HoldSends and its Flush, SendTo may queue datagrams so that they leave together; holds nest and
    // the outermost Flush sends everything queued, in the order it was given, before it returns.
    virtual void HoldSends() {}
    virtual void Flush() {}
};

}  // namespace zq
