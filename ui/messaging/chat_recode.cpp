/*
 * Writes one history record and reads it back field by field; both directions must keep the same
 * order of fields.
 */
#include "ui/messaging/chat_recode.h"

namespace zq {

void CChatRecode::Serialize(CArchiveWriter& ar) const {
    ar.WriteI32(m_senderId);
    ar.WriteString(m_senderName);
    ar.WriteString(m_text);
    ar.WriteU32(m_time);
}

bool CChatRecode::Serialize(CArchiveReader& ar) {
    m_senderId = ar.ReadI32();
    m_senderName = ar.ReadString();
    m_text = ar.ReadString();
    m_time = ar.ReadU32();
    return ar.Ok();
}

}  // namespace zq
