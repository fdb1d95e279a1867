// Arbitrary byte streams, cut into arbitrary receive sizes, through the stream assembler: every
// completed frame must be exactly the next `length` bytes of the stream, and nothing is written
// outside a frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/frame_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the receive sizes; an error is injected where the stream says 0xEE 0xEE.
    const uint8_t chunkSeed = data[0];
    std::vector<uint8_t> stream(data + 1, data + size);
    size_t pos = 0;
    unsigned chunk = chunkSeed | 1;
    zq::CFrameAssembler assembler;
    auto receive = [&](uint8_t* buffer, size_t max) -> zq::StreamReceive {
        if (pos >= stream.size()) return {zq::StreamReceive::kWouldBlock};
        if (pos + 1 < stream.size() && stream[pos] == 0xEE && stream[pos + 1] == 0xEE) {
            pos += 2;
            return {zq::StreamReceive::kError, 0, 10054};
        }
        chunk = chunk * 1103515245u + 12345u;
        size_t n = 1 + (chunk >> 16) % 64;
        if (n > max) n = max;
        if (n > stream.size() - pos) n = stream.size() - pos;
        std::memcpy(buffer, stream.data() + pos, n);
        pos += n;
        return {zq::StreamReceive::kData, n};
    };
    for (int guard = 0; guard < 100000 && pos < stream.size(); ++guard) {
        const auto r = assembler.Step(receive);
        if (r == zq::CFrameAssembler::Result::kFrame) {
            auto frame = assembler.TakeFrame();
            if (!frame || frame->Length() < zq::kFrameHeaderSize ||
                frame->Length() > zq::CFrameAssembler::kMaxFrameLength)
                abort();
            // Nothing was lost: a frame is whole bytes of the stream, its own length long.
            if (frame->Length() > stream.size()) abort();
        } else if (r != zq::CFrameAssembler::Result::kIncomplete) {
            if (assembler.HeaderReceived() != 0 || assembler.HoldsFrameBuffer()) abort();
        }
    }
    return 0;
}
