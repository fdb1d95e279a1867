// The friend and blacklist model of a logged-in client: list loading by version, list replies, removals,
// the menu commands and the hall's blacklist request, against a UDP channel playing the server and the real
// hall library playing the hall.

#include "protocol/list_handlers.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/user_paths.h"
#include "platform/gbk_text.h"
#include "platform/ini_file.h"
#include "protocol/friend_info.h"
#include "protocol/messages.h"
#include "support/logged_in_client.h"
#include "ui/shell/friend_tree.h"

namespace zq {
namespace {

using test::CLoggedInClient;
using test::First;
constexpr int32_t kUser = CLoggedInClient::kUser;

// The account is derived from the id, so 501 gives "acc501". Mark and face default to 0 for tests
// that do not look at them.
CFriendInfo Record(int32_t id, const char* nickname, int32_t mark = 0, int32_t face = 0) {
    CFriendInfo r;
    r.m_userId = id;
    r.m_account = std::string("acc") + std::to_string(id);
    r.m_nickname = nickname;
    r.m_memberMark = mark;
    r.m_faceIndex = face;
    return r;
}

// Takes the records by value because StoreList wants pointers to mutable records. They point into
// this copy, which lives until the bytes are returned and is not resized meanwhile.
std::string ListFile(std::vector<CFriendInfo> records) {
    std::vector<CFriendInfo*> pointers;
    for (CFriendInfo& r : records) pointers.push_back(&r);
    return CFriendInfo::StoreList(pointers);
}

// Reads the bytes back through the client's own loader and keeps the file order, so comparisons
// check the order as well as the ids.
std::vector<int32_t> FileIds(const std::string& bytes) {
    std::vector<int32_t> ids;
    for (const auto& r : CFriendInfo::LoadList(bytes).records) ids.push_back(r->m_userId);
    return ids;
}

std::vector<int32_t> TreeIds(const CFriendTree::Records& group) {
    std::vector<int32_t> ids;
    for (const auto& r : group) ids.push_back(r->m_userId);
    return ids;
}

FriendListEntry Entry(int32_t id, const char* nickname) { return {id, "a" + std::to_string(id), nickname, 0, 3}; }

// Cached version, cache file and the login's version decide between loading and asking. A file that cannot
// be read whole is no cache: the list is asked for even though the versions match.
TEST(ListHandlers, LoginLoadsTheCacheWhenTheVersionsMatchAndAsksOtherwise) {
    enum File { kNone, kWhole, kCut };
    struct Case {
        const char* name;
        // The value -2 is a marker of this table and never reaches the file: the key is left out
        // instead. A missing key then reads as -1.
        int cachedFriends;  // -2: no key
        File friendFile;
        int loginFriends;
        bool friendsAsked;
        std::vector<int32_t> friendIds;  // FriendIdList when not asked
    };
    // A missing file has two outcomes. With version 7 on both sides the list is asked for, but
    // with no key and a server version of -1 the versions match and the list is simply empty.
    const Case cases[] = {
        {"same version, file", 7, kWhole, 7, false, {501, 502}},
        {"same version, no file", 7, kNone, 7, true, {}},
        {"same version, file cut inside a record", 7, kCut, 7, true, {}},
        {"other version", 6, kWhole, 7, true, {}},
        {"no key, no file, server -1", -2, kNone, -1, false, {}},
    };
    const std::string whole = ListFile({Record(501, "a"), Record(502, "b")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoggedInClient client;
        const std::string friendKey =
            c.cachedFriends == -2 ? "" : "FriendCheckID=" + std::to_string(c.cachedFriends) + "\n";
        // The settings and list files have to exist before Login, since the login reply is what
        // triggers the comparison. The blacklist version 3 equals the one in the reply below in
        // every case.
        client.WriteUserFile("setting.ini", "[common]\n" + friendKey + "EnemyCheckID=3\n");
        if (c.friendFile == kWhole) client.WriteUserFile("friend.txt", whole);
        // The cut falls in the last record, so 501 is still complete in the file. The expected ids
        // are empty all the same: a damaged cache contributes nothing, not even its readable part.
        if (c.friendFile == kCut) client.WriteUserFile("friend.txt", whole.substr(0, whole.size() - 2));
        const std::string enemies = ListFile({Record(601, "e")});
        // The cut case cuts the blacklist file too (inside its record's last text).
        client.WriteUserFile("enemy.txt", c.friendFile == kCut ? enemies.substr(0, enemies.size() - 1) : enemies);
        LoginReply reply;
        reply.m_friendListVersion = c.loginFriends;
        reply.m_enemyListVersion = 3;
        client.Login(reply);

        const auto server = client.TakeServerFrames();
        const auto hall = client.TakeHallFrames();
        // Counting, rather than looking for a first match, also catches a frame that is sent
        // twice.
        auto count = [](const auto& frames, uint32_t code) {
            return std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return f->Code() == code; });
        };
        // Asking and reporting ready exclude each other. While a request is open, neither the
        // server nor the hall is told anything about the friends, because the list is not known
        // yet.
        EXPECT_EQ(count(server, msgcode::kFriendListRequest), c.friendsAsked ? 1 : 0);
        EXPECT_EQ(count(server, msgcode::kFriendListReady), c.friendsAsked ? 0 : 1);
        EXPECT_EQ(count(hall, msgcode::kFriendIdList), c.friendsAsked ? 0 : 1);
        if (!c.friendsAsked) {
            EXPECT_EQ(First<FriendListReady>(server).m_userId, kUser);
            EXPECT_EQ(First<FriendIdList>(hall).m_friendIds, c.friendIds);
        }
        // The blacklist's version matched in every case: loaded and told to the hall, or asked for when cut.
        const bool enemiesAsked = c.friendFile == kCut;
        EXPECT_EQ(count(server, msgcode::kEnemyListRequest), enemiesAsked ? 1 : 0);
        EXPECT_EQ(count(hall, msgcode::kEnemyIdList), enemiesAsked ? 0 : 1);
        if (!enemiesAsked) {
            EXPECT_EQ(First<EnemyIdList>(hall).m_enemyIds, std::vector<int32_t>{601});
        }
        EXPECT_EQ(TreeIds(client.Dlg().Tree().Enemies()), enemiesAsked ? std::vector<int32_t>{} : std::vector<int32_t>{601});
        // When the list was asked for, the expected ids are empty, so this also checks that no
        // stale entries are shown while the reply is awaited.
        EXPECT_EQ(TreeIds(client.Dlg().Tree().Friends()), c.friendIds);
    }
}

TEST(ListHandlers, ListRepliesReplaceTheGroupsStoreTheVersionsAndTell) {
    CLoggedInClient client;
    client.Login();  // versions 0 against the missing -1: both lists are asked for
    const auto asked = client.TakeServerFrames();
    EXPECT_EQ(First<FriendListRequest>(asked).m_userId, kUser);
    EXPECT_EQ(First<EnemyListRequest>(asked).m_userId, kUser);
    CFriendTree& tree = client.Dlg().Tree();

    // A record for an id listed twice is discarded.
    FriendListReply friends{41, {Entry(501, "a"), Entry(502, "b"), Entry(501, "again")}};
    client.ServerSends(*friends.Encode());
    // Of the two entries for 501 the first one stays, with nickname "a". The order of the reply
    // carries over to the tree, the file and the list sent to the hall.
    EXPECT_EQ(TreeIds(tree.Friends()), (std::vector<int32_t>{501, 502}));
    EXPECT_EQ(tree.FindFriend(501)->m_nickname, "a");
    EXPECT_TRUE(tree.IsExpanded(FriendGroup::kFriends));
    EXPECT_EQ(ReadFriendCheckID(kUser), 41);
    EXPECT_EQ(FileIds(client.UserFile("friend.txt")), (std::vector<int32_t>{501, 502}));
    // The ready report that was held back at login goes out now that the list has arrived.
    EXPECT_EQ(First<FriendListReady>(client.TakeServerFrames()).m_userId, kUser);
    EXPECT_EQ(First<FriendIdList>(client.TakeHallFrames()).m_friendIds, (std::vector<int32_t>{501, 502}));

    // The blacklist reply: a friend's id is refused there; nothing goes to the server, nothing expands.
    EnemyListReply enemies{9, {Entry(601, "e"), Entry(501, "friend")}};
    client.ServerSends(*enemies.Encode());
    EXPECT_EQ(TreeIds(tree.Enemies()), std::vector<int32_t>{601});
    EXPECT_FALSE(tree.IsExpanded(FriendGroup::kEnemies));
    EXPECT_EQ(ReadEnemyCheckID(kUser), 9);
    EXPECT_EQ(FileIds(client.UserFile("enemy.txt")), std::vector<int32_t>{601});
    EXPECT_TRUE(client.TakeServerFrames().empty());
    EXPECT_EQ(First<EnemyIdList>(client.TakeHallFrames()).m_enemyIds, std::vector<int32_t>{601});

    // Cut short after the first record: neither the version nor the group changes, no file is written.
    CPackage shortFrame(msgcode::kFriendListReply);
    // The frame announces version 50 and two records, but the second ends after its id. The
    // complete record 700 must not appear either, so a reply is taken whole or not at all.
    shortFrame.WriteU32(50).WriteU32(2).WriteU32(700).WriteString("a700").WriteString("x").WriteU32(0).WriteU32(0);
    shortFrame.WriteU32(701);
    client.ServerSends(shortFrame);
    EXPECT_EQ(ReadFriendCheckID(kUser), 41);
    EXPECT_EQ(TreeIds(tree.Friends()), (std::vector<int32_t>{501, 502}));
    EXPECT_TRUE(client.TakeHallFrames().empty());

    // A negative count is an empty list: the group empties, the version is kept, the file holds count 0.
    CPackage negative(msgcode::kFriendListReply);
    // On the wire -1 is four 0xff bytes. Taken as unsigned, it would announce more than four
    // billion records, so the count has to be read as signed.
    negative.WriteU32(52).WriteU32(-1);
    client.ServerSends(negative);
    EXPECT_EQ(tree.CountFriends(), 0);
    EXPECT_EQ(ReadFriendCheckID(kUser), 52);
    // The count in the file is 16 bits wide, so an empty list is two zero bytes. The string is
    // built with an explicit length because a literal would end at the first zero.
    EXPECT_EQ(client.UserFile("friend.txt"), std::string(2, '\0'));
    EXPECT_TRUE(First<FriendIdList>(client.TakeHallFrames()).m_friendIds.empty());
}

// Starts each test with friends 501 and 502 and blacklist entry 601, loaded from cache files
// through a normal login rather than put into the tree by hand.
class ListCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Both keys equal the versions in the login reply below. If either differed, the client
        // would ask the server for that list and its group would start out empty.
        client.WriteUserFile("setting.ini", "[common]\nFriendCheckID=1\nEnemyCheckID=1\n");
        // Friend 501 gets mark 2 and face 7 so that a move to the blacklist can show that both
        // values survive.
        client.WriteUserFile("friend.txt", ListFile({Record(501, "a", 2, 7), Record(502, "b")}));
        client.WriteUserFile("enemy.txt", ListFile({Record(601, "e")}));
        LoginReply reply;
        reply.m_friendListVersion = 1;
        reply.m_enemyListVersion = 1;
        client.Login(reply);
        client.Clear();
    }
    CFriendTree& Tree() { return client.Dlg().Tree(); }
    // The commands act on the selected tree item, so the group has to match the list the id is in.
    // Every id that is not a friend is looked for on the blacklist.
    void Select(int32_t id) {
        const bool isFriend = Tree().IsFriend(id);
        Tree().SelectItem(FriendTreeItem{isFriend ? FriendGroup::kFriends : FriendGroup::kEnemies, Tree().FindAny(id)});
    }
    // The answer is set beforehand because the question is asked and answered inside OnCommand.
    // Answer 1 confirms and 2 cancels.
    void Run(int command, int answer) {
        client.Ports().notices.confirmAnswer = answer;
        client.Dlg().Lists().OnCommand(command);
    }

    CLoggedInClient client;
};

