#pragma once
#include <map>

#include "core/ports/event_loop.h"
#include "core/ports/stream_socket_port.h"

namespace zq {

// IStreamSocketPort on BSD sockets. Async-select readiness is served by fd watches on the event
// loop: readable when bytes wait, connect finished with SO_ERROR, closed on end of stream or a
// reset. A reset connection keeps failing with its error, as it does under Winsock.
class CBsdStreamSocket : public IStreamSocketPort {
public:
    explicit CBsdStreamSocket(IEventLoop& loop) : m_loop(loop) {}
    ~CBsdStreamSocket() override;
    CBsdStreamSocket(const CBsdStreamSocket&) = delete;
    CBsdStreamSocket& operator=(const CBsdStreamSocket&) = delete;

    SocketHandle CreateSocket() override;
    bool SelectEvents(SocketHandle socket, int mask, EventFn onEvent) override;
    bool SetBlocking(SocketHandle socket, bool blocking) override;
    bool SetReceiveTimeout(SocketHandle socket, uint32_t ms) override;
    bool Connect(SocketHandle socket, Ipv4Endpoint peer) override;
    int Send(SocketHandle socket, const void* data, size_t length) override;
    int Receive(SocketHandle socket, void* buffer, size_t length) override;
    bool ConnectWithin(SocketHandle socket, Ipv4Endpoint peer, uint32_t ms) override;
    bool SendWithin(SocketHandle socket, const void* data, size_t length, uint32_t ms) override;
    int ReceiveWithin(SocketHandle socket, void* buffer, size_t least, size_t most, uint32_t ms) override;
    int ReceiveThroughWithin(SocketHandle socket, void* buffer, size_t most, const std::string& end,
                             uint32_t ms) override;
    void Close(SocketHandle socket) override;
    bool ResolveIPv4(const std::string& host, uint32_t& address) override;
    int LastError() const override { return m_lastError; }
    void SetLastError(int error) override { m_lastError = error; }

    // The descriptor behind a handle (-1 when unknown); for tests that look at the real socket.
    int FdOf(SocketHandle socket) const;
    // Winsock number of an errno value.
    static int WsaError(int errnoValue);

private:
    struct Entry {
        int fd = -1;
        int mask = 0;
        bool blocking = true;
        bool connecting = false;  // non-blocking connect under way
        bool connected = false;
        bool readArmed = true;    // readable may be reported (re-armed by Receive)
        bool writeArmed = false;  // writable may be reported (armed by connect and by a blocked send)
        bool ended = false;       // closed or connect failure reported: nothing more to watch
        int broken = 0;           // error of a reset connection, returned by every later call
        int lateReset = 0;        // a reset noticed at the connect, due once the data before it is read
        EventFn onEvent;
    };

    Entry* Find(SocketHandle socket);
    void UpdateWatch(SocketHandle socket, Entry& e);
    void OnReady(SocketHandle socket, bool readable, bool writable);
    void Report(SocketHandle socket, int event, int error);
    int Fail(int wsaError) {
        m_lastError = wsaError;
        return -1;
    }
    bool Refuse(int wsaError) {
        m_lastError = wsaError;
        return false;
    }

    IEventLoop& m_loop;
    std::map<SocketHandle, Entry> m_sockets;
    SocketHandle m_next = 1;
    int m_lastError = 0;
};

}  // namespace zq
