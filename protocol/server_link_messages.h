/*
 * Each message body or list record is plain data: default-initialised members plus a static
 * Fields() table that pairs a field name, a member pointer and a wire type. The order of the tuple
 * is the order on the wire, so reordering, inserting or dropping an entry changes the protocol,
 * while reordering members does not. Signed-in users, friends and enemies are named by int32_t
 * ids, and many bodies carry two of them, whose order differs from message to message. The two
 * list records carry no message code and travel inside the bodies that hold vectors of them.
 * Requests, replies and peer messages are tied together only by these ids, the list versions and
 * the sequence numbers.
 */
#pragma once
// The bodies of the server link (friend server, over TCP or a reliable UDP connection) and their list records;
// InstantMessage, MessageAck and PeerHello also travel on peer connections. Included through messages.h.

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/package.h"
#include "protocol/message_codes.h"
#include "protocol/message_fields.h"

namespace zq {

// ---- list records ------------------------------------------------------------------------------

// One record of FriendListReply and EnemyListReply.
struct FriendListEntry {
    using Self = FriendListEntry;
    // Ids are signed here although the wire type is U32, so a value from 0x80000000 up shows as a
    // negative number.
    int32_t m_userId = 0;
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_membership = 0;  // 0 none, 1 to 3 membership level
    int32_t m_faceIndex = 0;
    // The using-directive stays inside the function, so short names such as Field, Str and U32 do
    // not leak into zq for everyone who includes the header.
    static constexpr auto Fields() {
        using namespace wire;
        // This one layout serves both the friend list and the enemy list; a change made for one
        // changes the other as well.
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"account", &Self::m_account, Str{}},
            Field{"nickname", &Self::m_nickname, Str{}}, Field{"membership", &Self::m_membership, U32{}},
            Field{"faceIndex", &Self::m_faceIndex, U32{}}
        };
    }
    // A hidden friend: it is found only when an operand is a FriendListEntry, so it never joins
    // the overloads for unrelated types.
    friend bool operator==(const FriendListEntry& a, const FriendListEntry& b) { return wire::Equal(a, b); }
};

// One stored line of OfflineMessages.
struct OfflineLine {
    using Self = OfflineLine;
    int32_t m_senderId = 0;
    int32_t m_receiverId = 0;
    std::string m_senderNickname{};
    // Must keep its place in the table even though nobody reads it: without it the reader would
    // take these eight bytes as the start of the text.
    uint64_t m_unused64 = 0;  // two u32 halves, low first; not interpreted
    std::string m_text{};
    // The colour travels as three separate U32 values, not as one packed number; left unset it is
    // black.
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_textHeight = 0;  // twips
    int32_t m_senderFaceIndex = 0;
    static constexpr auto Fields() {
        using namespace wire;
        // Close to InstantMessage but not interchangeable with it: unused64 stands between
        // nickname and text, there is no sequence number, and the sender's face index is a plain
        // U32 instead of a trailing field.
        return std::tuple{
            Field{"senderId", &Self::m_senderId, U32{}}, Field{"receiverId", &Self::m_receiverId, U32{}},
            Field{"senderNickname", &Self::m_senderNickname, Str{}}, Field{"unused64", &Self::m_unused64, I64{}},
            Field{"text", &Self::m_text, Str{}}, Field{"red", &Self::m_red, U32{}},
            Field{"green", &Self::m_green, U32{}}, Field{"blue", &Self::m_blue, U32{}},
            Field{"textHeight", &Self::m_textHeight, U32{}}, Field{"senderFaceIndex", &Self::m_senderFaceIndex, U32{}}
        };
    }
    friend bool operator==(const OfflineLine& a, const OfflineLine& b) { return wire::Equal(a, b); }
};

// ---- server link, client -> server -------------------------------------------------------------

