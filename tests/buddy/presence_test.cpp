// Presence and notices on a logged-in client, against a UDP channel playing the server.

#include "buddy/presence.h"

#include <gtest/gtest.h>

#include "platform/gbk_text.h"
#include "buddy/delivery.h"
#include "protocol/friend_info.h"
#include "protocol/messages.h"
#include "support/logged_in_client.h"
#include "ui/shell/friend_tree.h"

namespace zq {
namespace {

using test::CLoggedInClient;
constexpr int32_t kUser = CLoggedInClient::kUser;

class Presence : public ::testing::Test {
protected:
    void Start(bool sounds) {
        client.WriteUserFile("setting.ini", std::string("[common]\nplaysound=") + (sounds ? "1" : "0") +
                                                "\nSoundFile=Online.wav\n");
        client.Login();
        auto f = std::make_unique<CFriendInfo>();
        f->m_userId = 501;
        f->m_nickname = "old";
        Tree().AddFriend(f);
        auto e = std::make_unique<CFriendInfo>();
        e->m_userId = 601;
        Tree().AddEnemy(e);
        client.Clear();
    }
    CFriendTree& Tree() { return client.Dlg().Tree(); }
    std::vector<std::string>& Played() { return client.Ports().sound.played; }
    // Sounds lie in the program folder, whatever folder the client was started from.
    std::string Sound(const std::string& name) const { return client.Folder() / name; }

    CLoggedInClient client;
};

TEST_F(Presence, FriendOnlineSoundsOnlyForAFriendNotOnlineAndStoresTheEndpoint) {
    Start(true);
    client.ServerSends(*FriendOnline{501, "new", "10.0.0.5", 4000, 1, "x"}.Encode());
    const CFriendInfo* r = Tree().FindFriend(501);
    EXPECT_EQ(r->m_online, 1);
    EXPECT_EQ(r->m_nickname, "new");
    EXPECT_EQ(r->m_peerAddress, "10.0.0.5");
    EXPECT_EQ(r->m_peerPort, 4000);
    EXPECT_EQ(r->m_extraText, "x");
    EXPECT_EQ(Played(), std::vector<std::string>{Sound("Online.wav")});

    // Online already: no sound, the endpoint still follows. An update never sounds.
    client.ServerSends(*FriendOnline{501, "new", "10.0.0.6", 4001, 1, ""}.Encode());
    client.ServerSends(*FriendUpdate{501, "new", "10.0.0.7", 4002, 1, ""}.Encode());
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_EQ(r->m_peerAddress, "10.0.0.7");

    // Offline then online within the delay: the flag never left 1, so no sound.
    client.ServerSends(*FriendOffline{501}.Encode());
    EXPECT_EQ(r->m_online, 1);
    client.ServerSends(*FriendOnline{501, "new", "10.0.0.7", 4002, 1, ""}.Encode());
    EXPECT_EQ(Played().size(), 1u);
    Tree().ApplyPendingOffline(501);
    EXPECT_EQ(r->m_online, 1);

    // FriendState offline, once applied, makes the next FriendOnline sound again.
    client.ServerSends(*FriendState{501, 0}.Encode());
    Tree().ApplyPendingOffline(501);
    EXPECT_EQ(r->m_online, 0);
    EXPECT_EQ(r->m_peerAddress, "10.0.0.7");
    client.ServerSends(*FriendOnline{501, "new", "10.0.0.7", 4002, 1, ""}.Encode());
    EXPECT_EQ(Played().size(), 2u);

    // Unknown users leave no trace; a blacklist entry keeps its place and flag but stores the endpoint.
    client.ServerSends(*FriendOnline{999, "?", "1.1.1.1", 1, 1, ""}.Encode());
    client.ServerSends(*FriendUpdate{601, "bad", "10.0.0.9", 5000, 1, ""}.Encode());
    const CFriendInfo* e = Tree().FindEnemy(601);
    EXPECT_EQ(e->m_online, 0);
    EXPECT_EQ(e->m_peerAddress, "10.0.0.9");
    EXPECT_EQ(Played().size(), 2u);

    // Chat lines sound at the dispatcher's sound step.
    client.ServerSends(*InstantMessage{501, kUser, "new", "hi", 0, 0, 0, 180, 1, 0}.Encode());
    ASSERT_EQ(Played().size(), 3u);
    EXPECT_EQ(Played().back(), Sound("FriendMessage.wav"));

    // A system notice sounds when it is put into the unread queue.
    const size_t waiting = client.Dlg().Delivery().UnreadQueue().Size();
    client.ServerSends(*SystemMessage{"notice"}.Encode());
    EXPECT_EQ(client.Dlg().Delivery().UnreadQueue().Size(), waiting + 1);
    ASSERT_EQ(Played().size(), 4u);
    EXPECT_EQ(Played().back(), Sound("SystemMessage.wav"));
}

TEST_F(Presence, NoSoundAnywhereWithSoundsOff) {
    Start(false);
    client.ServerSends(*FriendOnline{501, "new", "10.0.0.5", 4000, 1, ""}.Encode());
    client.ServerSends(*InstantMessage{501, kUser, "new", "hi", 0, 0, 0, 180, 1, 0}.Encode());
    client.ServerSends(*SystemMessage{"notice"}.Encode());
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(Tree().FindFriend(501)->m_online, 1);
}

TEST_F(Presence, EveryNoticeOpensItsOwnWindowAndAGiftNoticeOpensTheGiftPage) {
    Start(false);
    CPresence& presence = client.Dlg().Presence();
    presence.OnSystemMessage(*SystemMessage{Utf8ToGbk("维护通知")}.Encode());
    presence.OnSystemMessage(*SystemMessage{"second"}.Encode());
    presence.OnGiftNotice(*GiftNotice{0, "gift"}.Encode());
    auto& views = client.Ports().shellViews.sysMsgViews;
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(GbkToUtf8(views[0]->texts[1035]), "维护通知");
    EXPECT_EQ(views[1]->texts[1035], "second");
    EXPECT_EQ(GbkToUtf8(views[2]->title), "系统消息");
    for (auto* v : views) {
        EXPECT_TRUE(v->visible);
        EXPECT_TRUE(v->edits.at(1035)->ReadOnlyTyping());
    }
    EXPECT_FALSE(views[0]->shownControls.count(2));
    EXPECT_TRUE(views[2]->shownControls.at(2));

    views[2]->dlg->OnCommand(2);
    auto& panels = client.Ports().shellViews.webPanelViews;
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(GbkToUtf8(panels[0]->title), "礼品");
    EXPECT_EQ(panels[0]->dlg->Url(),
              "https://gift.zq.example/giftsys/giftsyslogin.php?username=&userpwd=secret&logintype=3");
    EXPECT_TRUE(panels[0]->visible);
    EXPECT_TRUE(client.Ports().shell.urls.empty());
    views[0]->dlg->OnCommand(1);
    EXPECT_FALSE(views[0]->visible);
    presence.OnSystemMessage(*SystemMessage{"fourth"}.Encode());  // the closed window is released now
    EXPECT_EQ(presence.NoticeWindows().size(), 3u);
}

}  // namespace
}  // namespace zq
