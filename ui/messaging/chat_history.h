#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/archive.h"
#include "ui/messaging/chat_recode.h"

namespace zq {

// A conversation's history held as its file's bytes: the record count, then each CChatRecode after its
// class tag. The bytes are the one buffer of all texts and an index of where each record starts points
// into them, so loading costs one read and one pass, and saving writes the buffer as it stands. A
// record's fields are read from the bytes when it is asked for; texts stay GBK, and only the lines a
// view shows get converted, by the view.
class CChatHistory {
public:
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    // The views stay valid until the history changes.
    ChatRecodeView operator[](size_t i) const;

    // Appends a line given by its GBK bytes.
    void Add(const ChatRecodeView& record);
    void Add(int32_t senderId, std::string_view senderName, uint32_t time, std::string_view text) {
        Add(ChatRecodeView{senderId, senderName, time, text});
    }
    void Clear();

    // Takes the bytes of a history file over and indexes them. Keeps the records read completely, in
    // order (the bytes after them are dropped); a file of another schema gives nothing. Never allocates
    // beyond what the bytes can hold, whatever count they claim.
    CArchiveReader::Error Load(std::string&& bytes);

    // The file's bytes for these records; an empty history is the two bytes 00 00.
    const std::string& Bytes() const { return m_bytes; }

private:
    // Puts the count of m_records in front, in its short or long form.
    void WriteCount();

    std::string m_bytes = std::string(2, '\0');
    size_t m_head = 2;  // the count's bytes at the front
    std::vector<size_t> m_records;  // where each record's body starts in m_bytes; read again when asked for
};

}  // namespace zq
