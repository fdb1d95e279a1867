#include "transport/reliable_link.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {
void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr size_t kMaxPieceCount = 0xFFFF;
}  // namespace

void WriteDatagramHeader(uint8_t* out, const DatagramHeader& header) {
    out[0] = header.type;
    StoreU32(out + 1, header.sequence);
    StoreU32(out + 5, header.payloadLength);
    out[9] = uint8_t(header.pieceCount);
    out[10] = uint8_t(header.pieceCount >> 8);
}

DatagramHeader ReadDatagramHeader(const uint8_t* bytes) {
    DatagramHeader header;
    header.type = bytes[0];
    header.sequence = LoadU32(bytes + 1);
    header.payloadLength = LoadU32(bytes + 5);
    header.pieceCount = uint16_t(bytes[9] | bytes[10] << 8);
    return header;
}

CReliableLink::CReliableLink(std::string_view address, int port, uint32_t clock)
    : m_lastAlive(clock), m_clock(clock) {
    SetRemote(address, port);
}

void CReliableLink::SetRemote(std::string_view address, int port) {
    const size_t n = std::min(address.size(), sizeof m_remoteAddress - 1);
    std::memset(m_remoteAddress, 0, sizeof m_remoteAddress);
    std::memcpy(m_remoteAddress, address.data(), n);
    m_remotePort = port;
}

uint32_t CReliableLink::SendWindow() const {
    if (m_sendHeld == 0) return 0;
    return m_nextSendNumber - m_sendBase;
}

namespace {
constexpr size_t kMinRingSlots = 4;

size_t RingSlotsFor(size_t span) {
    size_t slots = kMinRingSlots;
    while (slots < span) slots *= 2;
    return slots;
}
}  // namespace

bool CReliableLink::QueuePieces(const uint8_t* bytes, size_t length) {
    const size_t count = PiecesFor(length);
    if (count == 0 || count > kMaxPieceCount) return false;
    if (m_sendHeld == 0) m_sendBase = m_nextSendNumber;
    const size_t span = size_t(m_nextSendNumber - m_sendBase) + count;
    if (span > m_sendRing.size()) {
        std::vector<SendPiece> ring(RingSlotsFor(span));
        const size_t mask = ring.size() - 1;
        for (uint32_t s = m_sendBase; s != m_nextSendNumber; ++s) {
            SendPiece& piece = m_sendRing[s & (m_sendRing.size() - 1)];
            if (piece.held) ring[s & mask] = piece;
        }
        m_sendRing.swap(ring);
    }
    const size_t mask = m_sendRing.size() - 1;
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = i * kPiecePayload;
        const size_t n = std::min(kPiecePayload, length - offset);
        const uint32_t sequence = m_nextSendNumber++;
        SendPiece& piece = m_sendRing[sequence & mask];
        piece.sequence = sequence;
        piece.pieceCount = uint16_t(count);
        piece.lastSendTime = 0;
        piece.resendCount = 0;
        piece.held = true;
        piece.payloadLength = uint16_t(n);
        WriteDatagramHeader(piece.datagram, {kDatagramData, sequence, uint32_t(n), uint16_t(count)});
        std::memcpy(piece.datagram + kDatagramHeaderSize, bytes + offset, n);
    }
    m_sendHeld += count;
    return true;
}

bool CReliableLink::AcknowledgePiece(uint32_t sequence) {
    if (m_sendHeld == 0 || sequence - m_sendBase >= m_nextSendNumber - m_sendBase) return false;
    const size_t mask = m_sendRing.size() - 1;
    SendPiece& piece = m_sendRing[sequence & mask];
    if (!piece.held) return false;
    piece.held = false;
    if (--m_sendHeld == 0) {
        m_sendBase = m_nextSendNumber;
        m_resendPeak = 0;
        return true;
    }
    while (!m_sendRing[m_sendBase & mask].held) ++m_sendBase;
    return true;
}

bool CReliableLink::AnyResentAtLeast(uint8_t count) {
    if (m_resendPeak < count) return false;
    uint8_t peak = 0;
    const size_t mask = m_sendRing.size() - 1;
    for (uint32_t s = m_sendBase; m_sendHeld && s != m_nextSendNumber; ++s) {
        const SendPiece& piece = m_sendRing[s & mask];
        if (piece.held) peak = std::max(peak, piece.resendCount);
    }
    m_resendPeak = peak;
    return peak >= count;
}

