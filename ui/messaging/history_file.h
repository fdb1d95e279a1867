#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/archive.h"
#include "ui/messaging/chat_history.h"
#include "ui/messaging/chat_recode.h"

namespace zq {

// A conversation's history file: the record count, then each CChatRecode after its class tag. The
// chat window and the viewer keep it as a CChatHistory (the file's bytes, indexed); owned records are
// for callers that build or inspect a few.
class CHistoryFile {
public:
    using Records = std::vector<std::unique_ptr<CChatRecode>>;

    // What a file gave: the records read completely, in order; `error` tells why reading stopped early
    // (kBadSchema for a file of another schema: nothing of it is taken).
    struct Read {
        Records records;
        CArchiveReader::Error error = CArchiveReader::Error::kNone;
        bool complete() const { return error == CArchiveReader::Error::kNone; }
    };

    static std::string Store(const Records& records);
    // Never allocates beyond what the bytes can hold, whatever count they claim.
    static Read Load(std::string_view bytes);

    // A missing, unreadable or empty file gives no records.
    static Read LoadFile(const std::string& path);
    // Replaces the file in one step; false (the old file untouched) when it cannot be written.
    static bool SaveFile(const std::string& path, const Records& records);

    // The same for a history held whole: `history` gets what the file holds (nothing when it is missing,
    // unreadable or empty); the error tells why reading stopped early.
    static CArchiveReader::Error LoadFile(const std::string& path, CChatHistory& history);
    static bool SaveFile(const std::string& path, const CChatHistory& history);
};

}  // namespace zq
