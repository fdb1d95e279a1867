/*
 * Supplies one filled value of each message body as a single tuple, so that tests can run the same
 * check over the whole catalogue. MakeSamples builds the tuple in one expression, grouped by link
 * and direction, and the two helpers fill the repeated records inside list and offline-message
 * bodies. The values are fixed and there is no shared state, so each call returns an equal,
 * independent set.
 */
#include "message_test_util.h"

namespace zq::test {

namespace {
// Derives a whole record from one id, so that records in a list differ from each other. 777 gives
// account "acc777", nickname "nick777", mark 777 % 4 = 1 and face 777 % 74 = 37; 666 gives mark 2
// and face 0, as 666 is 9 * 74. The remainders keep the mark within 0 to 3 and the face within 0
// to 73.
FriendListEntry Entry(int32_t base) {
    return {base, "acc" + std::to_string(base), "nick" + std::to_string(base), base % 4, base % 74};
}
// The receiver is the sender's id plus one, so a swap of the two shows. The 64-bit value has
// different upper and lower halves, which reveals halves written in the wrong order; adding 777
// changes only its low bytes, 0x7788 becoming 0x7a91. After the text come red, green, blue, text
// height and face.
OfflineLine Line(int32_t base) {
    return {base, base + 1, "sender", 0x1122334455667788ull + uint64_t(base), "line " + std::to_string(base),
            255, 128, 7, 240, base % 74};
}
}  // namespace

// The tuple is filled by position, so a new body must be added at the same place here as in
// AllMessageTypes; a missing or misplaced entry does not compile. Bodies without fields, such as
// VersionError, need their entry too. A field left out of an initializer compiles and silently
// keeps its default, so a new field has to be added here by hand. Designated names must follow the
// order of declaration.
MessageSamples MakeSamples() {
    // The lists hold three friends, one blacklist entry and two offline lines, so both single and
    // repeated records occur. The hall value in LoginRequest is negative, which sets the top bit
    // of its four bytes, and one nickname consists of bytes above 0x7f, which must pass through
    // unchanged.
    return {
        // server link, client -> server
        LoginRequest{.m_userId = 12345, .m_hallValue = -559038737, .m_clientVersion = 2000,
                     .m_localAddress = "192.168.1.20"},
        FriendListRequest{.m_userId = 12345},
        PresenceQuery{.m_userId = 12345, .m_friendId = 777},
        FriendRequest{.m_userId = 12345, .m_targetId = 777, .m_nickname = "\xd5\xc5\xc8\xfd", .m_targetName = "Li",
                      .m_account = "zhang3", .m_membership = 2, .m_faceIndex = 17, .m_online = 1,
                      .m_requestText = "let us be friends"},
        InvitationReply{.m_inviterId = 777, .m_invitedId = 12345, .m_inviterNickname = "Li", .m_nickname = "Zhang",
                        .m_account = "zhang3", .m_membership = 3, .m_faceIndex = 5, .m_online = 1, .m_answer = 1},
        DeleteFriend{.m_friendId = 777, .m_userId = 12345},
        EnemyListRequest{.m_userId = 12345},
        AddEnemy{.m_userId = 12345, .m_enemyId = 666},
        DeleteEnemy{.m_enemyId = 666, .m_userId = 12345},
        HallText{.m_text = "forwarded from the hall"},
        ProfileRequest{.m_userId = 12345, .m_profileUserId = 777},
        SetOwnState{.m_userId = 12345, .m_state = 1},
        FriendListReady{.m_userId = 12345},
        AddBack{.m_userId = 12345, .m_inviterId = 777, .m_inviterNickname = "Li", .m_inviterFaceIndex = 9,
                .m_inviterMembership = 1},
        PeerEndpointFromClient{.m_userId = 12345, .m_friendId = 777, .m_publicAddress = "203.0.113.5",
                               .m_publicPort = 40001},
        // server link, server -> client
        LoginReply{.m_result = 0, .m_listUserId = 12345, .m_account = "zhang3", .m_nickname = "Zhang",
                   .m_membership = 2, .m_faceIndex = 33, .m_friendListVersion = 41, .m_storedValue = 42,
                   .m_figureFlag = 1, .m_memberExpiry = 1900000000, .m_gender = 1, .m_storedText1 = "s1",
                   .m_storedText2 = "s2", .m_enemyListVersion = 43},
        FriendListReply{.m_version = 41, .m_friends = {Entry(777), Entry(778), Entry(779)}},
        FriendOnline{.m_friendId = 777, .m_nickname = "Li", .m_peerAddress = "198.51.100.7", .m_peerPort = 5000,
                     .m_online = 1, .m_extraText = "extra"},
        FriendUpdate{.m_friendId = 778, .m_nickname = "Wang", .m_peerAddress = "198.51.100.8", .m_peerPort = 5001,
                     .m_online = 0, .m_extraText = "more"},
        FriendOffline{.m_friendId = 777},
        FriendInvitation{.m_inviterId = 777, .m_invitedId = 12345, .m_inviterNickname = "Li", .m_targetName = "Zhang",
                         .m_inviterAccount = "li4", .m_inviterMembership = 1, .m_inviterFaceIndex = 8,
                         .m_inviterOnline = 1, .m_requestText = "hello"},
        InvitationResult{.m_unusedInviterId = 12345, .m_invitedId = 777, .m_unusedText = "x", .m_nickname = "Li",
                         .m_account = "li4", .m_membership = 3, .m_faceIndex = 70, .m_online = 1, .m_answer = 2},
        AddFriendResult{.m_result = 4},
        FriendRemoved{.m_unused = 99, .m_friendId = 777},
        EnemyListReply{.m_version = 43, .m_enemies = {Entry(666)}},
        OfflineMessages{.m_friendId = 777, .m_lines = {Line(777), Line(12345)}},
        SystemMessage{.m_text = "maintenance tonight"},
        ProfileReply{.m_unused1 = 1, .m_profileUserId = 777, .m_gender = 1, .m_account = "li4", .m_nickname = "Li",
                     .m_unused2 = 2, .m_figureFlag = 1, .m_faceIndex = 12, .m_membership = 2,
                     .m_memberExpiry = 1800000000},
        FriendState{.m_friendId = 777, .m_online = 1},
        VersionError{},
        FriendAdded{.m_unused = 5, .m_friendId = 777, .m_name = "Li", .m_membership = 1, .m_faceIndex = 22},
        PeerEndpointFromServer{.m_unused = 6, .m_friendId = 777, .m_address = "203.0.113.9", .m_port = 40002},
        GiftNotice{.m_unused = 7, .m_text = "a gift"},
        // both directions
        InstantMessage{.m_senderId = 12345, .m_receiverId = 777, .m_senderNickname = "Zhang", .m_text = "hi /:)",
                       .m_red = 255, .m_green = 10, .m_blue = 20, .m_textHeight = 240, .m_sequence = 3,
                       .m_senderFaceIndex = 44},
        LeaveMessage{.m_senderId = 12345, .m_addresseeId = 777, .m_senderNickname = "Zhang", .m_text = "call me",
                     .m_red = 1, .m_green = 2, .m_blue = 3, .m_textHeight = 180},
        MessageAck{.m_ackerId = 777, .m_senderId = 12345, .m_sequence = 3},
        PeerHello{.m_userId = 12345},
        // rendezvous datagram
        EndpointProbeFromClient{.m_friendId = 777},
        EndpointProbeFromRendezvous{.m_friendId = 777, .m_publicAddress = "203.0.113.5", .m_publicPort = 40001},
        // hall link
        HallHelloFromClient{},
        FriendIdList{.m_friendIds = {777, 778, 779}},
        EnemyIdList{.m_enemyIds = {666}},
        FriendAddedNotice{.m_friendId = 777},
        FriendRemovedNotice{.m_friendId = 778},
        EnemyRemovedNotice{.m_enemyId = 666},
        EnemyAddedNotice{.m_enemyId = 667},
        PendingMessagesNotice{.m_signalling = 1},
        HallHelloFromHall{.m_userId = 12345, .m_hallValue = 31337, .m_password = "secret"},
        HallAddFriend{.m_userId = 777, .m_name = "Li"},
        HallAddEnemy{.m_userId = 666, .m_faceIndex = 3, .m_membership = 1, .m_nickname = "Troll"},
        HallForwardText{.m_text = "from the hall"},
        HallExit{},
        HallShowWindow{},
    };
}

}  // namespace zq::test
