// Friend requests on a logged-in client: the confirmation, invitations and their windows, answers, results
// and additions, against a UDP channel playing the server and the real hall library playing the hall.

#include "protocol/friend_requests.h"

#include <gtest/gtest.h>

#include "platform/gbk_text.h"
#include "protocol/friend_info.h"
#include "protocol/messages.h"
#include "ui/messaging/add_friend_dlg.h"
#include "support/logged_in_client.h"
#include "ui/shell/friend_tree.h"

namespace zq {
namespace {

using test::CLoggedInClient;
using test::First;
constexpr int32_t kUser = CLoggedInClient::kUser;

// Every test starts from a finished login with its traffic dropped, then drives the client through
// hall frames, server frames or direct handler calls. It reads back what the windows recorded and
// what was sent.
class FriendRequests : public ::testing::Test {
protected:
    void SetUp() override {
        LoginReply reply;
        reply.m_account = "me";
        reply.m_nickname = "Me";
        // Membership 2 and face 9 differ from each other and from the online flag 1, so the
        // expected frames below can tell the three apart. The account "me" and nickname "Me"
        // differ only in case, for the same purpose.
        reply.m_membership = 2;
        reply.m_faceIndex = 9;
        client.Login(reply);
        // The login itself sends frames. Left in place, they would break the checks that nothing
        // was sent and those that list the exact codes.
        client.Clear();
    }
    CFriendTree& Tree() { return client.Dlg().Tree(); }
    test::CRecordingRequestViews& Views() { return client.Ports().requestViews; }
    // Builds an invitation whose account follows from the id, so 801 gives "inv801". The numbers
    // after it are membership 1, face 5 and online 1, and the tests look for them again in the
    // answers.
    static FriendInvitation Invitation(int32_t inviter, const char* text) {
        return {inviter, kUser, "Inviter", "Me", "inv" + std::to_string(inviter), 1, 5, 1, text};
    }

    CLoggedInClient client;
};

TEST_F(FriendRequests, TheConfirmationSendsTheRequestAndIsReusedPerTarget) {
    HallAddFriend own{kUser, "me"};
    // A hall request that names the user himself opens no window.
    client.HallSends(*own.Encode());
    EXPECT_TRUE(Views().addFriendViews.empty());

    HallAddFriend ask{700, "Target"};
    client.HallSends(*ask.Encode());
    ASSERT_EQ(Views().addFriendViews.size(), 1u);
    test::CRecordingAddFriendView& view = *Views().addFriendViews[0];
    EXPECT_EQ(view.creates, 1);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(GbkToUtf8(view.title), "蓝鸽添加好友");
    EXPECT_EQ(GbkToUtf8(view.dlg->StripText()), "你将添加 Target 为好友");
    // Control 1024 is the edit holding the request text. It has the focus as soon as the window is
    // shown.
    EXPECT_EQ(view.focused, 1024);
    EXPECT_GE(client.Ports().window.fronts, 1);

    view.texts[1024] = "hello";
    // Command 1 reads the edit, sends the request, then hides the window and empties the edit. The
    // emptying matters because the same window serves the next request to this target.
    view.dlg->OnCommand(1);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.texts[1024], "");
    const FriendRequest sent = First<FriendRequest>(client.TakeServerFrames());
    // The ids run sender first, then target, and the names follow in the same order. The 2 and 9
    // come from the login reply in SetUp and the 1 is the online flag.
    const FriendRequest expected{kUser, 700, "Me", "Target", "me", 2, 9, 1, "hello"};
    EXPECT_EQ(sent, expected);

