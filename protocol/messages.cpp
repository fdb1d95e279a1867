#include "protocol/messages.h"

namespace zq {

namespace {

std::unique_ptr<CPackage> NewFrame(uint32_t code) { return std::make_unique<CPackage>(code, kDefaultFrameCapacity); }

// Reads a u32 count, then that many records. Nothing is reserved from the count: it is the sender's claim,
// and every record takes at least four bytes, so an overclaim runs into the codec's over-read error.
template <class Record, class ReadOne>
std::vector<Record> ReadRecords(CPackage& frame, uint32_t count, ReadOne readOne) {
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i) records.push_back(readOne(frame));
    return records;
}

// Every record count is taken as signed, as the 32-bit fields are: a negative one means no records.
uint32_t ReadCount(CPackage& frame) {
    const int32_t count = frame.ReadU32();
    return count < 0 ? 0 : uint32_t(count);
}

void WriteEntry(CPackage& p, const FriendListEntry& e) {
    p.WriteU32(e.m_userId).WriteString(e.m_account).WriteString(e.m_nickname).WriteU32(e.m_membership);
    p.WriteU32(e.m_faceIndex);
}

FriendListEntry ReadEntry(CPackage& frame) {
    return {
        .m_userId = frame.ReadU32(),
        .m_account = frame.ReadString(),
        .m_nickname = frame.ReadString(),
        .m_membership = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
    };
}

void WriteLine(CPackage& p, const OfflineLine& l) {
    p.WriteU32(l.m_senderId).WriteU32(l.m_receiverId).WriteString(l.m_senderNickname).WriteI64(l.m_unused64);
    p.WriteString(l.m_text).WriteU32(l.m_red).WriteU32(l.m_green).WriteU32(l.m_blue).WriteU32(l.m_textHeight);
    p.WriteU32(l.m_senderFaceIndex);
}

OfflineLine ReadLine(CPackage& frame) {
    return {
        .m_senderId = frame.ReadU32(),
        .m_receiverId = frame.ReadU32(),
        .m_senderNickname = frame.ReadString(),
        .m_unused64 = frame.ReadI64(),
        .m_text = frame.ReadString(),
        .m_red = frame.ReadU32(),
        .m_green = frame.ReadU32(),
        .m_blue = frame.ReadU32(),
        .m_textHeight = frame.ReadU32(),
        .m_senderFaceIndex = frame.ReadU32(),
    };
}

// FriendOnline and FriendUpdate share one body.
template <class T>
std::unique_ptr<CPackage> EncodePresence(const T& m) {
    auto p = NewFrame(T::kCode);
    p->WriteU32(m.m_friendId).WriteString(m.m_nickname).WriteString(m.m_peerAddress).WriteU32(m.m_peerPort);
    p->WriteU8(m.m_online).WriteString(m.m_extraText);
    return p;
}

template <class T>
T DecodePresence(CPackage& frame) {
    frame.Rewind();
    return {
        .m_friendId = frame.ReadU32(),
        .m_nickname = frame.ReadString(),
        .m_peerAddress = frame.ReadString(),
        .m_peerPort = frame.ReadU32(),
        .m_online = frame.ReadU8(),
        .m_extraText = frame.ReadString(),
    };
}

// Bodies of one user id only.
template <class T, int32_t T::*Field>
std::unique_ptr<CPackage> EncodeId(const T& m) {
    auto p = NewFrame(T::kCode);
    p->WriteU32(m.*Field);
    return p;
}

template <class T, int32_t T::*Field>
T DecodeId(CPackage& frame) {
    frame.Rewind();
    T m;
    m.*Field = frame.ReadU32();
    return m;
}

}  // namespace

// ---- server link, client -> server -------------------------------------------------------------

std::unique_ptr<CPackage> LoginRequest::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_hallValue).WriteU32(m_clientVersion).WriteString(m_localAddress);
    return p;
}

LoginRequest LoginRequest::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_userId = frame.ReadU32(),
        .m_hallValue = frame.ReadU32(),
        .m_clientVersion = frame.ReadU32(),
        .m_localAddress = frame.ReadString(),
    };
}