struct LoginRequest {
    // The macro also supplies the Self alias that Fields() uses; the list records above have no
    // macro and declare it themselves.
    ZQ_MESSAGE_BODY(LoginRequest, msgcode::kLoginRequest)
    int32_t m_userId = 0;
    int32_t m_hallValue = 0;       // the second field of HallHello
    // The default is 0, so whoever builds the request has to set the version.
    int32_t m_clientVersion = 0;   // 2000
    std::string m_localAddress{};  // dotted IPv4 of the host name's first address; empty when unknown
    static constexpr auto Fields() {
        using namespace wire;
        // localAddress is an ordinary field, not a trailing one: an unknown address is sent as an
        // empty string and is not left out.
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"hallValue", &Self::m_hallValue, U32{}},
            Field{"clientVersion", &Self::m_clientVersion, U32{}}, Field{"localAddress", &Self::m_localAddress, Str{}}
        };
    }
};

// Carries no list version. Whether the copy already held is current can only be judged outside
// this body, from the m_friendListVersion of LoginReply and the m_version of FriendListReply.
struct FriendListRequest {
    ZQ_MESSAGE_BODY(FriendListRequest, msgcode::kFriendListRequest)
    int32_t m_userId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}};
    }
};

// The asking user comes first and the friend second. Both are int32_t, so swapped ids compile and
// encode without complaint.
struct PresenceQuery {
    ZQ_MESSAGE_BODY(PresenceQuery, msgcode::kPresenceQuery)
    int32_t m_userId = 0;
    int32_t m_friendId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}, Field{"friendId", &Self::m_friendId, U32{}}};
    }
};

// Has the same wire types in the same order as FriendInvitation, where m_userId is called
// m_inviterId and m_targetId is called m_invitedId. The nickname, account, membership, face index
// and online byte describe the asking user.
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
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"targetId", &Self::m_targetId, U32{}},
            Field{"nickname", &Self::m_nickname, Str{}}, Field{"targetName", &Self::m_targetName, Str{}},
            Field{"account", &Self::m_account, Str{}}, Field{"membership", &Self::m_membership, U32{}},
            Field{"faceIndex", &Self::m_faceIndex, U32{}}, Field{"online", &Self::m_online, U8{}},
            Field{"requestText", &Self::m_requestText, Str{}}
        };
    }
};

// The first id is the inviter's, not the sender's: the user who answers is m_invitedId, and
// m_nickname, m_account, m_membership and m_faceIndex describe that user. The wire types match
// InvitationResult one for one.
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
    // The default is a refusal, so accepting has to be set explicitly.
    uint8_t m_answer = 0;  // 1 accepted, 0 refused
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"inviterId", &Self::m_inviterId, U32{}}, Field{"invitedId", &Self::m_invitedId, U32{}},
            Field{"inviterNickname", &Self::m_inviterNickname, Str{}}, Field{"nickname", &Self::m_nickname, Str{}},
            Field{"account", &Self::m_account, Str{}}, Field{"membership", &Self::m_membership, U32{}},
            Field{"faceIndex", &Self::m_faceIndex, U32{}}, Field{"online", &Self::m_online, U8{}},
            Field{"answer", &Self::m_answer, U8{}}
        };
    }
};

// The other user's id comes first.
struct DeleteFriend {
    ZQ_MESSAGE_BODY(DeleteFriend, msgcode::kDeleteFriend)
    int32_t m_friendId = 0;
    int32_t m_userId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        // With user 10 and friend 20 this encodes 20, 10, while PresenceQuery encodes 10, 20. The
        // ids have the same type, so only the field names protect against a mix-up.
        return std::tuple{Field{"friendId", &Self::m_friendId, U32{}}, Field{"userId", &Self::m_userId, U32{}}};
    }
};

struct EnemyListRequest {
    ZQ_MESSAGE_BODY(EnemyListRequest, msgcode::kEnemyListRequest)
    int32_t m_userId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}};
    }
};

// Own id first, the reverse of DeleteEnemy: user 10 and enemy 20 go out as 10, 20 here and as 20,
// 10 there.
struct AddEnemy {
    ZQ_MESSAGE_BODY(AddEnemy, msgcode::kAddEnemy)
    int32_t m_userId = 0;
    int32_t m_enemyId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}, Field{"enemyId", &Self::m_enemyId, U32{}}};
    }
};

