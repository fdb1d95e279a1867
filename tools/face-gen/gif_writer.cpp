/*
 * Turns palette indices into a complete GIF held in memory. WriteGif lays down the header, the
 * colour table and the image descriptor, then appends the pixel data from Compress, which finds
 * repeated strings of indices and hands variable-width codes to BitSink. BitSink packs these into
 * bytes and finally splits them into the length-prefixed blocks that GIF requires.
 */
#include "gif_writer.h"

#include <cstring>

namespace facegen {
namespace {

constexpr int kMinCodeSize = 8;
constexpr int kClear = 1 << kMinCodeSize;
constexpr int kEnd = kClear + 1;
constexpr int kMaxCode = 4095;

// Codes least significant bit first, cut into sub-blocks of at most 255 bytes.
class BitSink {
public:
    void Put(int code, int size) {
        m_bits |= uint64_t(code) << m_count;
        m_count += size;
        // At most 7 bits stay behind, so the next code always fits in m_bits.
        while (m_count >= 8) {
            m_bytes.push_back(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // Call once, after the last Put: it pads the unfinished byte with zero bits. 600 bytes become
    // blocks of 255, 255 and 90, and a zero length ends the data.
    QByteArray Blocks() {
        if (m_count > 0) m_bytes.push_back(char(m_bits & 0xFF));
        m_count = 0;
        QByteArray out;
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, m_bytes.size() - at);
            out.push_back(char(n));
            out.append(m_bytes.constData() + at, n);
        }
        out.push_back('\0');
        return out;
    }

private:
    uint64_t m_bits = 0;
    int m_count = 0;
    QByteArray m_bytes;
};

void PutU16(QByteArray& out, int v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

// Indices 5 5 5 give clear, 5, 258, clear, end: the first pair defines 258 and the last two pixels
// use it.
QByteArray Compress(const std::vector<uint8_t>& indices) {
    // child[code * 256 + byte]: the code of the string `code` followed by `byte`, 0 when not yet seen
    std::vector<uint16_t> child(size_t(kMaxCode + 1) * 256, 0);
    BitSink sink;
    int codeSize = kMinCodeSize + 1;
    int lastCode = kEnd;
    int current = -1;
    sink.Put(kClear, codeSize);
    for (uint8_t value : indices) {
        if (current < 0) {
            current = value;
            continue;
        }
        uint16_t& next = child[size_t(current) * 256 + value];
        if (next != 0) {
            current = next;
            continue;
        }
        sink.Put(current, codeSize);
        next = uint16_t(++lastCode);
        // The width grows once the newest code no longer fits: 512 needs 10 bits.
        if (lastCode >= (1 << codeSize)) ++codeSize;
        // GIF codes stop at 12 bits, so the table starts afresh here.
        if (lastCode == kMaxCode) {
            sink.Put(kClear, codeSize);
            std::fill(child.begin(), child.end(), 0);
            codeSize = kMinCodeSize + 1;
            lastCode = kEnd;
        }
        current = value;
    }
    if (current >= 0) sink.Put(current, codeSize);
    sink.Put(kClear, codeSize);
    // The clear code before it has set the reader back to 9 bits.
    sink.Put(kEnd, kMinCodeSize + 1);
    return sink.Blocks();
}

}  // namespace

// Expects width * height indices, row by row from the top; both sizes must fit in 16 bits.
QByteArray WriteGif(int width, int height, const std::vector<uint8_t>& indices, const Palette& palette) {
    QByteArray out("GIF89a");
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(char(0xF7));  // global table of 256 entries, 8 bits of colour resolution
    out.push_back('\0');        // background index
    out.push_back('\0');        // square pixels
    for (uint32_t rgb : palette) {
        out.push_back(char((rgb >> 16) & 0xFF));
        out.push_back(char((rgb >> 8) & 0xFF));
        out.push_back(char(rgb & 0xFF));
    }
    out.push_back(char(0x2C));  // image descriptor: the whole screen, no local table, not interlaced
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, width);
    PutU16(out, height);
    out.push_back('\0');
    out.push_back(char(kMinCodeSize));
    out.append(Compress(indices));
    out.push_back(char(0x3B));
    return out;
}

}  // namespace facegen
