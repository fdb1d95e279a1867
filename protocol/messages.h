#pragma once
// Every message body of the four channels: the server link (friend server, over TCP or a reliable UDP
// connection), peer connections (InstantMessage, MessageAck, PeerHello), the rendezvous datagram
// (EndpointProbe) and the hall link (600-612).
//
// Each body is a plain struct named by its message: fields in wire order, kCode, Encode() (a new frame of
// capacity 1024, not finished: the sender calls Finish) and Decode() (rewinds first, reads in wire order,
// throws PackageError when the body ends early, ignores bytes after the last field).
//
// Three names carry two different bodies, one per direction. They keep the message's name and add the
// side that sends that body: PeerEndpointFromClient / PeerEndpointFromServer (24),
// HallHelloFromClient / HallHelloFromHall (600), EndpointProbeFromClient / EndpointProbeFromRendezvous (900).
// A name whose body is the same both ways (InstantMessage, LeaveMessage, MessageAck, PeerHello) is one struct.
//
// Integers are held as the codec takes them: u32 as int32_t, u8 as uint8_t. Lists are vectors; a record count
// is only the sender's claim, so a count beyond the body fails with the codec's error instead of allocating.
// Every field has a default initialiser, so designated initialisers may leave fields out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/package.h"

namespace zq {

// ---- code tables -------------------------------------------------------------------------------
// One constant per message name; a request and its answer share the code.
namespace msgcode {
// server link
inline constexpr uint32_t kLoginRequest = 1, kLoginReply = 1;
inline constexpr uint32_t kFriendListRequest = 2, kFriendListReply = 2;
inline constexpr uint32_t kPresenceQuery = 3, kFriendOnline = 3;
inline constexpr uint32_t kFriendUpdate = 4;
inline constexpr uint32_t kFriendOffline = 5;
inline constexpr uint32_t kFriendRequest = 6, kFriendInvitation = 6;
inline constexpr uint32_t kInvitationReply = 7, kInvitationResult = 7;
inline constexpr uint32_t kAddFriendResult = 8;
inline constexpr uint32_t kDeleteFriend = 9, kFriendRemoved = 9;
inline constexpr uint32_t kEnemyListRequest = 10, kEnemyListReply = 10;
inline constexpr uint32_t kAddEnemy = 11;
inline constexpr uint32_t kDeleteEnemy = 12;
inline constexpr uint32_t kInstantMessage = 13;
inline constexpr uint32_t kOfflineMessages = 14;
inline constexpr uint32_t kHallText = 15, kSystemMessage = 15;
inline constexpr uint32_t kLeaveMessage = 16;
inline constexpr uint32_t kProfileRequest = 17, kProfileReply = 17;
inline constexpr uint32_t kSetOwnState = 18, kFriendState = 18;
// 19 is never sent
inline constexpr uint32_t kVersionError = 20;
inline constexpr uint32_t kMessageAck = 21;
inline constexpr uint32_t kFriendListReady = 22;
inline constexpr uint32_t kAddBack = 23, kFriendAdded = 23;
inline constexpr uint32_t kPeerEndpoint = 24;
inline constexpr uint32_t kPeerHello = 700;  // listed with the server link, carried by peer connections
inline constexpr uint32_t kGiftNotice = 800;
// rendezvous datagram
inline constexpr uint32_t kEndpointProbe = 900;
// hall link
inline constexpr uint32_t kHallHello = 600;
inline constexpr uint32_t kFriendIdList = 601;
inline constexpr uint32_t kEnemyIdList = 602;
inline constexpr uint32_t kHallAddFriend = 603;
inline constexpr uint32_t kFriendAddedNotice = 604;
inline constexpr uint32_t kHallAddEnemy = 605;
inline constexpr uint32_t kFriendRemovedNotice = 606;
inline constexpr uint32_t kEnemyRemovedNotice = 607;
inline constexpr uint32_t kEnemyAddedNotice = 608;
inline constexpr uint32_t kHallForwardText = 609;
inline constexpr uint32_t kHallExit = 610;
inline constexpr uint32_t kPendingMessagesNotice = 611;
inline constexpr uint32_t kHallShowWindow = 612;
}  // namespace msgcode

// Codes of the server link: 1 to 24 without 19, 700 and 800.
constexpr bool IsServerLinkCode(uint32_t code) {
    return (code >= 1 && code <= 24 && code != 19) || code == msgcode::kPeerHello || code == msgcode::kGiftNotice;
}
// The only codes a peer connection carries.
constexpr bool IsPeerCode(uint32_t code) {
    return code == msgcode::kInstantMessage || code == msgcode::kMessageAck || code == msgcode::kPeerHello;
}
// Codes of the hall link, both directions.
constexpr bool IsHallCode(uint32_t code) { return code >= msgcode::kHallHello && code <= msgcode::kHallShowWindow; }
// The hall codes the hall sends to the client.
constexpr bool IsFromHallCode(uint32_t code) {
    return code == msgcode::kHallHello || code == msgcode::kHallAddFriend || code == msgcode::kHallAddEnemy ||
           code == msgcode::kHallForwardText || code == msgcode::kHallExit || code == msgcode::kHallShowWindow;
}
// Codes whose frames carry chat lines (recorded and sounded before anything else).
constexpr bool IsChatLineCode(uint32_t code) {
    return code == msgcode::kInstantMessage || code == msgcode::kOfflineMessages || code == msgcode::kLeaveMessage;
}

// The declarations every body shares.
#define ZQ_MESSAGE_BODY(Name, code)           \
    static constexpr uint32_t kCode = code;   \
    std::unique_ptr<CPackage> Encode() const; \
    static Name Decode(CPackage& frame);      \
    bool operator==(const Name&) const = default;

// ---- list records ------------------------------------------------------------------------------

// One record of FriendListReply and EnemyListReply.
struct FriendListEntry {
    int32_t m_userId = 0;
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_membership = 0;  // 0 none, 1 to 3 membership level
    int32_t m_faceIndex = 0;
    bool operator==(const FriendListEntry&) const = default;
};

// One stored line of OfflineMessages.
struct OfflineLine {
    int32_t m_senderId = 0;
    int32_t m_receiverId = 0;
    std::string m_senderNickname{};
    uint64_t m_unused64 = 0;  // two u32 halves, low first; not interpreted
    std::string m_text{};
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_textHeight = 0;  // twips
    int32_t m_senderFaceIndex = 0;
    bool operator==(const OfflineLine&) const = default;
};

// ---- server link, client -> server -------------------------------------------------------------

struct LoginRequest {
    ZQ_MESSAGE_BODY(LoginRequest, msgcode::kLoginRequest)
    int32_t m_userId = 0;
    int32_t m_hallValue = 0;       // the second field of HallHello
    int32_t m_clientVersion = 0;   // 2000
    std::string m_localAddress{};  // dotted IPv4 of the host name's first address; empty when unknown
};

struct FriendListRequest {
    ZQ_MESSAGE_BODY(FriendListRequest, msgcode::kFriendListRequest)
    int32_t m_userId = 0;
};

struct PresenceQuery {
    ZQ_MESSAGE_BODY(PresenceQuery, msgcode::kPresenceQuery)
    int32_t m_userId = 0;
    int32_t m_friendId = 0;
};

struct FriendRequest {
    ZQ_MESSAGE_BODY(FriendRequest, msgcode::kFriendRequest)
    int32_t m_userId = 0;
    int32_t m_targetId = 0;
    std::string m_nickname{};
    std::string m_targetName{};  // the name shown in the confirmation
    std::string m_account{};
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
    uint8_t m_online = 0;
    std::string m_requestText{};
};

struct InvitationReply {
    ZQ_MESSAGE_BODY(InvitationReply, msgcode::kInvitationReply)
    int32_t m_inviterId = 0;
    int32_t m_invitedId = 0;
    std::string m_inviterNickname{};  // repeated from the invitation
    std::string m_nickname{};
    std::string m_account{};
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
    uint8_t m_online = 0;
    uint8_t m_answer = 0;  // 1 accepted, 0 refused
};

// The other user's id comes first.
struct DeleteFriend {
    ZQ_MESSAGE_BODY(DeleteFriend, msgcode::kDeleteFriend)
    int32_t m_friendId = 0;
    int32_t m_userId = 0;
};

struct EnemyListRequest {
    ZQ_MESSAGE_BODY(EnemyListRequest, msgcode::kEnemyListRequest)
    int32_t m_userId = 0;
};

struct AddEnemy {
    ZQ_MESSAGE_BODY(AddEnemy, msgcode::kAddEnemy)
    int32_t m_userId = 0;
    int32_t m_enemyId = 0;
};

// The other user's id comes first.
struct DeleteEnemy {
    ZQ_MESSAGE_BODY(DeleteEnemy, msgcode::kDeleteEnemy)
    int32_t m_enemyId = 0;
    int32_t m_userId = 0;
};

struct HallText {
    ZQ_MESSAGE_BODY(HallText, msgcode::kHallText)
    std::string m_text{};  // exactly as HallForwardText brought it
};

struct ProfileRequest {
    ZQ_MESSAGE_BODY(ProfileRequest, msgcode::kProfileRequest)
    int32_t m_userId = 0;
    int32_t m_profileUserId = 0;
};

struct SetOwnState {
    ZQ_MESSAGE_BODY(SetOwnState, msgcode::kSetOwnState)
    int32_t m_userId = 0;
    uint8_t m_state = 0;  // 1 online, 0 offline
};

struct FriendListReady {
    ZQ_MESSAGE_BODY(FriendListReady, msgcode::kFriendListReady)
    int32_t m_userId = 0;
};

// Face index before membership mark (FriendAdded has them the other way round).
struct AddBack {
    ZQ_MESSAGE_BODY(AddBack, msgcode::kAddBack)
    int32_t m_userId = 0;
    int32_t m_inviterId = 0;
    std::string m_inviterNickname{};
    int32_t m_inviterFaceIndex = 0;
    int32_t m_inviterMembership = 0;
};

struct PeerEndpointFromClient {
    ZQ_MESSAGE_BODY(PeerEndpointFromClient, msgcode::kPeerEndpoint)
    int32_t m_userId = 0;
    int32_t m_friendId = 0;
    std::string m_publicAddress{};  // as the rendezvous server reported it
    int32_t m_publicPort = 0;
};

// ---- server link, server -> client -------------------------------------------------------------

struct LoginReply {
    ZQ_MESSAGE_BODY(LoginReply, msgcode::kLoginReply)
    uint8_t m_result = 0;      // 0 success
    int32_t m_listUserId = 0;  // names the folder of the list files
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;  // u16 on the wire, sign-extended
    int32_t m_friendListVersion = 0;
    int32_t m_storedValue = 0;    // stored, unused
    int32_t m_figureFlag = 0;     // 0 boy, otherwise girl
    int32_t m_memberExpiry = 0;   // seconds since 1970 (UTC)
    int32_t m_gender = 0;         // 0 male, otherwise female
    std::string m_storedText1{};  // stored, unused
    std::string m_storedText2{};  // stored, unused
    int32_t m_enemyListVersion = 0;
};

struct FriendListReply {
    ZQ_MESSAGE_BODY(FriendListReply, msgcode::kFriendListReply)
    int32_t m_version = 0;
    std::vector<FriendListEntry> m_friends{};
};

struct FriendOnline {
    ZQ_MESSAGE_BODY(FriendOnline, msgcode::kFriendOnline)
    int32_t m_friendId = 0;
    std::string m_nickname{};
    std::string m_peerAddress{};  // the friend's UDP endpoint, dotted IPv4
    int32_t m_peerPort = 0;
    uint8_t m_online = 0;
    std::string m_extraText{};  // kept in the record, not interpreted
};

// Same body as FriendOnline.
struct FriendUpdate {
    ZQ_MESSAGE_BODY(FriendUpdate, msgcode::kFriendUpdate)
    int32_t m_friendId = 0;
    std::string m_nickname{};
    std::string m_peerAddress{};
    int32_t m_peerPort = 0;
    uint8_t m_online = 0;
    std::string m_extraText{};
};

struct FriendOffline {
    ZQ_MESSAGE_BODY(FriendOffline, msgcode::kFriendOffline)
    int32_t m_friendId = 0;
};

struct FriendInvitation {
    ZQ_MESSAGE_BODY(FriendInvitation, msgcode::kFriendInvitation)
    int32_t m_inviterId = 0;
    int32_t m_invitedId = 0;  // the signed-in user
    std::string m_inviterNickname{};
    std::string m_targetName{};
    std::string m_inviterAccount{};
    int32_t m_inviterMembership = 0;
    int32_t m_inviterFaceIndex = 0;
    uint8_t m_inviterOnline = 0;
    std::string m_requestText{};
};

struct InvitationResult {
    ZQ_MESSAGE_BODY(InvitationResult, msgcode::kInvitationResult)
    int32_t m_unusedInviterId = 0;  // the inviter's own id; unused
    int32_t m_invitedId = 0;
    std::string m_unusedText{};
    std::string m_nickname{};  // of the invited user
    std::string m_account{};
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
    uint8_t m_online = 0;
    uint8_t m_answer = 0;  // non-zero accepted
};

struct AddFriendResult {
    ZQ_MESSAGE_BODY(AddFriendResult, msgcode::kAddFriendResult)
    int32_t m_result = 0;  // 1 already a friend, 2 on the blacklist, 3 not started, 4 list full
};

struct FriendRemoved {
    ZQ_MESSAGE_BODY(FriendRemoved, msgcode::kFriendRemoved)
    int32_t m_unused = 0;
    int32_t m_friendId = 0;
};

struct EnemyListReply {
    ZQ_MESSAGE_BODY(EnemyListReply, msgcode::kEnemyListReply)
    int32_t m_version = 0;
    std::vector<FriendListEntry> m_enemies{};
};

// The count comes before the friend's id, the lines after it.
struct OfflineMessages {
    ZQ_MESSAGE_BODY(OfflineMessages, msgcode::kOfflineMessages)
    int32_t m_friendId = 0;  // the conversation the lines belong to
    std::vector<OfflineLine> m_lines{};
};

struct SystemMessage {
    ZQ_MESSAGE_BODY(SystemMessage, msgcode::kSystemMessage)
    std::string m_text{};
};

struct ProfileReply {
    ZQ_MESSAGE_BODY(ProfileReply, msgcode::kProfileReply)
    int32_t m_unused1 = 0;
    int32_t m_profileUserId = 0;
    int32_t m_gender = 0;  // 0 male, otherwise female
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_unused2 = 0;
    int32_t m_figureFlag = 0;
    int32_t m_faceIndex = 0;
    int32_t m_membership = 0;
    int32_t m_memberExpiry = 0;  // seconds since 1970
};

struct FriendState {
    ZQ_MESSAGE_BODY(FriendState, msgcode::kFriendState)
    int32_t m_friendId = 0;
    uint8_t m_online = 0;
};

struct VersionError {
    ZQ_MESSAGE_BODY(VersionError, msgcode::kVersionError)
};

// Membership mark before face index (AddBack has them the other way round).
struct FriendAdded {
    ZQ_MESSAGE_BODY(FriendAdded, msgcode::kFriendAdded)
    int32_t m_unused = 0;
    int32_t m_friendId = 0;
    std::string m_name{};  // account and nickname of the new record
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
};

struct PeerEndpointFromServer {
    ZQ_MESSAGE_BODY(PeerEndpointFromServer, msgcode::kPeerEndpoint)
    int32_t m_unused = 0;
    int32_t m_friendId = 0;  // whose endpoint this is
    std::string m_address{};
    int32_t m_port = 0;
};

struct GiftNotice {
    ZQ_MESSAGE_BODY(GiftNotice, msgcode::kGiftNotice)
    int32_t m_unused = 0;
    std::string m_text{};
};

// ---- both directions (server link; InstantMessage, MessageAck and PeerHello also on peer connections) -

struct InstantMessage {
    ZQ_MESSAGE_BODY(InstantMessage, msgcode::kInstantMessage)
    int32_t m_senderId = 0;
    int32_t m_receiverId = 0;
    std::string m_senderNickname{};
    std::string m_text{};
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_textHeight = 0;       // twips: 180 or 240
    int32_t m_sequence = 0;         // the sender's counter
    int32_t m_senderFaceIndex = 0;  // missing in older senders' frames: then 0
};

struct LeaveMessage {
    ZQ_MESSAGE_BODY(LeaveMessage, msgcode::kLeaveMessage)
    int32_t m_senderId = 0;
    int32_t m_addresseeId = 0;
    std::string m_senderNickname{};
    std::string m_text{};
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_textHeight = 0;
};

struct MessageAck {
    ZQ_MESSAGE_BODY(MessageAck, msgcode::kMessageAck)
    int32_t m_ackerId = 0;   // the receiver of the acknowledged line
    int32_t m_senderId = 0;  // who sent the acknowledged line
    int32_t m_sequence = 0;
};

// The first frame on every peer connection, from both ends.
struct PeerHello {
    ZQ_MESSAGE_BODY(PeerHello, msgcode::kPeerHello)
    int32_t m_userId = 0;  // the sender
};

// ---- rendezvous datagram -----------------------------------------------------------------------

struct EndpointProbeFromClient {
    ZQ_MESSAGE_BODY(EndpointProbeFromClient, msgcode::kEndpointProbe)
    int32_t m_friendId = 0;  // the friend the probe socket was opened for
};

struct EndpointProbeFromRendezvous {
    ZQ_MESSAGE_BODY(EndpointProbeFromRendezvous, msgcode::kEndpointProbe)
    int32_t m_friendId = 0;  // the answer is filed under it
    std::string m_publicAddress{};
    int32_t m_publicPort = 0;
};

// ---- hall link, client -> hall -----------------------------------------------------------------

struct HallHelloFromClient {
    ZQ_MESSAGE_BODY(HallHelloFromClient, msgcode::kHallHello)
};

struct FriendIdList {
    ZQ_MESSAGE_BODY(FriendIdList, msgcode::kFriendIdList)
    std::vector<int32_t> m_friendIds{};  // in friend-tree order
};

struct EnemyIdList {
    ZQ_MESSAGE_BODY(EnemyIdList, msgcode::kEnemyIdList)
    std::vector<int32_t> m_enemyIds{};
};

struct FriendAddedNotice {
    ZQ_MESSAGE_BODY(FriendAddedNotice, msgcode::kFriendAddedNotice)
    int32_t m_friendId = 0;
};

struct FriendRemovedNotice {
    ZQ_MESSAGE_BODY(FriendRemovedNotice, msgcode::kFriendRemovedNotice)
    int32_t m_friendId = 0;
};

struct EnemyRemovedNotice {
    ZQ_MESSAGE_BODY(EnemyRemovedNotice, msgcode::kEnemyRemovedNotice)
    int32_t m_enemyId = 0;
};

struct EnemyAddedNotice {
    ZQ_MESSAGE_BODY(EnemyAddedNotice, msgcode::kEnemyAddedNotice)
    int32_t m_enemyId = 0;
};

struct PendingMessagesNotice {
    ZQ_MESSAGE_BODY(PendingMessagesNotice, msgcode::kPendingMessagesNotice)
    uint8_t m_signalling = 0;  // 1 the tray starts signalling an unread item, 0 it stops
};

// ---- hall link, hall -> client -----------------------------------------------------------------

struct HallHelloFromHall {
    ZQ_MESSAGE_BODY(HallHelloFromHall, msgcode::kHallHello)
    int32_t m_userId = 0;
    int32_t m_hallValue = 0;
    std::string m_password{};
};

struct HallAddFriend {
    ZQ_MESSAGE_BODY(HallAddFriend, msgcode::kHallAddFriend)
    int32_t m_userId = 0;
    std::string m_name{};  // the name to show
};

struct HallAddEnemy {
    ZQ_MESSAGE_BODY(HallAddEnemy, msgcode::kHallAddEnemy)
    int32_t m_userId = 0;
    int32_t m_faceIndex = 0;
    int32_t m_membership = 0;
    std::string m_nickname{};
};

struct HallForwardText {
    ZQ_MESSAGE_BODY(HallForwardText, msgcode::kHallForwardText)
    std::string m_text{};
};

// Nothing is read from the two bodies below.
struct HallExit {
    ZQ_MESSAGE_BODY(HallExit, msgcode::kHallExit)
};

struct HallShowWindow {
    ZQ_MESSAGE_BODY(HallShowWindow, msgcode::kHallShowWindow)
};

#undef ZQ_MESSAGE_BODY

// Every body type, for code that treats them all alike (round-trip checks, fuzzing).
template <class... T>
struct MessageTypeList {};
using AllMessageTypes = MessageTypeList<
    // server link, client -> server
    LoginRequest, FriendListRequest, PresenceQuery, FriendRequest, InvitationReply, DeleteFriend, EnemyListRequest,
    AddEnemy, DeleteEnemy, HallText, ProfileRequest, SetOwnState, FriendListReady, AddBack, PeerEndpointFromClient,
    // server link, server -> client
    LoginReply, FriendListReply, FriendOnline, FriendUpdate, FriendOffline, FriendInvitation, InvitationResult,
    AddFriendResult, FriendRemoved, EnemyListReply, OfflineMessages, SystemMessage, ProfileReply, FriendState,
    VersionError, FriendAdded, PeerEndpointFromServer, GiftNotice,
    // both directions
    InstantMessage, LeaveMessage, MessageAck, PeerHello,
    // rendezvous datagram
    EndpointProbeFromClient, EndpointProbeFromRendezvous,
    // hall link
    HallHelloFromClient, FriendIdList, EnemyIdList, FriendAddedNotice, FriendRemovedNotice, EnemyRemovedNotice,
    EnemyAddedNotice, PendingMessagesNotice, HallHelloFromHall, HallAddFriend, HallAddEnemy, HallForwardText, HallExit,
    HallShowWindow>;

}  // namespace zq