// The other user's id comes first.
struct DeleteEnemy {
    ZQ_MESSAGE_BODY(DeleteEnemy, msgcode::kDeleteEnemy)
    int32_t m_enemyId = 0;
    int32_t m_userId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"enemyId", &Self::m_enemyId, U32{}}, Field{"userId", &Self::m_userId, U32{}}};
    }
};

// No user id travels with the text, unlike the other client-to-server bodies of this section.
struct HallText {
    ZQ_MESSAGE_BODY(HallText, msgcode::kHallText)
    std::string m_text{};  // exactly as HallForwardText brought it
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"text", &Self::m_text, Str{}}};
    }
};

// m_userId is the one who asks and m_profileUserId the one asked about. The reply repeats only the
// latter by name, so that is the id to match a ProfileReply with.
struct ProfileRequest {
    ZQ_MESSAGE_BODY(ProfileRequest, msgcode::kProfileRequest)
    int32_t m_userId = 0;
    int32_t m_profileUserId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"profileUserId", &Self::m_profileUserId, U32{}}
        };
    }
};

// The state defaults to 0, so a body built without setting it announces the user as offline.
struct SetOwnState {
    ZQ_MESSAGE_BODY(SetOwnState, msgcode::kSetOwnState)
    int32_t m_userId = 0;
    uint8_t m_state = 0;  // 1 online, 0 offline
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}, Field{"state", &Self::m_state, U8{}}};
    }
};

// The body is identical to that of FriendListRequest; the message code alone tells the two apart.
struct FriendListReady {
    ZQ_MESSAGE_BODY(FriendListReady, msgcode::kFriendListReady)
    int32_t m_userId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}};
    }
};

// Face index before membership mark (FriendAdded has them the other way round).
struct AddBack {
    ZQ_MESSAGE_BODY(AddBack, msgcode::kAddBack)
    int32_t m_userId = 0;
    int32_t m_inviterId = 0;
    std::string m_inviterNickname{};
    int32_t m_inviterFaceIndex = 0;
    int32_t m_inviterMembership = 0;
    static constexpr auto Fields() {
        using namespace wire;
        // Both values are U32, so reading them in the wrong order raises no error. Face 12 with
        // membership 2 is sent as 12, 2; taken in the order of FriendAdded it would give
        // membership 12, outside the range 0 to 3.
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"inviterId", &Self::m_inviterId, U32{}},
            Field{"inviterNickname", &Self::m_inviterNickname, Str{}},
            Field{"inviterFaceIndex", &Self::m_inviterFaceIndex, U32{}},
            Field{"inviterMembership", &Self::m_inviterMembership, U32{}}
        };
    }
};

// Shares its code and logged name with PeerEndpointFromServer, so the direction decides which type
// applies. The wire types are the same in both, and decoding with the wrong one would not show up
// as a format error.
struct PeerEndpointFromClient {
    ZQ_MESSAGE_BODY_NAMED(PeerEndpointFromClient, msgcode::kPeerEndpoint, "PeerEndpoint")
    int32_t m_userId = 0;
    int32_t m_friendId = 0;
    std::string m_publicAddress{};  // as the rendezvous server reported it
    // Ports are 32 bits wide in these bodies, while a UDP port is at most 65535; the type itself
    // does not enforce that range.
    int32_t m_publicPort = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"friendId", &Self::m_friendId, U32{}},
            Field{"publicAddress", &Self::m_publicAddress, Str{}}, Field{"publicPort", &Self::m_publicPort, U32{}}
        };
    }
};

// ---- server link, server -> client -------------------------------------------------------------

