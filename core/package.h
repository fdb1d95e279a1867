#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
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
//
// Frames are made and dropped for every line sent or received, so both the object and its bytes come from a
// small per-thread free list: a frame of up to kDefaultFrameCapacity bytes (building or reading) takes a
// block of that size, and once the list is warm building, cloning and copying a frame allocate nothing.
// Capacity() stays the frame's own figure; only bigger frames take a heap block of their own.
class CPackage {
public:
    // Building form: `length` 9, checksum pending.
    explicit CPackage(uint32_t code, uint32_t capacity = kDefaultFrameCapacity);
    // Reading form over a complete frame; takes the bytes. `length` must lie in [9, size].
    CPackage(std::unique_ptr<uint8_t[]> frame, uint32_t length);
    // Reading form from a byte copy; nullptr when the length field is below 9 or beyond `size`.
    static std::unique_ptr<CPackage> FromBytes(const uint8_t* bytes, size_t size);

    ~CPackage();
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size) noexcept;

    CPackage& WriteU8(uint8_t value) { return WriteFixed<1>(value); }
    CPackage& WriteU16(uint16_t value) { return WriteFixed<2>(value); }  // besides string counts, only servers write u16
    CPackage& WriteU32(uint32_t value) { return WriteFixed<4>(value); }
    CPackage& WriteI64(uint64_t value) { return WriteU32(uint32_t(value)).WriteU32(uint32_t(value >> 32)); }
    CPackage& WriteString(std::string_view text);

    const uint8_t* Finish();
    uint32_t Length() const { return Load<4>(m_data); }
    uint32_t Code() const { return Load<4>(m_data + 4); }
    uint8_t Checksum() const { return m_data[8]; }
    uint32_t Capacity() const { return m_capacity; }
    const uint8_t* Data() const { return m_data; }
    bool ChecksumPending() const { return m_checksumPending; }
    // The whole frame as it stands, header included: a received frame forwarded as it came, byte for byte.
    std::span<const uint8_t> Bytes() const { return {m_data, Length()}; }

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

    // Whole-body access: a writer or reader that keeps its position in a register instead of the frame, for
    // code that writes or reads many fields in a row. Same bytes, same cuts and the same errors as the
    // calls above.
    class CBodyWriter;
    class CBodyReader;
    // A writer for up to `bytes` more bytes (each string counted at its full length plus two), or none when
    // the frame would have to grow on the way: then write field by field, which grows as it goes.
    std::optional<CBodyWriter> WriteDirect(size_t bytes);
    CBodyReader ReadDirect();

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
        Store<N>(m_data + m_cursor, value);
        m_cursor += N;
        SetLength(length + N);
        return *this;
    }
    template <int N>
    uint32_t ReadFixed() {
        if (Remaining() < N) throw PackageError(kOverReadType);
        const uint32_t v = Load<N>(m_data + m_cursor);
        m_cursor += N;
        return v;
    }
    struct Copying {};
    // Reading form over a copy of `length` bytes.
    CPackage(Copying, const uint8_t* bytes, uint32_t length);
    void Grow(size_t n);
    void SetLength(uint32_t length) { Store<4>(m_data, length); }
    // Room for `bytes`: a pooled block when they fit one, a heap block of their own otherwise.
    void Allocate(size_t bytes);
    void Release();

    uint8_t* m_data = nullptr;
    size_t m_cursor = 0;  // offset of the next byte to write or read
    bool m_checksumPending = false;
    bool m_pooled = false;  // m_data is a pool block (else new[])
    uint32_t m_capacity = 0;
};

class CPackage::CBodyWriter {
public:
    CBodyWriter& U8(uint8_t v) { return Fixed<1>(v); }
    CBodyWriter& U16(uint16_t v) { return Fixed<2>(v); }
    CBodyWriter& U32(uint32_t v) { return Fixed<4>(v); }
    CBodyWriter& I64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }
    CBodyWriter& String(std::string_view text) {
        const size_t count = text.size() > kMaxStringBytes ? kMaxStringBytes : text.size();
        U16(uint16_t(count));
        CopyShort(m_at, text.data(), count);
        m_at += count;
        return *this;
    }
    // Ends the write: the frame's length and cursor move past what was written.
    void Commit() {
        m_frame->m_cursor = size_t(m_at - m_frame->m_data);
        m_frame->SetLength(uint32_t(m_frame->m_cursor));
    }

private:
    friend class CPackage;
    CBodyWriter(CPackage& frame, uint8_t* at) : m_frame(&frame), m_at(at) {}
    // Texts are short: fixed-size moves (the last two may overlap) beat a string instruction's start-up.
    static void CopyShort(uint8_t* to, const char* from, size_t n) {
        for (; n >= 16; n -= 16, to += 16, from += 16) std::memcpy(to, from, 16);
        if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            for (size_t i = 0; i < n; ++i) to[i] = uint8_t(from[i]);
        }
    }
    template <int N>
    CBodyWriter& Fixed(uint32_t v) {
        uint8_t bytes[N];
        Store<N>(bytes, v);
        std::memcpy(m_at, bytes, N);
        m_at += N;
        return *this;
    }
    CPackage* m_frame;
    uint8_t* m_at;
};

class CPackage::CBodyReader {
public:
    uint8_t U8() { return uint8_t(Fixed<1>()); }
    int16_t U16() { return int16_t(uint16_t(Fixed<2>())); }
    int32_t U32() { return int32_t(Fixed<4>()); }
    uint64_t I64() {
        const uint32_t low = uint32_t(U32());
        return uint64_t(uint32_t(U32())) << 32 | low;
    }
    std::string_view StringView() {
        if (Remaining() < 2) throw PackageError(kOverReadString);
        const int16_t count = int16_t(uint16_t(m_at[0] | m_at[1] << 8));
        m_at += 2;
        if (Remaining() < count) throw PackageError(kOverReadString);
        if (count < 0) throw PackageError(kNegativeStringLength);
        const char* text = reinterpret_cast<const char*>(m_at);
        m_at += count;
        // The text ends at its first zero byte, as a C string built from it would.
        return std::string_view(text, strnlen(text, size_t(count)));
    }
    int64_t Remaining() const { return m_end - m_at; }
    // Ends the read: the frame's cursor moves past what was read.
    void Commit() { m_frame->m_cursor = size_t(m_at - m_frame->m_data); }

private:
    friend class CPackage;
    CBodyReader(CPackage& frame, const uint8_t* at, const uint8_t* end) : m_frame(&frame), m_at(at), m_end(end) {}
    template <int N>
    uint32_t Fixed() {
        if (Remaining() < N) throw PackageError(kOverReadType);
        const uint32_t v = Load<N>(m_at);
        m_at += N;
        return v;
    }
    CPackage* m_frame;
    const uint8_t* m_at;
    const uint8_t* m_end;
};

inline std::optional<CPackage::CBodyWriter> CPackage::WriteDirect(size_t bytes) {
    if (size_t(Length()) + bytes > m_capacity) return std::nullopt;
    return CBodyWriter(*this, m_data + m_cursor);
}

inline CPackage::CBodyReader CPackage::ReadDirect() {
    return CBodyReader(*this, m_data + m_cursor, m_data + Length());
}

}  // namespace zq
