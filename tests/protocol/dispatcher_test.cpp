/*
 * Sends frames one at a time through CDispatcher and CHallDispatcher and checks the returned
 * DispatchResult together with what ran on the way. CDispatcher first settles whether a code may
 * arrive from its origin, then runs optional hooks, then the handler registered for the code, and
 * a hook may end the frame early. Several tests share Traced, whose hooks and handlers append
 * strings such as "sound 13", so comparing the whole trace proves both the order of the steps and
 * the absence of others. CHallDispatcher is tested with handlers alone, which take no origin.
 */
#include "protocol/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_test_util.h"
#include "protocol/hall_dispatcher.h"
#include "protocol/messages.h"

namespace zq {
namespace {

using test::FrameOf;
using test::Received;

constexpr int32_t kFriend = 777;
const CFrameOrigin kTcp = CFrameOrigin::ServerTcp();
// Connection 5 belongs to user 777. Without a peer check hook, a peer frame passes only if the
// user it names is this one.
const CFrameOrigin kFriendPeer = CFrameOrigin::Peer(5, kFriend);

// Every hook installed, each writing its step into a trace.
struct Traced {
    CDispatcher dispatcher;
    std::vector<std::string> trace;
    // What the filter hook answers; true ends an invitation with kDropped.
    bool dropInvitation = false;
    // What the queue hook answers; true ends the frame with kQueued before its handler runs.
    bool queue = false;

