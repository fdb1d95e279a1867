// Golden wire bytes of every body of the message catalogue, in both directions.
//
// The round-trip tests of messages_test.cpp cannot see two same-typed fields swapped on both sides; the friend
// server is built from the same catalogue, so such a swap would go unnoticed end to end. Each case below holds
// a body with distinct field values and the whole frame written out by hand from the body tables:
//
//   header  u32 length (9 header bytes included), u32 code, u8 checksum (XOR of all other bytes of the frame,
//           so the XOR of the whole frame is 0);
//   u8 one byte; u32 little-endian; u16 little-endian (LoginReply's face index only, sign-extended on read);
//   i64 two u32 halves, low half first; string = 16-bit little-endian byte count, then the bytes.
//
// Value scheme: the u32 field numbered n carries the bytes "n1 n2 n3 n4" (the value 0xn4n3n2n1; from 8 on
// that is negative), so the wire shows which field landed where and in which byte order. Bodies with more
// than fifteen u32 fields continue with "n5 n6 n7 n8". u8 fields and strings are distinct within each body;
// strings also differ in length.
//
// Every case is checked three ways: the table itself (length and checksum agree with the bytes written),
// Encode() + Finish() against the bytes, Decode() of the bytes against the struct.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/package.h"
#include "protocol/messages.h"

