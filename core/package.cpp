#include "core/package.h"

#include <cstring>

namespace zq {

CPackage::CPackage(uint32_t code, uint32_t capacity)
    : m_data(new uint8_t[capacity < kFrameHeaderSize ? kFrameHeaderSize : capacity]()),
      m_capacity(capacity < kFrameHeaderSize ? kFrameHeaderSize : capacity) {
    // `length` starts at 4 so the code write below brings it to 8; the checksum byte makes 9.
    SetLength(4);
    m_cursor = 4;
    WriteU32(code);
    m_cursor += 1;
    SetLength(kFrameHeaderSize);
    m_checksumPending = true;
}

CPackage::CPackage(std::unique_ptr<uint8_t[]> frame, uint32_t length)
    : m_data(std::move(frame)), m_cursor(kFrameHeaderSize), m_checksumPending(false), m_capacity(length) {}

std::unique_ptr<CPackage> CPackage::FromBytes(const uint8_t* bytes, size_t size) {
    if (size < kFrameHeaderSize) return nullptr;
    const uint32_t length = Load<4>(bytes);
    if (length < kFrameHeaderSize || length > size) return nullptr;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length]);
    std::memcpy(copy.get(), bytes, length);
    return std::make_unique<CPackage>(std::move(copy), length);
}


void CPackage::Grow(size_t n) {
    const uint32_t length = Length();
    const size_t grown = size_t(m_capacity) + m_capacity / 2 + n + 512;
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]());
    std::memcpy(bigger.get(), m_data.get(), length);
    m_data = std::move(bigger);
    m_capacity = uint32_t(grown);
    m_cursor = length;
}






CPackage& CPackage::WriteString(std::string_view text) {
    // The room test counts the whole field at its full length, before the cut; the growth adds
    // the text's length only.
    if (size_t(Length()) + text.size() + 2 > m_capacity) Grow(text.size());
    const size_t count = text.size() > kMaxStringBytes ? kMaxStringBytes : text.size();
    WriteU16(uint16_t(count));
    if (count) {
        std::memcpy(m_data.get() + m_cursor, text.data(), count);
        m_cursor += count;
        SetLength(uint32_t(Length() + count));
    }
    return *this;
}

const uint8_t* CPackage::Finish() {
    if (m_checksumPending) {
        m_checksumPending = false;
        const uint32_t length = Length();
        // XOR eight bytes at a time, then fold the word; the tail byte by byte.
        uint64_t wide = 0;
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) {
            uint64_t w;
            std::memcpy(&w, m_data.get() + i, 8);
            wide ^= w;
        }
        uint8_t x = 0;
        for (int shift = 0; shift < 64; shift += 8) x ^= uint8_t(wide >> shift);
        for (; i < length; ++i) x ^= m_data[i];
        m_data[8] = x;
    }
    return m_data.get();
}

void CPackage::Rewind() { m_cursor = kFrameHeaderSize; }






std::string_view CPackage::ReadStringView() {
    if (Remaining() < 2) throw PackageError(kOverReadString);
    const uint8_t* p = m_data.get() + m_cursor;
    const int16_t count = int16_t(uint16_t(p[0] | p[1] << 8));
    m_cursor += 2;
    if (Remaining() < count) throw PackageError(kOverReadString);
    if (count < 0) throw PackageError(kNegativeStringLength);
    const char* text = reinterpret_cast<const char*>(m_data.get() + m_cursor);
    m_cursor += size_t(count);
    // The text ends at its first zero byte, as a C string built from it would.
    return std::string_view(text, strnlen(text, size_t(count)));
}

std::unique_ptr<CPackage> CPackage::Clone() {
    Finish();
    const uint32_t length = Length();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length]);
    std::memcpy(copy.get(), m_data.get(), length);
    return std::make_unique<CPackage>(std::move(copy), length);
}

}  // namespace zq
