// Chat-line delivery inside a real signed-in CMainDlg: routing and acknowledgement of sent lines, the
// one-minute check, recording, queueing and opening of incoming items.

#include "buddy/delivery.h"

#include "tests/buddy/chat_session_fixture.h"
#include "ui/shell/friend_tree.h"

namespace zq::test {
namespace {

constexpr int32_t kFriend = 501;

class DeliveryTest : public ChatSessionTest {};

// The direct route needs three things at once: a connection, a nonzero online flag and no offline
// notice waiting out its delay. Each row after the first takes away one of them, and the line must
// then go through the server.
TEST_F(DeliveryTest, SentLineGoesOnThePeerConnectionOnlyWhenConnectedAndShownOnline) {
    struct Case {
        const char* name;
        bool connectPeer;
        uint8_t online;
        bool pendingOffline;
        bool viaPeer;
    };
    // The order of rows matters. The first row connects the peer and the connection stays up for
    // the rest, so the last row has to move the friend to another port to be without one.
    const Case cases[] = {
        {"connected and online", true, 1, false, true},
        {"connected but online flag 0", true, 0, false, false},
        {"online with a delayed offline notice", true, 1, true, false},
        {"no peer connection", false, 1, false, false},
    };
    int32_t expectedSequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with a new record, so the flag or port changed by the row before does
        // not carry over.
        dlg.Tree().ClearFriends();
        CFriendInfo* record = AddFriend(kFriend, "阿强", 4, c.online);
        if (c.connectPeer && !dlg.Channel().FindConnection("127.0.0.1", peer.LocalPort())) ConnectPeer();
        if (!c.connectPeer) record->m_peerPort = peer.LocalPort() + 1;  // an endpoint without a connection
        if (c.pendingOffline) dlg.Tree().SetFriendOnline(kFriend, 0);
        EXPECT_EQ(record->m_online, c.online);  // the delay keeps the row online until the send
        // Lets frames still under way arrive before both vectors are cleared; otherwise they would
        // be counted as this row's.
        Tick(2);
        toServer.clear(), toPeer.clear();

        dlg.Delivery().SendInstantMessage(kFriend, Utf8ToGbk("你好"), 1, 2, 3, 180);
        // One counter serves both routes, so the four rows expect 1, 2, 3 and 4 whichever way each
        // line goes.
        ++expectedSequence;
        Tick(3);
        const auto& target = c.viaPeer ? toPeer : toServer;
        const auto& other = c.viaPeer ? toServer : toPeer;
        // Exactly one frame may have reached the target. The assertion also guards the front()
        // below against an empty vector.
        ASSERT_EQ(Codes(target), std::vector<uint32_t>{msgcode::kInstantMessage});
        EXPECT_EQ(std::count(Codes(other).begin(), Codes(other).end(), msgcode::kInstantMessage), 0);
        const InstantMessage sent = InstantMessage::Decode(*target.front());
        // The nickname and the final 3 are the user's own, as the login reply in SetUp gave them;
        // colour and height are the arguments of the send.
        EXPECT_EQ(sent, (InstantMessage{kUser, kFriend, Utf8ToGbk("小明"), Utf8ToGbk("你好"), 1, 2, 3, 180,
                                        expectedSequence, 3}));
        // Sending applies the delayed notice: the row that still read online before the send is
        // offline after it.
        if (c.pendingOffline) {
            EXPECT_EQ(dlg.Tree().FindFriend(kFriend)->m_online, 0);
        }
    }
    // No line was acknowledged, so all are still pending, oldest first. The front one went over
    // the peer connection, which shows that direct lines wait for an acknowledgement too.
    EXPECT_EQ(dlg.Delivery().PendingMessages().front()->m_sequence, 1);  // the first line of the process