std::unique_ptr<CPackage> FriendListRequest::Encode() const {
    return EncodeId<FriendListRequest, &FriendListRequest::m_userId>(*this);
}
FriendListRequest FriendListRequest::Decode(CPackage& frame) {
    return DecodeId<FriendListRequest, &FriendListRequest::m_userId>(frame);
}

std::unique_ptr<CPackage> PresenceQuery::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_friendId);
    return p;
}

PresenceQuery PresenceQuery::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_userId = frame.ReadU32(), .m_friendId = frame.ReadU32()};
}

std::unique_ptr<CPackage> FriendRequest::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_targetId).WriteString(m_nickname).WriteString(m_targetName);
    p->WriteString(m_account).WriteU32(m_membership).WriteU32(m_faceIndex).WriteU8(m_online);
    p->WriteString(m_requestText);
    return p;
}

FriendRequest FriendRequest::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_userId = frame.ReadU32(),
        .m_targetId = frame.ReadU32(),
        .m_nickname = frame.ReadString(),
        .m_targetName = frame.ReadString(),
        .m_account = frame.ReadString(),
        .m_membership = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
        .m_online = frame.ReadU8(),
        .m_requestText = frame.ReadString(),
    };
}

std::unique_ptr<CPackage> InvitationReply::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_inviterId).WriteU32(m_invitedId).WriteString(m_inviterNickname).WriteString(m_nickname);
    p->WriteString(m_account).WriteU32(m_membership).WriteU32(m_faceIndex).WriteU8(m_online).WriteU8(m_answer);
    return p;
}

InvitationReply InvitationReply::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_inviterId = frame.ReadU32(),
        .m_invitedId = frame.ReadU32(),
        .m_inviterNickname = frame.ReadString(),
        .m_nickname = frame.ReadString(),
        .m_account = frame.ReadString(),
        .m_membership = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
        .m_online = frame.ReadU8(),
        .m_answer = frame.ReadU8(),
    };
}

std::unique_ptr<CPackage> DeleteFriend::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_friendId).WriteU32(m_userId);
    return p;
}

DeleteFriend DeleteFriend::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_friendId = frame.ReadU32(), .m_userId = frame.ReadU32()};
}

std::unique_ptr<CPackage> EnemyListRequest::Encode() const {
    return EncodeId<EnemyListRequest, &EnemyListRequest::m_userId>(*this);
}
EnemyListRequest EnemyListRequest::Decode(CPackage& frame) {
    return DecodeId<EnemyListRequest, &EnemyListRequest::m_userId>(frame);
}

std::unique_ptr<CPackage> AddEnemy::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_enemyId);
    return p;
}

AddEnemy AddEnemy::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_userId = frame.ReadU32(), .m_enemyId = frame.ReadU32()};
}

std::unique_ptr<CPackage> DeleteEnemy::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_enemyId).WriteU32(m_userId);
    return p;
}

DeleteEnemy DeleteEnemy::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_enemyId = frame.ReadU32(), .m_userId = frame.ReadU32()};
}

std::unique_ptr<CPackage> HallText::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteString(m_text);
    return p;
}

HallText HallText::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_text = frame.ReadString()};
}

std::unique_ptr<CPackage> ProfileRequest::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_profileUserId);
    return p;
}

ProfileRequest ProfileRequest::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_userId = frame.ReadU32(), .m_profileUserId = frame.ReadU32()};
}

std::unique_ptr<CPackage> SetOwnState::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU8(m_state);
    return p;
}

SetOwnState SetOwnState::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_userId = frame.ReadU32(), .m_state = frame.ReadU8()};
}

std::unique_ptr<CPackage> FriendListReady::Encode() const {
    return EncodeId<FriendListReady, &FriendListReady::m_userId>(*this);
}
FriendListReady FriendListReady::Decode(CPackage& frame) {
    return DecodeId<FriendListReady, &FriendListReady::m_userId>(frame);
}

std::unique_ptr<CPackage> AddBack::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_inviterId).WriteString(m_inviterNickname).WriteU32(m_inviterFaceIndex);
    p->WriteU32(m_inviterMembership);
    return p;
}

AddBack AddBack::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_userId = frame.ReadU32(),
        .m_inviterId = frame.ReadU32(),
        .m_inviterNickname = frame.ReadString(),
        .m_inviterFaceIndex = frame.ReadU32(),
        .m_inviterMembership = frame.ReadU32(),
    };
}

