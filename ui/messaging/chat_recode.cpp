#include "ui/messaging/chat_recode.h"

namespace zq {

void CChatRecode::Write(CArchiveWriter& ar, const ChatRecodeView& record) {
    ar.WriteI32(record.m_senderId);
    ar.WriteString(record.m_senderName);
    ar.WriteString(record.m_text);
    ar.WriteU32(record.m_time);
}

bool CChatRecode::Read(CArchiveReader& ar, ChatRecodeView& record) {
    record.m_senderId = ar.ReadI32();
    record.m_senderName = ar.ReadStringView();
    record.m_text = ar.ReadStringView();
    record.m_time = ar.ReadU32();
    return ar.Ok();
}

bool CChatRecode::Serialize(CArchiveReader& ar) {
    ChatRecodeView read;
    if (!Read(ar, read)) return false;
    *this = read.ToRecode();
    return true;
}

}  // namespace zq