struct LoginReply {
    // The default result 0 means success, so a default-constructed reply looks like a successful
    // login.
    ZQ_MESSAGE_BODY(LoginReply, msgcode::kLoginReply)
    uint8_t m_result = 0;      // 0 success
    int32_t m_listUserId = 0;  // names the folder of the list files
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_membership = 0;
    // The narrow field limits the index to -32768 to 32767: 65535 on the wire becomes -1. The
    // other bodies carry a face index as U32, so this value must not be copied into their layout
    // with the U16 type.
    int32_t m_faceIndex = 0;  // u16 on the wire, sign-extended
    int32_t m_friendListVersion = 0;
    int32_t m_storedValue = 0;    // stored, unused
    int32_t m_figureFlag = 0;     // 0 boy, otherwise girl
    // Held as signed 32 bits: the last time it can express is 2147483647, and one second more
    // reads as negative.
    int32_t m_memberExpiry = 0;   // seconds since 1970 (UTC)
    int32_t m_gender = 0;         // 0 male, otherwise female
    // The two texts have to be decoded although they are unused, because m_enemyListVersion
    // follows them and its position depends on their lengths.
    std::string m_storedText1{};  // stored, unused
    std::string m_storedText2{};  // stored, unused
    int32_t m_enemyListVersion = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"result", &Self::m_result, U8{}}, Field{"listUserId", &Self::m_listUserId, U32{}},
            Field{"account", &Self::m_account, Str{}}, Field{"nickname", &Self::m_nickname, Str{}},
            Field{"membership", &Self::m_membership, U32{}}, Field{"faceIndex", &Self::m_faceIndex, U16{}},
            Field{"friendListVersion", &Self::m_friendListVersion, U32{}},
            Field{"storedValue", &Self::m_storedValue, U32{}}, Field{"figureFlag", &Self::m_figureFlag, U32{}},
            Field{"memberExpiry", &Self::m_memberExpiry, U32{}}, Field{"gender", &Self::m_gender, U32{}},
            Field{"storedText1", &Self::m_storedText1, Str{}}, Field{"storedText2", &Self::m_storedText2, Str{}},
            Field{"enemyListVersion", &Self::m_enemyListVersion, U32{}}
        };
    }
};

// The version belongs to the list as a whole, not to its records, and is the counterpart of
// m_friendListVersion in LoginReply.
struct FriendListReply {
    ZQ_MESSAGE_BODY(FriendListReply, msgcode::kFriendListReply)
    int32_t m_version = 0;
    // List<Rec> treats the count and the records as one field. OfflineMessages cannot use it,
    // because there an id stands between the two.
    std::vector<FriendListEntry> m_friends{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"version", &Self::m_version, U32{}}, Field{"friends", &Self::m_friends, List<Rec>{}}};
    }
};

// The online state is a field of its own and defaults to 0, so the message code alone does not say
// that the friend is online.
struct FriendOnline {
    ZQ_MESSAGE_BODY(FriendOnline, msgcode::kFriendOnline)
    int32_t m_friendId = 0;
    std::string m_nickname{};
    std::string m_peerAddress{};  // the friend's UDP endpoint, dotted IPv4
    int32_t m_peerPort = 0;
    uint8_t m_online = 0;
    std::string m_extraText{};  // kept in the record, not interpreted
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"friendId", &Self::m_friendId, U32{}}, Field{"nickname", &Self::m_nickname, Str{}},
            Field{"peerAddress", &Self::m_peerAddress, Str{}}, Field{"peerPort", &Self::m_peerPort, U32{}},
            Field{"online", &Self::m_online, U8{}}, Field{"extraText", &Self::m_extraText, Str{}}
        };
    }
};

// Same body as FriendOnline.
struct FriendUpdate {
    // A separate type only because the message code differs; a change to the layout of one has to
    // be made in both tables to keep the bodies alike.
    ZQ_MESSAGE_BODY(FriendUpdate, msgcode::kFriendUpdate)
    int32_t m_friendId = 0;
    std::string m_nickname{};
    std::string m_peerAddress{};
    int32_t m_peerPort = 0;
    uint8_t m_online = 0;
    std::string m_extraText{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"friendId", &Self::m_friendId, U32{}}, Field{"nickname", &Self::m_nickname, Str{}},
            Field{"peerAddress", &Self::m_peerAddress, Str{}}, Field{"peerPort", &Self::m_peerPort, U32{}},
            Field{"online", &Self::m_online, U8{}}, Field{"extraText", &Self::m_extraText, Str{}}
        };
    }
};