std::unique_ptr<CPackage> PeerEndpointFromClient::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_friendId).WriteString(m_publicAddress).WriteU32(m_publicPort);
    return p;
}

PeerEndpointFromClient PeerEndpointFromClient::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_userId = frame.ReadU32(),
        .m_friendId = frame.ReadU32(),
        .m_publicAddress = frame.ReadString(),
        .m_publicPort = frame.ReadU32(),
    };
}

// ---- server link, server -> client -------------------------------------------------------------

std::unique_ptr<CPackage> LoginReply::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU8(m_result).WriteU32(m_listUserId).WriteString(m_account).WriteString(m_nickname);
    p->WriteU32(m_membership).WriteU16(uint16_t(m_faceIndex)).WriteU32(m_friendListVersion).WriteU32(m_storedValue);
    p->WriteU32(m_figureFlag).WriteU32(m_memberExpiry).WriteU32(m_gender).WriteString(m_storedText1);
    p->WriteString(m_storedText2).WriteU32(m_enemyListVersion);
    return p;
}

LoginReply LoginReply::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_result = frame.ReadU8(),
        .m_listUserId = frame.ReadU32(),
        .m_account = frame.ReadString(),
        .m_nickname = frame.ReadString(),
        .m_membership = frame.ReadU32(),
        .m_faceIndex = frame.ReadU16(),  // int16_t widened: sign-extended
        .m_friendListVersion = frame.ReadU32(),
        .m_storedValue = frame.ReadU32(),
        .m_figureFlag = frame.ReadU32(),
        .m_memberExpiry = frame.ReadU32(),
        .m_gender = frame.ReadU32(),
        .m_storedText1 = frame.ReadString(),
        .m_storedText2 = frame.ReadString(),
        .m_enemyListVersion = frame.ReadU32(),
    };
}

std::unique_ptr<CPackage> FriendListReply::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_version).WriteU32(uint32_t(m_friends.size()));
    for (const auto& e : m_friends) WriteEntry(*p, e);
    return p;
}

FriendListReply FriendListReply::Decode(CPackage& frame) {
    frame.Rewind();
    FriendListReply m;
    m.m_version = frame.ReadU32();
    m.m_friends = ReadRecords<FriendListEntry>(frame, ReadCount(frame), ReadEntry);
    return m;
}

std::unique_ptr<CPackage> FriendOnline::Encode() const { return EncodePresence(*this); }
FriendOnline FriendOnline::Decode(CPackage& frame) { return DecodePresence<FriendOnline>(frame); }

std::unique_ptr<CPackage> FriendUpdate::Encode() const { return EncodePresence(*this); }
FriendUpdate FriendUpdate::Decode(CPackage& frame) { return DecodePresence<FriendUpdate>(frame); }

std::unique_ptr<CPackage> FriendOffline::Encode() const {
    return EncodeId<FriendOffline, &FriendOffline::m_friendId>(*this);
}
FriendOffline FriendOffline::Decode(CPackage& frame) {
    return DecodeId<FriendOffline, &FriendOffline::m_friendId>(frame);
}

std::unique_ptr<CPackage> FriendInvitation::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_inviterId).WriteU32(m_invitedId).WriteString(m_inviterNickname).WriteString(m_targetName);
    p->WriteString(m_inviterAccount).WriteU32(m_inviterMembership).WriteU32(m_inviterFaceIndex);
    p->WriteU8(m_inviterOnline).WriteString(m_requestText);
    return p;
}

FriendInvitation FriendInvitation::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_inviterId = frame.ReadU32(),
        .m_invitedId = frame.ReadU32(),
        .m_inviterNickname = frame.ReadString(),
        .m_targetName = frame.ReadString(),
        .m_inviterAccount = frame.ReadString(),
        .m_inviterMembership = frame.ReadU32(),
        .m_inviterFaceIndex = frame.ReadU32(),
        .m_inviterOnline = frame.ReadU8(),
        .m_requestText = frame.ReadString(),
    };
}

