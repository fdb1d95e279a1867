#include "ui/messaging/history_file.h"

#include "platform/file_system.h"

namespace zq {

std::string CHistoryFile::Store(const Records& records) {
    CArchiveWriter ar;
    // One allocation for the whole file: texts, names and up to 24 bytes of fields and tags per record.
    size_t estimate = 64;
    for (const auto& record : records) estimate += record->m_text.size() + record->m_senderName.size() + 24;
    ar.Reserve(estimate);
    ar.WriteCount(uint32_t(records.size()));
    for (const auto& record : records) {
        ar.WriteClassTag(CChatRecode::kClass);
        record->Serialize(ar);
    }
    return ar.TakeBytes();
}

CHistoryFile::Read CHistoryFile::Load(std::string_view bytes) {
    Read result;
    CArchiveReader ar(bytes);
    const uint32_t count = ar.ReadCount();
    // Each record costs bytes of input, so the loop ends at the bytes' end whatever the count claims.
    for (uint32_t i = 0; i < count && ar.Ok(); ++i) {
        auto record = std::make_unique<CChatRecode>();
        if (!ar.ReadClassTag(CChatRecode::kClass) || !record->Serialize(ar)) break;
        result.records.push_back(std::move(record));
    }
    result.error = ar.GetError();
    return result;
}

CHistoryFile::Read CHistoryFile::LoadFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty()) return {};
    return Load(bytes);
}

bool CHistoryFile::SaveFile(const std::string& path, const Records& records) {
    return WriteFileAtomically(path, Store(records));
}

}  // namespace zq
