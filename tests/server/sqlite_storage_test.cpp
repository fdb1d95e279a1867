#include "server/sqlite_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "server/password_hash.h"
#include "support/temp_folder.h"

namespace zq::server {
namespace {

// GBK bytes with a NUL inside and bytes that are not valid UTF-8.
const std::string kOddBytes("\xC4\xE3\x00\xBA\xC3\xFF\x80!", 8);

// The id and both list versions stay unset here, because the tests expect the storage to assign
// them. The hash is a marker compared only for equality. Membership 2 and face 7 reappear as the
// last two values of the ListedUser entries expected by the list tests.
UserRecord MakeUser(const std::string& account, const std::string& nickname = "nick") {
    UserRecord user;
    user.m_account = account;
    user.m_passwordHash = "$argon2id$placeholder";
    user.m_nickname = nickname;
    user.m_faceIndex = 7;
    user.m_membership = 2;
    user.m_gender = 1;
    user.m_figureFlag = 1;
    user.m_memberExpiry = 1900000000;
    return user;
}

// Colour parts, height and face index all differ, so two columns swapped on the way in or out
// would break the comparison with the original line. 250 does not fit a signed byte and -12 needs
// a sign, which catches a column read with the wrong width or signedness.
StoredLine MakeLine(int32_t sender, int32_t receiver, const std::string& text) {
    StoredLine line;
    line.m_senderId = sender;
    line.m_receiverId = receiver;
    line.m_senderNickname = "sender";
    line.m_text = text;
    line.m_red = 1;
    line.m_green = 2;
    line.m_blue = 250;
    line.m_textHeight = -12;
    line.m_senderFaceIndex = 3;
    line.m_storedAt = 1700000000;
    return line;
}

// Member order matters: m_db is initialised by OpenStorage, which uses m_folder, so the folder has
// to be declared first. Destruction runs the other way round and closes the database before the
// folder object goes.
class SqliteStorageTest : public ::testing::Test {
protected:
    // Each call opens the same path, so a test can reopen its data or hold two instances on it. A
    // failure is recorded and null is returned, since ASSERT cannot be used in a function with a
    // result; callers that open again check the pointer themselves.
    std::unique_ptr<CSqliteStorage> OpenStorage() {
        std::string error;
        auto storage = CSqliteStorage::Open(m_folder.Path() + "data", error);
        EXPECT_NE(storage, nullptr) << error;
        return storage;
    }
    // Reads the user afresh at each call, so the value reflects the latest change. The lookup
    // result is dereferenced without a check: the id must belong to an existing user.
    int32_t FriendVersion(int32_t id) { return m_db->FindUser(id)->m_friendListVersion; }
    int32_t EnemyVersion(int32_t id) { return m_db->FindUser(id)->m_enemyListVersion; }

    // A version may never be handed out twice: every new one is checked against all seen before.
    void ExpectNewVersion(int32_t version) {
        EXPECT_GT(version, 0);
        // insert reports false for a value already in the set, so a second call without a change
        // in between fails. Where two users share one new version, pass it once and compare the
        // other user's with EXPECT_EQ.
        EXPECT_TRUE(m_seen.insert(version).second) << "version " << version << " was handed out before";
    }

    test::CTempFolder m_folder;
    std::unique_ptr<CSqliteStorage> m_db = OpenStorage();
    std::set<int32_t> m_seen;
};

TEST_F(SqliteStorageTest, CreatesAndFindsUsers) {
    const int32_t first = m_db->CreateUser(MakeUser("alice"));
    const int32_t second = m_db->CreateUser(MakeUser("bob"));
    EXPECT_EQ(first, 10001);
    EXPECT_EQ(second, 10002);
    // A taken account yields 0 in place of an id, even when the other fields differ.
    EXPECT_EQ(m_db->CreateUser(MakeUser("alice", "other")), 0);

    auto alice = m_db->FindUser(first);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->m_userId, first);
    EXPECT_EQ(alice->m_account, "alice");
    EXPECT_EQ(alice->m_nickname, "nick");  // not overwritten by the refused duplicate
    EXPECT_EQ(alice->m_passwordHash, "$argon2id$placeholder");
    EXPECT_EQ(alice->m_faceIndex, 7);
    EXPECT_EQ(alice->m_membership, 2);
    EXPECT_EQ(alice->m_gender, 1);
    EXPECT_EQ(alice->m_figureFlag, 1);
    EXPECT_EQ(alice->m_memberExpiry, 1900000000);
    ExpectNewVersion(alice->m_friendListVersion);
    // Checked for being positive without entering m_seen, so the test leaves open whether a new
    // user's two lists start with the same version.
    EXPECT_GT(alice->m_enemyListVersion, 0);
    ExpectNewVersion(FriendVersion(second));