    // The same target again: the window is reused with the new name; another target gets its own.
    HallAddFriend again{700, "Renamed"};
    client.HallSends(*again.Encode());
    EXPECT_EQ(Views().addFriendViews.size(), 1u);
    EXPECT_EQ(view.creates, 1);
    EXPECT_EQ(view.dlg->TargetName(), "Renamed");
    EXPECT_TRUE(view.visible);
    HallAddFriend other{701, "Other"};
    client.HallSends(*other.Encode());
    EXPECT_EQ(Views().addFriendViews.size(), 2u);
    // Windows are found by target id, so 701 leads to the second window while the one for 700
    // stays open.
    EXPECT_EQ(client.Dlg().Requests().FindAddFriendWindow(701)->TargetId(), 701);
}

TEST_F(FriendRequests, ARequestTextWithCharactersGbkLacksIsMarkedAndSentOnlyWhenTheUserSaysSo) {
    HallAddFriend ask{700, "Target"};
    client.HallSends(*ask.Encode());
    ASSERT_EQ(Views().addFriendViews.size(), 1u);
    test::CRecordingAddFriendView& view = *Views().addFriendViews[0];
    test::CRecordingNotices& notices = client.Ports().notices;

    view.typedUtf8 = "加我😀";
    notices.confirmAnswer = 2;
    // Showing the window already focused the edit. Resetting the record makes the later focus
    // check prove that the declined confirmation puts the focus back.
    view.focused = 0;
    view.dlg->OnCommand(CAddFriendDlg::kOkId);
    ASSERT_EQ(notices.confirmations.size(), 1u);
    EXPECT_EQ(GbkToUtf8(notices.confirmations[0]), "附言中标出的字符无法发送，对方将看到“?”，是否仍然发送");
    // The range counts UTF-8 bytes, end excluded: the two Chinese characters take 3 bytes each, so
    // the emoji starts at 6, and its own 4 bytes end at 10.
    EXPECT_EQ(view.marks[CAddFriendDlg::kMessageEditId], (std::vector<TextRange>{{6, 10}}));
    EXPECT_TRUE(view.visible);  // still open, the text kept for editing
    EXPECT_EQ(view.focused, CAddFriendDlg::kMessageEditId);
    EXPECT_TRUE(client.TakeServerFrames().empty());

    notices.confirmAnswer = 1;
    // The text is still the one typed above. With answer 1 it goes out, and the whole four-byte
    // emoji becomes a single "?".
    view.dlg->OnCommand(CAddFriendDlg::kOkId);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(First<FriendRequest>(client.TakeServerFrames()).m_requestText, Utf8ToGbk("加我") + "?");
}

TEST_F(FriendRequests, AnInvitationFromTheBlacklistIsRefusedAtOnceWithoutAWindow) {
    auto enemy = std::make_unique<CFriendInfo>();
    enemy->m_userId = 800;
    Tree().AddEnemy(enemy);
    client.ServerSends(*Invitation(800, "hi").Encode());
    EXPECT_TRUE(Views().inviteViews.empty());
    const InvitationReply reply = First<InvitationReply>(client.TakeServerFrames());
    // The ids stay as in the invitation, inviter first, though the reply travels the other way.
    // The own account, membership and face follow, then online 1 and the answer 0, which refuses.
    const InvitationReply expected{800, kUser, "Inviter", "Me", "me", 2, 9, 1, 0};
    EXPECT_EQ(reply, expected);
}

TEST_F(FriendRequests, InvitationWindowsAreIgnoredWhileVisibleAndRefilledWhenHidden) {
    CFriendRequests& requests = client.Dlg().Requests();
    requests.OnFriendInvitation(*Invitation(801, "first").Encode());
    ASSERT_EQ(Views().inviteViews.size(), 1u);
    test::CRecordingInviteView& view = *Views().inviteViews[0];
    EXPECT_TRUE(requests.InvitationWindowVisible(801));
    // The account line has two spaces before it and one after, then comes an empty line and the
    // request text indented by four spaces.
    EXPECT_EQ(GbkToUtf8(view.texts[1024]), "  用户名：inv801 \r\n\r\n    first");
    EXPECT_EQ(GbkToUtf8(view.dlg->InviterLine()), "Inviter 邀请您成为他的好友");

    requests.OnFriendInvitation(*Invitation(801, "second").Encode());
    // A second invitation from the same user neither replaces the text being read nor shows the
    // window again, so the answer given belongs to the invitation on screen.
    EXPECT_EQ(view.dlg->Invitation().m_requestText, "first");
    EXPECT_EQ(view.shows, 1);

    view.dlg->OnCommand(2);  // refuse
    EXPECT_FALSE(requests.InvitationWindowVisible(801));
    // Refusing only hid the window. The next invitation fills that same one, which is why there is
    // still one view and one creation.
    requests.OnFriendInvitation(*Invitation(801, "third").Encode());
    EXPECT_EQ(Views().inviteViews.size(), 1u);
    EXPECT_EQ(view.creates, 1);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(GbkToUtf8(view.texts[1024]), "  用户名：inv801 \r\n\r\n    third");
}

TEST_F(FriendRequests, AcceptSendsTheReplyThenAddBackAndClosingRefuses) {
    CFriendRequests& requests = client.Dlg().Requests();
    requests.OnFriendInvitation(*Invitation(802, "x").Encode());
    test::CRecordingInviteView& view = *Views().inviteViews[0];
    view.dlg->OnCommand(1);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.texts[1024], "");
    // The reply has to leave before the add-back. Reading the codes does not consume the frames,
    // so they can still be taken below.
    EXPECT_EQ(client.ServerCodes(), (std::vector<uint32_t>{msgcode::kInvitationReply, msgcode::kAddBack}));
    const auto sent = client.TakeServerFrames();
    EXPECT_EQ(First<InvitationReply>(sent).m_answer, 1);
    // Here the face index 5 comes before the membership 1, the reverse of their order in the
    // invitation. Both are plain integers, so the compiler would not notice a swap.
    const AddBack expected{kUser, 802, "Inviter", 5, 1};
    EXPECT_EQ(First<AddBack>(sent), expected);