    // A user in neither list: nothing sent, nothing pending.
    const size_t pending = dlg.Delivery().PendingMessages().size();
    toServer.clear();
    dlg.Delivery().SendInstantMessage(999, "x", 0, 0, 0, 180);
    Tick(3);
    EXPECT_TRUE(toServer.empty());
    EXPECT_EQ(dlg.Delivery().PendingMessages().size(), pending);
}

TEST_F(DeliveryTest, UnacknowledgedLineIsReportedOnceAfterMoreThanSixtySeconds) {
    AddFriend(kFriend, "阿强", 4, 0);
    CChatDlg* window = dlg.ChatWindows().OpenChatWindow(kFriend);
    ASSERT_TRUE(window);
    CRecordingChatView& view = *ChatView(kFriend);
    // Removes whatever opening the window displayed, so the counts below cover reports alone.
    view.lines.clear();

    dlg.Delivery().SendInstantMessage(kFriend, "acked", 0, 0, 0, 180);      // sequence 1
    dlg.Delivery().SendInstantMessage(kFriend, "first", 0, 0, 0, 180);      // 2
    dlg.Delivery().SendInstantMessage(kFriend, "second", 0, 0, 0, 180);     // 3
    window->OnCancel();  // hidden: the report shows it again
    ports.loop.Advance(59000);
    // The sender is the friend and the receiver this user, the reverse of the line itself; 1 is
    // the sequence of "acked". That line leaves the pending list and is missing from the report.
    MessageAck ack{kFriend, kUser, 1};
    EXPECT_EQ(Arrives(*ack.Encode()), DispatchResult::kHandled);
    EXPECT_EQ(Arrives(*ack.Encode()), DispatchResult::kHandled);  // a second acknowledgement changes nothing
    ports.loop.Advance(1000);  // 60 s
    EXPECT_TRUE(view.lines.empty());
    ports.loop.Advance(1000);  // 61 s: timer 8 reports both, oldest first
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[0].body, Utf8ToGbk("\r\n您发的\r\n[first]\r\n消息对方可能没有收到，请重发一次"));
    EXPECT_EQ(view.lines[1].body, Utf8ToGbk("\r\n您发的\r\n[second]\r\n消息对方可能没有收到，请重发一次"));
    EXPECT_EQ(view.lines[0].header, "");
    // The report has a style of its own, height 190 in blue, not the 180 and black the lines were
    // sent with.
    EXPECT_EQ(view.lines[0].style.m_height, 190);
    EXPECT_EQ(view.lines[0].style.m_colour, (SkinRgb{0, 0, 255}));
    EXPECT_TRUE(view.visible);
    EXPECT_TRUE(dlg.Delivery().PendingMessages().empty());
    ports.loop.Advance(120000);
    EXPECT_EQ(view.lines.size(), 2u);  // one report per line

    // An undelivered line to a friend without a window is dropped silently.
    AddFriend(600, "无窗", 1, 0);
    dlg.Delivery().SendInstantMessage(600, "lost", 0, 0, 0, 180);
    // Past the limit again, but the report opens no window: the line just leaves the pending list.
    ports.loop.Advance(62000);
    EXPECT_TRUE(dlg.Delivery().PendingMessages().empty());
    EXPECT_EQ(dlg.ChatWindows().Find(600), nullptr);
}

// Recording and showing are separate steps. A line for a hidden window enters the history on
// arrival and waits in the unread queue; the click displays it without recording it again.
TEST_F(DeliveryTest, ThreeQueuedLinesAreRecordedAtOnceAndOneClickShowsThemInOrder) {
    AddFriend(kFriend, "阿强", 4, 0);
    for (int i = 1; i <= 3; ++i) {
        const std::string text = "line " + std::to_string(i);
        // Sequences run 41, 42, 43, so the second acknowledgement below must carry 42.
        EXPECT_EQ(Arrives(*Im(kFriend, "阿强", text.c_str(), 40 + i)), DispatchResult::kQueued);
    }
    CChatDlg* window = dlg.ChatWindows().Find(kFriend);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->IsVisible());  // made hidden by the recording
    ASSERT_EQ(window->History().size(), 3u);
    EXPECT_EQ(window->History()[2].m_text, "line 3");
    EXPECT_EQ(window->History()[2].m_senderId, kFriend);
    EXPECT_EQ(dlg.Delivery().UnreadQueue().Size(), 3u);
    EXPECT_TRUE(dlg.Tray().Animating());
    // Face 4 is from the friend's record; the frame itself carries 7.
    EXPECT_EQ(dlg.Tray().IconList(), (std::vector<TrayIcon>{TrayIcon::Face(4), TrayIcon::Resource(195)}));
    EXPECT_EQ(dlg.Tray().DefaultIcon(), TrayIcon::Resource(248));
    // Each line was acknowledged to the server whether shown or queued.
    Tick(3);
    ASSERT_EQ(Codes(toServer), (std::vector<uint32_t>(3, msgcode::kMessageAck)));
    EXPECT_EQ(MessageAck::Decode(*toServer[1]), (MessageAck{kUser, kFriend, 42}));
    ASSERT_TRUE(ports.loop.PumpUntil([&] { return hall.WaitReadable(0); }));
    // One notice with value 1 for each queued line, not just for the first.
    EXPECT_EQ(HallFrames(), (std::vector<int>{1, 1, 1}));

    dlg.OnTrayNotify();  // the left click while logged in
    EXPECT_EQ(Bodies(kFriend), (std::vector<std::string>{"line 1", "line 2", "line 3"}));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(dlg.Delivery().UnreadQueue().Empty());
    EXPECT_FALSE(dlg.Tray().Animating());
    ASSERT_TRUE(ports.loop.PumpUntil([&] { return hall.WaitReadable(0); }));
    const std::vector<int> notices = HallFrames();
    ASSERT_FALSE(notices.empty());
    // Only the last notice counts: it must be 0 once the queue is empty, whatever was sent on the
    // way there.
    EXPECT_EQ(notices.back(), 0);
    EXPECT_EQ(window->History().size(), 3u);  // showing records nothing more

    // Now visible: the next line is shown at once.
    EXPECT_EQ(Arrives(*Im(kFriend, "阿强", "line 4", 44)), DispatchResult::kHandled);
    EXPECT_EQ(Bodies(kFriend).back(), "line 4");
}