// Only the id arrives; the nickname or endpoint of the friend has to come from the record already
// held.
struct FriendOffline {
    ZQ_MESSAGE_BODY(FriendOffline, msgcode::kFriendOffline)
    int32_t m_friendId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"friendId", &Self::m_friendId, U32{}}};
    }
};

// The counterpart of FriendRequest seen from the invited side. The ids and m_inviterNickname are
// what InvitationReply repeats, in the same order, when the user answers.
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
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"inviterId", &Self::m_inviterId, U32{}}, Field{"invitedId", &Self::m_invitedId, U32{}},
            Field{"inviterNickname", &Self::m_inviterNickname, Str{}}, Field{"targetName", &Self::m_targetName, Str{}},
            Field{"inviterAccount", &Self::m_inviterAccount, Str{}},
            Field{"inviterMembership", &Self::m_inviterMembership, U32{}},
            Field{"inviterFaceIndex", &Self::m_inviterFaceIndex, U32{}},
            Field{"inviterOnline", &Self::m_inviterOnline, U8{}}, Field{"requestText", &Self::m_requestText, Str{}}
        };
    }
};

struct InvitationResult {
    ZQ_MESSAGE_BODY(InvitationResult, msgcode::kInvitationResult)
    int32_t m_unusedInviterId = 0;  // the inviter's own id; unused
    int32_t m_invitedId = 0;
    // Stands where InvitationReply carries the inviter's nickname; it keeps the later strings in
    // their places.
    std::string m_unusedText{};
    std::string m_nickname{};  // of the invited user
    std::string m_account{};
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
    uint8_t m_online = 0;
    // Test for non-zero and not for 1, since any other value also means accepted.
    uint8_t m_answer = 0;  // non-zero accepted
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"unusedInviterId", &Self::m_unusedInviterId, U32{}}, Field{"invitedId", &Self::m_invitedId, U32{}},
            Field{"unusedText", &Self::m_unusedText, Str{}}, Field{"nickname", &Self::m_nickname, Str{}},
            Field{"account", &Self::m_account, Str{}}, Field{"membership", &Self::m_membership, U32{}},
            Field{"faceIndex", &Self::m_faceIndex, U32{}}, Field{"online", &Self::m_online, U8{}},
            Field{"answer", &Self::m_answer, U8{}}
        };
    }
};

// Names no user, so the receiver has to know by itself which request the result is about. The
// default 0 is none of the listed results.
struct AddFriendResult {
    ZQ_MESSAGE_BODY(AddFriendResult, msgcode::kAddFriendResult)
    int32_t m_result = 0;  // 1 already a friend, 2 on the blacklist, 3 not started, 4 list full
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"result", &Self::m_result, U32{}}};
    }
};

// The friend's id is the second value here, while DeleteFriend sends it first. Taking the first
// one would look up the wrong record.
struct FriendRemoved {
    ZQ_MESSAGE_BODY(FriendRemoved, msgcode::kFriendRemoved)
    int32_t m_unused = 0;
    int32_t m_friendId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"unused", &Self::m_unused, U32{}}, Field{"friendId", &Self::m_friendId, U32{}}};
    }
};

// Same layout and record type as FriendListReply; only the code tells a list of enemies from a
// list of friends.
struct EnemyListReply {
    ZQ_MESSAGE_BODY(EnemyListReply, msgcode::kEnemyListReply)
    int32_t m_version = 0;
    std::vector<FriendListEntry> m_enemies{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"version", &Self::m_version, U32{}}, Field{"enemies", &Self::m_enemies, List<Rec>{}}};
    }
};

