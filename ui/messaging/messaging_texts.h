#pragma once
#include <cstdint>
#include <string>

namespace zq {

// The chat window's and the history viewer's texts, written once in UTF-8 and handed out as GBK.
struct MessagingTexts {
    static const std::string& Title();             // "与 %s 聊天中"
    static const std::string& SendTipAltS();       // send-key setting 0
    static const std::string& SendTipEnter();      // send-key setting 1
    static const std::string& NotAFriend();        // chat mode, the friend left the friend group
    static const std::string& Undelivered();       // "%s": the line that was not acknowledged
    static const std::string& FontFace();          // "宋体"
    static const std::string& Copy();
    static const std::string& Cut();
    static const std::string& Paste();
    static const std::string& SaveFilter();        // the save-as-text dialog's filter
    // The confirmation before a text with characters GBK lacks goes out (each one as "?").
    static const std::string& UnsendableLine();
    static const std::string& UnsendableRequest();  // the add-friend request text
};

// "%s" replaced once by `value` (the texts hold exactly one).
std::string FormatText(const std::string& pattern, const std::string& value);
// "%04d-%02d-%02d %02d:%02d:%02d" of a time in local time.
std::string LocalTimeText(int64_t secondsSince1970);
// The header of a chat line: the name, two spaces, the local date and time.
std::string ChatHeader(const std::string& name, int64_t secondsSince1970);

}  // namespace zq