TEST_F(ListCommands, ACancelledConfirmationOrNoSelectionChangesNothing) {
    for (int command : {32774, 32775, 32776, 32777}) {
        SCOPED_TRACE(command);
        // Commands 32776 and 32777 work on a blacklist entry, 32774 and 32775 on a friend.
        Select(command == 32776 || command == 32777 ? 601 : 501);
        Run(command, 2);
        Tree().SelectItem(std::nullopt);
        Run(command, 1);  // nothing selected: not even asked
    }
    // Eight runs give four questions: one for each command with a selection, none without.
    EXPECT_EQ(client.Ports().notices.confirmations.size(), 4u);
    EXPECT_EQ(GbkToUtf8(client.Ports().notices.confirmations[0]), "确认要删除好友吗?");
    EXPECT_EQ(GbkToUtf8(client.Ports().notices.confirmations[1]), "确认要把好友加入到黑名单吗?");
    EXPECT_EQ(GbkToUtf8(client.Ports().notices.confirmations[2]), "确认要把黑名单加入到好友吗?");
    EXPECT_EQ(GbkToUtf8(client.Ports().notices.confirmations[3]), "确认要删除黑名单吗?");
    EXPECT_TRUE(client.ServerCodes().empty());
    EXPECT_TRUE(client.HallCodes().empty());
    EXPECT_EQ(Tree().CountFriends(), 2);
    EXPECT_EQ(Tree().CountEnemies(), 1);
    // The return value tells whether the command id belongs to this handler, not whether anything
    // was done: 32773 counts as handled even with nothing selected, while 32778 is unknown here.
    EXPECT_TRUE(client.Dlg().Lists().OnCommand(32773));
    EXPECT_FALSE(client.Dlg().Lists().OnCommand(32778));
}