// The count comes before the friend's id, the lines after it.
struct OfflineMessages {
    ZQ_MESSAGE_BODY(OfflineMessages, msgcode::kOfflineMessages)
    int32_t m_friendId = 0;  // the conversation the lines belong to
    std::vector<OfflineLine> m_lines{};
    static constexpr auto Fields() {
        using namespace wire;
        // m_lines appears twice, once for its count and once for its records, with the id between
        // them. Two lines of friend 77 travel as 2, 77, first line, second line. Count has to stay
        // ahead of Records, as the number must be known before the lines are read.
        return std::tuple{
            Field{"lineCount", &Self::m_lines, Count{}}, Field{"friendId", &Self::m_friendId, U32{}},
            Field{"lines", &Self::m_lines, Records<Rec>{}}
        };
    }
};

struct SystemMessage {
    ZQ_MESSAGE_BODY(SystemMessage, msgcode::kSystemMessage)
    std::string m_text{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"text", &Self::m_text, Str{}}};
    }
};

// The two unused values hold their places so that the fields after them are read from the right
// position.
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
    static constexpr auto Fields() {
        using namespace wire;
        // Face index comes before membership, as in AddBack; LoginReply and FriendListEntry have
        // membership first. Both are U32, so a table copied from those would swap the values
        // silently.
        return std::tuple{
            Field{"unused1", &Self::m_unused1, U32{}}, Field{"profileUserId", &Self::m_profileUserId, U32{}},
            Field{"gender", &Self::m_gender, U32{}}, Field{"account", &Self::m_account, Str{}},
            Field{"nickname", &Self::m_nickname, Str{}}, Field{"unused2", &Self::m_unused2, U32{}},
            Field{"figureFlag", &Self::m_figureFlag, U32{}}, Field{"faceIndex", &Self::m_faceIndex, U32{}},
            Field{"membership", &Self::m_membership, U32{}}, Field{"memberExpiry", &Self::m_memberExpiry, U32{}}
        };
    }
};

// Tells only whether the friend is online. Unlike FriendOnline and FriendUpdate it brings no
// endpoint, so it cannot supply an address for a peer connection.
struct FriendState {
    ZQ_MESSAGE_BODY(FriendState, msgcode::kFriendState)
    int32_t m_friendId = 0;
    uint8_t m_online = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"friendId", &Self::m_friendId, U32{}}, Field{"online", &Self::m_online, U8{}}};
    }
};

// The empty tuple means a body without fields: the message code is the whole content, and no
// version number comes with it.
struct VersionError {
    ZQ_MESSAGE_BODY(VersionError, msgcode::kVersionError)
    static constexpr auto Fields() { return std::tuple{}; }
};

// Membership mark before face index (AddBack has them the other way round).
struct FriendAdded {
    // The first value is unused and the friend's id is second, as in FriendRemoved and
    // PeerEndpointFromServer.
    ZQ_MESSAGE_BODY(FriendAdded, msgcode::kFriendAdded)
    int32_t m_unused = 0;
    int32_t m_friendId = 0;
    std::string m_name{};  // account and nickname of the new record
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"unused", &Self::m_unused, U32{}}, Field{"friendId", &Self::m_friendId, U32{}},
            Field{"name", &Self::m_name, Str{}}, Field{"membership", &Self::m_membership, U32{}},
            Field{"faceIndex", &Self::m_faceIndex, U32{}}
        };
    }
};

// The server-side form of the shared code: the first id is unused, and m_friendId says whose
// address and port these are, where the client's form gives the sender's own public endpoint.
struct PeerEndpointFromServer {
    ZQ_MESSAGE_BODY_NAMED(PeerEndpointFromServer, msgcode::kPeerEndpoint, "PeerEndpoint")
    int32_t m_unused = 0;
    int32_t m_friendId = 0;  // whose endpoint this is
    std::string m_address{};
    int32_t m_port = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"unused", &Self::m_unused, U32{}}, Field{"friendId", &Self::m_friendId, U32{}},
            Field{"address", &Self::m_address, Str{}}, Field{"port", &Self::m_port, U32{}}
        };
    }
};