    requests.OnFriendInvitation(*Invitation(802, "y").Encode());
    // Closing the window without choosing counts as a refusal: answer 0 is sent and the edit is
    // emptied, just as after a button.
    view.dlg->OnClose();
    EXPECT_EQ(First<InvitationReply>(client.TakeServerFrames()).m_answer, 0);
    EXPECT_EQ(view.texts[1024], "");
}

TEST_F(FriendRequests, TheInviterLineIsBlueOnlyUnderTheCursorInTheForegroundAndAClickAsksForTheProfile) {
    CFriendRequests& requests = client.Dlg().Requests();
    requests.OnFriendInvitation(*Invitation(803, "x").Encode());
    test::CRecordingInviteView& view = *Views().inviteViews[0];
    struct Case {
        int x, y;
        bool foreground;
        SkinRgb colour;
    };
    // The first case is the only blue one. Each of the others changes one condition: the window in
    // the background, y moved from 40 to 50, or x moved from 20 to 2.
    const Case cases[] = {
        {20, 40, true, {0, 0, 255}}, {20, 40, false, kSkinWhite}, {20, 50, true, kSkinWhite}, {2, 40, true, kSkinWhite}};
    for (const Case& c : cases) {
        view.foreground = c.foreground;
        view.clientCanvas.Clear();
        // The second pair is the same point shifted by 100 and 50. If the handler tested that
        // pair, (20, 40) would count as (120, 90), below the line, and the first case would come
        // out white.
        view.dlg->OnMouseMove(c.x, c.y, c.x + 100, c.y + 50, false);
        const auto texts = view.clientCanvas.Of("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].colour, c.colour) << c.x << "," << c.y << " " << c.foreground;
    }
    view.dlg->OnLButtonDown(20, 60, 120, 110);  // below the line's band
    EXPECT_TRUE(client.TakeServerFrames().empty());
    view.dlg->OnLButtonDown(20, 30, 120, 80);
    const ProfileRequest asked = First<ProfileRequest>(client.TakeServerFrames());
    EXPECT_EQ(asked.m_userId, kUser);
    EXPECT_EQ(asked.m_profileUserId, 803);
}

TEST_F(FriendRequests, ResultsAndAdditionsMakeFriendsAndTellTheServerAndTheHall) {
    // Results wait in the unread queue; opened, they reach the handler.
    // Accepted by someone already a friend: nothing inserted, the rest still happens.
    auto known = std::make_unique<CFriendInfo>();
    known->m_userId = 900;
    known->m_nickname = "old";
    Tree().AddFriend(known);
    client.Dlg().Requests().OnInvitationResult(*InvitationResult{0, 900, "", "New", "acc900", 1, 4, 1, 1}.Encode());
    EXPECT_EQ(Tree().CountFriends(), 1);
    // The result carries the nickname "New", but the record already in the tree is left as it was.
    EXPECT_EQ(Tree().FindFriend(900)->m_nickname, "old");
    EXPECT_EQ(First<PresenceQuery>(client.TakeServerFrames()), (PresenceQuery{kUser, 900}));
    EXPECT_EQ(First<FriendAddedNotice>(client.TakeHallFrames()).m_friendId, 900);
    // A stored list with no entries is exactly two bytes long, so a larger file holds at least one
    // record.
    EXPECT_EQ(client.UserFile("friend.txt").size() > 2, true);

    // Refused: the refusal picture, no change.
    client.Dlg().Requests().OnInvitationResult(*InvitationResult{0, 901, "", "No", "acc901", 0, 0, 1, 0}.Encode());
    ASSERT_EQ(Views().resultViews.size(), 2u);
    EXPECT_EQ(Views().resultViews[0]->dlg->Picture(), 199);
    EXPECT_EQ(Views().resultViews[1]->dlg->Picture(), 198);
    EXPECT_EQ(Views().resultViews[1]->title, "No");
    EXPECT_TRUE(Views().resultViews[1]->visible);
    EXPECT_FALSE(Tree().IsFriend(901));
    EXPECT_TRUE(client.TakeServerFrames().empty());

    // Accepted by a new user: online as the frame says.
    client.Dlg().Requests().OnInvitationResult(*InvitationResult{0, 902, "", "Nick", "acc902", 3, 6, 1, 1}.Encode());
    const CFriendInfo* made = Tree().FindFriend(902);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_account, "acc902");
    EXPECT_EQ(made->m_nickname, "Nick");
    EXPECT_EQ(made->m_memberMark, 3);
    EXPECT_EQ(made->m_faceIndex, 6);
    EXPECT_EQ(made->m_online, 1);

    // FriendAdded: the one name as account and nickname, offline.
    client.ServerSends(*FriendAdded{0, 903, "Both", 2, 8}.Encode());
    const CFriendInfo* added = Tree().FindFriend(903);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_account, "Both");
    EXPECT_EQ(added->m_nickname, "Both");
    EXPECT_EQ(added->m_memberMark, 2);
    EXPECT_EQ(added->m_faceIndex, 8);
    EXPECT_EQ(added->m_online, 0);
    EXPECT_TRUE(Tree().IsExpanded(FriendGroup::kFriends));
    // These are the notices for 902 and 903. The one for 900 was taken earlier, and the refusal by
    // 901 sent none.
    EXPECT_EQ(client.HallCodes().size(), 2u);
    EXPECT_EQ(CFriendInfo::LoadList(client.UserFile("friend.txt")).records.size(), 3u);
}

