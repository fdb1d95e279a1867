/*
 * Checks the friend tree's two groups, friends and blacklist: who is listed where, in which order,
 * what is selected or expanded, and how the groups are saved and loaded. The fixture joins the
 * tree to a hand-driven event loop, and its clock is derived from that loop, so advancing the loop
 * both fires the timer and moves wall time. Offline notices are the main path: SetFriendOnline
 * stores the time, and a later tick, a second notice or ApplyPendingOffline carries out the
 * change. File tests work in a temporary program folder and need a user id before they can save or
 * load.
 */
#include "ui/shell/friend_tree.h"
#include "support/hex_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/gbk_text.h"
#include "support/manual_event_loop.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

class RecordingTreeView : public IFriendTreeView {
public:
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
};

// Gives each record a nickname made from its id, such as "n5", so a loaded record can be told from
// an empty one.
std::unique_ptr<CFriendInfo> Record(int id, uint8_t online = 0) {
    auto record = std::make_unique<CFriendInfo>();
    record->m_userId = id;
    record->m_online = online;
    record->m_nickname = "n" + std::to_string(id);
    return record;
}

using test::Hex;

// A stored record with only its id set.
std::string BareRecord(uint8_t id) {
    // The id has to fit in one byte; the bytes after it are zero.
    return std::string{char(id)} + Hex("000000 00 00 00000000 00000000 00 00 00000000 00");
}

class FriendTree : public ::testing::Test {
protected:
    static constexpr uint32_t kEpoch = 1700000000;

    void SetUp() override { tree.InitTree(); }

    // The tree takes the record out of the pointer when it inserts it. The assertion ends this
    // helper alone, so the message names the id.
    void AddFriend(int id, uint8_t online = 0) {
        auto record = Record(id, online);
        ASSERT_TRUE(tree.AddFriend(record).inserted) << id;
    }
    void AddEnemy(int id) {
        auto record = Record(id);
        ASSERT_TRUE(tree.AddEnemy(record).inserted) << id;
    }
    // Returns the ids in the order the tree lists them, which is what the order checks below
    // compare.
    static std::vector<int> Ids(const CFriendTree& t, FriendGroup group) {
        // The null entry is a trap: if it were left in the list it would come back as -1 and spoil
        // the comparison.
        std::vector<CFriendInfo*> list{nullptr};  // Collect empties the list first
        group == FriendGroup::kFriends ? t.CollectFriends(list) : t.CollectEnemies(list);
        std::vector<int> ids;
        for (const CFriendInfo* r : list) ids.push_back(r ? r->m_userId : -1);
        return ids;
    }
    std::vector<int> Friends() const { return Ids(tree, FriendGroup::kFriends); }
    std::vector<int> Enemies() const { return Ids(tree, FriendGroup::kEnemies); }
    std::string FriendHeader() const { return GbkToUtf8(tree.GroupText(FriendGroup::kFriends)); }

    test::CTempFolder folder;
    // Needs the folder's path, so it is declared after the folder; it is also undone before the
    // folder goes.
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CManualEventLoop loop;  // starts at 1000 ms: wall time kEpoch + 1
    RecordingTreeView view;
    // Declared last because it is built on the loop and the view, and therefore destroyed before
    // them. The clock divides to whole seconds: at 1999 ms it still gives kEpoch + 1.
    CFriendTree tree{loop, view, [this] { return kEpoch + loop.NowMs() / 1000; }};
};