TEST_F(ListCommands, DeleteFriendAndViewProfileCarryTheIdsInTheirOrder) {
    Select(502);
    Run(32773, 1);
    const ProfileRequest asked = First<ProfileRequest>(client.TakeServerFrames());
    EXPECT_EQ(asked.m_userId, kUser);
    EXPECT_EQ(asked.m_profileUserId, 502);

    Run(32774, 1);
    const DeleteFriend deleted = First<DeleteFriend>(client.TakeServerFrames());
    // The friend's id comes first here, whereas the profile request above starts with the user's
    // own. Both are plain integers, so only a check of each field reveals a swap.
    EXPECT_EQ(deleted.m_friendId, 502);
    EXPECT_EQ(deleted.m_userId, kUser);
    EXPECT_EQ(First<FriendRemovedNotice>(client.TakeHallFrames()).m_friendId, 502);
    EXPECT_EQ(TreeIds(Tree().Friends()), std::vector<int32_t>{501});
    EXPECT_EQ(FileIds(client.UserFile("friend.txt")), std::vector<int32_t>{501});
}

// The friend keeps his nickname, mark and face on the blacklist; the blacklist limit does not apply here.
TEST_F(ListCommands, MovingAFriendToAFullBlacklistSendsEverythingInOrder) {
    // Adds 602 to 610, nine entries, to the 601 from the cache. That makes ten, the number at
    // which a non-member's request from the hall is refused.
    for (int32_t id = 602; id < 611; ++id) {
        auto r = std::make_unique<CFriendInfo>(Record(id, "x"));
        Tree().AddEnemy(r);
    }
    ASSERT_EQ(Tree().CountEnemies(), 10);
    Select(501);
    Run(32775, 1);
    // The removal goes first, to the server and to the hall alike, so neither is told of the
    // blacklist entry while still counting 501 as a friend.
    EXPECT_EQ(client.ServerCodes(), (std::vector<uint32_t>{msgcode::kDeleteFriend, msgcode::kAddEnemy}));
    EXPECT_EQ(client.HallCodes(), (std::vector<uint32_t>{msgcode::kFriendRemovedNotice, msgcode::kEnemyAddedNotice}));
    const auto server = client.TakeServerFrames();
    EXPECT_EQ(First<AddEnemy>(server).m_userId, kUser);
    EXPECT_EQ(First<AddEnemy>(server).m_enemyId, 501);
    const CFriendInfo* moved = Tree().FindEnemy(501);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(Tree().IsFriend(501));
    EXPECT_EQ(moved->m_nickname, "a");
    EXPECT_EQ(moved->m_memberMark, 2);
    EXPECT_EQ(moved->m_faceIndex, 7);
    // The account does not move along: the new entry has only the id, nickname, mark and face.
    EXPECT_TRUE(moved->m_account.empty());
    EXPECT_TRUE(Tree().IsExpanded(FriendGroup::kEnemies));
    EXPECT_EQ(FileIds(client.UserFile("enemy.txt")).size(), 11u);
    EXPECT_EQ(FileIds(client.UserFile("friend.txt")), std::vector<int32_t>{502});
}

