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
    if (m_sendMap.empty()) return 0;
    return m_nextSendNumber - m_sendMap.begin()->first;
}

bool CReliableLink::QueuePieces(const uint8_t* bytes, size_t length) {
    const size_t count = PiecesFor(length);
    if (count == 0 || count > kMaxPieceCount) return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = i * kPiecePayload;
        const size_t n = std::min(kPiecePayload, length - offset);
        const uint32_t sequence = m_nextSendNumber++;
        SendPiece& piece = m_sendMap[sequence];
        piece.sequence = sequence;
        piece.pieceCount = uint16_t(count);
        piece.lastSendTime = 0;
        piece.resendCount = 0;
        piece.payloadLength = uint16_t(n);
        std::memcpy(piece.payload, bytes + offset, n);
        WriteDatagramHeader(piece.datagram, {kDatagramData, sequence, uint32_t(n), uint16_t(count)});
        std::memcpy(piece.datagram + kDatagramHeaderSize, piece.payload, n);
    }
    return true;
}

void CReliableLink::AcceptPiece(const DatagramHeader& header, const uint8_t* datagram, size_t length) {
    if (header.payloadLength > kPiecePayload) return;
    if (length != kDatagramHeaderSize + header.payloadLength) return;
    // Never produced by a sender; such a piece could never be joined into a frame.
    if (header.pieceCount < 1) return;
    if (header.sequence < m_nextExpectedNumber) return;
    auto [it, inserted] = m_receiveMap.try_emplace(header.sequence);
    if (!inserted) return;
    ReceivePiece& piece = it->second;
    piece.sequence = header.sequence;
    piece.pieceCount = header.pieceCount;
    piece.payloadLength = uint16_t(header.payloadLength);
    std::memcpy(piece.payload, datagram + kDatagramHeaderSize, header.payloadLength);
}

bool CReliableLink::HasFrameReady() const {
    if (m_receiveMap.empty()) return false;
    auto it = m_receiveMap.begin();
    if (it->first != m_nextExpectedNumber) return false;
    const uint32_t count = it->second.pieceCount;
    if (m_receiveMap.size() < count) return false;
    // Keys are unique and ascending: the run has no gap when the last of the n pieces has the right number.
    auto last = std::next(it, count - 1);
    return last->first == m_nextExpectedNumber + count - 1;
}

std::unique_ptr<CPackage> CReliableLink::NextFrame() {
    while (HasFrameReady()) {
        auto first = m_receiveMap.begin();
        const uint32_t count = first->second.pieceCount;
        auto end = std::next(first, count);
        size_t total = 0;
        for (auto it = first; it != end; ++it) total += it->second.payloadLength;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[total ? total : 1]);
        size_t offset = 0;
        for (auto it = first; it != end; ++it) {
            std::memcpy(bytes.get() + offset, it->second.payload, it->second.payloadLength);
            offset += it->second.payloadLength;
        }
        m_receiveMap.erase(first, end);
        m_nextExpectedNumber += count;
        if (total < kFrameHeaderSize) continue;
        const uint32_t length = LoadU32(bytes.get());
        if (length < kFrameHeaderSize || length > total) continue;
        return std::make_unique<CPackage>(std::move(bytes), length);
    }
    return nullptr;
}

}  // namespace zq