    auto byAccount = m_db->FindUserByAccount("bob");
    ASSERT_TRUE(byAccount);
    EXPECT_EQ(byAccount->m_userId, second);
    // 10003 is the id that would follow bob's, so this also shows that the refused duplicate was
    // not stored under it.
    EXPECT_FALSE(m_db->FindUser(10003));
    EXPECT_FALSE(m_db->FindUserByAccount("carol"));
    // Account lookup distinguishes upper and lower case.
    EXPECT_FALSE(m_db->FindUserByAccount("Alice"));
}

TEST_F(SqliteStorageTest, FriendshipIsMutualAndEveryChangeTakesANewVersion) {
    const int32_t a = m_db->CreateUser(MakeUser("a", "Anna"));
    const int32_t b = m_db->CreateUser(MakeUser("b", "Ben"));
    const int32_t c = m_db->CreateUser(MakeUser("c", "Cleo"));
    // All three go into the same set, so versions have to differ between users as well as over
    // time.
    for (int32_t id : {a, b, c}) ExpectNewVersion(FriendVersion(id));

    ASSERT_TRUE(m_db->AddFriendship(a, b));
    EXPECT_EQ(m_db->Friends(a), (std::vector<ListedUser>{{b, "b", "Ben", 2, 7}}));
    EXPECT_EQ(m_db->Friends(b), (std::vector<ListedUser>{{a, "a", "Anna", 2, 7}}));
    ExpectNewVersion(FriendVersion(a));
    EXPECT_EQ(FriendVersion(b), FriendVersion(a));  // both lists took the same new value
    const int32_t cBefore = FriendVersion(c);

    // Refused changes leave every version where it was.
    const int32_t aBefore = FriendVersion(a), bBefore = FriendVersion(b);
    EXPECT_FALSE(m_db->AddFriendship(a, b));
    // A friendship has no direction: the swapped pair counts as the one that already exists.
    EXPECT_FALSE(m_db->AddFriendship(b, a));
    EXPECT_FALSE(m_db->AddFriendship(a, a));
    EXPECT_FALSE(m_db->AddFriendship(a, 99999));
    EXPECT_FALSE(m_db->RemoveFriendship(a, c));
    EXPECT_FALSE(m_db->RemoveFriendship(a, 99999));
    EXPECT_EQ(FriendVersion(a), aBefore);
    EXPECT_EQ(FriendVersion(b), bBefore);
    EXPECT_EQ(FriendVersion(c), cBefore);
    EXPECT_EQ(m_db->FriendCount(a), 1);

    ASSERT_TRUE(m_db->AddFriendship(c, a));
    ExpectNewVersion(FriendVersion(a));
    // b is a friend of a but has no part in this change, so b's version stays.
    EXPECT_EQ(FriendVersion(b), bBefore);
    EXPECT_EQ(m_db->FriendCount(a), 2);

    // Removing and adding again: the list goes back to an earlier content but not to an earlier version.
    ASSERT_TRUE(m_db->RemoveFriendship(b, a));
    // The pair was added as (a, b) and removed as (b, a); either order names the same friendship.
    ExpectNewVersion(FriendVersion(a));
    EXPECT_EQ(FriendVersion(b), FriendVersion(a));
    EXPECT_TRUE(m_db->Friends(b).empty());
    ASSERT_TRUE(m_db->AddFriendship(a, b));
    ExpectNewVersion(FriendVersion(a));

    // Ordered by when each friendship was made, not by id.
    std::vector<int32_t> order;
    for (const ListedUser& f : m_db->Friends(a)) order.push_back(f.m_userId);
    // b was the first friend, c the second, and b then left and came back, which puts b behind c.
    // Sorting by id would give b, c.
    EXPECT_EQ(order, (std::vector<int32_t>{c, b}));
    EXPECT_EQ(m_db->FriendCount(a), 2);
    // An unknown user counts as having no friends; it is not an error.
    EXPECT_EQ(m_db->FriendCount(99999), 0);
}

TEST_F(SqliteStorageTest, BlacklistIsOneSided) {
    const int32_t owner = m_db->CreateUser(MakeUser("owner"));
    const int32_t enemy = m_db->CreateUser(MakeUser("enemy", "Foe"));
    const int32_t ownerFriends = FriendVersion(owner);
    // Index 0 holds the enemy's friend list version, index 1 the enemy's own blacklist version.
    // Neither may move when someone else blacklists this user.
    const int32_t enemyLists[2] = {FriendVersion(enemy), EnemyVersion(enemy)};
    ExpectNewVersion(EnemyVersion(owner));

    ASSERT_TRUE(m_db->AddEnemy(owner, enemy));
    ExpectNewVersion(EnemyVersion(owner));
    EXPECT_EQ(m_db->Enemies(owner), (std::vector<ListedUser>{{enemy, "enemy", "Foe", 2, 7}}));
    EXPECT_TRUE(m_db->Enemies(enemy).empty());
    EXPECT_TRUE(m_db->Friends(owner).empty());
    EXPECT_EQ(FriendVersion(owner), ownerFriends);
    EXPECT_EQ(FriendVersion(enemy), enemyLists[0]);
    EXPECT_EQ(EnemyVersion(enemy), enemyLists[1]);

    const int32_t listed = EnemyVersion(owner);
    EXPECT_FALSE(m_db->AddEnemy(owner, enemy));
    EXPECT_FALSE(m_db->AddEnemy(owner, owner));
    EXPECT_FALSE(m_db->AddEnemy(owner, 99999));
    // The entry stands only in the owner's list, so the listed user has nothing to remove.
    EXPECT_FALSE(m_db->RemoveEnemy(enemy, owner));
    EXPECT_EQ(EnemyVersion(owner), listed);

    ASSERT_TRUE(m_db->RemoveEnemy(owner, enemy));
    ExpectNewVersion(EnemyVersion(owner));
    EXPECT_TRUE(m_db->Enemies(owner).empty());
    EXPECT_FALSE(m_db->RemoveEnemy(owner, enemy));
}

TEST_F(SqliteStorageTest, OfflineLinesComeBackInOrderOnceAndWithinTheLimit) {
    const int32_t sender = m_db->CreateUser(MakeUser("sender"));
    const int32_t receiver = m_db->CreateUser(MakeUser("receiver"));
    const int32_t other = m_db->CreateUser(MakeUser("other"));

    std::vector<StoredLine> sent;
    for (const char* text : {"first", "second", "third"}) {
        sent.push_back(MakeLine(sender, receiver, text));
        // The limit is compared with what already waits for the receiver: the three lines find 0,
        // 1 and 2 waiting and fit, while a fourth finds 3 and is refused.
        ASSERT_TRUE(m_db->StoreOfflineLine(sent.back(), 3));
    }
    EXPECT_FALSE(m_db->StoreOfflineLine(MakeLine(sender, receiver, "fourth"), 3));
    EXPECT_TRUE(m_db->StoreOfflineLine(MakeLine(sender, other, "elsewhere"), 3));  // the limit is per receiver
    EXPECT_FALSE(m_db->StoreOfflineLine(MakeLine(sender, 99999, "nobody"), 3));

    // Comparing whole vectors checks the order too, and shows that the refused fourth line left
    // nothing behind.
    EXPECT_EQ(m_db->TakeOfflineLines(receiver), sent);
    EXPECT_TRUE(m_db->TakeOfflineLines(receiver).empty());
    // Taking the lines emptied the receiver's queue, so the same limit of 3 has room again.
    EXPECT_TRUE(m_db->StoreOfflineLine(MakeLine(sender, receiver, "after"), 3));
    ASSERT_EQ(m_db->TakeOfflineLines(other).size(), 1u);
}

TEST_F(SqliteStorageTest, OfflineLinesAreReadWithoutRemovalAndDeletedOneByOne) {
    const int32_t sender = m_db->CreateUser(MakeUser("sender"));
    const int32_t receiver = m_db->CreateUser(MakeUser("receiver"));
    for (const char* text : {"a", "b", "c", "d"}) ASSERT_TRUE(m_db->StoreOfflineLine(MakeLine(sender, receiver, text), 10));

    const std::vector<StoredLine> all = m_db->PeekOfflineLines(receiver, 0, 10);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].m_text, "a");
    EXPECT_LT(all[0].m_id, all[3].m_id);
    const std::vector<StoredLine> after = m_db->PeekOfflineLines(receiver, all[1].m_id, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].m_text, "c");

    m_db->DeleteOfflineLines(receiver, {all[0].m_id, all[2].m_id});
    m_db->DeleteOfflineLines(sender, {all[3].m_id});  // another receiver's ids delete nothing
    std::vector<std::string> left;
    for (const StoredLine& l : m_db->PeekOfflineLines(receiver, 0, 10)) left.push_back(l.m_text);
    EXPECT_EQ(left, (std::vector<std::string>{"b", "d"}));
}

