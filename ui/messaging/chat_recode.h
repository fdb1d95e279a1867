#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/archive.h"

namespace zq {

class CChatRecode;

// A history line read in place: the texts are views into bytes someone else holds (GBK, as stored).
struct ChatRecodeView {
    int32_t m_senderId = 0;
    std::string_view m_senderName;
    uint32_t m_time = 0;
    std::string_view m_text;

    CChatRecode ToRecode() const;
    bool operator==(const ChatRecodeView&) const = default;
};

// One line of a conversation's history. The receiver is implied by the file and not kept.
class CChatRecode {
public:
    static constexpr ArchiveClass kClass{"CChatRecode", 1};

    CChatRecode() = default;
    CChatRecode(int32_t senderId, std::string senderName, uint32_t time, std::string text)
        : m_senderId(senderId), m_senderName(std::move(senderName)), m_time(time), m_text(std::move(text)) {}

    // On disk: id, name, text, then the time.
    void Serialize(CArchiveWriter& ar) const { Write(ar, View()); }
    // False when the archive ran out or failed inside the record.
    bool Serialize(CArchiveReader& ar);

    // The record's fields in their stored order, for owned records and views alike.
    static void Write(CArchiveWriter& ar, const ChatRecodeView& record);
    // False when the archive ran out or failed inside the record; the texts view the reader's bytes.
    static bool Read(CArchiveReader& ar, ChatRecodeView& record) {
        // Inline: a history's load runs it once a record.
        record.m_senderId = ar.ReadI32();
        record.m_senderName = ar.ReadStringView();
        record.m_text = ar.ReadStringView();
        record.m_time = ar.ReadU32();
        return ar.Ok();
    }

    ChatRecodeView View() const { return {m_senderId, m_senderName, m_time, m_text}; }

    int32_t m_senderId = 0;
    std::string m_senderName;  // GBK, the nickname at the time
    uint32_t m_time = 0;       // seconds since 1970 (UTC)
    std::string m_text;        // GBK, emoticon codes included
    bool operator==(const CChatRecode&) const = default;
};

inline CChatRecode ChatRecodeView::ToRecode() const {
    return CChatRecode(m_senderId, std::string(m_senderName), m_time, std::string(m_text));
}

}  // namespace zq