// Sender 777 is in neither list. The line is recorded and queued like a friend's, but the tray has
// no friend's face to show and uses its default icon 248, and no acknowledgement reaches the
// server.
TEST_F(DeliveryTest, StrangerLineIsRecordedQueuedAndShownButNotAcknowledged) {
    EXPECT_EQ(Arrives(*Im(777, "路人", "hi", 5)), DispatchResult::kQueued);
    ASSERT_TRUE(dlg.ChatWindows().Find(777));
    EXPECT_EQ(dlg.ChatWindows().Find(777)->History().size(), 1u);
    EXPECT_EQ(dlg.Tray().IconList(), (std::vector<TrayIcon>{TrayIcon::Resource(248), TrayIcon::Resource(195)}));
    Tick(3);
    EXPECT_TRUE(toServer.empty());
    // The hot key opens the waiting line just as the tray click does for a friend's.
    dlg.OnHotKey();
    EXPECT_EQ(Bodies(777), std::vector<std::string>{"hi"});
}

TEST_F(DeliveryTest, QueueingDecisionByCode) {
    AddFriend(kFriend, "阿强", 4);
    auto enemy = std::make_unique<CFriendInfo>();
    enemy->m_userId = 900;
    dlg.Tree().AddEnemy(enemy);
    struct Case {
        const char* name;
        std::unique_ptr<CPackage> frame;
        bool queued;
    };
    // Filled with push_back because a row owns its frame through a unique_ptr, and a braced list
    // would have to copy the rows.
    std::vector<Case> cases;
    cases.push_back({"invitation", FriendInvitation{321, kUser}.Encode(), true});
    cases.push_back({"invitation from the blacklist", FriendInvitation{900, kUser}.Encode(), false});
    cases.push_back({"invitation result", InvitationResult{}.Encode(), true});
    cases.push_back({"offline messages", OfflineMessages{kFriend, {}}.Encode(), true});
    cases.push_back({"system message", SystemMessage{"s"}.Encode(), true});
    cases.push_back({"gift notice", GiftNotice{0, "g"}.Encode(), true});
    // No window is open for the friend yet, so the message has to wait; the end of the test
    // repeats the case with a visible one.
    cases.push_back({"leave message, window hidden", LeaveMessage{kFriend, kUser, "n", "t"}.Encode(), true});
    cases.push_back({"friend offline", FriendOffline{kFriend}.Encode(), false});
    cases.push_back({"acknowledgement", MessageAck{kFriend, kUser, 9}.Encode(), false});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPackage& frame = *c.frame;
        frame.Finish();
        // Only the decision is asked for. Nothing is dispatched, so no row leaves anything in the
        // queue or in a history, and the single history entry checked at the end stays exact.
        EXPECT_EQ(dlg.Delivery().ShouldQueue(frame, CFrameOrigin::ServerTcp()), c.queued);
    }
    // The leave message of a friend whose window is visible is shown at once.
    dlg.ChatWindows().OpenChatWindow(kFriend);
    EXPECT_EQ(Arrives(*LeaveMessage{kFriend, kUser, Utf8ToGbk("阿强"), "left", 9, 9, 9, 180}.Encode()),
              DispatchResult::kHandled);
    EXPECT_EQ(Bodies(kFriend), std::vector<std::string>{"left"});
    EXPECT_EQ(dlg.ChatWindows().Find(kFriend)->History().size(), 1u);
}