TEST_F(SqliteStorageTest, StrangersGetOnlyTheirShareOfTheOfflineBox) {
    const int32_t receiver = m_db->CreateUser(MakeUser("receiver"));
    const int32_t friendly = m_db->CreateUser(MakeUser("friend"));
    const int32_t s1 = m_db->CreateUser(MakeUser("stranger1"));
    const int32_t s2 = m_db->CreateUser(MakeUser("stranger2"));
    ASSERT_TRUE(m_db->AddFriendship(receiver, friendly));
    const OfflineLimits limits{.m_total = 6, .m_perStranger = 2, .m_allStrangers = 3};
    const struct {
        int32_t sender;
        OfflineStore want;
    } steps[] = {
        {s1, OfflineStore::kStored},       {s1, OfflineStore::kStored},
        {s1, OfflineStore::kStrangerShareFull},  // one stranger's share
        {s2, OfflineStore::kStored},
        {s2, OfflineStore::kStrangerShareFull},  // all strangers' share
        {friendly, OfflineStore::kStored}, {friendly, OfflineStore::kStored},
        {friendly, OfflineStore::kStored},
        {friendly, OfflineStore::kBoxFull},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(m_db->StoreOfflineLine(MakeLine(step.sender, receiver, "x"), limits), step.want);
    }
    EXPECT_EQ(m_db->StoreOfflineLine(MakeLine(s1, 99999, "x"), limits), OfflineStore::kRefused);
}