namespace zq {
namespace {

// ---- helpers -----------------------------------------------------------------------------------

// A u32 field value given by its bit pattern.
constexpr int32_t U(uint32_t bits) { return int32_t(bits); }

// Hex digits, whitespace ignored; nullopt on any other character or an odd digit count.
std::optional<std::vector<uint8_t>> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        int v;
        if (c == ' ' || c == '\n' || c == '\t') continue;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(uint8_t(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
}

std::string ToHex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

uint32_t LoadU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Position of T in AllMessageTypes (coverage check).
template <class T, class... All>
constexpr size_t IndexOf(MessageTypeList<All...>) {
    size_t i = 0;
    ((!std::is_same_v<T, All> && ++i) && ...);
    return i;
}
template <class... All>
constexpr size_t CountOf(MessageTypeList<All...>) {
    return sizeof...(All);
}

enum Direction { kBothWays, kDecodeOnly };  // kDecodeOnly: a body that only a receiver meets

// One row of the table, the message type erased (a variant of 53 bodies makes this file very slow to build).
struct GoldenCase {
    std::string name;
    const char* frame;  // the whole frame, hex
    Direction direction;
    uint32_t code;
    size_t typeIndex;
    std::function<std::vector<uint8_t>()> encode;          // Encode() + Finish()
    std::function<std::string(CPackage&)> decodeMismatch;  // empty when Decode() gives the struct
};

template <class T>
GoldenCase Case(const char* name, T message, const char* frame, Direction direction = kBothWays) {
    GoldenCase c{name, frame, direction, T::kCode, IndexOf<T>(AllMessageTypes{}), {}, {}};
    c.encode = [message] {
        auto built = message.Encode();
        const uint8_t* data = built->Finish();
        return std::vector<uint8_t>(data, data + built->Length());
    };
    c.decodeMismatch = [message](CPackage& frame) -> std::string {
        const T got = T::Decode(frame);
        if (got == message) return {};
        // Diagnosis only: the decoded value, shown in the encoder's words.
        auto again = got.Encode();
        const uint8_t* data = again->Finish();
        return "decoded value differs; it encodes as: " + ToHex(data, again->Length());
    };
    return c;
}

// ---- the table ---------------------------------------------------------------------------------

const std::vector<GoldenCase>& Cases() {
    static const std::vector<GoldenCase> cases = {
        // ======== server link, client -> server ========
        Case("LoginRequest",
            LoginRequest{.m_userId = U(0x14131211), .m_hallValue = U(0x24232221), .m_clientVersion = 2000,
                         .m_localAddress = "1.2.3.4"},
            "1e000000 01000000 e5"     // header: length 30, code 1
            "11121314"                 // user id
            "21222324"                 // hall value
            "d0070000"                 // client version 2000
            "0700 312e322e332e34"),    // local address "1.2.3.4"
        Case("LoginRequest, local address unknown",
            LoginRequest{.m_userId = U(0x14131211), .m_hallValue = U(0x24232221), .m_clientVersion = 2000,
                         .m_localAddress = ""},
            "17000000 01000000 c1"     // header: length 23, code 1
            "11121314"                 // user id
            "21222324"                 // hall value
            "d0070000"                 // client version 2000
            "0000"),                   // local address: empty
        Case("FriendListRequest", FriendListRequest{.m_userId = U(0x14131211)},
            "0d000000 02000000 0b"     // header: length 13, code 2
            "11121314"),               // own user id
        Case("PresenceQuery", PresenceQuery{.m_userId = U(0x14131211), .m_friendId = U(0x24232221)},
            "11000000 03000000 12"     // header: length 17, code 3
            "11121314"                 // own user id
            "21222324"),               // friend's user id
        Case("FriendRequest",
            FriendRequest{.m_userId = U(0x14131211), .m_targetId = U(0x24232221), .m_nickname = "\xd5\xc5\xc8\xfd",
                          .m_targetName = "Li", .m_account = "acc", .m_membership = U(0x34333231),
                          .m_faceIndex = U(0x44434241), .m_online = 0x51, .m_requestText = "hey you"},
            "32000000 06000000 31"     // header: length 50, code 6
            "11121314"                 // own user id
            "21222324"                 // target user id
            "0400 d5c5c8fd"            // own nickname (GBK, 4 bytes)
            "0200 4c69"                // target name "Li"
            "0300 616363"              // own account "acc"
            "31323334"                 // own membership mark
            "41424344"                 // own face index
            "51"                       // own online flag (u8)
            "0700 68657920796f75"),    // request text "hey you"
        Case("InvitationReply",
            InvitationReply{.m_inviterId = U(0x14131211), .m_invitedId = U(0x24232221), .m_inviterNickname = "Ann",
                            .m_nickname = "Bo", .m_account = "carl1", .m_membership = U(0x34333231),
                            .m_faceIndex = U(0x44434241), .m_online = 0xa1, .m_answer = 0xb2},
            "2b000000 07000000 7a"     // header: length 43, code 7
            "11121314"                 // inviter's user id
            "21222324"                 // invited user's id
            "0300 416e6e"              // inviter's nickname "Ann"
            "0200 426f"                // own nickname "Bo"
            "0500 6361726c31"          // own account "carl1"
            "31323334"                 // own membership mark
            "41424344"                 // own face index
            "a1"                       // own online flag (u8)
            "b2"),                     // answer (u8)
        Case("DeleteFriend", DeleteFriend{.m_friendId = U(0x14131211), .m_userId = U(0x24232221)},
            "11000000 09000000 18"     // header: length 17, code 9
            "11121314"                 // friend's user id (the other user first)
            "21222324"),               // own user id
        Case("EnemyListRequest", EnemyListRequest{.m_userId = U(0x14131211)},
            "0d000000 0a000000 03"     // header: length 13, code 10
            "11121314"),               // own user id
        Case("AddEnemy", AddEnemy{.m_userId = U(0x14131211), .m_enemyId = U(0x24232221)},
            "11000000 0b000000 1a"     // header: length 17, code 11
            "11121314"                 // own user id
            "21222324"),               // user id to put on the blacklist
        Case("DeleteEnemy", DeleteEnemy{.m_enemyId = U(0x14131211), .m_userId = U(0x24232221)},
            "11000000 0c000000 1d"     // header: length 17, code 12
            "11121314"                 // user id to take off the blacklist (the other user first)
            "21222324"),               // own user id
        Case("HallText", HallText{.m_text = "hall text"},
            "14000000 0f000000 26"     // header: length 20, code 15
            "0900 68616c6c2074657874"),  // text "hall text"
        Case("ProfileRequest", ProfileRequest{.m_userId = U(0x14131211), .m_profileUserId = U(0x24232221)},
            "11000000 11000000 00"     // header: length 17, code 17
            "11121314"                 // own user id
            "21222324"),               // user id whose profile is wanted
        Case("SetOwnState", SetOwnState{.m_userId = U(0x14131211), .m_state = 0x5c},
            "0e000000 12000000 44"     // header: length 14, code 18
            "11121314"                 // own user id
            "5c"),                     // state (u8)
        Case("FriendListReady", FriendListReady{.m_userId = U(0x14131211)},
            "0d000000 16000000 1f"     // header: length 13, code 22
            "11121314"),               // own user id
        Case("AddBack",
            AddBack{.m_userId = U(0x14131211), .m_inviterId = U(0x24232221), .m_inviterNickname = "Nick",
                    .m_inviterFaceIndex = U(0x34333231), .m_inviterMembership = U(0x44434241)},
            "1f000000 17000000 23"     // header: length 31, code 23
            "11121314"                 // own user id
            "21222324"                 // inviter's user id
            "0400 4e69636b"            // inviter's nickname "Nick"
            "31323334"                 // inviter's face index (face before membership here)
            "41424344"),               // inviter's membership mark
        Case("PeerEndpointFromClient",
            PeerEndpointFromClient{.m_userId = U(0x14131211), .m_friendId = U(0x24232221),
                                   .m_publicAddress = "9.8.7.6", .m_publicPort = U(0x34333231)},
            "1e000000 18000000 2b"     // header: length 30, code 24
            "11121314"                 // own user id
            "21222324"                 // friend's user id
            "0700 392e382e372e36"      // public address "9.8.7.6"
            "31323334"),               // public port

        // ======== server link, server -> client ========
        Case("LoginReply",
            LoginReply{.m_result = 0xe5, .m_listUserId = U(0x24232221), .m_account = "acct", .m_nickname = "nk",
                       .m_membership = U(0x54535251), .m_faceIndex = U(0xffff8765),
                       .m_friendListVersion = U(0x74737271), .m_storedValue = U(0x84838281),
                       .m_figureFlag = U(0x94939291), .m_memberExpiry = U(0xa4a3a2a1), .m_gender = U(0xb4b3b2b1),
                       .m_storedText1 = "xyz", .m_storedText2 = "q", .m_enemyListVersion = U(0xe4e3e2e1)},
            "3e000000 01000000 26"     // header: length 62, code 1
            "e5"                       // 1 result (u8)
            "21222324"                 // 2 user id of the list files
            "0400 61636374"            // 3 account "acct"
            "0200 6e6b"                // 4 nickname "nk"
            "51525354"                 // 5 membership mark
            "6587"                     // 6 face index, u16 0x8765: read back sign-extended as 0xffff8765
            "71727374"                 // 7 friend list version
            "81828384"                 // 8 stored, unused
            "91929394"                 // 9 figure flag
            "a1a2a3a4"                 // 10 membership expiry
            "b1b2b3b4"                 // 11 gender
            "0300 78797a"              // 12 stored text "xyz"
            "0100 71"                  // 13 stored text "q"
            "e1e2e3e4"),               // 14 blacklist version
        Case("LoginReply, face index 0xffff",
            LoginReply{.m_result = 0, .m_listUserId = U(0x24232221), .m_account = "acct", .m_nickname = "nk",
                       .m_membership = U(0x54535251), .m_faceIndex = -1, .m_friendListVersion = U(0x74737271),
                       .m_storedValue = U(0x84838281), .m_figureFlag = U(0x94939291), .m_memberExpiry = U(0xa4a3a2a1),
                       .m_gender = U(0xb4b3b2b1), .m_storedText1 = "xyz", .m_storedText2 = "q",
                       .m_enemyListVersion = U(0xe4e3e2e1)},
            "3e000000 01000000 21"     // header: length 62, code 1
            "00"                       // 1 result: success
            "21222324"                 // 2 user id of the list files
            "0400 61636374"            // 3 account "acct"
            "0200 6e6b"                // 4 nickname "nk"
            "51525354"                 // 5 membership mark
            "ffff"                     // 6 face index, u16 0xffff: -1
            "71727374"                 // 7 friend list version
            "81828384"                 // 8 stored, unused
            "91929394"                 // 9 figure flag
            "a1a2a3a4"                 // 10 membership expiry
            "b1b2b3b4"                 // 11 gender
            "0300 78797a"              // 12 stored text "xyz"
            "0100 71"                  // 13 stored text "q"
            "e1e2e3e4"),               // 14 blacklist version
        Case("FriendListReply",
            FriendListReply{.m_version = U(0x14131211),
                            .m_friends = {{U(0x24232221), "A1", "N1x", U(0x34333231), U(0x44434241)},
                                          {U(0x54535251), "A2yy", "N2zzz", U(0x64636261), U(0x74737271)}}},
            "3f000000 02000000 39"     // header: length 63, code 2
            "11121314"                 // friend list version
            "02000000"                 // count 2
            "21222324"                 // [0] user id
            "0200 4131"                // [0] account "A1"
            "0300 4e3178"              // [0] nickname "N1x"
            "31323334"                 // [0] membership mark
            "41424344"                 // [0] face index
            "51525354"                 // [1] user id
            "0400 41327979"            // [1] account "A2yy"
            "0500 4e327a7a7a"          // [1] nickname "N2zzz"
            "61626364"                 // [1] membership mark
            "71727374"),               // [1] face index
        Case("FriendOnline",
            FriendOnline{.m_friendId = U(0x14131211), .m_nickname = "Fo", .m_peerAddress = "5.6.7.8",
                         .m_peerPort = U(0x44434241), .m_online = 0xc5, .m_extraText = "ext"},
            "24000000 03000000 86"     // header: length 36, code 3
            "11121314"                 // friend's user id
            "0200 466f"                // nickname "Fo"
            "0700 352e362e372e38"      // peer address "5.6.7.8"
            "41424344"                 // peer port
            "c5"                       // online flag (u8)
            "0300 657874"),            // extra text "ext"
        Case("FriendUpdate",
            FriendUpdate{.m_friendId = U(0x14131211), .m_nickname = "Upd", .m_peerAddress = "8.7.6.5",
                         .m_peerPort = U(0x44434241), .m_online = 0xd6, .m_extraText = "e"},
            "23000000 04000000 f2"     // header: length 35, code 4
            "11121314"                 // friend's user id
            "0300 557064"              // nickname "Upd"
            "0700 382e372e362e35"      // peer address "8.7.6.5"
            "41424344"                 // peer port
            "d6"                       // online flag (u8)
            "0100 65"),                // extra text "e"
        Case("FriendOffline", FriendOffline{.m_friendId = U(0x14131211)},
            "0d000000 05000000 0c"     // header: length 13, code 5
            "11121314"),               // friend's user id
        Case("FriendInvitation",
            FriendInvitation{.m_inviterId = U(0x14131211), .m_invitedId = U(0x24232221), .m_inviterNickname = "Inv",
                             .m_targetName = "Tg", .m_inviterAccount = "acct5", .m_inviterMembership = U(0x64636261),
                             .m_inviterFaceIndex = U(0x74737271), .m_inviterOnline = 0x88, .m_requestText = "pls"},
            "2f000000 06000000 8b"     // header: length 47, code 6
            "11121314"                 // inviter's user id
            "21222324"                 // invited user's id
            "0300 496e76"              // inviter's nickname "Inv"
            "0200 5467"                // target name "Tg"
            "0500 6163637435"          // inviter's account "acct5"
            "61626364"                 // inviter's membership mark
            "71727374"                 // inviter's face index
            "88"                       // inviter's online flag (u8)
            "0300 706c73"),            // request text "pls"
        Case("InvitationResult",
            InvitationResult{.m_unusedInviterId = U(0x14131211), .m_invitedId = U(0x24232221), .m_unusedText = "u",
                             .m_nickname = "Nic", .m_account = "ac", .m_membership = U(0x64636261),
                             .m_faceIndex = U(0x74737271), .m_online = 0x99, .m_answer = 0xaa},
            "27000000 07000000 20"     // header: length 39, code 7
            "11121314"                 // unused (the inviter's own id)
            "21222324"                 // invited user's id
            "0100 75"                  // unused text "u"
            "0300 4e6963"              // nickname of the invited user "Nic"
            "0200 6163"                // account of the invited user "ac"
            "61626364"                 // membership mark
            "71727374"                 // face index
            "99"                       // online flag (u8)
            "aa"),                     // answer (u8)
        Case("AddFriendResult", AddFriendResult{.m_result = U(0x14131211)},
            "0d000000 08000000 01"     // header: length 13, code 8
            "11121314"),               // result code
        Case("FriendRemoved", FriendRemoved{.m_unused = U(0x14131211), .m_friendId = U(0x24232221)},
            "11000000 09000000 18"     // header: length 17, code 9
            "11121314"                 // unused
            "21222324"),               // user id of the friend to remove
        Case("EnemyListReply",
            EnemyListReply{.m_version = U(0x14131211),
                           .m_enemies = {{U(0x24232221), "e1", "x", U(0x34333231), U(0x44434241)},
                                         {U(0x54535251), "e22", "yyyy", U(0x64636261), U(0x74737271)}}},
            "3b000000 0a000000 7a"     // header: length 59, code 10
            "11121314"                 // blacklist version
            "02000000"                 // count 2
            "21222324"                 // [0] user id
            "0200 6531"                // [0] account "e1"
            "0100 78"                  // [0] nickname "x"
            "31323334"                 // [0] membership mark
            "41424344"                 // [0] face index
            "51525354"                 // [1] user id
            "0300 653232"              // [1] account "e22"
            "0400 79797979"            // [1] nickname "yyyy"
            "61626364"                 // [1] membership mark
            "71727374"),               // [1] face index
        Case("OfflineMessages",
            OfflineMessages{
                .m_friendId = U(0x14131211),
                .m_lines = {{U(0x24232221), U(0x34333231), "L1", 0x9897969594939291ull, "one", U(0x44434241),
                             U(0x54535251), U(0x64636261), U(0x74737271), U(0x84838281)},
                            {U(0x28272625), U(0x38373635), "L2x", 0x9f9e9d9c9b9a9990ull, "two2", U(0x48474645),
                             U(0x58575655), U(0x68676665), U(0x78777675), U(0x88878685)}}},
            "6d000000 0e000000 2a"     // header: length 109, code 14
            "02000000"                 // count 2 (before the friend's id)
            "11121314"                 // the friend's user id
            "21222324"                 // [0] sender's user id
            "31323334"                 // [0] receiver's user id
            "0200 4c31"                // [0] sender's nickname "L1"
            "91929394 95969798"        // [0] i64 0x9897969594939291: low half, then high half
            "0300 6f6e65"              // [0] text "one"
            "41424344 51525354 61626364"  // [0] red, green, blue
            "71727374"                 // [0] text height
            "81828384"                 // [0] sender's face index
            "25262728"                 // [1] sender's user id
            "35363738"                 // [1] receiver's user id
            "0300 4c3278"              // [1] sender's nickname "L2x"
            "90999a9b 9c9d9e9f"        // [1] i64 0x9f9e9d9c9b9a9990: low half, then high half
            "0400 74776f32"            // [1] text "two2"
            "45464748 55565758 65666768"  // [1] red, green, blue
            "75767778"                 // [1] text height
            "85868788"),               // [1] sender's face index
        Case("SystemMessage", SystemMessage{.m_text = "sys msg"},
            "12000000 0f000000 3a"     // header: length 18, code 15
            "0700 737973206d7367"),    // text "sys msg"
        Case("ProfileReply",
            ProfileReply{.m_unused1 = U(0x14131211), .m_profileUserId = U(0x24232221), .m_gender = U(0x34333231),
                         .m_account = "pacc", .m_nickname = "pn", .m_unused2 = U(0x64636261),
                         .m_figureFlag = U(0x74737271), .m_faceIndex = U(0x84838281), .m_membership = U(0x94939291),
                         .m_memberExpiry = U(0xa4a3a2a1)},
            "33000000 11000000 2b"     // header: length 51, code 17
            "11121314"                 // 1 unused
            "21222324"                 // 2 user id whose profile this is
            "31323334"                 // 3 gender
            "0400 70616363"            // 4 account "pacc"
            "0200 706e"                // 5 nickname "pn"
            "61626364"                 // 6 unused
            "71727374"                 // 7 figure flag
            "81828384"                 // 8 face index
            "91929394"                 // 9 membership mark
            "a1a2a3a4"),               // 10 membership expiry
        Case("FriendState", FriendState{.m_friendId = U(0x14131211), .m_online = 0xb7},
            "0e000000 12000000 af"     // header: length 14, code 18
            "11121314"                 // friend's user id
            "b7"),                     // online flag (u8)
        Case("VersionError", VersionError{},
            "09000000 14000000 1d"),   // header only: length 9, code 20
        Case("FriendAdded",
            FriendAdded{.m_unused = U(0x14131211), .m_friendId = U(0x24232221), .m_name = "name",
                        .m_membership = U(0x44434241), .m_faceIndex = U(0x54535251)},
            "1f000000 17000000 0b"     // header: length 31, code 23
            "11121314"                 // unused
            "21222324"                 // new friend's user id
            "0400 6e616d65"            // name "name"
            "41424344"                 // membership mark (membership before face here)
            "51525354"),               // face index
        Case("PeerEndpointFromServer",
            PeerEndpointFromServer{.m_unused = U(0x14131211), .m_friendId = U(0x24232221), .m_address = "4.3.2.1",
                                   .m_port = U(0x44434241)},
            "1e000000 18000000 2f"     // header: length 30, code 24
            "11121314"                 // unused
            "21222324"                 // friend whose endpoint this is
            "0700 342e332e322e31"      // address "4.3.2.1"
            "41424344"),               // port
        Case("GiftNotice", GiftNotice{.m_unused = U(0x14131211), .m_text = "gift"},
            "13000000 20030000 2c"     // header: length 19, code 800
            "11121314"                 // unused
            "0400 67696674"),          // text "gift"

        // ======== both directions (server link; the first, third and fourth also on peer connections) ========
        Case("InstantMessage",
            InstantMessage{.m_senderId = U(0x14131211), .m_receiverId = U(0x24232221), .m_senderNickname = "Sn",
                           .m_text = "hello", .m_red = U(0x54535251), .m_green = U(0x64636261), .m_blue = U(0x74737271),
                           .m_textHeight = U(0x84838281), .m_sequence = U(0x94939291),
                           .m_senderFaceIndex = U(0xa4a3a2a1)},
            "34000000 0d000000 61"     // header: length 52, code 13
            "11121314"                 // 1 sender's user id
            "21222324"                 // 2 receiver's user id
            "0200 536e"                // 3 sender's nickname "Sn"
            "0500 68656c6c6f"          // 4 text "hello"
            "51525354 61626364 71727374"  // 5-7 red, green, blue
            "81828384"                 // 8 text height
            "91929394"                 // 9 sequence number
            "a1a2a3a4"),               // 10 sender's face index
        Case("InstantMessage, nine fields (no face index)",
            InstantMessage{.m_senderId = U(0x14131211), .m_receiverId = U(0x24232221), .m_senderNickname = "Sn",
                           .m_text = "hello", .m_red = U(0x54535251), .m_green = U(0x64636261), .m_blue = U(0x74737271),
                           .m_textHeight = U(0x84838281), .m_sequence = U(0x94939291), .m_senderFaceIndex = 0},
            "30000000 0d000000 61"     // header: length 48, code 13
            "11121314"                 // 1 sender's user id
            "21222324"                 // 2 receiver's user id
            "0200 536e"                // 3 sender's nickname "Sn"
            "0500 68656c6c6f"          // 4 text "hello"
            "51525354 61626364 71727374"  // 5-7 red, green, blue
            "81828384"                 // 8 text height
            "91929394",                // 9 sequence number; the body ends here
            kDecodeOnly),
        Case("LeaveMessage",
            LeaveMessage{.m_senderId = U(0x14131211), .m_addresseeId = U(0x24232221), .m_senderNickname = "me",
                         .m_text = "later", .m_red = U(0x54535251), .m_green = U(0x64636261), .m_blue = U(0x74737271),
                         .m_textHeight = U(0x84838281)},
            "2c000000 10000000 5d"     // header: length 44, code 16
            "11121314"                 // 1 sender's user id
            "21222324"                 // 2 addressee's user id
            "0200 6d65"                // 3 sender's nickname "me"
            "0500 6c61746572"          // 4 text "later"
            "51525354 61626364 71727374"  // 5-7 red, green, blue
            "81828384"),               // 8 text height
        Case("MessageAck",
            MessageAck{.m_ackerId = U(0x14131211), .m_senderId = U(0x24232221), .m_sequence = U(0x34333231)},
            "15000000 15000000 04"     // header: length 21, code 21
            "11121314"                 // the acknowledging user's id
            "21222324"                 // the acknowledged message's sender
            "31323334"),               // sequence number
        Case("PeerHello", PeerHello{.m_userId = U(0x14131211)},
            "0d000000 bc020000 b7"     // header: length 13, code 700
            "11121314"),               // sender's user id

        // ======== rendezvous datagram ========
        Case("EndpointProbeFromClient", EndpointProbeFromClient{.m_friendId = U(0x14131211)},
            "0d000000 84030000 8e"     // header: length 13, code 900
            "11121314"),               // the friend's user id
        Case("EndpointProbeFromRendezvous",
            EndpointProbeFromRendezvous{.m_friendId = U(0x14131211), .m_publicAddress = "6.5.4.3",
                                        .m_publicPort = U(0x34333231)},
            "1a000000 84030000 b0"     // header: length 26, code 900
            "11121314"                 // a friend's user id
            "0700 362e352e342e33"      // public address "6.5.4.3"
            "31323334"),               // public port

        // ======== hall link, client -> hall ========
        Case("HallHelloFromClient", HallHelloFromClient{},
            "09000000 58020000 53"),   // header only: length 9, code 600
        Case("FriendIdList", FriendIdList{.m_friendIds = {U(0x24232221), U(0x34333231)}},
            "15000000 59020000 4c"     // header: length 21, code 601
            "02000000"                 // count 2
            "21222324 31323334"),      // friend user ids in tree order
        Case("EnemyIdList", EnemyIdList{.m_enemyIds = {U(0x24232221), U(0x34333231)}},
            "15000000 5a020000 4f"     // header: length 21, code 602
            "02000000"                 // count 2
            "21222324 31323334"),      // blacklist user ids in tree order
        Case("FriendAddedNotice", FriendAddedNotice{.m_friendId = U(0x14131211)},
            "0d000000 5c020000 57"     // header: length 13, code 604
            "11121314"),               // user id of the new friend
        Case("FriendRemovedNotice", FriendRemovedNotice{.m_friendId = U(0x14131211)},
            "0d000000 5e020000 55"     // header: length 13, code 606
            "11121314"),               // user id of the removed friend
        Case("EnemyRemovedNotice", EnemyRemovedNotice{.m_enemyId = U(0x14131211)},
            "0d000000 5f020000 54"     // header: length 13, code 607
            "11121314"),               // user id taken off the blacklist
        Case("EnemyAddedNotice", EnemyAddedNotice{.m_enemyId = U(0x14131211)},
            "0d000000 60020000 6b"     // header: length 13, code 608
            "11121314"),               // user id put on the blacklist
        Case("PendingMessagesNotice", PendingMessagesNotice{.m_signalling = 1},
            "0a000000 63020000 6a"     // header: length 10, code 611
            "01"),                     // signalling (u8)

        // ======== hall link, hall -> client ========
        Case("HallHelloFromHall",
            HallHelloFromHall{.m_userId = U(0x14131211), .m_hallValue = U(0x24232221), .m_password = "pw!"},
            "16000000 58020000 69"     // header: length 22, code 600
            "11121314"                 // user id of the signed-in user
            "21222324"                 // hall value
            "0300 707721"),            // password text "pw!"
        Case("HallAddFriend", HallAddFriend{.m_userId = U(0x14131211), .m_name = "Hf"},
            "11000000 5b020000 60"     // header: length 17, code 603
            "11121314"                 // user id
            "0200 4866"),              // name to show "Hf"
        Case("HallAddEnemy",
            HallAddEnemy{.m_userId = U(0x14131211), .m_faceIndex = U(0x24232221), .m_membership = U(0x34333231),
                         .m_nickname = "foe"},
            "1a000000 5d020000 2e"     // header: length 26, code 605
            "11121314"                 // user id
            "21222324"                 // face index
            "31323334"                 // membership mark
            "0300 666f65"),            // nickname "foe"
        Case("HallForwardText", HallForwardText{.m_text = "fwd"},
            "0e000000 61020000 1b"     // header: length 14, code 609
            "0300 667764"),            // text "fwd"
        Case("HallExit", HallExit{},
            "09000000 62020000 69"),   // header only: length 9, code 610
        Case("HallShowWindow", HallShowWindow{},
            "09000000 64020000 6f"),   // header only: length 9, code 612
    };
    return cases;
}

// ---- the checks --------------------------------------------------------------------------------

// The table before the codec: a mistake in a hand-written frame shows here, not as an encoder fault.
TEST(MessagesGolden, TableFramesAreConsistent) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto bytes = Hex(c.frame);
        if (!bytes || bytes->size() < kFrameHeaderSize) {
            ADD_FAILURE() << "not a frame in hex";
            continue;
        }
        EXPECT_EQ(LoadU32(*bytes, 0), bytes->size()) << "length field";
        EXPECT_EQ(LoadU32(*bytes, 4), c.code) << "code field";
        uint8_t others = 0;
        for (size_t i = 0; i < bytes->size(); ++i) {
            if (i != 8) others ^= (*bytes)[i];
        }
        EXPECT_EQ((*bytes)[8], others) << "checksum byte: XOR of the other bytes is " << ToHex(&others, 1);
    }
}

TEST(MessagesGolden, EveryBodyHasACase) {
    constexpr size_t kBodies = CountOf(AllMessageTypes{});
    static_assert(kBodies == 53);
    std::set<size_t> covered;
    for (const GoldenCase& c : Cases()) {
        EXPECT_LT(c.typeIndex, kBodies) << c.name;
        covered.insert(c.typeIndex);
    }
    for (size_t i = 0; i < kBodies; ++i) {
        EXPECT_TRUE(covered.count(i)) << "no golden case for entry " << i << " of AllMessageTypes";
    }
}

TEST(MessagesGolden, EncodeGivesTheFrame) {
    for (const GoldenCase& c : Cases()) {
        if (c.direction == kDecodeOnly) continue;
        SCOPED_TRACE(c.name);
        const auto expected = Hex(c.frame);
        if (!expected) continue;  // reported by TableFramesAreConsistent
        const std::vector<uint8_t> got = c.encode();
        EXPECT_EQ(got, *expected) << "encoded:  " << ToHex(got.data(), got.size())
                                  << "\nexpected: " << ToHex(expected->data(), expected->size());
    }
}

TEST(MessagesGolden, DecodeGivesTheBody) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto bytes = Hex(c.frame);
        if (!bytes) continue;  // reported by TableFramesAreConsistent
        auto frame = CPackage::FromBytes(bytes->data(), bytes->size());
        if (!frame) {
            ADD_FAILURE() << "no frame over these bytes (length field)";
            continue;
        }
        EXPECT_EQ(c.decodeMismatch(*frame), "");
    }
}

}  // namespace
}  // namespace zq