// "enemy.txt" is rewritten after a removal, so the next login does not bring the entry back.
TEST_F(ListCommands, BlacklistRemovalsRewriteTheCacheAndMovingOpensTheAddFriendConfirmation) {
    Select(601);
    Run(32776, 1);
    const DeleteEnemy deleted = First<DeleteEnemy>(client.TakeServerFrames());
    EXPECT_EQ(deleted.m_enemyId, 601);
    EXPECT_EQ(deleted.m_userId, kUser);
    EXPECT_EQ(First<EnemyRemovedNotice>(client.TakeHallFrames()).m_enemyId, 601);
    EXPECT_EQ(Tree().CountEnemies(), 0);
    EXPECT_FALSE(Tree().IsFriend(601));  // a friend only through the request
    EXPECT_TRUE(FileIds(client.UserFile("enemy.txt")).empty());
    auto& views = client.Ports().requestViews.addFriendViews;
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0]->visible);
    EXPECT_EQ(views[0]->dlg->TargetId(), 601);
    // The name still comes from the entry that has just left the tree, so it has to outlive the
    // removal.
    EXPECT_EQ(views[0]->dlg->TargetName(), "e");

    auto again = std::make_unique<CFriendInfo>(Record(603, "f"));
    Tree().AddEnemy(again);
    Select(603);
    // Command 32777 only removes. It shares the frame to the server and the rewriting of the cache
    // with 32776.
    Run(32777, 1);
    EXPECT_EQ(First<DeleteEnemy>(client.TakeServerFrames()).m_enemyId, 603);
    EXPECT_TRUE(FileIds(client.UserFile("enemy.txt")).empty());
}