std::unique_ptr<CPackage> InvitationResult::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_unusedInviterId).WriteU32(m_invitedId).WriteString(m_unusedText).WriteString(m_nickname);
    p->WriteString(m_account).WriteU32(m_membership).WriteU32(m_faceIndex).WriteU8(m_online).WriteU8(m_answer);
    return p;
}

InvitationResult InvitationResult::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_unusedInviterId = frame.ReadU32(),
        .m_invitedId = frame.ReadU32(),
        .m_unusedText = frame.ReadString(),
        .m_nickname = frame.ReadString(),
        .m_account = frame.ReadString(),
        .m_membership = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
        .m_online = frame.ReadU8(),
        .m_answer = frame.ReadU8(),
    };
}

std::unique_ptr<CPackage> AddFriendResult::Encode() const {
    return EncodeId<AddFriendResult, &AddFriendResult::m_result>(*this);
}
AddFriendResult AddFriendResult::Decode(CPackage& frame) {
    return DecodeId<AddFriendResult, &AddFriendResult::m_result>(frame);
}

std::unique_ptr<CPackage> FriendRemoved::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_unused).WriteU32(m_friendId);
    return p;
}

FriendRemoved FriendRemoved::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_unused = frame.ReadU32(), .m_friendId = frame.ReadU32()};
}

std::unique_ptr<CPackage> EnemyListReply::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_version).WriteU32(uint32_t(m_enemies.size()));
    for (const auto& e : m_enemies) WriteEntry(*p, e);
    return p;
}

EnemyListReply EnemyListReply::Decode(CPackage& frame) {
    frame.Rewind();
    EnemyListReply m;
    m.m_version = frame.ReadU32();
    m.m_enemies = ReadRecords<FriendListEntry>(frame, ReadCount(frame), ReadEntry);
    return m;
}

std::unique_ptr<CPackage> OfflineMessages::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(uint32_t(m_lines.size())).WriteU32(m_friendId);
    for (const auto& l : m_lines) WriteLine(*p, l);
    return p;
}

OfflineMessages OfflineMessages::Decode(CPackage& frame) {
    frame.Rewind();
    OfflineMessages m;
    const uint32_t count = ReadCount(frame);
    m.m_friendId = frame.ReadU32();
    m.m_lines = ReadRecords<OfflineLine>(frame, count, ReadLine);
    return m;
}

std::unique_ptr<CPackage> SystemMessage::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteString(m_text);
    return p;
}

SystemMessage SystemMessage::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_text = frame.ReadString()};
}

std::unique_ptr<CPackage> ProfileReply::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_unused1).WriteU32(m_profileUserId).WriteU32(m_gender).WriteString(m_account);
    p->WriteString(m_nickname).WriteU32(m_unused2).WriteU32(m_figureFlag).WriteU32(m_faceIndex);
    p->WriteU32(m_membership).WriteU32(m_memberExpiry);
    return p;
}

ProfileReply ProfileReply::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_unused1 = frame.ReadU32(),
        .m_profileUserId = frame.ReadU32(),
        .m_gender = frame.ReadU32(),
        .m_account = frame.ReadString(),
        .m_nickname = frame.ReadString(),
        .m_unused2 = frame.ReadU32(),
        .m_figureFlag = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
        .m_membership = frame.ReadU32(),
        .m_memberExpiry = frame.ReadU32(),
    };
}

std::unique_ptr<CPackage> FriendState::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_friendId).WriteU8(m_online);
    return p;
}

FriendState FriendState::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_friendId = frame.ReadU32(), .m_online = frame.ReadU8()};
}

std::unique_ptr<CPackage> VersionError::Encode() const { return NewFrame(kCode); }
VersionError VersionError::Decode(CPackage& frame) {
    frame.Rewind();
    return {};
}

std::unique_ptr<CPackage> FriendAdded::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_unused).WriteU32(m_friendId).WriteString(m_name).WriteU32(m_membership).WriteU32(m_faceIndex);
    return p;
}

FriendAdded FriendAdded::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_unused = frame.ReadU32(),
        .m_friendId = frame.ReadU32(),
        .m_name = frame.ReadString(),
        .m_membership = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
    };
}

std::unique_ptr<CPackage> PeerEndpointFromServer::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_unused).WriteU32(m_friendId).WriteString(m_address).WriteU32(m_port);
    return p;
}