TEST_F(SqliteStorageTest, TicketsAreSavedRefreshedFilteredAndDeleted) {
    const int32_t a = m_db->CreateUser(MakeUser("a"));
    const int32_t b = m_db->CreateUser(MakeUser("b"));
    m_db->SaveTicket({a, 0xFFFFFFFFu, 100});  // the top bit must survive
    m_db->SaveTicket({a, 7, 50});
    m_db->SaveTicket({b, 7, 200});
    m_db->SaveTicket({a, 7, 300});  // the same ticket used again: refreshed, not doubled

    // Rows are sorted by user, ticket and last use, so the test does not depend on the order
    // LoadTickets returns. Tickets compare as unsigned, which puts 0xFFFFFFFF after 7.
    auto keys = [](const std::vector<StoredTicket>& tickets) {
        std::vector<std::tuple<int32_t, uint32_t, int64_t>> out;
        for (const StoredTicket& t : tickets) out.emplace_back(t.m_userId, t.m_ticket, t.m_lastUsed);
        std::sort(out.begin(), out.end());
        return out;
    };
    using Rows = std::vector<std::tuple<int32_t, uint32_t, int64_t>>;
    EXPECT_EQ(keys(m_db->LoadTickets(0)), (Rows{{a, 7, 300}, {a, 0xFFFFFFFFu, 100}, {b, 7, 200}}));
    // The ticket last used at 100 drops out, and the one used at exactly 200 stays.
    EXPECT_EQ(keys(m_db->LoadTickets(200)), (Rows{{a, 7, 300}, {b, 7, 200}}));  // usedSince is inclusive
    EXPECT_EQ(keys(m_db->LoadTickets(301)), Rows{});

    // User and ticket together select the row: b also has a ticket 7, and it must remain.
    m_db->DeleteTicket(a, 7);
    m_db->DeleteTicket(b, 8);  // unknown: nothing happens
    EXPECT_EQ(keys(m_db->LoadTickets(0)), (Rows{{a, 0xFFFFFFFFu, 100}, {b, 7, 200}}));
}