TEST_F(ListCommands, HallAddEnemyChecksTheLimitFirstThenTheLists) {
    struct Case {
        const char* name;
        int member;
        int enemies;  // entries before the request
        int32_t userId;
        const char* notice;  // nullptr: none
        bool added;
    };
    // The order of the checks shows in the pairs: the user's own id gets the limit notice when the
    // list is full, but is ignored without a word when there is room.
    const Case cases[] = {
        {"non-member with 9", 0, 9, 700, nullptr, true},
        {"non-member with 10", 0, 10, 700, "非会员的黑名单上限为10人，您不能增加新的黑名单了", false},
        {"own id with a full list", 0, 10, kUser, "非会员的黑名单上限为10人，您不能增加新的黑名单了", false},
        {"member with 10", 1, 10, 700, nullptr, true},
        {"member with 200", 3, 200, 700, "会员的黑名单上限为200人，您不能增加新的黑名单了", false},
        {"own id", 0, 1, kUser, nullptr, false},
        {"a friend", 0, 1, 501, "对方是你的好友，不能加入黑名单", false},
        {"listed already", 0, 1, 601, "对方已经在你的黑名单中了", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own membership and list length, so it logs in a new client instead
        // of using the one from the fixture.
        CLoggedInClient one;
        LoginReply reply;
        reply.m_membership = c.member;
        one.Login(reply);
        CFriendTree& tree = one.Dlg().Tree();
        auto f = std::make_unique<CFriendInfo>(Record(501, "a"));
        tree.AddFriend(f);
        // Ids run upwards from 601. Ten entries end at 610 and leave 700 free, but 200 entries end
        // at 800 and include it, so that case also shows the limit notice winning over "listed
        // already".
        for (int32_t id = 601; id < 601 + c.enemies; ++id) {
            auto r = std::make_unique<CFriendInfo>(Record(id, "x"));
            tree.AddEnemy(r);
        }
        one.Clear();
        const int shows = one.Ports().window.shows;
        // The values after the id are face 12 and then membership 2, the order in which the hall
        // sends them. The record checks below would catch a swap.
        HallAddEnemy ask{c.userId, 12, 2, "bad"};
        one.HallSends(*ask.Encode());
        // The main window is shown for every request, including those that are refused or ignored.
        EXPECT_GT(one.Ports().window.shows, shows);
        if (c.notice) {
            ASSERT_EQ(one.Ports().notices.notices.size(), 1u);
            EXPECT_EQ(GbkToUtf8(one.Ports().notices.notices[0]), c.notice);
        } else {
            EXPECT_TRUE(one.Ports().notices.notices.empty());
        }
        const auto server = one.TakeServerFrames();
        EXPECT_EQ(server.size(), c.added ? 1u : 0u);
        // A refused request leaves the list at its old length. An accepted one adds exactly one
        // entry and sends exactly one frame.
        EXPECT_EQ(tree.CountEnemies(), c.enemies + (c.added ? 1 : 0));
        if (c.added) {
            EXPECT_EQ(First<AddEnemy>(server).m_enemyId, 700);
            const CFriendInfo* r = tree.FindEnemy(700);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->m_nickname, "bad");
            EXPECT_EQ(r->m_faceIndex, 12);
            EXPECT_EQ(r->m_memberMark, 2);
            EXPECT_TRUE(tree.IsExpanded(FriendGroup::kEnemies));
            EXPECT_EQ(FileIds(one.UserFile("enemy.txt")).size(), size_t(c.enemies + 1));
        }
        EXPECT_TRUE(one.TakeHallFrames().empty());  // the hall asked: it is not told
    }
}