PeerEndpointFromServer PeerEndpointFromServer::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_unused = frame.ReadU32(),
        .m_friendId = frame.ReadU32(),
        .m_address = frame.ReadString(),
        .m_port = frame.ReadU32(),
    };
}

std::unique_ptr<CPackage> GiftNotice::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_unused).WriteString(m_text);
    return p;
}

GiftNotice GiftNotice::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_unused = frame.ReadU32(), .m_text = frame.ReadString()};
}

// ---- both directions ---------------------------------------------------------------------------

std::unique_ptr<CPackage> InstantMessage::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_senderId).WriteU32(m_receiverId).WriteString(m_senderNickname).WriteString(m_text);
    p->WriteU32(m_red).WriteU32(m_green).WriteU32(m_blue).WriteU32(m_textHeight).WriteU32(m_sequence);
    p->WriteU32(m_senderFaceIndex);
    return p;
}

InstantMessage InstantMessage::Decode(CPackage& frame) {
    frame.Rewind();
    InstantMessage m{
        .m_senderId = frame.ReadU32(),
        .m_receiverId = frame.ReadU32(),
        .m_senderNickname = frame.ReadString(),
        .m_text = frame.ReadString(),
        .m_red = frame.ReadU32(),
        .m_green = frame.ReadU32(),
        .m_blue = frame.ReadU32(),
        .m_textHeight = frame.ReadU32(),
        .m_sequence = frame.ReadU32(),
    };
    // Receivers need only the first nine fields; a frame without the face index is whole.
    if (frame.Remaining() >= 4) m.m_senderFaceIndex = frame.ReadU32();
    return m;
}

std::unique_ptr<CPackage> LeaveMessage::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_senderId).WriteU32(m_addresseeId).WriteString(m_senderNickname).WriteString(m_text);
    p->WriteU32(m_red).WriteU32(m_green).WriteU32(m_blue).WriteU32(m_textHeight);
    return p;
}

LeaveMessage LeaveMessage::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_senderId = frame.ReadU32(),
        .m_addresseeId = frame.ReadU32(),
        .m_senderNickname = frame.ReadString(),
        .m_text = frame.ReadString(),
        .m_red = frame.ReadU32(),
        .m_green = frame.ReadU32(),
        .m_blue = frame.ReadU32(),
        .m_textHeight = frame.ReadU32(),
    };
}

std::unique_ptr<CPackage> MessageAck::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_ackerId).WriteU32(m_senderId).WriteU32(m_sequence);
    return p;
}

MessageAck MessageAck::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_ackerId = frame.ReadU32(), .m_senderId = frame.ReadU32(), .m_sequence = frame.ReadU32()};
}

std::unique_ptr<CPackage> PeerHello::Encode() const { return EncodeId<PeerHello, &PeerHello::m_userId>(*this); }
PeerHello PeerHello::Decode(CPackage& frame) { return DecodeId<PeerHello, &PeerHello::m_userId>(frame); }

// ---- rendezvous datagram -----------------------------------------------------------------------

std::unique_ptr<CPackage> EndpointProbeFromClient::Encode() const {
    return EncodeId<EndpointProbeFromClient, &EndpointProbeFromClient::m_friendId>(*this);
}
EndpointProbeFromClient EndpointProbeFromClient::Decode(CPackage& frame) {
    return DecodeId<EndpointProbeFromClient, &EndpointProbeFromClient::m_friendId>(frame);
}

std::unique_ptr<CPackage> EndpointProbeFromRendezvous::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_friendId).WriteString(m_publicAddress).WriteU32(m_publicPort);
    return p;
}

EndpointProbeFromRendezvous EndpointProbeFromRendezvous::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_friendId = frame.ReadU32(), .m_publicAddress = frame.ReadString(), .m_publicPort = frame.ReadU32()};
}

// ---- hall link ---------------------------------------------------------------------------------

std::unique_ptr<CPackage> HallHelloFromClient::Encode() const { return NewFrame(kCode); }
HallHelloFromClient HallHelloFromClient::Decode(CPackage& frame) {
    frame.Rewind();
    return {};
}

