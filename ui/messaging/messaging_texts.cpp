/*
 * Converts the messaging windows' fixed texts from UTF-8 to GBK on first use and fills in names,
 * message lines and local times.
 */
#include "ui/messaging/messaging_texts.h"

#include <cstdio>
#include <ctime>

#include "platform/gbk_text.h"

namespace zq {

// Each text is converted at its first call and kept in a function-local static, so later calls
// cost nothing and callers may hold the reference while the program runs.
#define ZQ_TEXT(name, utf8)                                \
    const std::string& MessagingTexts::name() {            \
        static const std::string gbk = Utf8ToGbk(utf8);    \
        return gbk;                                        \
    }

ZQ_TEXT(Title, "与 %s 聊天中")
ZQ_TEXT(SendTipAltS, "Alt+S发送 Enter换行")
ZQ_TEXT(SendTipEnter, "Enter发送 Alt+Enter换行")
ZQ_TEXT(NotAFriend, "对方已经不是你的好友，不能聊天")
ZQ_TEXT(Undelivered, "\r\n您发的\r\n[%s]\r\n消息对方可能没有收到，请重发一次")
ZQ_TEXT(FontFace, "宋体")
ZQ_TEXT(Copy, "复制")
ZQ_TEXT(Cut, "剪切")
ZQ_TEXT(Paste, "粘贴")
ZQ_TEXT(SaveFilter, "文本文件(*.txt)|*.txt|All Files(*.*)|*.*|")
ZQ_TEXT(UnsendableLine, "消息中标出的字符无法发送，对方将看到“?”，是否仍然发送")
ZQ_TEXT(UnsendableRequest, "附言中标出的字符无法发送，对方将看到“?”，是否仍然发送")

#undef ZQ_TEXT

std::string FormatText(const std::string& pattern, const std::string& value) {
    // `value` is not searched again: a name that itself contains "%s" goes in literally. A pattern
    // without the marker comes back unchanged.
    const size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + value + pattern.substr(at + 2);
}

std::string LocalTimeText(int64_t secondsSince1970) {
    const std::time_t t = std::time_t(secondsSince1970);
    // Zeroed first: when localtime gives no result, the text reads "1900-01-00 00:00:00".
    std::tm local{};
    if (const std::tm* tm = std::localtime(&t)) local = *tm;  // UI thread only
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string ChatHeader(const std::string& name, int64_t secondsSince1970) {
    return name + "  " + LocalTimeText(secondsSince1970);
}

}  // namespace zq
