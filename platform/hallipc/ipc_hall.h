#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hallipc/hall_socket.h"

namespace zq {

// The hall's end of the hall link: connects to the client's channel by the same path rule as CIPCInterface,
// and accepts the other end only when it runs under the same uid (SO_PEERCRED). One thread uses an instance.
// A client that refuses the connection (it has a hall already) closes it at once: the first Receive says kClosed.
class CIPCHall {
public:
    explicit CIPCHall(uint32_t maxFrame = hallipc::kDefaultMaxFrame) : m_buffer(maxFrame) {}
    ~CIPCHall() { Close(); }
    CIPCHall(const CIPCHall&) = delete;
    CIPCHall& operator=(const CIPCHall&) = delete;

    // False when nobody listens on the channel, when the listener is not of this uid, or when connected already;
    // the reason is in LastError().
    bool Connect(const std::string& name);
    // One whole frame as one datagram; false when not connected, above the frame limit, or not taken in time.
    bool Send(const uint8_t* data, size_t length, int timeoutMs = 2000);
    bool Send(const std::vector<uint8_t>& frame) { return Send(frame.data(), frame.size()); }

    enum class ReceiveResult { kFrame, kTimeout, kClosed };
    // Waits at most timeoutMs (-1: without end) for one whole frame. Datagrams that are no whole frame are
    // dropped and counted. kClosed when the client went away (the socket is closed then) or none is connected.
    ReceiveResult Receive(std::vector<uint8_t>& frame, int timeoutMs = -1);
    // True when a frame or the end of the link waits, within timeoutMs (-1: without end).
    bool WaitReadable(int timeoutMs) const;
    void Close();

    bool IsConnected() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }  // for callers that poll on several things; -1 when not connected
    size_t Dropped() const { return m_dropped; }
    const std::string& LastError() const { return m_lastError; }

private:
    bool Fail(std::string error);

    int m_fd = -1;
    std::vector<uint8_t> m_buffer;
    size_t m_dropped = 0;
    std::string m_lastError;
};

}  // namespace zq
