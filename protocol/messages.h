#pragma once
// Every message body of the four channels: the server link (friend server, over TCP or a reliable UDP
// connection), peer connections (InstantMessage, MessageAck, PeerHello), the rendezvous datagram
// (EndpointProbe) and the hall link (600-612). The server link's bodies are in server_link_messages.h, the
// codes in message_codes.h; including this header brings all of them.
//
// Each body is a plain struct named by its message, its members in wire order, and Fields(): the body table,
// the ordered list of its fields with their wire kinds (see message_fields.h). Encode() (a new frame of
// capacity 1024, not finished: the sender calls Finish), Decode() (rewinds first, reads in wire order, throws
// PackageError when the body ends early, ignores bytes after the last field), == and Print are all derived
// from that list.
//
// Three names carry two different bodies, one per direction. They keep the message's name and add the
// side that sends that body: PeerEndpointFromClient / PeerEndpointFromServer (24),
// HallHelloFromClient / HallHelloFromHall (600), EndpointProbeFromClient / EndpointProbeFromRendezvous (900).
// A name whose body is the same both ways (InstantMessage, LeaveMessage, MessageAck, PeerHello) is one struct.
//
// Integers are held as the codec takes them: u32 as int32_t, u8 as uint8_t. Lists are vectors; a record count
// is only the sender's claim: signed (a negative one means no records), and a count beyond the body fails
// with the codec's error instead of allocating.
// Every field has a default initialiser, so designated initialisers may leave fields out.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/package.h"
#include "protocol/message_codes.h"
#include "protocol/message_fields.h"
#include "protocol/server_link_messages.h"

namespace zq {

// ---- rendezvous datagram -----------------------------------------------------------------------

struct EndpointProbeFromClient {
    ZQ_MESSAGE_BODY_NAMED(EndpointProbeFromClient, msgcode::kEndpointProbe, "EndpointProbe")
    int32_t m_friendId = 0;  // the friend the probe socket was opened for
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"friendId", &Self::m_friendId, U32{}}};
    }
};

struct EndpointProbeFromRendezvous {
    ZQ_MESSAGE_BODY_NAMED(EndpointProbeFromRendezvous, msgcode::kEndpointProbe, "EndpointProbe")
    int32_t m_friendId = 0;  // the answer is filed under it
    std::string m_publicAddress{};
    int32_t m_publicPort = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"friendId", &Self::m_friendId, U32{}}, Field{"publicAddress", &Self::m_publicAddress, Str{}},
            Field{"publicPort", &Self::m_publicPort, U32{}}
        };
    }
};

// ---- hall link, client -> hall -----------------------------------------------------------------

struct HallHelloFromClient {
    ZQ_MESSAGE_BODY_NAMED(HallHelloFromClient, msgcode::kHallHello, "HallHello")
    static constexpr auto Fields() { return std::tuple{}; }
};

struct FriendIdList {
    ZQ_MESSAGE_BODY(FriendIdList, msgcode::kFriendIdList)
    std::vector<int32_t> m_friendIds{};  // in friend-tree order
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"friendIds", &Self::m_friendIds, List<U32>{}}};
    }
};

struct EnemyIdList {
    ZQ_MESSAGE_BODY(EnemyIdList, msgcode::kEnemyIdList)
    std::vector<int32_t> m_enemyIds{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"enemyIds", &Self::m_enemyIds, List<U32>{}}};
    }
};

struct FriendAddedNotice {
    ZQ_MESSAGE_BODY(FriendAddedNotice, msgcode::kFriendAddedNotice)
    int32_t m_friendId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"friendId", &Self::m_friendId, U32{}}};
    }
};

struct FriendRemovedNotice {
    ZQ_MESSAGE_BODY(FriendRemovedNotice, msgcode::kFriendRemovedNotice)
    int32_t m_friendId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"friendId", &Self::m_friendId, U32{}}};
    }
};

struct EnemyRemovedNotice {
    ZQ_MESSAGE_BODY(EnemyRemovedNotice, msgcode::kEnemyRemovedNotice)
    int32_t m_enemyId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"enemyId", &Self::m_enemyId, U32{}}};
    }
};

struct EnemyAddedNotice {
    ZQ_MESSAGE_BODY(EnemyAddedNotice, msgcode::kEnemyAddedNotice)
    int32_t m_enemyId = 0;
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"enemyId", &Self::m_enemyId, U32{}}};
    }
};

struct PendingMessagesNotice {
    ZQ_MESSAGE_BODY(PendingMessagesNotice, msgcode::kPendingMessagesNotice)
    uint8_t m_signalling = 0;  // 1 the tray starts signalling an unread item, 0 it stops
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"signalling", &Self::m_signalling, U8{}}};
    }
};

// ---- hall link, hall -> client -----------------------------------------------------------------

struct HallHelloFromHall {
    ZQ_MESSAGE_BODY_NAMED(HallHelloFromHall, msgcode::kHallHello, "HallHello")
    int32_t m_userId = 0;
    int32_t m_hallValue = 0;
    std::string m_password{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"hallValue", &Self::m_hallValue, U32{}},
            Field{"password", &Self::m_password, Str{}}
        };
    }
};

struct HallAddFriend {
    ZQ_MESSAGE_BODY(HallAddFriend, msgcode::kHallAddFriend)
    int32_t m_userId = 0;
    std::string m_name{};  // the name to show
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"userId", &Self::m_userId, U32{}}, Field{"name", &Self::m_name, Str{}}};
    }
};

struct HallAddEnemy {
    ZQ_MESSAGE_BODY(HallAddEnemy, msgcode::kHallAddEnemy)
    int32_t m_userId = 0;
    int32_t m_faceIndex = 0;
    int32_t m_membership = 0;
    std::string m_nickname{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{
            Field{"userId", &Self::m_userId, U32{}}, Field{"faceIndex", &Self::m_faceIndex, U32{}},
            Field{"membership", &Self::m_membership, U32{}}, Field{"nickname", &Self::m_nickname, Str{}}
        };
    }
};

struct HallForwardText {
    ZQ_MESSAGE_BODY(HallForwardText, msgcode::kHallForwardText)
    std::string m_text{};
    static constexpr auto Fields() {
        using namespace wire;
        return std::tuple{Field{"text", &Self::m_text, Str{}}};
    }
};

// Nothing is read from the two bodies below.
struct HallExit {
    ZQ_MESSAGE_BODY(HallExit, msgcode::kHallExit)
    static constexpr auto Fields() { return std::tuple{}; }
};

struct HallShowWindow {
    ZQ_MESSAGE_BODY(HallShowWindow, msgcode::kHallShowWindow)
    static constexpr auto Fields() { return std::tuple{}; }
};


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

// One line for a body: its message name, then the values in wire order ("FriendIdList [10002 10003]").
template <class T>
    requires requires { T::kName; }
std::string Print(const T& body) {
    return wire::Print(body);
}

// The same with field names, for test failures.
template <class T>
    requires requires { T::Fields(); }
void PrintTo(const T& value, std::ostream* os) {
    if constexpr (requires { T::kName; }) {
        *os << wire::Print(value, true);
    } else {
        std::string line;
        wire::PrintValue(line, value, true);
        *os << line;
    }
}

}  // namespace zq
