/*
 * Turns a byte stream that arrives in arbitrary pieces into whole frames, resuming where the
 * previous call stopped. The header is gathered first because its first four bytes give the length
 * that sizes the buffer for the body. Progress is kept between calls in the counters and the
 * partial buffer, so Reset must run before bytes of another stream come in.
 */
#include "core/frame_assembler.h"

#include <cstring>

namespace zq {

// Drops partial progress only; a completed frame still waiting in m_done is kept.
void CFrameAssembler::Reset() {
    m_headerReceived = 0;
    m_bodyReceived = 0;
    m_length = 0;
    m_frame.reset();
}

CFrameAssembler::Result CFrameAssembler::Step(const StreamReceiveFn& receive) {
    if (m_headerReceived < kFrameHeaderSize) {
        const StreamReceive r = receive(m_headerBuffer + m_headerReceived, kFrameHeaderSize - m_headerReceived);
        switch (r.status) {
            case StreamReceive::kError: Reset(); return Result::kClosedQuietly;
            case StreamReceive::kWouldBlock:
            case StreamReceive::kClosed: return Result::kIncomplete;  // the close comes as its own event
            case StreamReceive::kData: break;
        }
        m_headerReceived += uint32_t(r.bytes);
        if (m_headerReceived < kFrameHeaderSize) return Result::kIncomplete;

        std::memcpy(m_header, m_headerBuffer, kFrameHeaderSize);
        // Little-endian, and the header counts itself: bytes 0D 00 00 00 give 13, so 4 body bytes
        // follow.
        m_length = uint32_t(m_header[0]) | uint32_t(m_header[1]) << 8 | uint32_t(m_header[2]) << 16 |
                   uint32_t(m_header[3]) << 24;
        // Checked before allocating; the lower bound also keeps the bodyLength subtraction from
        // wrapping.
        if (m_length < kFrameHeaderSize || m_length > kMaxFrameLength) {
            Reset();
            return Result::kFailed;
        }
        m_frame.reset(new uint8_t[m_length]);
        std::memcpy(m_frame.get(), m_header, kFrameHeaderSize);
        m_bodyReceived = 0;
    }

    const uint32_t bodyLength = m_length - kFrameHeaderSize;
    // A length of exactly 9 has no body and completes without a second receive.
    if (m_bodyReceived < bodyLength) {
        const StreamReceive r =
            receive(m_frame.get() + kFrameHeaderSize + m_bodyReceived, bodyLength - m_bodyReceived);
        switch (r.status) {
            case StreamReceive::kError: Reset(); return Result::kFailed;
            case StreamReceive::kWouldBlock:
            case StreamReceive::kClosed: return Result::kIncomplete;
            case StreamReceive::kData: break;
        }
        m_bodyReceived += uint32_t(r.bytes);
        if (m_bodyReceived < bodyLength) return Result::kIncomplete;
    }

    m_done = std::make_unique<CPackage>(std::move(m_frame), m_length);
    m_headerReceived = 0;
    m_bodyReceived = 0;
    m_length = 0;
    return Result::kFrame;
}

}  // namespace zq