TEST_F(SqliteStorageTest, GbkBytesRoundTripExactly) {
    // Three letters and the 8 odd bytes make 11, with the NUL at index 5. Code treating the
    // account as a C string would keep only the first 5 bytes.
    const std::string account = "acc" + kOddBytes;
    const int32_t odd = m_db->CreateUser(MakeUser(account, kOddBytes));
    const int32_t plain = m_db->CreateUser(MakeUser("plain", ""));
    ASSERT_NE(odd, 0);
    // Bytes after the NUL count: an account differing only there is another account.
    EXPECT_NE(m_db->CreateUser(MakeUser(account.substr(0, account.size() - 1))), 0);

    auto found = m_db->FindUserByAccount(account);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->m_userId, odd);
    EXPECT_EQ(found->m_nickname, kOddBytes);
    EXPECT_EQ(m_db->FindUser(plain)->m_nickname, "");

    ASSERT_TRUE(m_db->AddFriendship(plain, odd));
    ASSERT_EQ(m_db->Friends(plain).size(), 1u);
    EXPECT_EQ(m_db->Friends(plain)[0].m_account, account);
    EXPECT_EQ(m_db->Friends(plain)[0].m_nickname, kOddBytes);

    StoredLine line = MakeLine(odd, plain, kOddBytes);
    line.m_senderNickname = kOddBytes;
    ASSERT_TRUE(m_db->StoreOfflineLine(line, 10));
    EXPECT_EQ(m_db->TakeOfflineLines(plain), std::vector<StoredLine>{line});
}

TEST_F(SqliteStorageTest, DataSurvivesReopeningAndVersionsGoOnFromThere) {
    const int32_t a = m_db->CreateUser(MakeUser("a"));
    const int32_t b = m_db->CreateUser(MakeUser("b"));
    ASSERT_TRUE(m_db->AddFriendship(a, b));
    ASSERT_TRUE(m_db->AddEnemy(b, a));
    ASSERT_TRUE(m_db->StoreOfflineLine(MakeLine(a, b, "kept"), 5));
    m_db->SaveTicket({a, 42, 1000});
    // A plain insert is used because values may repeat: after AddFriendship, a and b share one
    // friend list version, which ExpectNewVersion would reject.
    for (int32_t id : {a, b}) m_seen.insert({FriendVersion(id), EnemyVersion(id)});

    // The old instance has to be closed first, so that what follows is read from disk. Assigning
    // directly would open the second instance while the first is still alive.
    m_db.reset();
    m_db = OpenStorage();
    ASSERT_TRUE(m_db);
    EXPECT_EQ(m_db->FindUserByAccount("b")->m_userId, b);
    EXPECT_EQ(m_db->Friends(a).size(), 1u);
    EXPECT_EQ(m_db->Enemies(b).size(), 1u);
    EXPECT_EQ(m_db->TakeOfflineLines(b).size(), 1u);
    EXPECT_EQ(m_db->LoadTickets(0).size(), 1u);

    // Ids continue as well: 10001 and 10002 were given out before the reopening.
    EXPECT_EQ(m_db->CreateUser(MakeUser("c")), 10003);
    ExpectNewVersion(FriendVersion(10003));
    ASSERT_TRUE(m_db->RemoveFriendship(a, b));
    ExpectNewVersion(FriendVersion(a));
}