// Differs from SystemMessage by the leading U32. Read with that layout, the four bytes would be
// taken as part of the text.
struct GiftNotice {
    ZQ_MESSAGE_BODY(GiftNotice, msgcode::kGiftNotice)
    int32_t m_unused = 0;
    std::string m_text{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"unused", &Self::m_unused, U32{}}, Field{"text", &Self::m_text, Str{}}};
    }
};

// ---- both directions (server link; InstantMessage, MessageAck and PeerHello also on peer connections) -

struct InstantMessage {
    ZQ_MESSAGE_BODY(InstantMessage, msgcode::kInstantMessage)
    int32_t m_senderId = 0;
    int32_t m_receiverId = 0;
    std::string m_senderNickname{};
    std::string m_text{};
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    // A twip is a twentieth of a point, so 180 is 9 points and 240 is 12 points.
    int32_t m_textHeight = 0;       // twips: 180 or 240
    // Each sender counts on its own, so two senders can use the same number; a line is identified
    // by sender and sequence together.
    int32_t m_sequence = 0;         // the sender's counter
    int32_t m_senderFaceIndex = 0;  // missing in older senders' frames: then 0
    static constexpr auto Fields() {
        using namespace wire;
        // The trailing field has to stay last: its absence can only be noticed by the frame ending
        // after the sequence. A new field placed behind it would make a short frame ambiguous.
        return std::tuple{
            Field{"senderId", &Self::m_senderId, U32{}}, Field{"receiverId", &Self::m_receiverId, U32{}},
            Field{"senderNickname", &Self::m_senderNickname, Str{}}, Field{"text", &Self::m_text, Str{}},
            Field{"red", &Self::m_red, U32{}}, Field{"green", &Self::m_green, U32{}},
            Field{"blue", &Self::m_blue, U32{}}, Field{"textHeight", &Self::m_textHeight, U32{}},
            Field{"sequence", &Self::m_sequence, U32{}},
            Field{"senderFaceIndex", &Self::m_senderFaceIndex, Trailing<U32>{}}
        };
    }
};

// Matches the first eight fields of InstantMessage and then stops. Without a sequence number there
// is nothing for a MessageAck to refer to, and the face index is not sent either.
struct LeaveMessage {
    ZQ_MESSAGE_BODY(LeaveMessage, msgcode::kLeaveMessage)
    int32_t m_senderId = 0;
    int32_t m_addresseeId = 0;
    std::string m_senderNickname{};
    std::string m_text{};
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_textHeight = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"senderId", &Self::m_senderId, U32{}}, Field{"addresseeId", &Self::m_addresseeId, U32{}},
            Field{"senderNickname", &Self::m_senderNickname, Str{}}, Field{"text", &Self::m_text, Str{}},
            Field{"red", &Self::m_red, U32{}}, Field{"green", &Self::m_green, U32{}},
            Field{"blue", &Self::m_blue, U32{}}, Field{"textHeight", &Self::m_textHeight, U32{}}
        };
    }
};

// The ids are in the opposite order to the line they confirm. If user 5 sends sequence 9 to user
// 8, the line starts with 5, 8 and the acknowledgement is 8, 5, 9; the sender finds its line by
// m_senderId and m_sequence.
struct MessageAck {
    ZQ_MESSAGE_BODY(MessageAck, msgcode::kMessageAck)
    int32_t m_ackerId = 0;   // the receiver of the acknowledged line
    int32_t m_senderId = 0;  // who sent the acknowledged line
    int32_t m_sequence = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"ackerId", &Self::m_ackerId, U32{}}, Field{"senderId", &Self::m_senderId, U32{}},
            Field{"sequence", &Self::m_sequence, U32{}}
        };
    }
};

// The first frame on every peer connection, from both ends.
struct PeerHello {
    // Says which user is at the other end, which an address and port alone do not tell. Both ends
    // send it, so each fills in its own id and not that of the friend it is calling.
    ZQ_MESSAGE_BODY(PeerHello, msgcode::kPeerHello)
    int32_t m_userId = 0;  // the sender
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}};
    }
};

}  // namespace zq
