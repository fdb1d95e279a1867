#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq {

// A serialisable record class as the stored archives name it: the run-time class name and its schema.
struct ArchiveClass {
    std::string_view m_name;
    uint16_t m_schema = 0;
};

// Writes the byte layout of the stored object archives (list files, history files): little-endian
// integers, counted texts, object counts and the class tag before each object. Kept in memory; the
// caller hands Bytes() to the file system in one piece.
class CArchiveWriter {
public:
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(uint32_t(value)); }
    // Byte length first: one byte below 255, 0xFF + u16 up to 65533, else 0xFF 0xFFFF + u32.
    void WriteString(std::string_view text);
    // u16 below 65535, else 0xFFFF + u32.
    void WriteCount(uint32_t count);
    // The class tag before a new object: the class description the first time the class occurs, a
    // reference to it afterwards. Also gives the object that follows its index (objects are never
    // referenced, so every object written is a new one).
    void WriteClassTag(const ArchiveClass& cls);

    const std::string& Bytes() const { return m_bytes; }
    // Hands the bytes over without a copy; the writer is empty afterwards.
    std::string TakeBytes() { return std::move(m_bytes); }
    void Reserve(size_t bytes) { m_bytes.reserve(bytes); }

private:
    struct Known {
        std::string name;
        uint32_t index;
    };
    std::string m_bytes;
    std::vector<Known> m_classes;
    uint32_t m_mapCount = 1;  // index 0 is the null object; classes and objects share the numbering
};

// Reads the same layout. Never reads past the end and never throws: the first fault sets Error(), every
// later read then yields 0 or an empty text, so a caller checks Ok() after a record and keeps the
// records completed before it.
class CArchiveReader {
public:
    enum class Error {
        kNone,
        kTruncated,  // the bytes end inside a value
        kBadLength,  // a counted text of a form the writer never produces
        kBadClass,   // another class where the expected one belongs (see FoundClassName)
        kBadSchema,  // the expected class with another schema (see FoundSchema)
        kBadIndex,   // a null or object reference, or a reference to a class never described
    };

    // The bytes must outlive the reader.
    explicit CArchiveReader(std::string_view bytes) : m_bytes(bytes), m_limit(bytes.size()) {}
    explicit CArchiveReader(std::string&&) = delete;

    // The small reads are inline: loading a history runs them a few hundred thousand times.
    uint8_t ReadU8() {
        const char* p;
        return Take(1, p) ? uint8_t(p[0]) : 0;
    }
    uint16_t ReadU16() {
        const char* p;
        if (!Take(2, p)) return 0;
        return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
    }
    uint32_t ReadU32() {
        const char* p;
        if (!Take(4, p)) return 0;
        return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
               uint32_t(uint8_t(p[3])) << 24;
    }
    int32_t ReadI32() { return int32_t(ReadU32()); }
    std::string ReadString() { return std::string(ReadStringView()); }
    // The same text as a view into the reader's bytes: no copy, valid as long as those bytes.
    std::string_view ReadStringView() {
        uint32_t length = ReadU8();
        if (length == 0xFF) length = ReadLongLength();
        const char* p;
        // Take checks the length against what is left before anything is allocated.
        if (!Take(length, p)) return {};
        return std::string_view(p, length);
    }
    uint32_t ReadCount();
    // Reads the class tag before a new object and checks that it names `cls` with its schema.
    bool ReadClassTag(const ArchiveClass& cls) {
        // Mostly the short reference to the class the last tag named: two bytes and no lookup.
        if (m_limit - m_pos >= 2 && m_checkedTag != 0 && IsChecked(cls) &&
            (uint8_t(m_bytes[m_pos]) | uint8_t(m_bytes[m_pos + 1]) << 8) == m_checkedTag) {
            m_pos += 2;
            ++m_mapCount;  // the object that follows
            return true;
        }
        return ReadAnyClassTag(cls);
    }

    bool Ok() const { return m_error == Error::kNone; }
    Error GetError() const { return m_error; }
    const std::string& FoundClassName() const { return m_foundName; }
    uint16_t FoundSchema() const { return m_foundSchema; }
    size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    struct Known {
        std::string name;
        uint16_t schema;
        uint32_t index;
    };
    // After a fault m_limit is the position, so one comparison covers both.
    bool Take(size_t size, const char*& data) {
        if (size > m_limit - m_pos) {
            Fail(Error::kTruncated);
            return false;
        }
        data = m_bytes.data() + m_pos;
        m_pos += size;
        return true;
    }
    // The length after a first byte of 0xFF.
    uint32_t ReadLongLength();
    void Fail(Error error);
    bool CheckClass(const Known& known, const ArchiveClass& cls);
    bool ReadAnyClassTag(const ArchiveClass& cls);
    // The same class object as the one checked last (not merely an equal one: that takes the full check).
    bool IsChecked(const ArchiveClass& cls) const {
        return cls.m_name.data() == m_checked.m_name.data() && cls.m_name.size() == m_checked.m_name.size() &&
               cls.m_schema == m_checked.m_schema;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    size_t m_limit = 0;  // where reading must stop: the end, or the position of the first fault
    Error m_error = Error::kNone;
    std::vector<Known> m_classes;
    uint32_t m_mapCount = 1;
    std::string m_foundName;
    uint16_t m_foundSchema = 0;
    // The class the last reference named and passed the check as, and its short tag (0: none or none
    // that fits 16 bits): the next record's tag is mostly the same.
    uint32_t m_checkedIndex = 0;
    uint16_t m_checkedTag = 0;
    ArchiveClass m_checked;
};

}  // namespace zq