std::unique_ptr<CPackage> FriendIdList::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(uint32_t(m_friendIds.size()));
    for (int32_t id : m_friendIds) p->WriteU32(id);
    return p;
}

FriendIdList FriendIdList::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_friendIds = ReadRecords<int32_t>(frame, ReadCount(frame), [](CPackage& f) { return f.ReadU32(); })};
}

std::unique_ptr<CPackage> EnemyIdList::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(uint32_t(m_enemyIds.size()));
    for (int32_t id : m_enemyIds) p->WriteU32(id);
    return p;
}

EnemyIdList EnemyIdList::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_enemyIds = ReadRecords<int32_t>(frame, ReadCount(frame), [](CPackage& f) { return f.ReadU32(); })};
}

std::unique_ptr<CPackage> FriendAddedNotice::Encode() const {
    return EncodeId<FriendAddedNotice, &FriendAddedNotice::m_friendId>(*this);
}
FriendAddedNotice FriendAddedNotice::Decode(CPackage& frame) {
    return DecodeId<FriendAddedNotice, &FriendAddedNotice::m_friendId>(frame);
}

std::unique_ptr<CPackage> FriendRemovedNotice::Encode() const {
    return EncodeId<FriendRemovedNotice, &FriendRemovedNotice::m_friendId>(*this);
}
FriendRemovedNotice FriendRemovedNotice::Decode(CPackage& frame) {
    return DecodeId<FriendRemovedNotice, &FriendRemovedNotice::m_friendId>(frame);
}

std::unique_ptr<CPackage> EnemyRemovedNotice::Encode() const {
    return EncodeId<EnemyRemovedNotice, &EnemyRemovedNotice::m_enemyId>(*this);
}
EnemyRemovedNotice EnemyRemovedNotice::Decode(CPackage& frame) {
    return DecodeId<EnemyRemovedNotice, &EnemyRemovedNotice::m_enemyId>(frame);
}

std::unique_ptr<CPackage> EnemyAddedNotice::Encode() const {
    return EncodeId<EnemyAddedNotice, &EnemyAddedNotice::m_enemyId>(*this);
}
EnemyAddedNotice EnemyAddedNotice::Decode(CPackage& frame) {
    return DecodeId<EnemyAddedNotice, &EnemyAddedNotice::m_enemyId>(frame);
}

std::unique_ptr<CPackage> PendingMessagesNotice::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU8(m_signalling);
    return p;
}

PendingMessagesNotice PendingMessagesNotice::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_signalling = frame.ReadU8()};
}

std::unique_ptr<CPackage> HallHelloFromHall::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_hallValue).WriteString(m_password);
    return p;
}

HallHelloFromHall HallHelloFromHall::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_userId = frame.ReadU32(), .m_hallValue = frame.ReadU32(), .m_password = frame.ReadString()};
}

std::unique_ptr<CPackage> HallAddFriend::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteString(m_name);
    return p;
}

HallAddFriend HallAddFriend::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_userId = frame.ReadU32(), .m_name = frame.ReadString()};
}

std::unique_ptr<CPackage> HallAddEnemy::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteU32(m_userId).WriteU32(m_faceIndex).WriteU32(m_membership).WriteString(m_nickname);
    return p;
}

HallAddEnemy HallAddEnemy::Decode(CPackage& frame) {
    frame.Rewind();
    return {
        .m_userId = frame.ReadU32(),
        .m_faceIndex = frame.ReadU32(),
        .m_membership = frame.ReadU32(),
        .m_nickname = frame.ReadString(),
    };
}

std::unique_ptr<CPackage> HallForwardText::Encode() const {
    auto p = NewFrame(kCode);
    p->WriteString(m_text);
    return p;
}

HallForwardText HallForwardText::Decode(CPackage& frame) {
    frame.Rewind();
    return {.m_text = frame.ReadString()};
}

std::unique_ptr<CPackage> HallExit::Encode() const { return NewFrame(kCode); }
HallExit HallExit::Decode(CPackage& frame) {
    frame.Rewind();
    return {};
}

std::unique_ptr<CPackage> HallShowWindow::Encode() const { return NewFrame(kCode); }
HallShowWindow HallShowWindow::Decode(CPackage& frame) {
    frame.Rewind();
    return {};
}

}  // namespace zq
