#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zq {

// A stream socket as the core knows it. The value is never reused during a run, so an event or a
// frame that names a closed socket cannot be mistaken for one of a later connection.
using SocketHandle = uint64_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle(0);

// The Winsock error numbers the core talks in, whatever the platform underneath.
inline constexpr int kWsaInterrupted = 10004;
inline constexpr int kWsaInvalidArgument = 10022;
inline constexpr int kWsaWouldBlock = 10035;
inline constexpr int kWsaNotSocket = 10038;
inline constexpr int kWsaConnAborted = 10053;
inline constexpr int kWsaConnReset = 10054;
inline constexpr int kWsaNoBuffers = 10055;
inline constexpr int kWsaNotConnected = 10057;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnRefused = 10061;

// Readiness events, numbered as the Winsock async-select events.
inline constexpr int kFdRead = 0x01;
inline constexpr int kFdWrite = 0x02;
inline constexpr int kFdOob = 0x04;
inline constexpr int kFdAccept = 0x08;
inline constexpr int kFdConnect = 0x10;
inline constexpr int kFdClose = 0x20;

// IPv4 endpoint in host order (127.0.0.1 is 0x7F000001).
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

// TCP over IPv4 with Winsock-shaped semantics: blocking until SelectEvents asks for readiness
// events, which also makes the socket non-blocking; failed calls leave their error in LastError().
// Events follow the async-select rules: readable is reported again only after a Receive, writable
// after connect and after a send that would block, connect-finished once with the socket error,
// closed once on the peer's end of stream or a reset (with the error).
class IStreamSocketPort {
public:
    using EventFn = std::function<void(SocketHandle socket, int event, int error)>;

    virtual ~IStreamSocketPort() = default;

    virtual SocketHandle CreateSocket() = 0;  // kInvalidSocket on failure
    // mask 0 cancels the registration (the socket stays non-blocking, as with Winsock).
    virtual bool SelectEvents(SocketHandle socket, int mask, EventFn onEvent) = 0;
    virtual bool SetBlocking(SocketHandle socket, bool blocking) = 0;
    virtual bool SetReceiveTimeout(SocketHandle socket, uint32_t ms) = 0;
    // True when connected; false with kWsaWouldBlock when a non-blocking connect is under way.
    virtual bool Connect(SocketHandle socket, Ipv4Endpoint peer) = 0;
    // Bytes accepted, or -1 (LastError; kWsaWouldBlock when nothing fits now).
    virtual int Send(SocketHandle socket, const void* data, size_t length) = 0;
    // Bytes received, 0 at the peer's end of stream, or -1 (LastError; kWsaWouldBlock, kWsaTimedOut).
    virtual int Receive(SocketHandle socket, void* buffer, size_t length) = 0;

    // Bounded I/O for a handshake on a socket without event registration, whatever its blocking
    // mode: each call returns within `ms` in all, failing with kWsaTimedOut when the time ran out,
    // so a silent or packet-dropping peer cannot hold the caller.
    // True when connected.
    virtual bool ConnectWithin(SocketHandle socket, Ipv4Endpoint peer, uint32_t ms) = 0;
    // True when every byte was accepted.
    virtual bool SendWithin(SocketHandle socket, const void* data, size_t length, uint32_t ms) = 0;
    // Reads until at least `least` bytes came, never more than `most` in all (`most` above `least`
    // shows a reply longer than expected). Bytes read, fewer at the peer's end of stream, or -1.
    virtual int ReceiveWithin(SocketHandle socket, void* buffer, size_t least, size_t most, uint32_t ms) = 0;
    // Reads up to and including the first `end` and never beyond it (what follows belongs to the
    // next layer), at most `most` bytes. Bytes read (without `end` at the peer's end of stream or
    // when `most` bytes hold none), or -1.
    virtual int ReceiveThroughWithin(SocketHandle socket, void* buffer, size_t most, const std::string& end,
                                     uint32_t ms) = 0;

    // Shuts both directions down and closes; the handle is dead afterwards.
    virtual void Close(SocketHandle socket) = 0;

    // A dotted IPv4 text is taken as it is, anything else is looked up; false when that fails.
    virtual bool ResolveIPv4(const std::string& host, uint32_t& address) = 0;

    virtual int LastError() const = 0;
    virtual void SetLastError(int error) = 0;
};

}  // namespace zq
