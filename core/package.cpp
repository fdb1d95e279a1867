#include "core/package.h"

#include <cstring>
#include <new>

namespace zq {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_FRAME_POOL 0  // every frame its own allocation, so the sanitizer sees a use after free
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_FRAME_POOL 0
#endif
#endif
#ifndef ZQ_FRAME_POOL
#define ZQ_FRAME_POOL 1
#endif

// One free list of equal blocks per thread. A frame dropped on another thread than the one that made it
// joins that thread's list; the cap bounds what a list keeps. The list itself is plain data, so a frame
// dropped while the thread ends (after the list was emptied) is simply freed.
struct FreeList {
    struct Node {
        Node* m_next;
    };
    Node* m_head;
    size_t m_count;
    bool m_closed;  // the thread is ending: blocks go straight back to the heap
};

constexpr size_t kKeep = 64;

void Empty(FreeList& list) {
    while (list.m_head) {
        FreeList::Node* next = list.m_head->m_next;
        ::operator delete(list.m_head);
        list.m_head = next;
    }
    list.m_count = 0;
    list.m_closed = true;
}

thread_local FreeList t_objects{};
thread_local FreeList t_blocks{};

// Empties both lists when the thread ends; made on the first block kept.
struct CListsCloser {
    ~CListsCloser() {
        Empty(t_objects);
        Empty(t_blocks);
    }
};

void* Take(FreeList& list, size_t size) {
    if (!ZQ_FRAME_POOL || !list.m_head) return ::operator new(size);
    FreeList::Node* node = list.m_head;
    list.m_head = node->m_next;
    --list.m_count;
    return node;
}

void Give(FreeList& list, void* block) {
    if (!ZQ_FRAME_POOL || list.m_closed || list.m_count >= kKeep) {
        ::operator delete(block);
        return;
    }
    thread_local CListsCloser closer;
    list.m_head = new (block) FreeList::Node{list.m_head};
    ++list.m_count;
}

}  // namespace

void* CPackage::operator new(size_t size) {
    return size == sizeof(CPackage) ? Take(t_objects, size) : ::operator new(size);
}

void CPackage::operator delete(void* object, size_t size) noexcept {
    if (size == sizeof(CPackage)) Give(t_objects, object);
    else ::operator delete(object);
}

void CPackage::Allocate(size_t bytes) {
    m_pooled = bytes <= kDefaultFrameCapacity;
    m_data = m_pooled ? static_cast<uint8_t*>(Take(t_blocks, kDefaultFrameCapacity)) : new uint8_t[bytes];
}

void CPackage::Release() {
    if (m_pooled) Give(t_blocks, m_data);
    else delete[] m_data;
    m_data = nullptr;
}

CPackage::~CPackage() { Release(); }

CPackage::CPackage(uint32_t code, uint32_t capacity)
    : m_capacity(capacity < kFrameHeaderSize ? kFrameHeaderSize : capacity) {
    // Only the header is written: nothing reads beyond `length`, and growth zeroes what it adds.
    Allocate(m_capacity);
    SetLength(kFrameHeaderSize);
    Store<4>(m_data + 4, code);
    m_data[8] = 0;
    m_cursor = kFrameHeaderSize;
    m_checksumPending = true;
}

CPackage::CPackage(std::unique_ptr<uint8_t[]> frame, uint32_t length)
    : m_data(frame.release()), m_cursor(kFrameHeaderSize), m_checksumPending(false), m_pooled(false),
      m_capacity(length) {}

std::unique_ptr<CPackage> CPackage::FromBytes(const uint8_t* bytes, size_t size) {
    if (size < kFrameHeaderSize) return nullptr;
    const uint32_t length = Load<4>(bytes);
    if (length < kFrameHeaderSize || length > size) return nullptr;
    auto copy = std::unique_ptr<CPackage>(new CPackage(Copying{}, bytes, length));
    return copy;
}

CPackage::CPackage(Copying, const uint8_t* bytes, uint32_t length)
    : m_cursor(kFrameHeaderSize), m_checksumPending(false), m_capacity(length) {
    Allocate(length);
    std::memcpy(m_data, bytes, length);
}

void CPackage::Grow(size_t n) {
    const uint32_t length = Length();
    const size_t grown = size_t(m_capacity) + m_capacity / 2 + n + 512;
    if (m_pooled && grown <= kDefaultFrameCapacity) {
        // A small frame grows inside its block.
        std::memset(m_data + length, 0, grown - length);
    } else {
        uint8_t* bigger = new uint8_t[grown]();
        std::memcpy(bigger, m_data, length);
        Release();
        m_data = bigger;
        m_pooled = false;
    }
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
        std::memcpy(m_data + m_cursor, text.data(), count);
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
            std::memcpy(&w, m_data + i, 8);
            wide ^= w;
        }
        wide ^= wide >> 32;
        wide ^= wide >> 16;
        wide ^= wide >> 8;
        uint8_t x = uint8_t(wide);
        for (; i < length; ++i) x ^= m_data[i];
        m_data[8] = x;
    }
    return m_data;
}

void CPackage::Rewind() { m_cursor = kFrameHeaderSize; }

std::string_view CPackage::ReadStringView() {
    CBodyReader reader = ReadDirect();
    const std::string_view text = reader.StringView();
    reader.Commit();
    return text;
}

std::unique_ptr<CPackage> CPackage::Clone() {
    Finish();
    return std::unique_ptr<CPackage>(new CPackage(Copying{}, m_data, Length()));
}

}  // namespace zq
