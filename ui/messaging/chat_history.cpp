#include "ui/messaging/chat_history.h"

#include <algorithm>

namespace zq {

namespace {
// Tag, id, the two texts' one-byte lengths, time: no record is shorter.
constexpr size_t kShortestRecord = 2 + 4 + 1 + 1 + 4;
constexpr size_t kReadAhead = 1024;
}  // namespace

ChatRecodeView CChatHistory::operator[](size_t i) const {
    // Indexed records were read whole once, so this read succeeds.
    CArchiveReader ar(std::string_view(m_bytes).substr(m_records[i]));
    ChatRecodeView record;
    CChatRecode::Read(ar, record);
    return record;
}

void CChatHistory::Add(const ChatRecodeView& record) {
    CArchiveWriter ar;
    // A fresh writer describes the class at its first tag. Once the file holds that description, the
    // writer's second tag, the reference to it, is the one that goes in.
    if (!m_records.empty()) ar.WriteClassTag(CChatRecode::kClass);
    const size_t skip = ar.Bytes().size();
    ar.WriteClassTag(CChatRecode::kClass);
    const size_t body = ar.Bytes().size() - skip;
    CChatRecode::Write(ar, record);
    m_records.push_back(m_bytes.size() + body);
    m_bytes.append(ar.Bytes(), skip);
    WriteCount();
}

void CChatHistory::Clear() {
    m_records.clear();
    m_bytes.assign(2, '\0');
    m_head = 2;
}

CArchiveReader::Error CChatHistory::Load(std::string&& bytes) {
    m_records.clear();
    m_bytes = std::move(bytes);
    CArchiveReader ar(m_bytes);
    const uint32_t count = ar.ReadCount();
    m_head = ar.Ok() ? m_bytes.size() - ar.Remaining() : 0;
    size_t end = m_head;
    // Each record costs bytes of input, so neither the index nor the loop outgrows the bytes.
    m_records.reserve(std::min<size_t>(count, ar.Remaining() / kShortestRecord));
    for (uint32_t i = 0; i < count && ar.Ok(); ++i) {
        // The pass touches each record's first bytes only, a chain of reads the cache cannot guess: ask
        // for the bytes a few records on while this one is read.
        if (ar.Remaining() > kReadAhead) __builtin_prefetch(m_bytes.data() + end + kReadAhead);
        if (!ar.ReadClassTag(CChatRecode::kClass)) break;
        const size_t body = m_bytes.size() - ar.Remaining();
        ChatRecodeView record;
        if (!CChatRecode::Read(ar, record)) break;
        m_records.push_back(body);
        end = m_bytes.size() - ar.Remaining();
    }
    // What a later save writes: the complete records under their true count.
    m_bytes.resize(end);
    WriteCount();
    return ar.GetError();
}

void CChatHistory::WriteCount() {
    CArchiveWriter ar;
    ar.WriteCount(uint32_t(m_records.size()));
    const std::string& head = ar.Bytes();
    if (head.size() != m_head) {
        // The long form from the 65535th record on (or a file that used another form): the bodies move.
        for (size_t& body : m_records) body = body - m_head + head.size();
    }
    m_bytes.replace(0, m_head, head);
    m_head = head.size();
}

}  // namespace zq