TEST_F(SqliteStorageTest, SecondInstanceSeesCommittedWritesAndSharesTheCounter) {
    auto other = OpenStorage();
    ASSERT_TRUE(other);
    const int32_t a = m_db->CreateUser(MakeUser("a"));
    const int32_t b = other->CreateUser(MakeUser("b"));
    // Both instances draw ids from one sequence kept in the database, not from a count of their
    // own.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(m_db->CreateUser(MakeUser("b")), 0);  // the other's account is seen

    ASSERT_TRUE(m_db->AddFriendship(a, b));
    EXPECT_EQ(other->Friends(b).size(), 1u);
    EXPECT_FALSE(other->AddFriendship(b, a));
    ExpectNewVersion(FriendVersion(a));
    ASSERT_TRUE(other->AddEnemy(b, a));
    // The set already holds a friend list version written through the other instance, so this
    // blacklist version must differ from it too.
    ExpectNewVersion(other->FindUser(b)->m_enemyListVersion);
    ASSERT_TRUE(other->RemoveFriendship(b, a));
    ExpectNewVersion(FriendVersion(a));

    ASSERT_TRUE(other->StoreOfflineLine(MakeLine(b, a, "hi"), 5));
    EXPECT_EQ(m_db->TakeOfflineLines(a).size(), 1u);
    EXPECT_TRUE(other->TakeOfflineLines(a).empty());
}

TEST_F(SqliteStorageTest, RecreatedDatabaseStartsFromAnotherVersion) {
    const int32_t first = FriendVersion(m_db->CreateUser(MakeUser("a")));
    m_db.reset();
    test::CTempFolder elsewhere;
    std::string error;
    auto fresh = CSqliteStorage::Open(elsewhere.Path(), error);
    ASSERT_TRUE(fresh) << error;
    const int32_t id = fresh->CreateUser(MakeUser("a"));
    // Both databases give their first user the same id, so the id cannot tell them apart; the
    // version has to.
    EXPECT_EQ(id, 10001);
    // Random 31-bit starts: equal only with odds of one in two billion.
    EXPECT_NE(fresh->FindUser(id)->m_friendListVersion, first);
}

TEST_F(SqliteStorageTest, BulkProvisioningSkipsWhatIsThereAlready) {
    const int32_t existing = m_db->CreateUser(MakeUser("u1"));
    std::vector<UserRecord> batch;
    for (int i = 0; i < 200; ++i) batch.push_back(MakeUser("u" + std::to_string(i)));
    batch.push_back(MakeUser("u5"));  // twice in the batch
    const std::vector<int32_t> ids = m_db->CreateUsers(batch);
    // The result has one slot per record in batch order, with 0 for a skipped record, so indexes
    // of ids and batch match.
    ASSERT_EQ(ids.size(), batch.size());
    // Skipped records use up no id. Index 0 gets existing + 1, index 1 is the account already
    // there and gets 0, index 2 gets existing + 2, and from then on index i gets existing + i.
    EXPECT_EQ(ids[0], existing + 1);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], existing + 2);
    EXPECT_EQ(ids[199], existing + 199);
    EXPECT_EQ(ids[200], 0);
    EXPECT_EQ(m_db->FindUser(ids[7])->m_account, "u7");
    // Index 1 must stay out of this list: its id is 0, and FriendVersion needs an existing user.
    for (int i : {0, 2, 3, 199}) ExpectNewVersion(FriendVersion(ids[static_cast<size_t>(i)]));

    ASSERT_TRUE(m_db->AddFriendship(ids[0], ids[2]));
    const int32_t untouched = FriendVersion(ids[199]);
    m_seen.insert(FriendVersion(ids[0]));
    // Unusable pairs are passed over without stopping the rest. Of these six, two take effect:
    // ids[0] with ids[3], and ids[4] with ids[0].
    m_db->AddFriendships({{ids[0], ids[3]},
                          {ids[2], ids[0]},  // already friends
                          {ids[3], ids[3]},
                          {ids[3], 99999},
                          {ids[4], ids[0]},
                          {ids[3], ids[0]}});  // the first pair again, the other way round
    std::vector<int32_t> order;
    for (const ListedUser& f : m_db->Friends(ids[0])) order.push_back(f.m_userId);
    // ids[2] comes first from the earlier single call, then the two new friends in batch order.
    EXPECT_EQ(order, (std::vector<int32_t>{ids[2], ids[3], ids[4]}));
    EXPECT_EQ(m_db->FriendCount(ids[3]), 1);
    EXPECT_EQ(m_db->FriendCount(ids[4]), 1);
    ExpectNewVersion(FriendVersion(ids[0]));
    // Only checked for being positive, as it may equal the version just recorded for ids[0].
    EXPECT_GT(FriendVersion(ids[3]), 0);
    EXPECT_EQ(FriendVersion(ids[199]), untouched);

    // The counter moved past every bulk change: the next single change is new as well.
    ASSERT_TRUE(m_db->AddFriendship(ids[2], ids[3]));
    ExpectNewVersion(FriendVersion(ids[2]));
    // The import relaxes reference checks for its own rows only; afterwards they hold again.
    m_db->SaveTicket({99999, 1, 10});
    // No user 99999 exists, so the ticket must not have been stored. Loading from time 0 would
    // show it.
    EXPECT_TRUE(m_db->LoadTickets(0).empty());
}

