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

    CPackage& WriteU8(uint8_t value);
    CPackage& WriteU16(uint16_t value);  // only the server side writes u16 fields besides string counts
    CPackage& WriteU32(uint32_t value);
    CPackage& WriteI64(uint64_t value);  // two u32 halves, low first
    CPackage& WriteString(std::string_view text);

    const uint8_t* Finish();
    uint32_t Length() const;
    uint32_t Code() const;
    uint8_t Checksum() const { return m_data[8]; }
    uint32_t Capacity() const { return m_capacity; }
    const uint8_t* Data() const { return m_data.get(); }
    bool ChecksumPending() const { return m_checksumPending; }

    void Rewind();
    uint8_t ReadU8();
    int16_t ReadU16();
    int32_t ReadU32();
    uint64_t ReadI64();
    std::string ReadString();
    // Bytes left between the cursor and the end of the frame.
    int64_t Remaining() const;

    std::unique_ptr<CPackage> Clone();

private:
    void Reserve(size_t n);
    void Append(const void* bytes, size_t n);
    void SetLength(uint32_t length);

    std::unique_ptr<uint8_t[]> m_data;
    size_t m_cursor = 0;  // offset of the next byte to write or read
    bool m_checksumPending = false;
    uint32_t m_capacity = 0;
};

}  // namespace zq
