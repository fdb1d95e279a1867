#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    bool held = false;          // a slot of the send ring that holds an unacknowledged piece
    uint16_t payloadLength = 0;
    uint8_t datagram[kMaxDataDatagram] = {};  // header and payload, ready to send

    size_t DatagramLength() const { return kDatagramHeaderSize + payloadLength; }
    const uint8_t* Payload() const { return datagram + kDatagramHeaderSize; }
};

// A piece received and not yet delivered.
struct ReceivePiece {
    uint32_t sequence = 0;
    uint16_t pieceCount = 0;
    uint16_t payloadLength = 0;
    bool held = false;  // a slot of the receive ring that holds a piece
    uint8_t payload[kPiecePayload] = {};
};

// Slots the receive ring may grow to: more than either side holds before the connection breaks. Pieces
// numbered beyond it wait in a map (only a sender far off the rules puts any there).
inline constexpr size_t kReceiveRingSlots = 1024;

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
    // Pieces sent and not yet acknowledged.
    size_t SendPieces() const { return m_sendHeld; }
    // Pieces received and not yet delivered.
    size_t ReceivedPieces() const { return m_receiveHeld + m_receiveOverflow.size(); }
    // Heap the pieces take, slots of the rings included.
    size_t HeldPieceBytes() const;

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
    // False when the piece was not waiting (a duplicate ack, or one for a number never sent).
    bool AcknowledgePiece(uint32_t sequence);
    // Files a data piece unless it is malformed, a duplicate or already delivered. The receive ring grows
    // to at most `ringSlots` (a power of two); a link that may hold only a few pieces keeps it small.
    void AcceptPiece(const DatagramHeader& header, const uint8_t* datagram, size_t length,
                     size_t ringSlots = kReceiveRingSlots);
    // A received piece waiting for delivery, or none.
    const ReceivePiece* FindReceived(uint32_t sequence) const;
    // The oldest unacknowledged piece, or none. Pieces are resent oldest first.
    const SendPiece* OldestUnacknowledged() const {
        return m_sendHeld ? &m_sendRing[m_sendBase & (m_sendRing.size() - 1)] : nullptr;
    }
    // Gives back the rings that hold nothing, so an idle link costs no piece memory; called now and then
    // (a ring given back each time it empties would be made again for every frame).
    void ReleaseIdleRings();
    // Whether some unacknowledged piece was resent `count` times or more.
    bool AnyResentAtLeast(uint8_t count);

private:
    void ReleaseReceived(uint32_t sequence);
    // Moves the next expected number on by `count` delivered pieces.
    void AdvanceExpected(uint32_t count);

protected:

    char m_remoteAddress[16] = {};
    int32_t m_remotePort = 0;
    uint8_t m_state = kStateIdle;
    uint32_t m_connectStart = 0;
    uint32_t m_lastAlive = 0;
    uint32_t m_lastReceive = 0;
    uint32_t m_clock = 0;
    uint32_t m_nextSendNumber = 0;
    uint32_t m_nextExpectedNumber = 0;
    // Unacknowledged pieces by number: those from m_sendBase up to m_nextSendNumber sit in the ring
    // (a power of two of slots, grown as the window grows), each at its number modulo the ring's size.
    std::vector<SendPiece> m_sendRing;
    uint32_t m_sendBase = 0;  // the oldest unacknowledged piece while any is held
    size_t m_sendHeld = 0;
    // At least the highest resend count of a held piece; looked at closely only when it reaches a limit.
    uint8_t m_resendPeak = 0;
    // Received pieces from m_nextExpectedNumber on, at their number modulo the ring's size; numbers beyond
    // the ring wait in the overflow map until the ring reaches them.
    std::vector<ReceivePiece> m_receiveRing;
    size_t m_receiveHeld = 0;
    std::map<uint32_t, ReceivePiece> m_receiveOverflow;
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
            if (piece.resendCount > m_resendPeak) m_resendPeak = piece.resendCount;
        } else {
            return;
        }
        send(piece);
    };
    // Every piece below m_unsentFrom was stamped no earlier than m_oldestStamp: while that is less than a
    // resend interval ago, only the pieces queued since can be due, and a full walk of a window of hundreds
    // of pieces per frame sent is spared.
    if (m_sendHeld == 0) {
        m_unsentFrom = m_nextSendNumber;
        return;
    }
    const size_t mask = m_sendRing.size() - 1;
    const int32_t sinceOldest = int32_t(m_clock - m_oldestStamp);
    if (sinceOldest >= 0 && sinceOldest < int32_t(kResendIntervalMs) && m_unsentFrom <= m_nextSendNumber) {
        const uint32_t from = int32_t(m_unsentFrom - m_sendBase) > 0 ? m_unsentFrom : m_sendBase;
        for (uint32_t s = from; s != m_nextSendNumber; ++s) {
            SendPiece& piece = m_sendRing[s & mask];
            if (piece.held) sendIfDue(piece);
        }
        if (int32_t(stamp - m_oldestStamp) < 0) m_oldestStamp = stamp;
        m_unsentFrom = m_nextSendNumber;
        return;
    }
    int32_t oldestAge = 0;
    for (uint32_t s = m_sendBase; s != m_nextSendNumber; ++s) {
        SendPiece& piece = m_sendRing[s & mask];
        if (!piece.held) continue;
        sendIfDue(piece);
        oldestAge = std::max(oldestAge, int32_t(m_clock - piece.lastSendTime));
    }
    m_oldestStamp = m_clock - uint32_t(oldestAge);
    if (int32_t(stamp - m_oldestStamp) < 0) m_oldestStamp = stamp;
    m_unsentFrom = m_nextSendNumber;
}

}  // namespace zq
