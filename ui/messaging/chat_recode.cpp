#include "ui/messaging/chat_recode.h"

namespace zq {

void CChatRecode::Write(CArchiveWriter& ar, const ChatRecodeView& record) {
    ar.WriteI32(record.m_senderId);
    ar.WriteString(record.m_senderName);
    ar.WriteString(record.m_text);
    ar.WriteU32(record.m_time);
}

bool CChatRecode::Serialize(CArchiveReader& ar) {
    ChatRecodeView read;
    if (!Read(ar, read)) return false;
    *this = read.ToRecode();
    return true;
}

}  // namespace zq
