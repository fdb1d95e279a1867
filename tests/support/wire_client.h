#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/package.h"
#include "platform/blocking_tcp.h"
#include "protocol/messages.h"
#include "protocol/udp_channel.h"

namespace zq::test {

// A bare friend-server client on the codec, over TCP or over the reliable UDP channel. Frames that a wait
// passes over stay in an inbox, in arrival order, for later waits. Every wait is bounded.
class CWireClient {
public:
    static constexpr int kWaitMs = 5000;

    CWireClient();
    ~CWireClient();
    CWireClient(const CWireClient&) = delete;
    CWireClient& operator=(const CWireClient&) = delete;

    // From `source` (a local IPv4 address such as 127.0.0.2) when one is given.
    bool ConnectTcp(int port, int timeoutMs = kWaitMs, const std::string& source = "");
    // Opens a connection from a fresh UDP socket and waits until it is accepted.
    bool ConnectUdp(int port, int timeoutMs = kWaitMs);

    // Finishes the frame and sends it; false when the link is not up.
    bool Send(CPackage& frame);
    template <class T>
    bool SendMessage(const T& body) {
        return Send(*body.Encode());
    }
    // TCP: the bytes as they are; UDP: the bytes as one frame.
    bool SendRaw(const uint8_t* bytes, size_t length);

    // The next frame of this code, from the inbox first, then from the link.
    std::unique_ptr<CPackage> WaitForCode(uint32_t code, int timeoutMs = kWaitMs);
    template <class T>
    std::optional<T> WaitFor(int timeoutMs = kWaitMs) {
        std::unique_ptr<CPackage> frame = WaitForCode(T::kCode, timeoutMs);
        if (!frame) return std::nullopt;
        return T::Decode(*frame);
    }

    // LoginRequest, then the LoginReply.
    std::optional<LoginReply> Login(int32_t userId, int32_t ticket, const std::string& localAddress,
                                    int32_t clientVersion = 2000);

    // Takes in what has arrived by now, without waiting, and returns the codes held in the inbox.
    std::vector<uint32_t> PendingCodes();
    // The codes held in the inbox, without reading the link.
    std::vector<uint32_t> InboxCodes() const;
    // Takes in what has arrived by now and forgets it.
    void DiscardInbox();
    // Takes every frame of T's code out of the inbox (nothing is read from the link).
    template <class T>
    std::vector<T> TakeAll() {
        std::vector<T> out;
        for (auto it = m_inbox.begin(); it != m_inbox.end();) {
            if ((*it)->Code() == T::kCode) {
                out.push_back(T::Decode(**it));
                it = m_inbox.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }

    // Waits until the server ends the link (TCP end of stream or reset; UDP close, loss or failure).
    bool WaitClosed(int timeoutMs = kWaitMs);
    bool Closed() const { return m_closed; }
    // Ends the link from this side (a UDP close datagram).
    void Close();

    bool IsUdp() const { return m_channel != nullptr; }
    // The local port of the UDP socket (0 for TCP).
    int UdpPort() const;

private:
    uint32_t Now() const;
    // Waits at most timeoutMs for something from the link; true when a frame arrived.
    bool Pump(int timeoutMs);
    bool PumpTcp(int timeoutMs);
    bool PumpUdp(int timeoutMs);
    CUdpConnection* Connection() const;

    std::chrono::steady_clock::time_point m_epoch;
    bool m_closed = false;
    std::deque<std::unique_ptr<CPackage>> m_inbox;
    // TCP
    std::unique_ptr<CBlockingTcp> m_tcp;
    std::vector<uint8_t> m_stream;  // received bytes not yet cut into frames
    // UDP
    std::unique_ptr<CUdpChannel> m_channel;
    uint32_t m_handle = 0;
    bool m_udpConnected = false;
};

}  // namespace zq::test
