/*
 * Drives one client link, over TCP or the UDP channel, from the caller's own thread: there is no
 * background reader, so the link is read only while some call pumps it. Pump turns what arrives
 * into whole frames at the end of m_inbox, and the waiting calls search that inbox before they
 * pump again. m_closed starts false, is set by any end of the link and stops further pumping and
 * sending, yet frames already in the inbox can still be taken. A Connect call has to succeed
 * before anything can be sent.
 */
#include "support/wire_client.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/bsd_datagram_socket.h"

namespace zq::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit. The cast cuts fractions: with
// 0.9 ms left this gives 0 and the wait ends.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The channel sleeps between ticks at most this long, so resends and acks keep moving while a test waits.
constexpr int kUdpTickMs = 10;

}  // namespace

CWireClient::CWireClient() : m_epoch(Clock::now()) {}

CWireClient::~CWireClient() { Close(); }

uint32_t CWireClient::Now() const {
    // Starts well above 0: a piece stamped 0 would count as never sent.
    return uint32_t(1000 + std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_epoch).count());
}

bool CWireClient::ConnectTcp(int port, int timeoutMs, const std::string& source) {
    m_tcp = std::make_unique<CBlockingTcp>();
    uint32_t address = 0, local = 0;
    // The order matters: the source address has to be bound before connecting. Any failure drops
    // the socket, so later sends and pumps return false.
    if (!CBlockingTcp::ResolveIPv4("127.0.0.1", address) || !m_tcp->Create() ||
        (!source.empty() && (!CBlockingTcp::ResolveIPv4(source, local) || !m_tcp->Bind(local))) ||
        !m_tcp->Connect(address, port, timeoutMs)) {
        m_tcp.reset();
        return false;
    }
    m_closed = false;
    return true;
}

bool CWireClient::ConnectUdp(int port, int timeoutMs) {
    m_channel = std::make_unique<CUdpChannel>(CBsdDatagramSocketPort::Instance());
    if (!m_channel->Start(0, Now())) {
        m_channel.reset();
        return false;
    }
    // The handle is kept instead of the pointer; Connection() looks it up afresh for each use and
    // gives null when there is no such connection.
    m_handle = m_channel->OpenConnection("127.0.0.1", port)->Handle();
    m_closed = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // PumpUdp sets both flags. After a timeout the channel stays in place until Close, so UdpPort
    // still answers.
    while (!m_udpConnected && !m_closed) {
        const int left = MsLeft(deadline);
        if (left == 0) break;
        PumpUdp(left);
    }
    return m_udpConnected && !m_closed;
}

CUdpConnection* CWireClient::Connection() const {
    return m_channel ? m_channel->FindByHandle(m_handle) : nullptr;
}

bool CWireClient::Send(CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    return SendRaw(bytes, frame.Length());
}

bool CWireClient::SendRaw(const uint8_t* bytes, size_t length) {
    if (m_closed) return false;
    if (m_tcp) return m_tcp->SendAll(bytes, length);
    CUdpConnection* connection = Connection();
    if (!connection || connection->State() != kStateConnected) return false;
    // True from here on means handed to the channel, not delivered.
    connection->Send(bytes, length);
    return true;
}

bool CWireClient::Pump(int timeoutMs) {
    if (m_tcp) return PumpTcp(timeoutMs);
    if (m_channel) return PumpUdp(timeoutMs);
    return false;
}