TEST_F(SqliteStorageTest, OpenReportsAFolderThatCannotHoldTheDatabase) {
    // A regular file stands where the storage expects a folder, so nothing can be created beneath
    // it.
    m_folder.Write("plainfile", "x");
    std::string error;
    EXPECT_EQ(CSqliteStorage::Open(m_folder / "plainfile", error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(SqliteStorageTest, AnExistingFileWithoutTheSchemaIsRefusedUnlessTheCallerAsksToCreateIt) {
    test::CTempFolder dir;
    struct Case {
        const char* what;
        bool foreign;  // a real SQLite database of someone else's: tables, but not these
    };
    const Case cases[] = {{"emptied", false}, {"another program's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "zq.db";
        std::remove(file.c_str());
        if (c.foreign) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            dir.Write("zq.db", "");
        }
        const std::string before = dir.Read("zq.db");
        std::string error;
        EXPECT_EQ(CSqliteStorage::Open(dir.Path(), error), nullptr);
        EXPECT_NE(error.find("holds no ZQ database"), std::string::npos) << error;
        EXPECT_EQ(dir.Read("zq.db"), before) << "a refused file is left as it was";

        auto created = CSqliteStorage::Open(dir.Path(), error, true);
        ASSERT_TRUE(created) << error;
        EXPECT_EQ(created->CreateUser(MakeUser("a")), 10001);
        created.reset();
        EXPECT_TRUE(CSqliteStorage::Open(dir.Path(), error)) << "once it holds the schema: " << error;
    }
}

TEST(PasswordHashTest, VerifiesOnlyTheRightPassword) {
    const std::string hash = HashPassword("s3cret pass");
    EXPECT_EQ(hash.find("s3cret"), std::string::npos);
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    // Only the hash string and the password are passed, so the salt and cost settings have to
    // travel inside the string.
    EXPECT_TRUE(VerifyPassword(hash, "s3cret pass"));
    EXPECT_FALSE(VerifyPassword(hash, "s3cret pas"));
    EXPECT_FALSE(VerifyPassword(hash, ""));
    EXPECT_NE(HashPassword("s3cret pass"), hash);  // salted
    EXPECT_FALSE(VerifyPassword("", "s3cret pass"));
    // A string that cannot be parsed as a hash counts as a failed match, the same as a wrong
    // password.
    EXPECT_FALSE(VerifyPassword("not a hash", "s3cret pass"));
}

}  // namespace
}  // namespace zq::server