TEST_F(FriendTree, AnIdIsListedAtMostOnceInTheWholeTree) {
    struct Case {
        const char* name;
        FriendGroup listedIn;
        FriendGroup addTo;
    };
    // The four pairs of starting group and target group.
    const Case cases[] = {
        {"friend again", FriendGroup::kFriends, FriendGroup::kFriends},
        {"friend to blacklist", FriendGroup::kFriends, FriendGroup::kEnemies},
        {"blacklist to friends", FriendGroup::kEnemies, FriendGroup::kFriends},
        {"blacklist again", FriendGroup::kEnemies, FriendGroup::kEnemies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with both groups empty; the record left by the previous case would
        // otherwise refuse the first add.
        tree.ClearAll();
        c.listedIn == FriendGroup::kFriends ? AddFriend(5) : AddEnemy(5);
        CFriendInfo* listed = tree.FindAny(5);

        // Online, unlike the listed record, and a separate object with the same id.
        auto again = Record(5, 1);
        const CFriendTree::AddResult result =
            c.addTo == FriendGroup::kFriends ? tree.AddFriend(again) : tree.AddEnemy(again);
        EXPECT_FALSE(result.inserted);
        // A refused add returns the record already listed, in whichever group it is, so the caller
        // can go on with that one.
        EXPECT_EQ(result.record, listed);
        ASSERT_NE(again, nullptr);  // the caller keeps the refused record
        EXPECT_EQ(tree.CountFriends() + tree.CountEnemies(), 1);
        EXPECT_EQ(tree.IsFriend(5), c.listedIn == FriendGroup::kFriends);
        EXPECT_EQ(tree.IsEnemy(5), c.listedIn == FriendGroup::kEnemies);
    }

    // Removal frees the id for the other group; a list add keeps what it refused.
    tree.RemoveEnemy(5);
    // The list has 5 twice. The first 5 and the 6 are moved into the tree and leave null slots;
    // the second 5 is refused and stays with the caller in the third slot.
    std::vector<std::unique_ptr<CFriendInfo>> list;
    list.push_back(Record(5));
    list.push_back(Record(6));
    list.push_back(Record(5));
    tree.AddFriendsFromList(list);
    EXPECT_EQ(Friends(), (std::vector<int>{5, 6}));
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    ASSERT_NE(list[2], nullptr);
    EXPECT_EQ(tree.FindEnemy(5), nullptr);
}

TEST_F(FriendTree, OnlineFriendsFirstMostRecentlyChangedOnTop) {
    // The steps run on one tree, so each order builds on the one before; a step cannot be moved or
    // removed without working out the later ones again.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> order;
    };
    const Step steps[] = {
        {"offline friends are appended, online ones put first",
         [&] {
             AddFriend(1);
             AddFriend(2);
             AddFriend(3, 1);
             AddFriend(4, 1);
         },
         {4, 3, 1, 2}},
        {"coming online moves to the top", [&] { tree.SetFriendOnline(2, 1); }, {2, 4, 3, 1}},
        {"an online notice for an online friend changes nothing", [&] { tree.SetFriendOnline(4, 1); }, {2, 4, 3, 1}},
        {"an offline notice waits", [&] { tree.SetFriendOnline(3, 0); }, {2, 4, 3, 1}},
        {"then the friend goes to the end", [&] { loop.Advance(6000); }, {2, 4, 1, 3}},
        {"a second offline notice applies at once",
         [&] {
             // The first notice just stores the time. The second finds it pending and acts without
             // any advance of the loop, so 2 goes from the front to the end.
             tree.SetFriendOnline(2, 0);
             tree.SetFriendOnline(2, 0);
         },
         {4, 1, 3, 2}},
        {"an offline friend's offline notice marks it and moves it last once due",
         [&] {
             // Friend 1 is offline already, yet the notice is stored and, once due, moves it from
             // the second place to the last.
             tree.SetFriendOnline(1, 0);
             loop.Advance(6000);
         },
         {4, 3, 2, 1}},
        {"an enemy or a stranger is ignored",
         [&] {
             AddEnemy(9);
             tree.SetFriendOnline(9, 1);
             tree.SetFriendOnline(77, 1);
         },
         {4, 3, 2, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Friends(), s.order);
    }
    // The notice for 9 must leave the blacklist record untouched, with neither a presence flag nor
    // a pending time.
    EXPECT_EQ(tree.FindEnemy(9)->m_online, 0);
    EXPECT_EQ(tree.FindEnemy(9)->m_pendingOfflineTime, 0u);
}

TEST_F(FriendTree, OfflineThenOnlineWithinTheDelayNeverLeavesOnline) {
    AddFriend(1, 1);
    AddFriend(2, 1);
    CFriendInfo* one = tree.FindFriend(1);
    // Taken after the adds, so that just the refreshes caused by the notices and the timer are
    // compared.
    const int refreshes = view.refreshes;

    tree.SetFriendOnline(1, 0);
    // The field holds the wall second of the notice; 0 means that none is pending.
    EXPECT_EQ(one->m_pendingOfflineTime, kEpoch + 1);
    for (int second = 0; second < 4; ++second) {
        loop.Advance(1000);
        EXPECT_EQ(one->m_online, 1);
    }
    tree.SetFriendOnline(1, 1);
    EXPECT_EQ(one->m_pendingOfflineTime, 0u);
    // Far beyond the delay: had the online notice not cleared the pending time, the friend would
    // go offline here.
    loop.Advance(20000);

    EXPECT_EQ(one->m_online, 1);
    EXPECT_EQ(Friends(), (std::vector<int>{2, 1}));
    EXPECT_EQ(view.refreshes, refreshes);  // nothing on screen ever changed
}

TEST_F(FriendTree, OfflineStaysOnlineUntilFiveSecondsPassedThenMovesLast) {
    AddFriend(1, 1);
    AddFriend(2, 1);
    CFriendInfo* two = tree.FindFriend(2);
    tree.SetFriendOnline(2, 0);  // wall second kEpoch + 1

    loop.Advance(5000);  // ticks at kEpoch + 2 .. + 6: at most 5 s old
    EXPECT_EQ(two->m_online, 1);
    EXPECT_EQ(Friends(), (std::vector<int>{2, 1}));
    EXPECT_EQ(FriendHeader(), "我的好友（2/2）");

    const int refreshes = view.refreshes;
    // The tick at kEpoch + 7 finds the notice 6 s old, the first age above 5, and carries it out.
    loop.Advance(1000);
    EXPECT_EQ(tree.FindFriend(2), two);  // the same record, moved
    EXPECT_EQ(two->m_online, 0);
    EXPECT_EQ(two->m_pendingOfflineTime, 0u);
    EXPECT_EQ(Friends(), (std::vector<int>{1, 2}));
    EXPECT_EQ(FriendHeader(), "我的好友（1/2）");
    EXPECT_GT(view.refreshes, refreshes);
}

TEST_F(FriendTree, OneDueFriendPerTickInTreeOrder) {
    AddFriend(1, 1);
    AddFriend(2, 1);
    AddFriend(3, 1);  // order 3 2 1
    // Friend 1 gets its notice first but stands last in the tree. Both notices carry the same
    // second.
    tree.SetFriendOnline(1, 0);
    tree.SetFriendOnline(3, 0);

    loop.Advance(6000);  // the first due tick
    // The tick stops after one friend. It takes 3, which stands first, though 1 was reported
    // earlier; 1 stays online until the next tick.
    EXPECT_EQ(Friends(), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(tree.FindFriend(1)->m_online, 1);
    loop.Advance(1000);
    EXPECT_EQ(Friends(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(tree.FindFriend(1)->m_online, 0);
}

TEST_F(FriendTree, ApplyPendingOfflineActsAtOnceOnAPendingFriendOnly) {
    AddFriend(1, 1);
    AddFriend(2, 1);
    // Without a stored notice the call does nothing, so it cannot be used to force a friend
    // offline.
    tree.ApplyPendingOffline(1);  // nothing pending
    EXPECT_EQ(tree.FindFriend(1)->m_online, 1);

    tree.SetFriendOnline(2, 0);
    // Acts with no advance of the loop, well before the delay is over.
    tree.ApplyPendingOffline(2);
    EXPECT_EQ(tree.FindFriend(2)->m_online, 0);
    EXPECT_EQ(tree.FindFriend(2)->m_pendingOfflineTime, 0u);
    EXPECT_EQ(Friends(), (std::vector<int>{1, 2}));
}

TEST_F(FriendTree, TimerOneIsTheTreesAndGoesWithIt) {
    EXPECT_TRUE(loop.HasTimer(&tree, CFriendTree::kOfflineTimer));
    std::optional<CFriendTree> other;  // its storage outlives the tree, so the key stays comparable
    other.emplace(loop, view);
    other->InitTree();
    const CFriendTree* owner = &*other;
    EXPECT_TRUE(loop.HasTimer(owner, CFriendTree::kOfflineTimer));
    // Destroying the tree must remove its timer, or the loop would later call into a dead object.
    other.reset();
    EXPECT_FALSE(loop.HasTimer(owner, CFriendTree::kOfflineTimer));
}

TEST_F(FriendTree, SelectionFollowsItsRecordAndClearsWhenTheRecordGoes) {
    AddFriend(1, 1);
    AddFriend(2, 1);
    AddEnemy(9);
    CFriendInfo* one = tree.FindFriend(1);

    // The selection is a group together with a record pointer; a null pointer selects the group's
    // header row.
    tree.SelectItem(FriendTreeItem{FriendGroup::kFriends, one});
    EXPECT_EQ(tree.GetSelectedInfo(), one);
    tree.SetFriendOnline(1, 0);
    tree.ApplyPendingOffline(1);  // moved to the end: still selected
    EXPECT_EQ(tree.GetSelectedInfo(), one);
    // The record is destroyed, so the selection must be dropped with it and not keep a dangling
    // pointer.
    tree.RemoveFriend(1);
    EXPECT_EQ(tree.GetSelectedInfo(), nullptr);
    EXPECT_FALSE(tree.SelectedItem().has_value());

    tree.SelectItem(FriendTreeItem{FriendGroup::kEnemies, nullptr});  // a header row
    EXPECT_TRUE(tree.SelectedItem().has_value());
    EXPECT_EQ(tree.GetSelectedInfo(), nullptr);

    CFriendInfo stranger;
    stranger.m_userId = 9;  // the id of a listed record, but another object
    // The tree looks for the object itself, not for its id. An object it does not list clears the
    // selection, including the header row selected just before.
    tree.SelectItem(FriendTreeItem{FriendGroup::kEnemies, &stranger});
    EXPECT_FALSE(tree.SelectedItem().has_value());

    tree.SelectItem(FriendTreeItem{FriendGroup::kEnemies, tree.FindEnemy(9)});
    // Emptying the group at once clears the selection just as removing the single record does.
    tree.ClearEnemies();
    EXPECT_EQ(tree.GetSelectedInfo(), nullptr);
}

TEST_F(FriendTree, AGroupWithoutMembersNeverShowsExpanded) {
    // Asking an empty group to expand is ignored and not remembered: the group is still collapsed
    // after the first friend arrives.
    tree.ExpandFriendGroup(CFriendTree::kExpand);
    EXPECT_FALSE(tree.IsExpanded(FriendGroup::kFriends));

    AddFriend(1);
    EXPECT_FALSE(tree.IsExpanded(FriendGroup::kFriends));  // adding does not expand
    tree.ExpandFriendGroup(CFriendTree::kExpand);
    EXPECT_TRUE(tree.IsExpanded(FriendGroup::kFriends));
    tree.ExpandFriendGroup(CFriendTree::kToggle);
    EXPECT_FALSE(tree.IsExpanded(FriendGroup::kFriends));
    // Expanded once more, so that the removal below has something to collapse.
    tree.ExpandFriendGroup(CFriendTree::kExpand);

    tree.RemoveFriend(1);
    AddFriend(2);
    EXPECT_FALSE(tree.IsExpanded(FriendGroup::kFriends));  // emptied, so collapsed
    EXPECT_FALSE(tree.IsExpanded(FriendGroup::kEnemies));
}

TEST_F(FriendTree, HeaderTextsCountOnlyFlagOneAsOnline) {
    EXPECT_EQ(FriendHeader(), "我的好友（0/0）");
    EXPECT_EQ(GbkToUtf8(tree.GroupText(FriendGroup::kEnemies)), "黑名单");
    AddFriend(1, 1);
    // Flag 2 counts towards the total but not as online, which gives 1 of 3. The blacklist entry
    // enters neither number.
    AddFriend(2, 2);
    AddFriend(3, 0);
    AddEnemy(4);
    EXPECT_EQ(FriendHeader(), "我的好友（1/3）");
    EXPECT_EQ(tree.CountOnlineFriends(), 1);
}

TEST_F(FriendTree, ListFilePathsAndNoFileWithoutAUser) {
    // Without a user id both paths are the bare word "common", and saving and loading refuse to
    // work.
    EXPECT_EQ(tree.GetFriendFilePath(), "common");
    EXPECT_EQ(tree.GetEnemyFilePath(), "common");
    AddFriend(1);
    EXPECT_FALSE(tree.SaveFriendFile());
    EXPECT_FALSE(tree.LoadFriendFile());
    // The refused load must not empty the group.
    EXPECT_EQ(Friends(), (std::vector<int>{1}));
    EXPECT_TRUE(folder.Names().empty());

    tree.SetUserId(42);
    EXPECT_EQ(tree.GetFriendFilePath(), folder / "42/friend.txt");
    EXPECT_EQ(tree.GetEnemyFilePath(), folder / "42/enemy.txt");
    // The user's folder exists by now although no list has been saved yet.
    EXPECT_TRUE(FileExists(folder / "42"));
}

TEST_F(FriendTree, SavedGroupsLoadBackInOrderWithoutPresence) {
    tree.SetUserId(42);
    AddFriend(1, 1);
    AddFriend(2);
    AddFriend(3, 1);  // order 3 1 2
    // An address belongs to the current session, like the online flag, so the loaded record must
    // have neither.
    tree.FindFriend(1)->m_peerAddress = "10.0.0.1";
    AddEnemy(7);
    AddEnemy(8);
    ASSERT_TRUE(tree.SaveFriendFile());
    ASSERT_TRUE(tree.SaveEnemyFile());
    // The file begins with the number of records in two bytes, the low one first.
    EXPECT_EQ(folder.Read("42/friend.txt").substr(0, 2), Hex("0300"));

    // A second tree loads the files. It starts with friend 99, which the load must replace, and
    // with 2 on its blacklist, which must keep the saved friend 2 out.
    RecordingTreeView otherView;
    CFriendTree other(loop, otherView);
    other.SetUserId(42);
    auto earlier = Record(99);
    other.AddFriend(earlier);
    auto listedAsEnemy = Record(2);
    other.AddEnemy(listedAsEnemy);

    ASSERT_TRUE(other.LoadFriendFile());
    EXPECT_EQ(Ids(other, FriendGroup::kFriends), (std::vector<int>{3, 1}));  // 99 replaced; 2 is an enemy
    EXPECT_EQ(other.FindFriend(1)->m_online, 0);
    EXPECT_EQ(other.FindFriend(1)->m_peerAddress, "");
    EXPECT_EQ(other.FindFriend(1)->m_nickname, "n1");
    // Loading friends expands their group; loading the blacklist leaves that group collapsed.
    EXPECT_TRUE(other.IsExpanded(FriendGroup::kFriends));

    ASSERT_TRUE(other.LoadEnemyFile());
    EXPECT_EQ(Ids(other, FriendGroup::kEnemies), (std::vector<int>{7, 8}));
    EXPECT_FALSE(other.IsExpanded(FriendGroup::kEnemies));
}

TEST_F(FriendTree, LoadOfAMissingEmptyOrDamagedFile) {
    tree.SetUserId(42);
    AddFriend(1);
    // Expanded beforehand, so that a failed load can be seen to leave this state alone too.
    tree.ExpandFriendGroup(CFriendTree::kExpand);

    // Cannot be opened: nothing changes.
    EXPECT_FALSE(tree.LoadFriendFile());
    EXPECT_EQ(Friends(), (std::vector<int>{1}));
    EXPECT_TRUE(tree.IsExpanded(FriendGroup::kFriends));

    // A list of no records empties the group.
    folder.Write("42/friend.txt", Hex("0000"));
    EXPECT_TRUE(tree.LoadFriendFile());
    EXPECT_EQ(Friends(), std::vector<int>{});

    // Cut inside the third record: no cache, nothing changes (the caller asks the server instead).
    AddFriend(5);
    // Three records. The class name stands before the first; the other two have a two-byte marker
    // in its place.
    const std::string whole = Hex("0300 FFFF 0100 0B00") + "CFriendInfo" + BareRecord(11) + Hex("0180") +
                              BareRecord(12) + Hex("0180") + BareRecord(13);
    // Three bytes are missing from the last record. The first two are complete, but the load must
    // not list them: it is all or nothing, and 5 stays.
    folder.Write("42/friend.txt", whole.substr(0, whole.size() - 3));
    EXPECT_FALSE(tree.LoadFriendFile());
    EXPECT_EQ(Friends(), (std::vector<int>{5}));

    // The whole file loads, and saves back byte for byte.
    folder.Write("42/friend.txt", whole);
    EXPECT_TRUE(tree.LoadFriendFile());
    EXPECT_EQ(Friends(), (std::vector<int>{11, 12, 13}));
    EXPECT_TRUE(tree.IsExpanded(FriendGroup::kFriends));
    ASSERT_TRUE(tree.SaveFriendFile());
    EXPECT_EQ(folder.Read("42/friend.txt"), whole);
}

// Lowers a resource limit of the process for the object's lifetime.
class ScopedLimit {
public:
    ScopedLimit(int resource, rlim_t soft) : m_resource(resource) {
        ::getrlimit(resource, &m_old);
        rlimit lowered = m_old;
        // Lowers the soft limit and keeps the hard one, because a process without privileges may
        // raise the soft limit again only up to the hard one.
        lowered.rlim_cur = soft;
        ::setrlimit(resource, &lowered);
    }
    ~ScopedLimit() { ::setrlimit(m_resource, &m_old); }

private:
    int m_resource;
    rlimit m_old;
};

// POSIX gives out the lowest free descriptor, and RLIMIT_NOFILE allows just numbers below the
// limit. If 7 is the lowest free one, a limit of 7 makes the next open fail while the descriptors
// in use keep working.
int LowestFreeFd() {
    const int fd = ::open("/dev/null", O_RDONLY);
    ::close(fd);
    return fd;
}

TEST_F(FriendTree, AFailedSaveLeavesTheOldFileWhole) {
    // Root ignores folder permissions, so the failures come from process limits: no descriptor left for the
    // temporary file, and a disk that fills up while it is written.
    struct Case {
        const char* name;
        int resource;
        // A function, so that the free descriptor is looked up right before the limit is set and
        // not when the table is built.
        std::function<rlim_t()> soft;
    };
    const Case cases[] = {
        {"temporary file cannot be created", RLIMIT_NOFILE, [] { return rlim_t(LowestFreeFd()); }},
        {"disk full while writing", RLIMIT_FSIZE, [] { return rlim_t(30); }},
    };
    // The default action of this signal ends the process. Ignored, it lets the write beyond the
    // size limit fail with an error that the save can report. The limit of 30 bytes is passed
    // within the first record.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    tree.SetUserId(42);
    AddFriend(1);
    ASSERT_TRUE(tree.SaveFriendFile());
    const std::string old = folder.Read("42/friend.txt");
    AddFriend(2);
    AddFriend(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the block so that the checks run with the limit restored; reading the
        // file back needs a free descriptor itself.
        bool saved;
        {
            ScopedLimit limit(c.resource, c.soft());
            saved = tree.SaveFriendFile();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(folder.Read("42/friend.txt"), old);
        EXPECT_EQ(folder.Names("42"), std::vector<std::string>{"friend.txt"});  // no temporary left behind
    }
    std::signal(SIGXFSZ, oldHandler);
    // The earlier failures must not block a later save. The content now differs because friends 2
    // and 3 were added after the first one.
    EXPECT_TRUE(tree.SaveFriendFile());
    EXPECT_NE(folder.Read("42/friend.txt"), old);
}

}  // namespace
}  // namespace zq
