#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/package.h"

namespace zq {

// Datagram types of the UDP channel; 2 and everything above 6 are never sent.
enum DatagramType : uint8_t {
    kDatagramData = 0,
    kDatagramAck = 1,
    kDatagramConnect = 3,
    kDatagramAccept = 4,
    kDatagramClose = 5,
    kDatagramKeepAlive = 6,
};

// Connection states.
enum ConnectionState : uint8_t {
    kStateIdle = 1,
    kStateConnecting = 2,
    kStateConnected = 3,
    kStateBroken = 4,
    kStateFailed = 5,
};

inline constexpr size_t kDatagramHeaderSize = 11;
inline constexpr size_t kPiecePayload = 205;
inline constexpr size_t kMaxDataDatagram = kDatagramHeaderSize + kPiecePayload;  // 216
inline constexpr size_t kDatagramReadBuffer = 1024;
inline constexpr int kDatagramsPerSocketPoll = 101;
inline constexpr uint32_t kResendIntervalMs = 2000;
inline constexpr uint32_t kFlushIntervalMs = 1000;
inline constexpr uint32_t kKeepAliveIntervalMs = 30000;
inline constexpr uint32_t kConnectTimeoutMs = 3000;
inline constexpr uint32_t kSilenceLimitMs = 180000;
inline constexpr size_t kMaxMapPieces = 500;
inline constexpr uint8_t kMaxResends = 60;

// The 11-byte header every datagram of a connection starts with (packed, little-endian).
struct DatagramHeader {
    uint8_t type = 0;
    uint32_t sequence = 0;       // data: the piece's number; ack: the number acknowledged
    uint32_t payloadLength = 0;  // data: 1 to 205
    uint16_t pieceCount = 0;     // data: pieces of the frame the piece belongs to
};

void WriteDatagramHeader(uint8_t* out, const DatagramHeader& header);
// `bytes` must hold at least kDatagramHeaderSize bytes.
DatagramHeader ReadDatagramHeader(const uint8_t* bytes);

// A piece waiting for its ack.
struct SendPiece {
    uint32_t sequence = 0;
    uint16_t pieceCount = 0;
    uint32_t lastSendTime = 0;  // 0 while never sent
    uint8_t resendCount = 0;
    uint16_t payloadLength = 0;
    uint8_t payload[kPiecePayload] = {};
    uint8_t datagram[kMaxDataDatagram] = {};  // header and payload, ready to send

    size_t DatagramLength() const { return kDatagramHeaderSize + payloadLength; }
};

// A piece received and not yet delivered.
struct ReceivePiece {
    uint32_t sequence = 0;
    uint16_t pieceCount = 0;
    uint16_t payloadLength = 0;
    uint8_t payload[kPiecePayload] = {};
};

// The sequencing part of a connection: remote endpoint, state, clocks, the numbered pieces in flight and
// the pieces waiting for delivery. It sends nothing itself (CUdpConnection does).
class CReliableLink {
public:
    CReliableLink(std::string_view address, int port, uint32_t clock);

    std::string_view RemoteAddress() const { return m_remoteAddress; }
    int RemotePort() const { return m_remotePort; }
    // Cuts the address to the 15 characters of a dotted IPv4 text.
    void SetRemote(std::string_view address, int port);

    uint8_t State() const { return m_state; }
    void SetState(uint8_t state) { m_state = state; }

    uint32_t ConnectStart() const { return m_connectStart; }
    uint32_t LastAlive() const { return m_lastAlive; }
    uint32_t LastReceive() const { return m_lastReceive; }
    uint32_t Clock() const { return m_clock; }
    uint32_t NextSendNumber() const { return m_nextSendNumber; }
    uint32_t NextExpectedNumber() const { return m_nextExpectedNumber; }
    const std::map<uint32_t, SendPiece>& SendMap() const { return m_sendMap; }
    const std::map<uint32_t, ReceivePiece>& ReceiveMap() const { return m_receiveMap; }