    // The hooks capture this, so a Traced must stay where it was built: a copy's dispatcher would
    // still write into the first object's trace.
    Traced() {
        dispatcher.SetConversationRecorder([this](CPackage& f, const CFrameOrigin&) { Note("record", f); });
        dispatcher.SetInvitationFilter([this](CPackage& f, const CFrameOrigin&) {
            Note("filter", f);
            return dropInvitation;
        });
        dispatcher.SetMessageSound([this](CPackage& f, const CFrameOrigin&) { Note("sound", f); });
        dispatcher.SetShouldQueue([this](CPackage& f, const CFrameOrigin&) {
            Note("queue", f);
            return queue;
        });
        for (uint32_t code : {1u, 6u, 13u, 14u, 16u, 19u, 21u, 25u, 700u, 999u})
            dispatcher.Register(code, [this](CPackage& f, const CFrameOrigin&) { Note("handle", f); });
    }
    void Note(const char* step, CPackage& f) { trace.push_back(std::string(step) + " " + std::to_string(f.Code())); }
};

// Builds a code 13 message in which only the sender varies, since that is the field a peer
// connection is checked against.
InstantMessage Line(int32_t sender) {
    return {.m_senderId = sender, .m_receiverId = 1, .m_senderNickname = "n", .m_text = "t", .m_sequence = 1};
}

TEST(CDispatcher, RunsTheStepsInOrder) {
    Traced t;
    struct Case {
        std::unique_ptr<CPackage> frame;
        std::vector<std::string> expected;
    };
    // Messages (13, 14, 16) are recorded and sounded before the queue is asked, an invitation (6)
    // passes the filter instead, and a login reply (1) meets only the queue. The filter must not
    // show up for messages, nor the recorder for invitations.
    Case cases[] = {
        {Received(Line(kFriend)), {"record 13", "sound 13", "queue 13", "handle 13"}},
        {Received(OfflineMessages{}), {"record 14", "sound 14", "queue 14", "handle 14"}},
        {Received(LeaveMessage{}), {"record 16", "sound 16", "queue 16", "handle 16"}},
        {Received(FriendInvitation{}), {"filter 6", "queue 6", "handle 6"}},
        {Received(LoginReply{}), {"queue 1", "handle 1"}},
    };
    for (Case& c : cases) {
        // One Traced serves all cases, so the steps of the previous frame have to go first.
        t.trace.clear();
        EXPECT_EQ(t.dispatcher.Dispatch(*c.frame, kTcp), DispatchResult::kHandled);
        EXPECT_EQ(t.trace, c.expected);
    }
}

TEST(CDispatcher, DuplicateInvitationStopsBeforeTheQueueAndQueueingBeforeTheHandler) {
    Traced t;
    t.dropInvitation = true;
    auto invitation = Received(FriendInvitation{});
    EXPECT_EQ(t.dispatcher.Dispatch(*invitation, kTcp), DispatchResult::kDropped);
    EXPECT_EQ(t.trace, (std::vector<std::string>{"filter 6"}));

    t.trace.clear();
    t.queue = true;
    auto line = Received(Line(kFriend));
    // Recording and sound come before the queue's answer, so a queued line has already been
    // through both although its handler has not run.
    EXPECT_EQ(t.dispatcher.Dispatch(*line, CFrameOrigin::ServerUdp(3)), DispatchResult::kQueued);
    EXPECT_EQ(t.trace, (std::vector<std::string>{"record 13", "sound 13", "queue 13"}));
}

TEST(CDispatcher, WorksWithoutHooks) {
    CDispatcher d;
    auto line = Received(Line(kFriend));
    // Missing hooks let a frame pass, but a known code with no handler still ends as kIgnored
    // rather than as an error.
    EXPECT_EQ(d.Dispatch(*line, kTcp), DispatchResult::kIgnored);
    int handled = 0;
    d.Register(13, [&](CPackage& f, const CFrameOrigin& origin) {
        EXPECT_EQ(InstantMessage::Decode(f).m_senderId, kFriend);
        EXPECT_EQ(origin, kTcp);
        ++handled;
    });
    EXPECT_EQ(d.Dispatch(*line, kTcp), DispatchResult::kHandled);
    EXPECT_EQ(handled, 1);
}

TEST(CDispatcher, ADecodingErrorEndsOnlyThatFrame) {
    CDispatcher d;
    std::vector<int32_t> seen;
    d.Register(13, [&](CPackage& f, const CFrameOrigin&) {
        // Reads from the frame's start wherever the read position was left before.
        f.Rewind();
        seen.push_back(f.ReadU32());  // done before the failing read: stays done
        InstantMessage::Decode(f);
        seen.push_back(0);
    });
    // The first four bytes are a little-endian 9, which the handler stores. The two bytes after it
    // are too few for the rest of the message, so Decode throws and the 0 is not appended.
    auto shortFrame = FrameOf(13, {9, 0, 0, 0, 1, 0});
    auto whole = Received(Line(kFriend));
    EXPECT_EQ(d.Dispatch(*shortFrame, kTcp), DispatchResult::kFailed);
    EXPECT_EQ(d.Dispatch(*whole, kTcp), DispatchResult::kHandled);
    EXPECT_EQ(seen, (std::vector<int32_t>{9, kFriend, 0}));

    // A hook's failure is caught the same way.
    d.SetConversationRecorder([](CPackage& f, const CFrameOrigin&) { OfflineMessages::Decode(f); });
    // No handler is registered for 14, which alone would give kIgnored; kFailed therefore shows
    // that the recorder ran and its exception was turned into a result.
    auto offline = FrameOf(14, {5, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(d.Dispatch(*offline, kTcp), DispatchResult::kFailed);
}

TEST(CDispatcher, UnknownCodesAreIgnoredWithoutAnyStep) {
    Traced t;  // it even registers handlers for 19, 25 and 999
    // A registered handler does not make a code known: 19, 25 and 999 have one in Traced and are
    // refused just like 0, 600 and 900, which have none.
    for (uint32_t code : {0u, 19u, 25u, 600u, 900u, 999u}) {
        SCOPED_TRACE(code);
        auto frame = FrameOf(code, {1, 2, 3, 4});
        EXPECT_EQ(t.dispatcher.Dispatch(*frame, kTcp), DispatchResult::kIgnored);
        EXPECT_EQ(t.dispatcher.Dispatch(*frame, kFriendPeer), DispatchResult::kIgnored);
    }
    EXPECT_TRUE(t.trace.empty());
}

TEST(CDispatcher, PeerConnectionsCarryOnlyTheirCodesFromTheirUser) {
    Traced t;
    struct Case {
        const char* name;
        std::unique_ptr<CPackage> frame;
        CFrameOrigin origin;
        DispatchResult expected;
    };
    // The ack that names another user carries 777 as its sender, so it passes only if the wrong
    // field is compared: the acker is what counts. The two-byte frame fails instead of being
    // ignored because the user has to be read before he can be compared.
    Case cases[] = {
        {"line from the connection's user", Received(Line(kFriend)), kFriendPeer, DispatchResult::kHandled},
        {"ack from the connection's user", Received(MessageAck{.m_ackerId = kFriend}), kFriendPeer,
         DispatchResult::kHandled},
        {"hello from the connection's user", Received(PeerHello{.m_userId = kFriend}), kFriendPeer,
         DispatchResult::kHandled},
        {"line naming another sender", Received(Line(778)), kFriendPeer, DispatchResult::kIgnored},
        {"ack naming another user", Received(MessageAck{.m_ackerId = 1, .m_senderId = kFriend}), kFriendPeer,
         DispatchResult::kIgnored},
        {"server code on a peer", Received(LoginReply{.m_listUserId = kFriend}), kFriendPeer,
         DispatchResult::kIgnored},
        {"invitation on a peer", Received(FriendInvitation{.m_inviterId = kFriend}), kFriendPeer,
         DispatchResult::kIgnored},
        {"connection without a user", Received(Line(kFriend)), CFrameOrigin::Peer(6, std::nullopt),
         DispatchResult::kIgnored},
        {"hello on the server link", Received(PeerHello{.m_userId = kFriend}), kTcp, DispatchResult::kIgnored},
        {"hello on the UDP server link", Received(PeerHello{.m_userId = kFriend}), CFrameOrigin::ServerUdp(3),
         DispatchResult::kIgnored},
        {"peer frame too short to name a user", FrameOf(13, {1, 0}), kFriendPeer, DispatchResult::kFailed},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.trace.clear();
        EXPECT_EQ(t.dispatcher.Dispatch(*c.frame, c.origin), c.expected);
        if (c.expected != DispatchResult::kHandled) {
            EXPECT_TRUE(t.trace.empty());  // a refused frame reaches no step, not even the recording
        }
    }
}

TEST(CDispatcher, PeerCheckHookDecides) {
    CDispatcher d;
    d.Register(13, [](CPackage&, const CFrameOrigin&) {});
    std::vector<std::pair<uint32_t, int32_t>> asked;
    // The hook replaces the built-in comparison in both directions. It lets 42 in on connection 9,
    // which has no user, and refuses 777 on connection 5, whose user is 777.
    d.SetPeerCheck([&](const CFrameOrigin& origin, int32_t named) {
        asked.emplace_back(origin.m_connection, named);
        return named == 42;
    });
    auto from42 = Received(Line(42));
    auto fromFriend = Received(Line(kFriend));
    EXPECT_EQ(d.Dispatch(*from42, CFrameOrigin::Peer(9, std::nullopt)), DispatchResult::kHandled);
    EXPECT_EQ(d.Dispatch(*fromFriend, kFriendPeer), DispatchResult::kIgnored);
    EXPECT_EQ(d.Dispatch(*fromFriend, kTcp), DispatchResult::kHandled);  // not asked for the server link
    EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, int32_t>>{{9, 42}, {5, kFriend}}));
}

TEST(CHallDispatcher, HandsTheHallsCodesToTheirHandlers) {
    CHallDispatcher d;
    std::vector<uint32_t> handled;
    // Every code from 600 to 612 gets a handler, so the codes ignored below are refused by the
    // dispatcher itself and not for want of a handler.
    for (uint32_t code = 600; code <= 612; ++code)
        d.Register(code, [&handled](CPackage& f) { handled.push_back(f.Code()); });
    d.Register(999, [&handled](CPackage& f) { handled.push_back(f.Code()); });

    // Starts one below and ends one above the registered range, so both edges are tried as well.
    for (uint32_t code = 599; code <= 613; ++code) {
        auto frame = FrameOf(code, {});
        const bool fromHall = code == 600 || code == 603 || code == 605 || code == 609 || code == 610 || code == 612;
        EXPECT_EQ(d.Dispatch(*frame), fromHall ? DispatchResult::kHandled : DispatchResult::kIgnored) << code;
    }
    auto unknown = FrameOf(999, {});
    EXPECT_EQ(d.Dispatch(*unknown), DispatchResult::kIgnored);
    EXPECT_EQ(handled, (std::vector<uint32_t>{600, 603, 605, 609, 610, 612}));
}

TEST(CHallDispatcher, ADecodingErrorEndsOnlyThatFrame) {
    CHallDispatcher d;
    std::vector<int32_t> users;
    d.Register(600, [&](CPackage& f) { users.push_back(HallHelloFromHall::Decode(f).m_userId); });
    auto shortHello = FrameOf(600, {1, 0, 0, 0, 2, 0, 0, 0, 5, 0});  // password count 5, no bytes
    auto hello = Received(HallHelloFromHall{.m_userId = 12345, .m_hallValue = 1, .m_password = "pw"});
    EXPECT_EQ(d.Dispatch(*shortHello), DispatchResult::kFailed);
    EXPECT_EQ(d.Dispatch(*hello), DispatchResult::kHandled);
    // Decode throws before push_back is reached, so user 1 of the short frame leaves no trace and
    // the next frame is handled normally.
    EXPECT_EQ(users, (std::vector<int32_t>{12345}));
}

}  // namespace
}  // namespace zq