bool CWireClient::PumpTcp(int timeoutMs) {
    if (m_closed) return false;
    uint8_t buffer[65536];
    const long n = m_tcp->Receive(buffer, sizeof buffer, timeoutMs);
    if (n < 0) {
        // A timeout is just a quiet link; any other error ends it.
        if (m_tcp->LastError() != ETIMEDOUT) m_closed = true;
        return false;
    }
    if (n == 0) {
        m_closed = true;
        return false;
    }
    m_stream.insert(m_stream.end(), buffer, buffer + n);
    bool framed = false;
    // One read may hold several frames or a piece of one. The length is little-endian and counts
    // the header too: 9, 0, 0, 0 is a whole frame of 9 bytes.
    while (m_stream.size() >= kFrameHeaderSize) {
        const uint32_t length = uint32_t(m_stream[0]) | uint32_t(m_stream[1]) << 8 | uint32_t(m_stream[2]) << 16 |
                                uint32_t(m_stream[3]) << 24;
        if (length < kFrameHeaderSize) {
            // Not a frame: the stream cannot be cut any further.
            m_closed = true;
            break;
        }
        // The incomplete frame stays in m_stream until a later read completes it.
        if (m_stream.size() < length) break;
        m_inbox.push_back(CPackage::FromBytes(m_stream.data(), length));
        m_stream.erase(m_stream.begin(), m_stream.begin() + length);
        framed = true;
    }
    return framed;
}

bool CWireClient::PumpUdp(int timeoutMs) {
    if (m_closed) return false;
    // Used as a sleep that a datagram cuts short: the result is ignored, and the channel is polled
    // below even when nothing came.
    pollfd p{m_channel->MainSocket(), POLLIN, 0};
    ::poll(&p, 1, std::min(timeoutMs, kUdpTickMs));
    const uint32_t now = Now();
    m_channel->SetClock(now);
    CUdpChannel::PollResult result = m_channel->Poll(now);
    for (CUdpConnection* c : result.connected) {
        if (c->Handle() == m_handle) m_udpConnected = true;
    }
    // No early return here: frames that came in the same poll as the end are still collected
    // below.
    for (auto* ended : {&result.lost, &result.failed, &result.reset}) {
        for (auto& c : *ended) {
            if (c->Handle() == m_handle) m_closed = true;
        }
    }
    bool framed = false;
    for (CUdpConnection* c : result.holdingData) {
        while (std::unique_ptr<CPackage> frame = c->NextFrame()) {
            if (c->Handle() != m_handle) continue;
            m_inbox.push_back(std::move(frame));
            framed = true;
        }
    }
    return framed;
}

std::unique_ptr<CPackage> CWireClient::WaitForCode(uint32_t code, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The inbox is searched before the deadline and m_closed are looked at, so a timeout of 0
        // or an ended link still yields a frame already held.
        for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it) {
            if ((*it)->Code() == code) {
                std::unique_ptr<CPackage> frame = std::move(*it);
                m_inbox.erase(it);
                frame->Rewind();
                return frame;
            }
        }
        const int left = MsLeft(deadline);
        if (left == 0 || m_closed) return nullptr;
        Pump(left);
    }
}

std::optional<LoginReply> CWireClient::Login(int32_t userId, int32_t ticket, const std::string& localAddress,
                                             int32_t clientVersion) {
    const LoginRequest request{
        .m_userId = userId, .m_hallValue = ticket, .m_clientVersion = clientVersion, .m_localAddress = localAddress};
    if (!SendMessage(request)) return std::nullopt;
    return WaitFor<LoginReply>();
}

std::vector<uint32_t> CWireClient::PendingCodes() {
    while (Pump(0)) {
    }
    return InboxCodes();
}

std::vector<uint32_t> CWireClient::InboxCodes() const {
    std::vector<uint32_t> codes;
    for (const auto& frame : m_inbox) codes.push_back(frame->Code());
    return codes;
}

void CWireClient::DiscardInbox() {
    while (Pump(0)) {
    }
    m_inbox.clear();
}

bool CWireClient::WaitClosed(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Frames that arrive during the wait go to the inbox.
    while (!m_closed) {
        const int left = MsLeft(deadline);
        if (left == 0) break;
        Pump(left);
    }
    return m_closed;
}

void CWireClient::Close() {
    if (m_tcp) {
        m_tcp->Close();
        m_tcp.reset();
    }
    if (m_channel) {
        // Before the reset, since the channel is what finds the connection.
        if (CUdpConnection* connection = Connection()) connection->Close();
        m_channel.reset();
    }
    m_closed = true;
}

int CWireClient::UdpPort() const { return m_channel ? m_channel->LocalPort() : 0; }

}  // namespace zq::test