    // Pieces between the oldest unacknowledged one and the next to be numbered. The receiver may hold these
    // plus the acknowledged pieces of the frame in which the oldest one sits, so a sender that keeps this,
    // plus the pieces of its next frame, within 500 less its largest frame's pieces never breaks either map.
    uint32_t SendWindow() const;
    // Number of pieces a frame of `length` bytes is cut into.
    static size_t PiecesFor(size_t length) { return (length + kPiecePayload - 1) / kPiecePayload; }

    // The next complete frame in sequence, or none. Joined bytes whose length field does not fit them are
    // consumed and dropped, and the following frame is tried.
    std::unique_ptr<CPackage> NextFrame();
    // Whether NextFrame would find a complete run of pieces at the next expected number.
    bool HasFrameReady() const;

protected:
    // Numbers the pieces of one frame into the send map; false (nothing queued) for an empty frame or one
    // beyond what a 16-bit piece count can describe.
    bool QueuePieces(const uint8_t* bytes, size_t length);
    // Calls send(piece) for every due piece in sequence order, stamping it with the clock first.
    template <typename SendFn>
    void ForEachDuePiece(SendFn&& send);
    void AcknowledgePiece(uint32_t sequence) { m_sendMap.erase(sequence); }
    // Files a data piece unless it is malformed, a duplicate or already delivered.
    void AcceptPiece(const DatagramHeader& header, const uint8_t* datagram, size_t length);

    char m_remoteAddress[16] = {};
    int32_t m_remotePort = 0;
    uint8_t m_state = kStateIdle;
    uint32_t m_connectStart = 0;
    uint32_t m_lastAlive = 0;
    uint32_t m_lastReceive = 0;
    uint32_t m_clock = 0;
    uint32_t m_nextSendNumber = 0;
    uint32_t m_nextExpectedNumber = 0;
    std::map<uint32_t, SendPiece> m_sendMap;
    std::map<uint32_t, ReceivePiece> m_receiveMap;
    // Bookkeeping of ForEachDuePiece: pieces numbered from m_unsentFrom on may be unsent; every stamp of
    // the others is at or after m_oldestStamp.
    uint32_t m_unsentFrom = 0;
    uint32_t m_oldestStamp = 0;
};

template <typename SendFn>
void CReliableLink::ForEachDuePiece(SendFn&& send) {
    // 0 marks a piece never sent, so a send at clock 0 is stamped 1: otherwise every later pass would send
    // it again as new, uncounted.
    const uint32_t stamp = m_clock ? m_clock : 1;
    auto sendIfDue = [&](SendPiece& piece) {
        if (piece.lastSendTime == 0) {
            piece.lastSendTime = stamp;
        } else if (int32_t(m_clock - piece.lastSendTime) >= int32_t(kResendIntervalMs)) {  // a stamp of 1 at clock 0 is not due
            piece.lastSendTime = stamp;
            ++piece.resendCount;
        } else {
            return;
        }
        send(piece);
    };
    // Every piece below m_unsentFrom was stamped no earlier than m_oldestStamp: while that is less than a
    // resend interval ago, only the pieces queued since can be due, and a full walk of a window of hundreds
    // of pieces per frame sent is spared.
    const int32_t sinceOldest = int32_t(m_clock - m_oldestStamp);
    if (sinceOldest >= 0 && sinceOldest < int32_t(kResendIntervalMs) && m_unsentFrom <= m_nextSendNumber) {
        for (auto it = m_sendMap.lower_bound(m_unsentFrom); it != m_sendMap.end(); ++it) sendIfDue(it->second);
        if (int32_t(stamp - m_oldestStamp) < 0) m_oldestStamp = stamp;
        m_unsentFrom = m_nextSendNumber;
        return;
    }
    int32_t oldestAge = 0;
    for (auto& [sequence, piece] : m_sendMap) {
        sendIfDue(piece);
        oldestAge = std::max(oldestAge, int32_t(m_clock - piece.lastSendTime));
    }
    m_oldestStamp = m_clock - uint32_t(oldestAge);
    if (int32_t(stamp - m_oldestStamp) < 0) m_oldestStamp = stamp;
    m_unsentFrom = m_nextSendNumber;
}

}  // namespace zq