TEST_F(ListCommands, FriendRemovedTellsTheHallAndCollapsesAnEmptyGroup) {
    for (int32_t id : {501, 502}) {
        FriendRemoved removed{0, id};
        client.ServerSends(*removed.Encode());
    }
    EXPECT_EQ(Tree().CountFriends(), 0);
    EXPECT_FALSE(Tree().IsExpanded(FriendGroup::kFriends));
    // Each removal is reported to the hall on its own, even though the two follow each other
    // directly.
    EXPECT_EQ(client.HallCodes(), (std::vector<uint32_t>{msgcode::kFriendRemovedNotice, msgcode::kFriendRemovedNotice}));
    EXPECT_TRUE(FileIds(client.UserFile("friend.txt")).empty());
}

TEST_F(ListCommands, AProfileAnswerShowsAnotherUsersWindowAndTheOwnOneInTheSettings) {
    // Strings on the wire are GBK, so the nickname is converted before it is encoded. The 1 after
    // the id is the gender, and 4 and 33 are the figure flag and the face.
    ProfileReply other{0, 502, 1, "acc502", Utf8ToGbk("小红"), 0, 4, 33, 1, 0};
    client.ServerSends(*other.Encode());
    auto& shown = client.Ports().shellViews.profiles;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(GbkToUtf8(shown[0].title), "小红的个人资料");
    EXPECT_EQ(shown[0].account, "acc502");
    EXPECT_EQ(shown[0].card.m_gender, 1);
    EXPECT_EQ(shown[0].card.m_figure, 4);
    EXPECT_EQ(shown[0].card.m_face, 33);

    std::vector<ProfileReply> own;
    // A reply about the user himself goes to this callback instead of opening a profile window,
    // which is why the number of shown windows stays at 1 below.
    client.Dlg().Lists().SetOwnProfileOpener([&](const ProfileReply& r) { own.push_back(r); });
    ProfileReply self{0, kUser, 0, "me", "me", 0, 1, 2, 3, 1900000000};
    client.ServerSends(*self.Encode());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].m_memberExpiry, 1900000000);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace zq
