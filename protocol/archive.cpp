/*
 * Encodes and decodes the class tags, texts and counts of stored object archives. The writer
 * appends to one in-memory buffer and the reader walks a byte view, and the two must mirror each
 * other exactly. Both number classes and objects from one running counter, so a tag resolves only
 * if records are read in the order they were written. The first reader fault blocks further reads,
 * letting callers check once per record.
 */
#include "protocol/archive.h"

#include <algorithm>

namespace zq {

namespace {

constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;  // a u32 tag follows once indexes no longer fit 15 bits
constexpr uint32_t kBigClassTag = 0x80000000;
constexpr uint16_t kWideTextMark = 0xFFFE;  // the framework's mark for a UTF-16 text; never in our files

}  // namespace

void CArchiveWriter::WriteU8(uint8_t value) { m_bytes.push_back(char(value)); }

void CArchiveWriter::WriteU16(uint16_t value) {
    WriteU8(uint8_t(value));
    WriteU8(uint8_t(value >> 8));
}

void CArchiveWriter::WriteU32(uint32_t value) {
    WriteU16(uint16_t(value));
    WriteU16(uint16_t(value >> 16));
}

void CArchiveWriter::WriteString(std::string_view text) {
    const size_t length = text.size();
    if (length < 0xFF) {
        WriteU8(uint8_t(length));
    } else if (length < kWideTextMark) {
        WriteU8(0xFF);
        WriteU16(uint16_t(length));
    } else {
        // A length of 65534 would look like the wide-text mark as a u16, so it already takes this
        // form: FF, FF FF, FE FF 00 00.
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(uint32_t(length));
    }
    m_bytes.append(text);
}

void CArchiveWriter::WriteCount(uint32_t count) {
    if (count < 0xFFFF) {
        WriteU16(uint16_t(count));
    } else {
        WriteU16(0xFFFF);
        WriteU32(count);
    }
}

void CArchiveWriter::WriteClassTag(const ArchiveClass& cls) {
    const auto known =
        std::find_if(m_classes.begin(), m_classes.end(), [&](const Known& k) { return k.name == cls.m_name; });
    if (known != m_classes.end()) {
        // Index 0x7FFF must use the long form, since 0x8000 | 0x7FFF would read back as the
        // new-class tag.
        if (known->index < kBigObjectTag) {
            WriteU16(uint16_t(kClassTag | known->index));
        } else {
            WriteU16(kBigObjectTag);
            WriteU32(kBigClassTag | known->index);
        }
    } else {
        WriteU16(kNewClassTag);
        WriteU16(cls.m_schema);
        WriteU16(uint16_t(cls.m_name.size()));
        m_bytes.append(cls.m_name);
        // The class takes an index before its object: the first class gets 1 and its object 2, so
        // the next record of that class is tagged 0x8001 and becomes 3.
        m_classes.push_back({std::string(cls.m_name), m_mapCount++});
    }
    ++m_mapCount;  // the object that follows
}

void CArchiveReader::Fail(Error error) {
    if (m_error == Error::kNone) m_error = error;
    // Pulling the limit back makes every later non-empty read fail in Take, while the first error
    // is kept.
    m_limit = m_pos;
}

uint32_t CArchiveReader::ReadLongLength() {
    uint32_t length = ReadU16();
    if (length == kWideTextMark) {
        Fail(Error::kBadLength);
    } else if (length == 0xFFFF) {
        length = ReadU32();
        // A 64-bit length follows this one in the framework; no list or history comes near 4 GB.
        if (length == 0xFFFFFFFF) Fail(Error::kBadLength);
    }
    return length;
}

uint32_t CArchiveReader::ReadCount() {
    const uint16_t count = ReadU16();
    return count == 0xFFFF ? ReadU32() : count;
}

bool CArchiveReader::CheckClass(const Known& known, const ArchiveClass& cls) {
    if (known.name != cls.m_name) {
        m_foundName = known.name;
        Fail(Error::kBadClass);
        return false;
    }
    if (known.schema != cls.m_schema) {
        m_foundSchema = known.schema;
        Fail(Error::kBadSchema);
        return false;
    }
    return true;
}

bool CArchiveReader::ReadAnyClassTag(const ArchiveClass& cls) {
    const uint16_t tag = ReadU16();
    // Widens short tags so that one bit test serves both forms: 0x8001 becomes 0x80000001, and
    // 0xFFFF becomes 0x80007FFF and passes as a class tag.
    const uint32_t longTag = tag == kBigObjectTag ? ReadU32() : uint32_t(tag & kClassTag) << 16 | (tag & ~kClassTag);
    if (!Ok()) return false;
    if (!(longTag & kBigClassTag)) {
        // A null or a reference to an object read before: a list never holds either.
        Fail(Error::kBadIndex);
        return false;
    }
    if (tag == kNewClassTag) {
        Known known;
        known.schema = ReadU16();
        const uint16_t length = ReadU16();
        const char* p;
        // Ok() is needed here because a failed length read yields 0, and taking zero bytes still
        // succeeds.
        if (!Ok() || !Take(length, p)) return false;
        known.name.assign(p, length);
        known.index = m_mapCount++;
        m_classes.push_back(known);
        if (!CheckClass(m_classes.back(), cls)) return false;
    } else {
        const uint32_t index = longTag & ~kBigClassTag;
        if (index == m_checkedIndex && IsChecked(cls)) {
            ++m_mapCount;  // the object that follows
            return true;
        }
        const auto known =
            std::find_if(m_classes.begin(), m_classes.end(), [&](const Known& k) { return k.index == index; });
        if (known == m_classes.end()) {
            Fail(Error::kBadIndex);
            return false;
        }
        if (!CheckClass(*known, cls)) return false;
        m_checkedIndex = index;
        // A long-form reference stores 0, which turns off the inline two-byte comparison in
        // ReadClassTag; the index check above still spares the lookup.
        m_checkedTag = tag == kBigObjectTag ? 0 : tag;
        m_checked = cls;
    }
    ++m_mapCount;  // the object that follows
    return true;
}

}  // namespace zq
