#pragma once
// One simulated UDP client's connection to the server: the sequencing of CReliableLink plus the few
// datagrams a client sends itself (connect, ack, keep-alive, close). It owns no socket: every datagram
// goes out through the `emit(bytes, length)` the caller passes, from the client's own source address.
#include <cstdint>
#include <string_view>

#include "transport/reliable_link.h"

namespace zq::bench {

class CUdpClientLink : public CReliableLink {
public:
    enum class Event { kNone, kAccepted, kData, kClosed };

    CUdpClientLink(std::string_view serverAddress, int serverPort, uint32_t clock);

    void SetClock(uint32_t now) { m_clock = now; }

    template <typename Emit>
    void Connect(Emit&& emit) {
        m_state = kStateConnecting;
        m_connectStart = m_clock;
        m_lastKeepAlive = m_clock;
        EmitControl(kDatagramConnect, 0, emit);
    }

    // Queues one finished frame and sends its pieces; false when not connected or the window is full.
    template <typename Emit>
    bool SendFrame(const uint8_t* bytes, size_t length, Emit&& emit) {
        if (m_state != kStateConnected) return false;
        if (SendWindow() + PiecesFor(length) > kWindowLimit) return false;
        if (!QueuePieces(bytes, length)) return false;
        ForEachDuePiece([&](SendPiece& piece) { emit(piece.datagram, piece.DatagramLength()); });
        return true;
    }

    // Resends what is due; cheap when nothing is in flight.
    template <typename Emit>
    void Flush(Emit&& emit) {
        if (m_state != kStateConnected || SendPieces() == 0) return;
        ForEachDuePiece([&](SendPiece& piece) { emit(piece.datagram, piece.DatagramLength()); });
    }

    template <typename Emit>
    void KeepAliveIfDue(Emit&& emit) {
        if (m_state != kStateConnected || m_clock - m_lastKeepAlive < kKeepAliveIntervalMs) return;
        m_lastKeepAlive = m_clock;
        EmitControl(kDatagramKeepAlive, 0, emit);
    }

    template <typename Emit>
    void Close(Emit&& emit) {
        if (m_state == kStateConnected) EmitControl(kDatagramClose, 0, emit);
        m_state = kStateBroken;
    }

    // One datagram from the server; data is acknowledged at once, even duplicates.
    template <typename Emit>
    Event OnDatagram(const uint8_t* bytes, size_t length, Emit&& emit) {
        if (length < kDatagramHeaderSize) return Event::kNone;
        const DatagramHeader header = ReadDatagramHeader(bytes);
        switch (header.type) {
        case kDatagramAccept:
            m_state = kStateConnected;
            m_lastAlive = m_clock;
            return Event::kAccepted;
        case kDatagramClose:
            m_state = kStateBroken;
            return Event::kClosed;
        case kDatagramKeepAlive:
            m_lastAlive = m_clock;
            return Event::kNone;
        case kDatagramAck:
        case kDatagramData:
            if (m_state == kStateBroken) return Event::kNone;
            m_lastAlive = m_lastReceive = m_clock;
            if (header.type == kDatagramAck) {
                AcknowledgePiece(header.sequence);
                return Event::kNone;
            }
            EmitControl(kDatagramAck, header.sequence, emit);
            AcceptPiece(header, bytes, length);
            return Event::kData;
        default:
            return Event::kNone;
        }
    }

    // Unacknowledged pieces kept below what makes the server's receive map overflow.
    static constexpr size_t kWindowLimit = 400;

private:
    template <typename Emit>
    void EmitControl(uint8_t type, uint32_t sequence, Emit& emit) {
        uint8_t datagram[kDatagramHeaderSize];
        WriteDatagramHeader(datagram, {type, sequence, 0, 0});
        emit(datagram, sizeof datagram);
    }

    uint32_t m_lastKeepAlive = 0;
};

}  // namespace zq::bench
