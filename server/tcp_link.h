#pragma once
// A client's TCP link: frames cut from the byte stream, output queued while the socket is full. The input
// buffer holds only a partial frame and the output only what the kernel did not take, so an idle link
// holds no heap memory. A frame above 64 KiB (2 KiB before a login) or an output queue above 256 KiB ends
// the link.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/package.h"
#include "core/ports/event_loop.h"
#include "server/client_link.h"

namespace zq::server {

inline constexpr uint32_t kMaxTcpFrame = 64 * 1024;
inline constexpr size_t kMaxTcpOutput = 256 * 1024;

class CTcpLink : public CClientLink {
public:
    using FrameFn = std::function<void(CTcpLink&, CPackage&)>;
    using ClosedFn = std::function<void(CTcpLink&)>;

    // Takes the connected, non-blocking descriptor.
    CTcpLink(IEventLoop& loop, int fd, std::string remoteAddress, int remotePort, FrameFn onFrame, ClosedFn onClosed);
    ~CTcpLink() override;

    void SendFrame(const uint8_t* frame, size_t length) override;
    void Close() override;
    bool IsUdp() const override { return false; }
    std::string RemoteAddress() const override { return m_remoteAddress; }
    int RemotePort() const override { return m_remotePort; }
    bool IsClosing() const override { return m_closing; }
    size_t SendRoom() const override;
    uint64_t SentMark() const override { return m_bytesHanded; }
    bool Delivered(uint64_t mark) const override { return m_bytesWritten >= mark; }
    // Heap bytes of the input buffer (a partial frame).
    size_t InputCapacity() const { return m_in.capacity(); }

    uint64_t m_strangerSerial = 0;  // its entry in the front's stranger book while it has not logged in
    bool m_loginTried = false;      // a LoginRequest was answered on it (it may stay past the deadline)
    uint32_t m_sourceAddress = 0;   // network order

private:
    void OnReady(bool readable, bool writable);
    void ReadAll();
    void WriteQueued();
    void UpdateWatch();

    IEventLoop& m_loop;
    int m_fd;
    std::string m_remoteAddress;
    int m_remotePort;
    FrameFn m_onFrame;
    ClosedFn m_onClosed;
    std::vector<uint8_t> m_in;   // a partial frame
    std::vector<uint8_t> m_out;  // bytes the kernel has not taken yet
    size_t m_outSent = 0;        // of m_out
    uint64_t m_bytesHanded = 0;   // every byte given to SendFrame
    uint64_t m_bytesWritten = 0;  // of those, the ones the kernel took
    bool m_watchingWrite = false;
    bool m_closing = false;
};

}  // namespace zq::server
