#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/package.h"

namespace zq {

// What one receive call on a stream gave.
struct StreamReceive {
    enum Status { kData, kClosed, kWouldBlock, kError } status;
    size_t bytes = 0;  // kData only
    int error = 0;     // kError only
};
using StreamReceiveFn = std::function<StreamReceive(uint8_t* buffer, size_t maxBytes)>;

// Cuts a TCP byte stream into frames: a 9-byte header stage, then a body stage into a frame of
// exactly `length` bytes. One Step is one readable notification and completes at most one frame.
class CFrameAssembler {
public:
    enum class Result {
        kIncomplete,     // wait for the next notification
        kFrame,          // TakeFrame() holds the completed frame
        kClosedQuietly,  // receive error in the header stage: the owner ends the link without a message
        kFailed,         // receive error in the body stage, or an impossible length: close and report
    };

    // Frames above this are refused; the largest message of the system is far below it.
    static constexpr uint32_t kMaxFrameLength = 1024 * 1024;

    Result Step(const StreamReceiveFn& receive);
    std::unique_ptr<CPackage> TakeFrame() { return std::move(m_done); }
    void Reset();

    uint32_t HeaderReceived() const { return m_headerReceived; }
    uint32_t BodyReceived() const { return m_bodyReceived; }
    bool HoldsFrameBuffer() const { return m_frame != nullptr; }

private:
    uint8_t m_headerBuffer[kFrameHeaderSize + 1] = {};
    uint32_t m_headerReceived = 0;
    uint8_t m_header[kFrameHeaderSize] = {};  // the parsed copy
    uint32_t m_length = 0;
    std::unique_ptr<uint8_t[]> m_frame;
    uint32_t m_bodyReceived = 0;
    std::unique_ptr<CPackage> m_done;
};

}  // namespace zq
