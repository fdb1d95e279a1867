#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace zq {

// The three decoding failures. The value is the message text itself; the dispatcher catches it per frame.
inline constexpr const char* kOverReadType = "Over Read package of type class";
inline constexpr const char* kOverReadString = "Over Read package of string";
inline constexpr const char* kNegativeStringLength = "Length of std::string < 0";

class PackageError : public std::exception {
public:
    explicit PackageError(const char* text) : m_text(text) {}
    const char* what() const noexcept override { return m_text; }

private:
    const char* m_text;  // always one of the three constants above
};

inline constexpr uint32_t kFrameHeaderSize = 9;
inline constexpr uint32_t kDefaultFrameCapacity = 1024;
inline constexpr size_t kMaxStringBytes = 512;

// One frame: u32 length (header included), u32 code, u8 XOR checksum, then the body.
// A building frame grows by capacity/2 + n + 512; a reading frame is made over received bytes.
class CPackage {
public:
    // Building form: `length` 9, checksum pending.
    explicit CPackage(uint32_t code, uint32_t capacity = kDefaultFrameCapacity);
    // Reading form over a complete frame; takes the bytes. `length` must lie in [9, size].
    CPackage(std::unique_ptr<uint8_t[]> frame, uint32_t length);
    // Reading form from a byte copy; nullptr when the length field is below 9 or beyond `size`.
    static std::unique_ptr<CPackage> FromBytes(const uint8_t* bytes, size_t size);

    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    CPackage& WriteU8(uint8_t value) { return WriteFixed<1>(value); }
    CPackage& WriteU16(uint16_t value) { return WriteFixed<2>(value); }  // besides string counts, only servers write u16
    CPackage& WriteU32(uint32_t value) { return WriteFixed<4>(value); }
    CPackage& WriteI64(uint64_t value) { return WriteU32(uint32_t(value)).WriteU32(uint32_t(value >> 32)); }
    CPackage& WriteString(std::string_view text);

    const uint8_t* Finish();
    uint32_t Length() const { return Load<4>(m_data.get()); }
    uint32_t Code() const { return Load<4>(m_data.get() + 4); }
    uint8_t Checksum() const { return m_data[8]; }
    uint32_t Capacity() const { return m_capacity; }
    const uint8_t* Data() const { return m_data.get(); }
    bool ChecksumPending() const { return m_checksumPending; }

    void Rewind();
    uint8_t ReadU8() { return uint8_t(ReadFixed<1>()); }
    int16_t ReadU16() { return int16_t(uint16_t(ReadFixed<2>())); }
    int32_t ReadU32() { return int32_t(ReadFixed<4>()); }
    uint64_t ReadI64() {
        const uint32_t low = uint32_t(ReadU32());
        return uint64_t(uint32_t(ReadU32())) << 32 | low;
    }
    std::string ReadString() { return std::string(ReadStringView()); }
    // The same text without a copy: valid while this frame lives and is not written to.
    std::string_view ReadStringView();
    // Bytes left between the cursor and the end of the frame.
    int64_t Remaining() const { return int64_t(Length()) - int64_t(m_cursor); }

    std::unique_ptr<CPackage> Clone();

private:
    // Little-endian loads and stores of N bytes (the hot paths stay inline).
    template <int N>
    static uint32_t Load(const uint8_t* p) {
        uint32_t v = 0;
        for (int i = 0; i < N; ++i) v |= uint32_t(p[i]) << (8 * i);
        return v;
    }
    template <int N>
    static void Store(uint8_t* p, uint32_t v) {
        for (int i = 0; i < N; ++i) p[i] = uint8_t(v >> (8 * i));
    }
    template <int N>
    CPackage& WriteFixed(uint32_t value) {
        const uint32_t length = Length();
        if (size_t(length) + N > m_capacity) Grow(N);
        Store<N>(m_data.get() + m_cursor, value);
        m_cursor += N;
        SetLength(length + N);
        return *this;
    }
    template <int N>
    uint32_t ReadFixed() {
        if (Remaining() < N) throw PackageError(kOverReadType);
        const uint32_t v = Load<N>(m_data.get() + m_cursor);
        m_cursor += N;
        return v;
    }
    void Grow(size_t n);
    void SetLength(uint32_t length) { Store<4>(m_data.get(), length); }

    std::unique_ptr<uint8_t[]> m_data;
    size_t m_cursor = 0;  // offset of the next byte to write or read
    bool m_checksumPending = false;
    uint32_t m_capacity = 0;
};

}  // namespace zq