void CReliableLink::AcceptPiece(const DatagramHeader& header, const uint8_t* datagram, size_t length,
                                size_t ringSlots) {
    if (header.payloadLength > kPiecePayload) return;
    if (length != kDatagramHeaderSize + header.payloadLength) return;
    // Never produced by a sender; such a piece could never be joined into a frame.
    if (header.pieceCount < 1) return;
    if (header.sequence < m_nextExpectedNumber) return;
    const size_t offset = header.sequence - m_nextExpectedNumber;
    ReceivePiece* piece = nullptr;
    if (offset >= m_receiveRing.size() && offset < ringSlots) {
        std::vector<ReceivePiece> ring(RingSlotsFor(offset + 1));
        const size_t mask = ring.size() - 1;
        for (const ReceivePiece& held : m_receiveRing)
            if (held.held) ring[held.sequence & mask] = held;
        m_receiveRing.swap(ring);
        // The grown ring reaches numbers that waited beyond the old one.
        for (auto it = m_receiveOverflow.begin();
             it != m_receiveOverflow.end() && it->first - m_nextExpectedNumber < m_receiveRing.size();) {
            m_receiveRing[it->first & mask] = it->second;
            ++m_receiveHeld;
            it = m_receiveOverflow.erase(it);
        }
    }
    if (offset < m_receiveRing.size()) {
        piece = &m_receiveRing[header.sequence & (m_receiveRing.size() - 1)];
        if (piece->held) return;
        ++m_receiveHeld;
    } else {
        auto [it, inserted] = m_receiveOverflow.try_emplace(header.sequence);
        if (!inserted) return;
        piece = &it->second;
    }
    piece->sequence = header.sequence;
    piece->pieceCount = header.pieceCount;
    piece->payloadLength = uint16_t(header.payloadLength);
    piece->held = true;
    std::memcpy(piece->payload, datagram + kDatagramHeaderSize, header.payloadLength);
}

const ReceivePiece* CReliableLink::FindReceived(uint32_t sequence) const {
    const size_t offset = sequence - m_nextExpectedNumber;
    if (offset < m_receiveRing.size()) {
        const ReceivePiece& piece = m_receiveRing[sequence & (m_receiveRing.size() - 1)];
        return piece.held ? &piece : nullptr;
    }
    auto it = m_receiveOverflow.find(sequence);
    return it == m_receiveOverflow.end() ? nullptr : &it->second;
}

bool CReliableLink::HasFrameReady() const {
    const ReceivePiece* first = FindReceived(m_nextExpectedNumber);
    if (!first) return false;
    const uint32_t count = first->pieceCount;
    if (ReceivedPieces() < count) return false;
    for (uint32_t i = 1; i < count; ++i)
        if (!FindReceived(m_nextExpectedNumber + i)) return false;
    return true;
}

void CReliableLink::ReleaseReceived(uint32_t sequence) {
    const size_t offset = sequence - m_nextExpectedNumber;
    if (offset < m_receiveRing.size()) {
        m_receiveRing[sequence & (m_receiveRing.size() - 1)].held = false;
        --m_receiveHeld;
    } else {
        m_receiveOverflow.erase(sequence);
    }
}

void CReliableLink::AdvanceExpected(uint32_t count) {
    m_nextExpectedNumber += count;
    // Numbers that waited beyond the ring move in as it slides over them.
    const size_t mask = m_receiveRing.size() - 1;
    for (auto it = m_receiveOverflow.begin();
         it != m_receiveOverflow.end() && it->first - m_nextExpectedNumber < m_receiveRing.size();) {
        m_receiveRing[it->first & mask] = it->second;
        ++m_receiveHeld;
        it = m_receiveOverflow.erase(it);
    }
}

std::unique_ptr<CPackage> CReliableLink::NextFrame() {
    while (HasFrameReady()) {
        const uint32_t count = FindReceived(m_nextExpectedNumber)->pieceCount;
        size_t total = 0;
        for (uint32_t i = 0; i < count; ++i) total += FindReceived(m_nextExpectedNumber + i)->payloadLength;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[total ? total : 1]);
        size_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t sequence = m_nextExpectedNumber + i;
            const ReceivePiece* piece = FindReceived(sequence);
            std::memcpy(bytes.get() + offset, piece->payload, piece->payloadLength);
            offset += piece->payloadLength;
            ReleaseReceived(sequence);
        }
        AdvanceExpected(count);
        if (total < kFrameHeaderSize) continue;
        const uint32_t length = LoadU32(bytes.get());
        if (length < kFrameHeaderSize || length > total) continue;
        return std::make_unique<CPackage>(std::move(bytes), length);
    }
    return nullptr;
}

void CReliableLink::ReleaseIdleRings() {
    if (m_sendHeld == 0) std::vector<SendPiece>().swap(m_sendRing);
    if (m_receiveHeld == 0 && m_receiveOverflow.empty()) std::vector<ReceivePiece>().swap(m_receiveRing);
}

size_t CReliableLink::HeldPieceBytes() const {
    constexpr size_t kNode = 48;  // a map node's own bookkeeping, roughly
    return m_sendRing.capacity() * sizeof(SendPiece) + m_receiveRing.capacity() * sizeof(ReceivePiece) +
           m_receiveOverflow.size() * (sizeof(ReceivePiece) + kNode);
}

}  // namespace zq