TEST_F(FriendRequests, AddFriendResultShowsTheTextOfItsCode) {
    // Codes 0 and 5 have no text of their own but still produce a notice, an empty one, so six
    // codes give six notices.
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""},
        {1, "对方已经是你的好友了"},
        {2, "对方在你的黑名单中，不能加为好友"},
        {3, "对方未启动蓝鸽，添加失败"},
        {4, "对方好友数已满，添加失败"},
        {5, ""},
    };
    for (const auto& [code, text] : cases) client.ServerSends(*AddFriendResult{code}.Encode());
    const auto& notices = client.Ports().notices.notices;
    ASSERT_EQ(notices.size(), std::size(cases));
    for (size_t i = 0; i < notices.size(); ++i) EXPECT_EQ(GbkToUtf8(notices[i]), cases[i].second) << i;
}

// After the profile window of a user closes, his visible invitation comes forward again.
TEST_F(FriendRequests, TheInvitationComesForwardAfterTheInvitersProfile) {
    client.Dlg().Requests().OnFriendInvitation(*Invitation(804, "x").Encode());
    test::CRecordingInviteView& view = *Views().inviteViews[0];
    ASSERT_EQ(view.shows, 1);
    client.ServerSends(*ProfileReply{0, 804, 0, "inv804", "Inviter", 0, 0, 1, 0, 0}.Encode());
    EXPECT_EQ(client.Ports().shellViews.profiles.size(), 1u);
    // Handling the profile reply raises the count from 1 to 2, because the invitation from 804 is
    // still open at that moment.
    EXPECT_EQ(view.shows, 2);
    view.dlg->OnCommand(2);
    client.ServerSends(*ProfileReply{0, 804, 0, "inv804", "Inviter", 0, 0, 1, 0, 0}.Encode());
    EXPECT_EQ(view.shows, 2);  // hidden: it stays so
}

}  // namespace
}  // namespace zq