// Three items of different kinds wait, and each call opens one. The tray always signals the item
// now at the head: 248 for the invitation, then a face for the stored lines, then 243 for the
// gift.
TEST_F(DeliveryTest, OpeningTheHeadKeepsTheTraySignallingTheNext) {
    AddFriend(kFriend, "阿强", 4);
    EXPECT_EQ(Arrives(*FriendInvitation{321, kUser, "inviter"}.Encode()), DispatchResult::kQueued);
    EXPECT_TRUE(dlg.Delivery().HasQueuedInvitationFrom(321));
    EXPECT_FALSE(dlg.Delivery().HasQueuedInvitationFrom(322));
    // The final 9 is the face the tray shows when this item is at the head, although the friend's
    // record says 4.
    OfflineLine line{kFriend, kUser, Utf8ToGbk("阿强"), 0, "stored", 0, 0, 0, 180, 9};
    // Both lines form a single queue entry, so one OpenNextUnread shows the two of them.
    EXPECT_EQ(Arrives(*OfflineMessages{kFriend, {line, line}}.Encode()), DispatchResult::kQueued);
    EXPECT_EQ(Arrives(*GiftNotice{0, "gift"}.Encode()), DispatchResult::kQueued);
    EXPECT_EQ(dlg.Tray().IconList(), (std::vector<TrayIcon>{TrayIcon::Resource(248), TrayIcon::Resource(195)}));

    dlg.Delivery().OpenNextUnread();  // the invitation
    EXPECT_FALSE(dlg.Delivery().HasQueuedInvitationFrom(321));
    EXPECT_TRUE(dlg.Tray().Animating());
    EXPECT_EQ(dlg.Tray().IconList(), (std::vector<TrayIcon>{TrayIcon::Face(9), TrayIcon::Resource(195)}));
    dlg.Delivery().OpenNextUnread();  // the stored lines, each shown in the friend's window
    EXPECT_EQ(Bodies(kFriend), (std::vector<std::string>{"stored", "stored"}));
    EXPECT_EQ(dlg.ChatWindows().Find(kFriend)->History().size(), 2u);
    EXPECT_EQ(dlg.Tray().IconList(), (std::vector<TrayIcon>{TrayIcon::Resource(243), TrayIcon::Resource(195)}));
    // Opens the gift, the last item; with nothing left to signal the animation ends.
    dlg.Delivery().OpenNextUnread();
    EXPECT_FALSE(dlg.Tray().Animating());
    dlg.Delivery().OpenNextUnread();  // nothing waits: stop and tell the hall again
    EXPECT_FALSE(dlg.Tray().Animating());
}

// A visible window takes the line at once even in message mode, but has to change mode first,
// which adds 130 to its height and brings up the display area the line is written to.
TEST_F(DeliveryTest, LineForAWindowInMessageModeSwitchesItToChatModeFirst) {
    AddFriend(kFriend, "阿强", 4);
    CChatDlg* window = dlg.ChatWindows().OpenLeaveMessageWindow(kFriend);
    ASSERT_TRUE(window);
    // Taken before the line arrives, since the switch changes the height.
    const int messageHeight = ChatView(kFriend)->window.Height();
    EXPECT_EQ(Arrives(*Im(kFriend, "阿强", "hello", 1)), DispatchResult::kHandled);  // visible: at once
    EXPECT_EQ(window->Mode(), CChatDlg::kChatMode);
    EXPECT_EQ(ChatView(kFriend)->window.Height(), messageHeight + 130);
    EXPECT_TRUE(ChatView(kFriend)->displayShown);
    EXPECT_EQ(Bodies(kFriend), std::vector<std::string>{"hello"});
    // Height and colour are those Im puts into the frame, so an incoming line keeps its sender's
    // style.
    EXPECT_EQ(ChatView(kFriend)->lines[0].style.m_height, 240);
    EXPECT_EQ(ChatView(kFriend)->lines[0].style.m_colour, (SkinRgb{1, 2, 3}));
    EXPECT_TRUE(ports.loop.HasTimer(window, CChatDlg::kFlashTimer));
}

}  // namespace
}  // namespace zq::test
