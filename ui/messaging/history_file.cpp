/*
 * Moves chat records between files and memory, either as separately owned CChatRecode objects or
 * as one CChatHistory. Both forms share CChatHistory's byte format, and both saves go through
 * WriteFileAtomically.
 */
#include "ui/messaging/history_file.h"

#include "platform/file_system.h"

namespace zq {

std::string CHistoryFile::Store(const Records& records) {
    CChatHistory history;
    for (const auto& record : records) history.Add(record->View());
    return history.Bytes();
}

CHistoryFile::Read CHistoryFile::Load(std::string_view bytes) {
    CChatHistory history;
    Read result;
    result.error = history.Load(std::string(bytes));
    result.records.reserve(history.size());
    // The local history ends with this function, so each entry becomes a CChatRecode owned by the
    // result.
    for (size_t i = 0; i < history.size(); ++i) result.records.push_back(std::make_unique<CChatRecode>(history[i].ToRecode()));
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

CArchiveReader::Error CHistoryFile::LoadFile(const std::string& path, CChatHistory& history) {
    // Clearing first means a missing or empty file leaves no earlier records behind. Both cases
    // return kNone, so a friend without a history file simply has an empty history.
    history.Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty()) return CArchiveReader::Error::kNone;
    return history.Load(std::move(bytes));
}

bool CHistoryFile::SaveFile(const std::string& path, const CChatHistory& history) {
    return WriteFileAtomically(path, history.Bytes());
}

}  // namespace zq
