/*
 * Converts user records to the bytes of a list file and back. StoreList() writes a count and then
 * a class tag and fields per record; LoadList() reads the same sequence until the count is reached
 * or the input fails. Both Serialize() methods must keep the same fields, types and order, because
 * nothing in the bytes names a field.
 */
#include "protocol/friend_info.h"

namespace zq {

void CFriendInfo::Serialize(CArchiveWriter& ar) const {
    ar.WriteI32(m_userId);
    ar.WriteString(m_account);
    ar.WriteString(m_nickname);
    ar.WriteI32(m_memberMark);
    ar.WriteI32(m_faceIndex);
    ar.WriteU8(0);
    ar.WriteString(m_peerAddress);
    ar.WriteI32(m_peerPort);
    ar.WriteString(m_extraText);
}

bool CFriendInfo::Serialize(CArchiveReader& ar) {
    m_userId = ar.ReadI32();
    m_account = ar.ReadString();
    m_nickname = ar.ReadString();
    m_memberMark = ar.ReadI32();
    m_faceIndex = ar.ReadI32();
    ar.ReadU8();
    ar.ReadString();
    m_peerPort = ar.ReadI32();
    ar.ReadString();
    // Cleared so that a reused record keeps no presence data from before.
    m_online = 0;
    m_peerAddress.clear();
    m_extraText.clear();
    return ar.Ok();
}

std::string CFriendInfo::StoreList(const std::vector<CFriendInfo*>& records) {
    CArchiveWriter ar;
    ar.WriteCount(uint32_t(records.size()));
    for (const CFriendInfo* record : records) {
        ar.WriteClassTag(kClass);
        record->Serialize(ar);
    }
    return ar.Bytes();
}

CFriendInfo::ListRead CFriendInfo::LoadList(std::string_view bytes) {
    ListRead result;
    CArchiveReader ar(bytes);
    const uint32_t count = ar.ReadCount();
    // No reserve from the claimed count: each record costs at least one byte of input, so the loop
    // ends at the bytes' end at the latest.
    for (uint32_t i = 0; i < count && ar.Ok(); ++i) {
        auto record = std::make_unique<CFriendInfo>();
        // A record that fails midway is not added and is freed here; the ones before it stay.
        if (!ar.ReadClassTag(kClass) || !record->Serialize(ar)) break;
        result.records.push_back(std::move(record));
    }
    result.complete = ar.Ok();
    return result;
}

}  // namespace zq
