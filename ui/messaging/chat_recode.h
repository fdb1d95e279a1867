#pragma once
#include <cstdint>
#include <string>

#include "protocol/archive.h"

namespace zq {

// One line of a conversation's history. The receiver is implied by the file and not kept.
class CChatRecode {
public:
    static constexpr ArchiveClass kClass{"CChatRecode", 1};

    CChatRecode() = default;
    CChatRecode(int32_t senderId, std::string senderName, uint32_t time, std::string text)
        : m_senderId(senderId), m_senderName(std::move(senderName)), m_time(time), m_text(std::move(text)) {}

    // On disk: id, name, text, then the time.
    void Serialize(CArchiveWriter& ar) const;
    // False when the archive ran out or failed inside the record.
    bool Serialize(CArchiveReader& ar);

    int32_t m_senderId = 0;
    std::string m_senderName;  // GBK, the nickname at the time
    uint32_t m_time = 0;       // seconds since 1970 (UTC)
    std::string m_text;        // GBK, emoticon codes included
    bool operator==(const CChatRecode&) const = default;
};

}  // namespace zq
