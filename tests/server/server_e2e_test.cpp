// End-to-end: the real zq-server process, reached over TCP, the reliable UDP channel, its rendezvous socket
// and HTTP. To show that something did not arrive, a later request on the same link is answered first:
// the server handles one link's frames in order, so anything it meant to send earlier is already here.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/server_config.h"
#include "platform/blocking_tcp.h"
#include "platform/gbk_text.h"
#include "server/probe_rate_limit.h"
#include "support/raw_udp_socket.h"
#include "support/server_process.h"
#include "support/wire_client.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

// The link a client uses to reach the server. It is also the parameter of the two suites below
// that run their tests once per transport.
enum class Transport { kTcp, kUdp };

// Serves failure texts and, through the INSTANTIATE lines, the suffix of the generated test names,
// so it must stay plain letters and digits: googletest accepts no spaces or dashes there.
const char* Name(Transport t) { return t == Transport::kTcp ? "Tcp" : "Udp"; }

bool Holds(const std::vector<uint32_t>& codes, uint32_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string CodeList(const std::vector<uint32_t>& codes) {
    std::ostringstream s;
    for (uint32_t c : codes) s << c << ' ';
    return s.str();
}

// Sorted, so a comparison does not depend on the order in which the server lists friends. An
// expected vector with more than one id must be sorted as well.
std::vector<int32_t> Ids(const std::vector<FriendListEntry>& entries) {
    std::vector<int32_t> ids;
    for (const auto& e : entries) ids.push_back(e.m_userId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool Contains(const std::vector<FriendListEntry>& entries, int32_t id) {
    return std::any_of(entries.begin(), entries.end(), [id](const FriendListEntry& e) { return e.m_userId == id; });
}

// What a user is registered with, and afterwards what replies about that user are compared with.
// The zero defaults let tests with seeded users give just an account and a nickname.
struct UserSpec {
    std::string account, nickname;
    int face = 0, member = 0, gender = 0;
};

// The usual cast: alice and bob are friends, so are bob and dave; carol and erin know nobody.
const UserSpec kWorld[] = {
    {"alice", "Alice", 3, 1, 0}, {"bob", "Bob", 5, 0, 1}, {"carol", "Carol", 7, 2, 1},
    {"dave", "Dave", 9, 0, 0},   {"erin", "Erin", 11, 3, 1},
};

// Each test gets a fixture, and so a server process and data folder, of its own. A test first
// creates its users, then starts the server, then signs clients in; the account names are the keys
// by which the helpers find ids and expected values. Helpers that return void use ASSERT, which
// leaves just the helper, so callers wrap them in ASSERT_NO_FATAL_FAILURE to stop the test too.
class ServerE2eTest : public testing::Test {
protected:
    void SetUp() override {
        if (CServerProcess::BinaryPath().empty()) {
            GTEST_SKIP() << "zq-server not found: build it and set ZQ_BINARY_DIR to the build folder";
        }
    }
    // Tests that never started the server have nothing to stop here. For the others a non-zero
    // exit status fails the test even when its body passed.
    void TearDown() override {
        if (m_server.Running()) {
            EXPECT_EQ(m_server.Stop(), 0) << "SIGTERM must stop cleanly\n" << m_server.Diagnostics();
        }
    }

    // The one rule that ties account to password: MakeWorld registers with it and Ticket logs in
    // with it, so no test has to carry passwords around.
    static std::string Password(const std::string& account) { return account + "-pw"; }

    // Registers the cast and remembers the id the tool gave each account. Ids are not assumed to
    // have particular values or an order; tests ask Id() for them.
    void MakeWorld() {
        for (const UserSpec& u : kWorld) {
            const int32_t id = m_server.AddUser(u.account, Password(u.account), u.nickname, u.face, u.member, u.gender);
            ASSERT_GT(id, 0) << "add-user " << u.account << ": " << m_server.LastToolErrors();
            m_ids[u.account] = id;
            m_users[u.account] = u;
        }
        // Befriend takes ids, so it can run only after the loop above has filled m_ids for both
        // sides.
        ASSERT_TRUE(m_server.Befriend(Id("alice"), Id("bob"))) << m_server.LastToolErrors();
        ASSERT_TRUE(m_server.Befriend(Id("bob"), Id("dave"))) << m_server.LastToolErrors();
    }
    void Start() { ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics(); }
    void StartWorld() {
        ASSERT_NO_FATAL_FAILURE(MakeWorld());
        ASSERT_NO_FATAL_FAILURE(Start());
    }

    // at() throws for an account that MakeWorld has not registered, so a misspelt name ends the
    // test instead of sending id 0 to the server.
    int32_t Id(const std::string& account) const { return m_ids.at(account); }
    const UserSpec& User(const std::string& account) const { return m_users.at(account); }

    // Trades the password for a login ticket over HTTP, the first half of a sign-in. As it returns
    // a value it can use EXPECT but not ASSERT: on a failure the test is marked failed and goes on
    // with whatever ticket the result holds.
    int32_t Ticket(const std::string& account) {
        const auto r = m_server.HttpLogin(account, Password(account));
        EXPECT_EQ(r.status, 200) << account << ": " << r.body;
        EXPECT_EQ(r.userId, Id(account));
        return r.ticket;
    }

    // Opens a link but does not log in, which is what the tests of refused logins need. ASSERT
    // cannot be used in a function that returns a value, so a failure is recorded by hand and null
    // returned; callers must check for null.
    std::unique_ptr<CWireClient> Connect(Transport t) {
        auto c = std::make_unique<CWireClient>();
        const bool up = t == Transport::kTcp ? c->ConnectTcp(m_server.TcpPort()) : c->ConnectUdp(m_server.UdpPort());
        if (!up) {
            ADD_FAILURE() << "no " << Name(t) << " link to the server";
            return nullptr;
        }
        return c;
    }

    // A link logged in as the account with a fresh ticket; null (and a failure) otherwise.
    std::unique_ptr<CWireClient> SignIn(const std::string& account, Transport t = Transport::kTcp,
                                        const std::string& localAddress = "10.0.0.1",
                                        std::optional<LoginReply>* reply = nullptr) {
        // A new ticket is fetched for each sign-in, so signing the same account in twice does not
        // depend on whether a ticket can be used again.
        const int32_t ticket = Ticket(account);
        auto c = Connect(t);
        if (!c) return nullptr;
        const auto r = c->Login(Id(account), ticket, localAddress);
        // No reply at all and a reply with a non-zero result are both failures; only result 0
        // means logged in.
        if (!r || r->m_result != 0) {
            ADD_FAILURE() << account << " could not log in over " << Name(t);
            return nullptr;
        }
        // Filled on success alone. Tests use it to learn the list versions the server named at
        // login and to compare them with later ones.
        if (reply) *reply = r;
        return c;
    }

    // A request answered on the same link; afterwards the inbox holds what the server sent before it.
    static void Sync(CWireClient& c, int32_t ownId) {
        // ownId must be the user logged in on this link: a request naming somebody else is
        // dropped, and the wait below would run out. WaitFor takes the ProfileReply itself out of
        // the inbox, so after a Sync a test can expect the inbox to be empty.
        ASSERT_TRUE(c.SendMessage(ProfileRequest{.m_userId = ownId, .m_profileUserId = ownId}));
        ASSERT_TRUE(c.WaitFor<ProfileReply>()) << "no ProfileReply to the own profile request";
    }

    // Besides fetching the list this orders events like Sync does: what the server sent on this
    // link before the reply is in the inbox when it returns. Without a reply the test is marked
    // failed and an empty list is returned, so the caller needs no null check.
    FriendListReply FriendList(CWireClient& c, const std::string& account) {
        EXPECT_TRUE(c.SendMessage(FriendListRequest{Id(account)}));
        auto r = c.WaitFor<FriendListReply>();
        EXPECT_TRUE(r) << "no FriendListReply for " << account;
        return r.value_or(FriendListReply{});
    }
    // The blacklist's counterpart of FriendList, with the same ordering effect. AddEnemy and
    // DeleteEnemy get no answer of their own, so a list asked for right after them on the same
    // link is how their result is seen.
    EnemyListReply EnemyList(CWireClient& c, const std::string& account) {
        EXPECT_TRUE(c.SendMessage(EnemyListRequest{Id(account)}));
        auto r = c.WaitFor<EnemyListReply>();
        EXPECT_TRUE(r) << "no EnemyListReply for " << account;
        return r.value_or(EnemyListReply{});
    }

    // The colours and the height are three different numbers and a fourth, so that a comparison of
    // whole messages would notice two fields swapped on the way. Nickname and face come from the
    // cast, as the sender's real client would fill them in.
    InstantMessage Line(const std::string& from, const std::string& to, const std::string& text, int32_t sequence) {
        return InstantMessage{.m_senderId = Id(from),
                              .m_receiverId = Id(to),
                              .m_senderNickname = User(from).nickname,
                              .m_text = text,
                              .m_red = 10,
                              .m_green = 20,
                              .m_blue = 30,
                              .m_textHeight = 240,
                              .m_sequence = sequence,
                              .m_senderFaceIndex = User(from).face};
    }

    CServerProcess m_server;
    // Both maps are keyed by account and filled by MakeWorld. They stay empty in tests that seed
    // their users with the tool, and those tests must not call Id() or User().
    std::map<std::string, int32_t> m_ids;
    std::map<std::string, UserSpec> m_users;
};

// ---- sign-in ------------------------------------------------------------------------------------

TEST_F(ServerE2eTest, HttpLoginIssuesTicketsAndRefusesWrongPasswords) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    struct Case {
        std::string account, password;
        int status;
    };
    // An unknown account gets the same status as a wrong password, so the status does not tell
    // which accounts exist.
    const Case cases[] = {
        {"alice", Password("alice"), 200},
        {"alice", "not-her-password", 403},
        {"nobody", "whatever", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account + " / " + c.password);
        const auto r = m_server.HttpLogin(c.account, c.password);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 200) {
            // Compared with alice's id directly, because the one case that expects 200 is hers; a
            // new successful case for another account would need an id of its own here.
            EXPECT_EQ(r.userId, Id("alice")) << r.body;
        }
    }
}

TEST_F(ServerE2eTest, HttpLoginRefusesAnAccountAfterRepeatedFailures) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_server.HttpLogin("bob", "wrong").status, 403) << "failure " << i + 1;
    // The test leaves open whether the limit shows on the sixth wrong attempt or after it. What it
    // insists on is the next line: by then even the right password is turned away.
    const int sixth = m_server.HttpLogin("bob", "wrong").status;
    EXPECT_TRUE(sixth == 403 || sixth == 429) << sixth;
    EXPECT_EQ(m_server.HttpLogin("bob", Password("bob")).status, 429) << "the right password within the minute";
    // The limit counts per account: alice logs in by the same route right after bob was shut out.
    EXPECT_EQ(m_server.HttpLogin("alice", Password("alice")).status, 200) << "other accounts are not limited";
}

// Runs each of its tests over TCP and over UDP. GetParam() chooses the link of the client under
// test, while bob, who watches for side effects, stays on TCP.
class ServerLoginTest : public ServerE2eTest, public testing::WithParamInterface<Transport> {};

TEST_P(ServerLoginTest, GoodTicketLogsInAndBadTicketsGetOnlyARefusal) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto bob = SignIn("bob");  // alice's friend, watching for presence
    ASSERT_TRUE(bob);
    // Taken before the refused attempts and used after them. One of those attempts presents this
    // very ticket under an unknown id, so the good login further down also shows that a refusal
    // does not use a ticket up.
    const int32_t ticket = Ticket("alice");
    const int32_t bobTicket = Ticket("bob");

    struct Case {
        const char* name;
        int32_t userId, ticket;
    };
    // An XOR with a non-zero number always yields a different ticket. Two of the three cases name
    // alice, which keeps her below the five failures that would lock her out before the good
    // login.
    const Case refused[] = {
        {"wrong ticket", Id("alice"), ticket ^ 0x5a5a},
        {"another user's ticket", Id("alice"), bobTicket},
        {"unknown user id", 99999, ticket},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        auto link = Connect(GetParam());
        ASSERT_TRUE(link);
        const auto reply = link->Login(c.userId, c.ticket, "10.0.0.2");
        ASSERT_TRUE(reply) << "no LoginReply";
        EXPECT_NE(reply->m_result, 0);
        // The refusal has been read by now, so a presence notice the server sent to bob before it
        // comes ahead of the answer to this request and would be seen in his inbox.
        ASSERT_NO_FATAL_FAILURE(Sync(*bob, Id("bob")));
        EXPECT_TRUE(bob->InboxCodes().empty()) << "bob got " << CodeList(bob->InboxCodes());
        // The refused link cannot be synced the way bob's is, since a profile request from a link
        // that is not logged in would be dropped; the check therefore takes what is pending on it.
        EXPECT_TRUE(link->PendingCodes().empty()) << "refused link got " << CodeList(link->PendingCodes());
    }

    auto alice = Connect(GetParam());
    ASSERT_TRUE(alice);
    const auto reply = alice->Login(Id("alice"), ticket, "10.0.0.2");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_result, 0);
    EXPECT_EQ(reply->m_listUserId, Id("alice"));
    EXPECT_EQ(reply->m_account, "alice");
    EXPECT_EQ(reply->m_nickname, "Alice");
    // Membership, face and gender come from the data the account was registered with. Alice has 1,
    // 3 and 0, so a mix-up of two of these fields would show.
    EXPECT_EQ(reply->m_membership, User("alice").member);
    EXPECT_EQ(reply->m_faceIndex, User("alice").face);
    EXPECT_EQ(reply->m_gender, User("alice").gender);
    EXPECT_TRUE(bob->WaitFor<FriendOnline>()) << "bob is told that alice came online";

    // Bob and alice make 2 logins and the three cases above 3 refusals. The tickets fetched over
    // HTTP, two for bob and one for alice, are in neither number.
    auto stats = m_server.Stats();
    EXPECT_EQ(stats["logins"], 2);
    EXPECT_EQ(stats["logins_refused"], 3);
    EXPECT_EQ(stats["online"], 2);
}

TEST_P(ServerLoginTest, OtherClientVersionsGetVersionError) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto bob = SignIn("bob");
    ASSERT_TRUE(bob);
    // Every version gets a new link and, below, a new valid ticket for alice, so the version is
    // the one thing in the request that can be refused.
    for (int32_t version : {1999, 2001, 0}) {
        SCOPED_TRACE(version);
        auto link = Connect(GetParam());
        ASSERT_TRUE(link);
        // CWireClient::Login takes no version, so the request is put together by hand. The ticket
        // travels in m_hallValue.
        ASSERT_TRUE(link->SendMessage(LoginRequest{.m_userId = Id("alice"),
                                                   .m_hallValue = Ticket("alice"),
                                                   .m_clientVersion = version,
                                                   .m_localAddress = "10.0.0.2"}));
        EXPECT_TRUE(link->WaitFor<VersionError>());
        ASSERT_NO_FATAL_FAILURE(Sync(*bob, Id("bob")));
        EXPECT_FALSE(Holds(bob->InboxCodes(), FriendOnline::kCode)) << "alice is not online";
        // A LoginReply beside the VersionError is allowed but not required, and the loop passes
        // when there is none. If one came, it must not report success.
        for (const LoginReply& r : link->TakeAll<LoginReply>()) EXPECT_NE(r.m_result, 0) << "accepted anyway";
    }
}

// The last argument turns the parameter into the name suffix, so a failing run reads as Tcp or Udp
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Transports, ServerLoginTest, testing::Values(Transport::kTcp, Transport::kUdp),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST_F(ServerE2eTest, FiveBadTicketsLockTheUserOutForTheMinute) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const int32_t ticket = Ticket("alice");
    for (int i = 0; i < 5; ++i) {
        auto link = Connect(Transport::kTcp);
        ASSERT_TRUE(link);
        // The offsets 1 to 5 give five different tickets, none of them the right one. Each attempt
        // comes over a new link, so the failures must be counted for the user and not for the
        // connection.
        const auto r = link->Login(Id("alice"), ticket + 1 + i, "10.0.0.2");
        ASSERT_TRUE(r);
        EXPECT_NE(r->m_result, 0) << "failure " << i + 1;
    }
    auto link = Connect(Transport::kTcp);
    ASSERT_TRUE(link);
    // The same ticket the wrong ones were derived from, never presented before: without the
    // lock-out this login would succeed.
    const auto r = link->Login(Id("alice"), ticket, "10.0.0.2");
    ASSERT_TRUE(r);
    EXPECT_NE(r->m_result, 0) << "the right ticket is refused while the user is locked out";
    // Bob's login goes through at the same moment, so the lock does not extend to the whole
    // server.
    EXPECT_TRUE(SignIn("bob")) << "other users are not locked out";
}

TEST_F(ServerE2eTest, FramesBeforeLoginAreDroppedAndCounted) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto bob = SignIn("bob");
    ASSERT_TRUE(bob);
    const int32_t ticket = Ticket("alice");
    auto alice = Connect(Transport::kTcp);
    ASSERT_TRUE(alice);
    // Sent on the link that logs in a moment later. The frame must be dropped for good, not kept
    // until the login, and it must not cost alice the link.
    ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "before login", 1)));
    const auto reply = alice->Login(Id("alice"), ticket, "10.0.0.2");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->m_result, 0);
    ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "after login", 2)));
    // Alice's frames are handled in order, so had the early line been relayed or held back for bob
    // it would be the first one he reads. Its text tells the two apart.
    const auto line = bob->WaitFor<InstantMessage>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_text, "after login");
    // Exactly one: the LoginRequest, which also comes from a link not yet logged in, is not
    // counted as dropped.
    EXPECT_EQ(m_server.Stats()["dropped_unauthenticated"], 1);
}

// ---- friend requests ----------------------------------------------------------------------------

FriendRequest RequestFrom(const UserSpec& from, int32_t fromId, int32_t targetId, const std::string& text) {
    // The ids are passed separately from the description, so the function also serves seeded users
    // that are not in the fixture's maps. The target's name is made up, which lets a test see that
    // the server passes it on as written.
    return FriendRequest{.m_userId = fromId,
                         .m_targetId = targetId,
                         .m_nickname = from.nickname,
                         .m_targetName = "the target",
                         .m_account = from.account,
                         .m_membership = from.member,
                         .m_faceIndex = from.face,
                         .m_online = 1,
                         .m_requestText = text};
}

TEST_F(ServerE2eTest, FriendRequestsThatCannotSucceedGetTheirRefusalCode) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto bob = SignIn("bob");
    auto carol = SignIn("carol");
    ASSERT_TRUE(alice && bob && carol);
    // AddEnemy gets no answer, so the Sync that follows is what shows the blacklist entry is in
    // place before the cases run.
    ASSERT_TRUE(bob->SendMessage(AddEnemy{.m_userId = Id("bob"), .m_enemyId = Id("carol")}));
    ASSERT_NO_FATAL_FAILURE(Sync(*bob, Id("bob")));

    struct Case {
        const char* name;
        CWireClient* asker;
        std::string from, to;
        // When set, this client is checked afterwards for an invitation that should not have come.
        // With nobody logged in there is no inbox to look into.
        CWireClient* target;  // null: offline
        int32_t code;
    };
    // Each case meets exactly one obstacle, so the code names the reason: carol is no friend of
    // bob and is logged in, erin is neither a friend nor blacklisted. Code 4 needs a full list and
    // has a test of its own.
    const Case cases[] = {
        {"already friends", alice.get(), "alice", "bob", bob.get(), 1},
        {"target on the asker's blacklist", bob.get(), "bob", "carol", carol.get(), 2},
        {"target not logged in", alice.get(), "alice", "erin", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign-ins and earlier cases may have left presence notices behind; the inbox starts
        // empty so that the later look concerns this case.
        if (c.target) c.target->DiscardInbox();
        ASSERT_TRUE(c.asker->SendMessage(RequestFrom(User(c.from), Id(c.from), Id(c.to), "hello")));
        const auto result = c.asker->WaitFor<AddFriendResult>();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_result, c.code);
        if (c.target) {
            // The asker already holds the refusal when this request goes out, so an invitation the
            // server had sent before refusing would be in the target's inbox once the reply is
            // here.
            ASSERT_NO_FATAL_FAILURE(Sync(*c.target, Id(c.to)));
            EXPECT_FALSE(Holds(c.target->InboxCodes(), FriendInvitation::kCode)) << "the refused request was delivered";
        }
    }
}

TEST_F(ServerE2eTest, FriendRequestToAFullListGetsCode4) {
    // The path leads out of the data folder to a file beside it, so the ticket list does not lie
    // among the server's own data.
    const std::string tickets = m_server.DataPath() + "../tickets.txt";
    // The tool writes the users, their friendships and a ticket for each straight into the data
    // folder, before the server starts. That spares the test 202 HTTP logins and the requests it
    // would take to build a full list.
    const auto seeded = m_server.RunTool({"seed", "--data", m_server.DataPath(), "--users", "202", "--friends", "200",
                                          "--password", "pw", "--tickets", tickets});
    ASSERT_EQ(seeded.exitCode, 0) << seeded.output << seeded.errors;
    std::vector<std::pair<int32_t, int32_t>> users;  // id, ticket
    std::ifstream in(tickets);
    // Read as 64-bit numbers because a ticket may be written as an unsigned 32-bit value, which
    // would overflow an int32_t and end the loop early. The casts keep the bits: 3000000000
    // becomes -1294967296, the value to be sent in the frame.
    for (int64_t id, ticket; in >> id >> ticket;) users.emplace_back(int32_t(id), int32_t(uint32_t(ticket)));
    ASSERT_EQ(users.size(), 202u);
    ASSERT_NO_FATAL_FAILURE(Start());

    // Around a ring of 202 with 100 friends on each side, load1's only stranger is load102.
    const auto [fullId, fullTicket] = users[0];
    // In zero-based indexes, user 0 has 1 to 100 on one side and 102 to 201 on the other, which
    // leaves 101. The index is one less than the number in the name, so users[101] is load102.
    const auto [askerId, askerTicket] = users[101];
    auto target = Connect(Transport::kTcp);
    auto asker = Connect(Transport::kTcp);
    ASSERT_TRUE(target && asker);
    // The fallback reply with result 9 stands for no answer; any non-zero number would do, as it
    // only has to differ from the 0 of a successful login.
    ASSERT_EQ(target->Login(fullId, fullTicket, "10.0.0.3").value_or(LoginReply{.m_result = 9}).m_result, 0);
    ASSERT_EQ(asker->Login(askerId, askerTicket, "10.0.0.4").value_or(LoginReply{.m_result = 9}).m_result, 0);
    ASSERT_TRUE(target->SendMessage(FriendListRequest{fullId}));
    const auto list = target->WaitFor<FriendListReply>();
    ASSERT_TRUE(list);
    // Proves the two preconditions before the request is sent: the list is full, and the asker is
    // not on it. Otherwise code 1, already friends, could be the answer.
    ASSERT_EQ(list->m_friends.size(), 200u);
    ASSERT_FALSE(Contains(list->m_friends, askerId));

    target->DiscardInbox();
    // A seeded user's nickname is given as the account name here; the test looks at the result
    // code and not at these texts.
    ASSERT_TRUE(asker->SendMessage(RequestFrom(UserSpec{"load102", "load102"}, askerId, fullId, "room for one more?")));
    const auto result = asker->WaitFor<AddFriendResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->m_result, 4);
    ASSERT_NO_FATAL_FAILURE(Sync(*target, fullId));
    EXPECT_FALSE(Holds(target->InboxCodes(), FriendInvitation::kCode));
}

// The server keeps at most 100 unanswered invitations per user and forgets the oldest. The inviters come in
// falling id order, so the oldest invitation is the highest id's: its answer is dropped, while the answer to
// the lowest id but one (which a drop of the lowest ids would have lost) still reaches its inviter.
TEST_F(ServerE2eTest, AFullInvitationListForgetsTheOldestInvitation) {
    const std::string tickets = m_server.DataPath() + "../tickets.txt";
    // One target and 101 inviters, one more than the limit, and no friendships, so that no request
    // is refused as already friends.
    const auto seeded = m_server.RunTool({"seed", "--data", m_server.DataPath(), "--users", "102", "--friends", "0",
                                          "--password", "pw", "--tickets", tickets});
    ASSERT_EQ(seeded.exitCode, 0) << seeded.output << seeded.errors;
    std::vector<std::pair<int32_t, int32_t>> users;  // id, ticket; ids rising
    std::ifstream in(tickets);
    for (int64_t id, ticket; in >> id >> ticket;) users.emplace_back(int32_t(id), int32_t(uint32_t(ticket)));
    ASSERT_EQ(users.size(), 102u);
    ASSERT_NO_FATAL_FAILURE(Start());

    // Plays the part of SignIn for seeded users, who have a ticket from the file and no entry in
    // m_ids. It gives null for a missing link, a missing reply and a refused login alike.
    auto signIn = [&](size_t index) {
        auto c = Connect(Transport::kTcp);
        if (c && c->Login(users[index].first, users[index].second, "10.0.0.5").value_or(LoginReply{.m_result = 9})
                         .m_result != 0)
            c.reset();
        return c;
    };
    const int32_t targetId = users[0].first;
    auto target = signIn(0);
    ASSERT_TRUE(target);
    // These two links must outlive the loop, because the answers are looked for on them. The other
    // inviters' links end with their turn of the loop.
    std::unique_ptr<CWireClient> oldest, kept;  // users[101] invites first, users[2] second to last
    // Runs from index 101 down to 1 and leaves out 0, the target. With an unsigned index the
    // condition must be i >= 1; i >= 0 would always hold and the index would wrap.
    for (size_t i = users.size() - 1; i >= 1; --i) {
        SCOPED_TRACE(i);
        auto inviter = signIn(i);
        ASSERT_TRUE(inviter);
        const std::string name = "load" + std::to_string(i + 1);
        ASSERT_TRUE(inviter->SendMessage(RequestFrom(UserSpec{name, name}, users[i].first, targetId, "hi")));
        // Each inviter has its own link, and the server promises no order between links. Waiting
        // for the invitation before the next inviter signs in is what fixes the order of age the
        // test relies on.
        const auto invitation = target->WaitFor<FriendInvitation>();
        ASSERT_TRUE(invitation);
        ASSERT_EQ(invitation->m_inviterId, users[i].first);
        if (i == users.size() - 1) oldest = std::move(inviter);
        // When users[1] invites last, the list holds the 100 invitations of users[101] to
        // users[2]. Making room by lowest id would discard users[2] at that moment, while making
        // room by age discards users[101].
        if (i == 2) kept = std::move(inviter);
    }
    // Taken as a baseline so that the check at the end counts just what the two answers below add.
    const int64_t spoofedBefore = m_server.Stats()["dropped_spoofed"];
    // Sends the target's refusal of one invitation. A refusal is enough here: what matters is
    // whether the server still knows the invitation the answer belongs to.
    auto refuse = [&](int32_t inviterId) {
        return target->SendMessage(InvitationReply{.m_inviterId = inviterId,
                                                   .m_invitedId = targetId,
                                                   .m_inviterNickname = "",
                                                   .m_nickname = "load1",
                                                   .m_account = "load1",
                                                   .m_membership = 0,
                                                   .m_faceIndex = 0,
                                                   .m_online = 1,
                                                   .m_answer = 0});
    };
    // The forgotten invitation is answered first. Both answers go over the target's link, so once
    // the second has reached its inviter the first has been dealt with as well.
    ASSERT_TRUE(refuse(users[101].first));
    ASSERT_TRUE(refuse(users[2].first));
    const auto result = kept->WaitFor<InvitationResult>();
    ASSERT_TRUE(result) << "the answer to a newer invitation was dropped";
    EXPECT_EQ(result->m_invitedId, targetId);
    ASSERT_NO_FATAL_FAILURE(Sync(*oldest, users[101].first));
    EXPECT_FALSE(Holds(oldest->InboxCodes(), InvitationResult::kCode)) << "the oldest invitation was kept";
    // An answer to an invitation the server no longer knows is counted as spoofed. The answer to
    // users[2] adds nothing, so the difference is exactly 1.
    EXPECT_EQ(m_server.Stats()["dropped_spoofed"], spoofedBefore + 1);
}

TEST_F(ServerE2eTest, AnsweredFriendRequestReachesBothSides) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    struct Case {
        std::string inviter;
        uint8_t answer;
    };
    // Both cases run in the same world, the acceptance first, so carol has alice as a friend when
    // she refuses dave. Dave's case therefore compares versions with the login of its own turn,
    // not with those of the first.
    for (const Case& c : {Case{"alice", 1}, Case{"dave", 0}}) {
        SCOPED_TRACE(c.inviter + (c.answer ? " accepted" : " refused"));
        std::optional<LoginReply> inviterLogin, carolLogin;
        auto inviter = SignIn(c.inviter, Transport::kTcp, "10.0.0.1", &inviterLogin);
        // The inviter is on TCP and carol on UDP, so invitation, answer and result each cross from
        // one transport to the other.
        auto carol = SignIn("carol", Transport::kUdp, "10.0.0.1", &carolLogin);
        ASSERT_TRUE(inviter && carol);
        const UserSpec& from = User(c.inviter);
        const UserSpec& to = User("carol");

        ASSERT_TRUE(inviter->SendMessage(RequestFrom(from, Id(c.inviter), Id("carol"), "let us play")));
        const auto invitation = carol->WaitFor<FriendInvitation>();
        ASSERT_TRUE(invitation);
        // Comparing the whole struct checks how the request's fields are carried over: the asker's
        // own data becomes the inviter's, and the made-up target name and the text arrive
        // unchanged.
        EXPECT_EQ(*invitation, (FriendInvitation{.m_inviterId = Id(c.inviter),
                                                 .m_invitedId = Id("carol"),
                                                 .m_inviterNickname = from.nickname,
                                                 .m_targetName = "the target",
                                                 .m_inviterAccount = from.account,
                                                 .m_inviterMembership = from.member,
                                                 .m_inviterFaceIndex = from.face,
                                                 .m_inviterOnline = 1,
                                                 .m_requestText = "let us play"}));

        ASSERT_TRUE(carol->SendMessage(InvitationReply{.m_inviterId = Id(c.inviter),
                                                       .m_invitedId = Id("carol"),
                                                       .m_inviterNickname = from.nickname,
                                                       .m_nickname = to.nickname,
                                                       .m_account = to.account,
                                                       .m_membership = to.member,
                                                       .m_faceIndex = to.face,
                                                       .m_online = 1,
                                                       .m_answer = c.answer}));
        if (c.answer) {
            // Accepting takes two frames from carol: the reply, which informs the inviter, and
            // this one, which asks for the friendship. They share a link, so the server has seen
            // her consent when the AddBack comes.
            ASSERT_TRUE(carol->SendMessage(AddBack{.m_userId = Id("carol"),
                                                   .m_inviterId = Id(c.inviter),
                                                   .m_inviterNickname = from.nickname,
                                                   .m_inviterFaceIndex = from.face,
                                                   .m_inviterMembership = from.member}));
        }
        const auto result = inviter->WaitFor<InvitationResult>();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_invitedId, Id("carol"));
        EXPECT_EQ(result->m_nickname, to.nickname);
        EXPECT_EQ(result->m_account, to.account);
        EXPECT_EQ(result->m_membership, to.member);
        EXPECT_EQ(result->m_faceIndex, to.face);
        // Compared as yes or no, since the number used for a yes is of no interest to this check.
        EXPECT_EQ(result->m_answer != 0, c.answer != 0);

        const FriendListReply inviterList = FriendList(*inviter, c.inviter);
        const FriendListReply carolList = FriendList(*carol, "carol");
        // Carol's list was asked for after her AddBack on the same link, so it already shows the
        // outcome.
        const bool friends = Contains(carolList.m_friends, Id(c.inviter));
        if (c.answer) {
            const auto added = carol->TakeAll<FriendAdded>();
            ASSERT_EQ(added.size(), 1u) << "FriendAdded comes before carol's list reply";
            EXPECT_EQ(added[0].m_friendId, Id(c.inviter));
            EXPECT_EQ(added[0].m_name, from.nickname);
            EXPECT_EQ(added[0].m_membership, from.member);
            EXPECT_EQ(added[0].m_faceIndex, from.face);
            EXPECT_TRUE(friends);
            EXPECT_TRUE(Contains(inviterList.m_friends, Id("carol")));
            // Adding a friend has to move the version on both sides. A client that compared
            // versions at its next login would otherwise take its old list for current.
            EXPECT_NE(inviterList.m_version, inviterLogin->m_friendListVersion);
            EXPECT_NE(carolList.m_version, carolLogin->m_friendListVersion);
            // What the inviter's client asks right after adding.
            ASSERT_TRUE(inviter->SendMessage(PresenceQuery{.m_userId = Id(c.inviter), .m_friendId = Id("carol")}));
            // Carol is logged in and now a friend, so the query is answered with FriendOnline. The
            // same query about a friend who is offline gets no answer at all.
            const auto online = inviter->WaitFor<FriendOnline>();
            ASSERT_TRUE(online);
            EXPECT_EQ(online->m_friendId, Id("carol"));
            EXPECT_EQ(online->m_online, 1);
        } else {
            EXPECT_FALSE(Holds(carol->InboxCodes(), FriendAdded::kCode));
            EXPECT_FALSE(friends);
            // A refusal leaves both lists alone, so the versions must be the ones named at login;
            // moving them would announce a change that did not happen.
            EXPECT_EQ(inviterList.m_version, inviterLogin->m_friendListVersion);
            EXPECT_EQ(carolList.m_version, carolLogin->m_friendListVersion);
        }
    }
}

TEST_F(ServerE2eTest, RepliesAndAddBacksWithoutConsentChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto carol = SignIn("carol");
    ASSERT_TRUE(alice && carol);
    const UserSpec& a = User("alice");
    const UserSpec& c = User("carol");
    // Builds the answer of any invited user to any inviter, whether or not a request exists. The
    // server has to find out from its own record of invitations that a frame is unfounded.
    const auto reply = [&](const UserSpec& inviter, const UserSpec& invited, uint8_t answer) {
        return InvitationReply{.m_inviterId = Id(inviter.account),
                               .m_invitedId = Id(invited.account),
                               .m_inviterNickname = inviter.nickname,
                               .m_nickname = invited.nickname,
                               .m_account = invited.account,
                               .m_membership = invited.member,
                               .m_faceIndex = invited.face,
                               .m_online = 1,
                               .m_answer = answer};
    };
    // The frame that asks for the friendship itself. It is sent here once with no request behind
    // it and once after a refusal, and must have no effect either time.
    const auto addBack = [&](const UserSpec& self, const UserSpec& inviter) {
        return AddBack{.m_userId = Id(self.account),
                       .m_inviterId = Id(inviter.account),
                       .m_inviterNickname = inviter.nickname,
                       .m_inviterFaceIndex = inviter.face,
                       .m_inviterMembership = inviter.member};
    };

    // Carol "accepts" a request alice never sent.
    ASSERT_TRUE(carol->SendMessage(reply(a, c, 1)));
    ASSERT_TRUE(carol->SendMessage(addBack(c, a)));
    // A request that does get through serves as a marker: it follows the two unfounded frames on
    // carol's link, so whatever they had caused for alice would have reached her before the
    // invitation.
    ASSERT_TRUE(carol->SendMessage(RequestFrom(c, Id("carol"), Id("alice"), "a real one")));
    ASSERT_TRUE(alice->WaitFor<FriendInvitation>()) << "carol's own request";
    EXPECT_FALSE(Holds(alice->InboxCodes(), InvitationResult::kCode)) << "relayed without a pending request";
    EXPECT_TRUE(FriendList(*carol, "carol").m_friends.empty());
    EXPECT_FALSE(Holds(carol->InboxCodes(), FriendAdded::kCode));

    // Alice refuses carol's request, then tries to add carol anyway.
    ASSERT_TRUE(alice->SendMessage(reply(c, a, 0)));
    // Now there is a real request, so the refusal is passed on. Reading it here also makes sure
    // that it has been handled before alice tries the AddBack.
    const auto result = carol->WaitFor<InvitationResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->m_answer, 0);
    ASSERT_TRUE(alice->SendMessage(addBack(a, c)));
    // Bob was her friend from the start, so a list with just his id means nothing was added.
    EXPECT_EQ(Ids(FriendList(*alice, "alice").m_friends), std::vector<int32_t>{Id("bob")});
    EXPECT_FALSE(Holds(alice->InboxCodes(), FriendAdded::kCode));
    EXPECT_TRUE(FriendList(*carol, "carol").m_friends.empty());
}

// ---- lists --------------------------------------------------------------------------------------

TEST_F(ServerE2eTest, ListRepliesCarryTheLoginVersionsUntilAListChanges) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto bob = SignIn("bob");
    std::optional<LoginReply> login;
    auto alice = SignIn("alice", Transport::kTcp, "10.0.0.1", &login);
    ASSERT_TRUE(alice && bob && login);

    FriendListReply friends = FriendList(*alice, "alice");
    EXPECT_EQ(friends.m_version, login->m_friendListVersion);
    ASSERT_EQ(friends.m_friends.size(), 1u);
    // In an entry the last two numbers are membership and then face, the reverse of their order in
    // UserSpec: Bob has 0 and 5, and Carol below has 2 and 7.
    EXPECT_EQ(friends.m_friends[0], (FriendListEntry{Id("bob"), "bob", "Bob", 0, 5}));
    EnemyListReply enemies = EnemyList(*alice, "alice");
    EXPECT_EQ(enemies.m_version, login->m_enemyListVersion);
    EXPECT_TRUE(enemies.m_enemies.empty());

    // Nothing changed: a second login names the same versions.
    alice->Close();
    std::optional<LoginReply> again;
    alice = SignIn("alice", Transport::kTcp, "10.0.0.1", &again);
    ASSERT_TRUE(alice && again);
    EXPECT_EQ(again->m_friendListVersion, login->m_friendListVersion);
    EXPECT_EQ(again->m_enemyListVersion, login->m_enemyListVersion);
    // The list reply must name the same version as the login did, or a client would fetch a list
    // it already holds again and again.
    EXPECT_EQ(FriendList(*alice, "alice").m_version, login->m_friendListVersion);

    // Carol is a stranger to alice, so blacklisting her touches one list only; the list request
    // right behind it sees the change because both travel on one link.
    ASSERT_TRUE(alice->SendMessage(AddEnemy{.m_userId = Id("alice"), .m_enemyId = Id("carol")}));
    const EnemyListReply added = EnemyList(*alice, "alice");
    EXPECT_NE(added.m_version, login->m_enemyListVersion);
    ASSERT_EQ(added.m_enemies.size(), 1u);
    EXPECT_EQ(added.m_enemies[0], (FriendListEntry{Id("carol"), "carol", "Carol", 2, 7}));

    ASSERT_TRUE(alice->SendMessage(DeleteEnemy{.m_enemyId = Id("carol"), .m_userId = Id("alice")}));
    const EnemyListReply removed = EnemyList(*alice, "alice");
    // Compared with the version after the addition: a removal is a change of its own and must move
    // the version once more, although the list is empty again as it was at login.
    EXPECT_NE(removed.m_version, added.m_version);
    EXPECT_TRUE(removed.m_enemies.empty());

    std::optional<LoginReply> bobLogin;
    // Bob signs in anew to learn his current version just before the deletion, so that the later
    // comparison measures this one change.
    bob = SignIn("bob", Transport::kTcp, "10.0.0.1", &bobLogin);
    ASSERT_TRUE(bob && bobLogin);
    ASSERT_TRUE(alice->SendMessage(DeleteFriend{.m_friendId = Id("bob"), .m_userId = Id("alice")}));
    // A deletion by one side removes the friendship for both. Waiting for the notice also makes
    // sure the server has handled it before either list is asked for, bob being on another link
    // than alice.
    const auto gone = bob->WaitFor<FriendRemoved>();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->m_friendId, Id("alice"));
    const FriendListReply aliceAfter = FriendList(*alice, "alice");
    EXPECT_NE(aliceAfter.m_version, login->m_friendListVersion);
    EXPECT_TRUE(aliceAfter.m_friends.empty());
    const FriendListReply bobAfter = FriendList(*bob, "bob");
    EXPECT_NE(bobAfter.m_version, bobLogin->m_friendListVersion);
    // Dave stays: removing alice must not disturb bob's other friendship.
    EXPECT_EQ(Ids(bobAfter.m_friends), std::vector<int32_t>{Id("dave")});

    alice->Close();
    std::optional<LoginReply> last;
    // A login after the changes has to name the versions of the latest list replies, so a client
    // holding those lists knows they are current.
    alice = SignIn("alice", Transport::kTcp, "10.0.0.1", &last);
    ASSERT_TRUE(alice && last);
    EXPECT_EQ(last->m_friendListVersion, aliceAfter.m_version);
    EXPECT_EQ(last->m_enemyListVersion, removed.m_version);
}

TEST_F(ServerE2eTest, BefriendCommandMovesBothListVersions) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    std::optional<LoginReply> aliceBefore, carolBefore;
    // Only the replies are wanted: the returned client is a temporary, and its link goes away at
    // the end of the statement.
    ASSERT_TRUE(SignIn("alice", Transport::kTcp, "10.0.0.1", &aliceBefore));
    ASSERT_TRUE(SignIn("carol", Transport::kTcp, "10.0.0.1", &carolBefore));
    // The friendship is added while no server runs, so the new versions have to come from the
    // stored data that the restarted server reads, not from anything it held in memory.
    ASSERT_EQ(m_server.Stop(), 0);
    ASSERT_TRUE(m_server.Befriend(Id("alice"), Id("carol"))) << m_server.LastToolErrors();
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();

    std::optional<LoginReply> aliceAfter, carolAfter;
    auto alice = SignIn("alice", Transport::kTcp, "10.0.0.1", &aliceAfter);
    auto carol = SignIn("carol", Transport::kTcp, "10.0.0.1", &carolAfter);
    ASSERT_TRUE(alice && carol);
    EXPECT_NE(aliceAfter->m_friendListVersion, aliceBefore->m_friendListVersion);
    EXPECT_NE(carolAfter->m_friendListVersion, carolBefore->m_friendListVersion);
    const FriendListReply list = FriendList(*alice, "alice");
    EXPECT_EQ(list.m_version, aliceAfter->m_friendListVersion);
    // The expected ids are sorted because Ids() sorts and the test does not assume that bob got a
    // lower id than carol.
    std::vector<int32_t> want{Id("bob"), Id("carol")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Ids(list.m_friends), want);
    EXPECT_EQ(Ids(FriendList(*carol, "carol").m_friends), std::vector<int32_t>{Id("alice")});
}

TEST_F(ServerE2eTest, AddUserRefusesAnAccountOrNicknameGbkCannotCarry) {
    // One pair has the bad character in the account, the other in the nickname, so each field is
    // checked by itself. No server is started; the tool works on the data folder alone.
    for (const auto& [account, nickname] : {std::pair{"smile😀", "Smile"}, std::pair{"smile", "笑😀𠀀"}}) {
        SCOPED_TRACE(account);
        // AddUser gives 0 when the tool refuses, and a positive id otherwise.
        EXPECT_EQ(m_server.AddUser(account, "pw", nickname), 0);
        EXPECT_NE(m_server.LastToolErrors().find("GBK cannot carry: 😀"), std::string::npos) << m_server.LastToolErrors();
    }
    // Looks at the errors of the loop's last run, the one with the bad nickname: the message must
    // say which of the two fields is at fault.
    EXPECT_NE(m_server.LastToolErrors().find("nickname"), std::string::npos);
    // Every character that does not fit is listed, separated by a space, while the first character
    // of the nickname is not, as GBK has it.
    EXPECT_NE(m_server.LastToolErrors().find("😀 𠀀"), std::string::npos);
    // The account name refused a moment ago with a bad nickname is still free, so the refusal left
    // no half-made user behind.
    EXPECT_GT(m_server.AddUser("smile", "pw", "笑"), 0) << m_server.LastToolErrors();
}

TEST_F(ServerE2eTest, ProfileRequestAnswersWithTheStoredProfile) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    ASSERT_TRUE(alice);
    // The stranger is answered in full like the friend: a profile is not limited to friends.
    for (const std::string who : {"bob", "carol"}) {  // a friend and a stranger
        SCOPED_TRACE(who);
        ASSERT_TRUE(alice->SendMessage(ProfileRequest{.m_userId = Id("alice"), .m_profileUserId = Id(who)}));
        const auto p = alice->WaitFor<ProfileReply>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->m_profileUserId, Id(who));
        EXPECT_EQ(p->m_gender, User(who).gender);
        EXPECT_EQ(p->m_account, who);
        EXPECT_EQ(p->m_nickname, User(who).nickname);
        EXPECT_EQ(p->m_faceIndex, User(who).face);
        EXPECT_EQ(p->m_membership, User(who).member);
    }
}

TEST_F(ServerE2eTest, RequestsWithoutAnAnswerAnswerNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");  // no friend online
    ASSERT_TRUE(alice);
    alice->DiscardInbox();
    const int32_t me = Id("alice");
    struct Case {
        const char* name;
        // The frame is built when its case runs. The lambdas capture by reference, so they must
        // not outlive the test body.
        std::function<std::unique_ptr<CPackage>()> frame;
    };
    const Case cases[] = {
        {"HallText", [] { return HallText{"forwarded by the hall"}.Encode(); }},
        {"FriendListReady", [&] { return FriendListReady{me}.Encode(); }},
        {"SetOwnState", [&] { return SetOwnState{.m_userId = me, .m_state = 0}.Encode(); }},
        {"AddEnemy", [&] { return AddEnemy{.m_userId = me, .m_enemyId = Id("erin")}.Encode(); }},
        {"DeleteEnemy", [&] { return DeleteEnemy{.m_enemyId = Id("erin"), .m_userId = me}.Encode(); }},
        {"PresenceQuery for an offline friend",
         [&] { return PresenceQuery{.m_userId = me, .m_friendId = Id("bob")}.Encode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(alice->Send(*c.frame()));
        // The profile reply ends the wait for an answer that should not come. As Sync takes it out
        // of the inbox, anything left there was caused by the frame under test.
        ASSERT_NO_FATAL_FAILURE(Sync(*alice, me));
        EXPECT_TRUE(alice->InboxCodes().empty()) << CodeList(alice->InboxCodes());
    }
}

// ---- presence -----------------------------------------------------------------------------------

class ServerPresenceTest : public ServerE2eTest, public testing::WithParamInterface<Transport> {};

// Bob comes over the transport under test; alice always over TCP.
TEST_P(ServerPresenceTest, FriendsHearOfLoginsStatesReplacementsAndLogouts) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const bool udp = GetParam() == Transport::kUdp;
    // Carol is nobody's friend and is there to show that presence notices do not spread beyond
    // friends.
    auto carol = SignIn("carol");
    // The address is a claim made in the LoginRequest. Over TCP friends are given this text and
    // port 0; over UDP the server puts the endpoint it sees the datagrams come from in its place.
    auto bob = SignIn("bob", GetParam(), "10.9.8.7");
    ASSERT_TRUE(carol && bob);
    // Checks a notice about bob against the endpoint friends should be given. It is used for both
    // FriendOnline and, repacked, FriendUpdate.
    const auto expectBob = [&](const std::string& address, int port, const FriendOnline& f) {
        EXPECT_EQ(f.m_friendId, Id("bob"));
        EXPECT_EQ(f.m_nickname, "Bob");
        EXPECT_EQ(f.m_peerAddress, address);
        EXPECT_EQ(f.m_peerPort, port);
        EXPECT_EQ(f.m_online, 1);
    };

    auto alice = SignIn("alice", Transport::kTcp, "10.1.2.3");
    ASSERT_TRUE(alice);
    // Bob signed in first, so he is the one who is told without asking. Alice learns of him only
    // after the FriendListReady below.
    const auto aliceOnline = bob->WaitFor<FriendOnline>();
    ASSERT_TRUE(aliceOnline) << "bob hears of alice's login";
    EXPECT_EQ(aliceOnline->m_friendId, Id("alice"));
    EXPECT_EQ(aliceOnline->m_nickname, "Alice");
    EXPECT_EQ(aliceOnline->m_peerAddress, "10.1.2.3") << "a TCP user: the LoginRequest's local address";
    EXPECT_EQ(aliceOnline->m_peerPort, 0);
    EXPECT_EQ(aliceOnline->m_online, 1);

    ASSERT_TRUE(alice->SendMessage(FriendListReady{Id("alice")}));
    const auto bobOnline = alice->WaitFor<FriendOnline>();
    ASSERT_TRUE(bobOnline) << "alice hears of bob once she holds her list";
    expectBob(udp ? "127.0.0.1" : "10.9.8.7", udp ? bob->UdpPort() : 0, *bobOnline);

    // State 0 comes first, so the second notice is a real change back to 1. Both must be passed on
    // with the value alice sent.
    for (uint8_t state : {0, 1}) {
        ASSERT_TRUE(alice->SendMessage(SetOwnState{.m_userId = Id("alice"), .m_state = state}));
        const auto s = bob->WaitFor<FriendState>();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->m_friendId, Id("alice"));
        EXPECT_EQ(s->m_online, state);
    }
    // By now carol would have had the chance to hear of two logins and two state changes.
    ASSERT_NO_FATAL_FAILURE(Sync(*carol, Id("carol")));
    EXPECT_TRUE(carol->InboxCodes().empty()) << "a stranger hears nothing: " << CodeList(carol->InboxCodes());

    // A second login replaces the first link.
    auto bob2 = SignIn("bob", GetParam(), "10.9.8.6");
    ASSERT_TRUE(bob2);
    const auto update = alice->WaitFor<FriendUpdate>();
    ASSERT_TRUE(update);
    // FriendUpdate carries the same six fields, so they are moved into a FriendOnline to be
    // checked by the same lambda. The port must be that of the second client.
    expectBob(udp ? "127.0.0.1" : "10.9.8.6", udp ? bob2->UdpPort() : 0,
              FriendOnline{update->m_friendId, update->m_nickname, update->m_peerAddress, update->m_peerPort,
                           update->m_online, update->m_extraText});
    ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "to the new link", 1)));
    const auto line = bob2->WaitFor<InstantMessage>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_text, "to the new link");
    // The end of the replaced link must not be taken for bob leaving. The Sync makes sure that a
    // FriendOffline sent up to now would be in the inbox.
    ASSERT_NO_FATAL_FAILURE(Sync(*alice, Id("alice")));
    EXPECT_FALSE(Holds(alice->InboxCodes(), FriendOffline::kCode)) << "bob never went offline";

    // This time it is the current link that ends, so friends must be told.
    bob2->Close();
    const auto offline = alice->WaitFor<FriendOffline>();
    ASSERT_TRUE(offline) << "alice hears that bob's link ended";
    EXPECT_EQ(offline->m_friendId, Id("bob"));

    ASSERT_TRUE(alice->SendMessage(PresenceQuery{.m_userId = Id("alice"), .m_friendId = Id("bob")}));
    // For an offline friend silence is the answer, which can be told only by having a later
    // request answered.
    ASSERT_NO_FATAL_FAILURE(Sync(*alice, Id("alice")));
    EXPECT_FALSE(Holds(alice->InboxCodes(), FriendOnline::kCode)) << "bob is offline";
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerPresenceTest, testing::Values(Transport::kTcp, Transport::kUdp),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST_F(ServerE2eTest, PeerEndpointReachesFriendsOnly) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto bob = SignIn("bob");
    auto carol = SignIn("carol");
    ASSERT_TRUE(alice && bob && carol);
    // The address is one that alice's loopback link cannot show the server, so bob can have it
    // only from her frame.
    const PeerEndpointFromClient toBob{
        .m_userId = Id("alice"), .m_friendId = Id("bob"), .m_publicAddress = "198.51.100.7", .m_publicPort = 40001};
    ASSERT_TRUE(alice->SendMessage(toBob));
    const auto relayed = bob->WaitFor<PeerEndpointFromServer>();
    ASSERT_TRUE(relayed);
    // The relay turns the meaning of the id round: alice names the friend to reach, bob is told
    // which friend it came from.
    EXPECT_EQ(relayed->m_friendId, Id("alice"));
    EXPECT_EQ(relayed->m_address, "198.51.100.7");
    EXPECT_EQ(relayed->m_port, 40001);

    carol->DiscardInbox();
    ASSERT_TRUE(alice->SendMessage(PeerEndpointFromClient{
        .m_userId = Id("alice"), .m_friendId = Id("carol"), .m_publicAddress = "198.51.100.7", .m_publicPort = 40002}));
    // A friend request does reach a stranger, so it works as a marker: sent behind the endpoint on
    // the same link, its invitation would arrive after it.
    ASSERT_TRUE(alice->SendMessage(RequestFrom(User("alice"), Id("alice"), Id("carol"), "after the endpoint")));
    ASSERT_TRUE(carol->WaitFor<FriendInvitation>());
    EXPECT_FALSE(Holds(carol->InboxCodes(), PeerEndpointFromServer::kCode)) << "relayed to a stranger";
}

// ---- chat lines ---------------------------------------------------------------------------------

TEST_F(ServerE2eTest, InstantMessagesAndAcksAreRelayedAcrossTransports) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice", Transport::kUdp);
    auto bob = SignIn("bob", Transport::kTcp);
    ASSERT_TRUE(alice && bob);
    // A short text, one converted to GBK with two bytes per character, and one of 512 bytes, so
    // that neither encoding nor length is altered between the transports.
    const std::string texts[] = {"hi", Utf8ToGbk("你好，今晚一起打牌吗？"), std::string(512, 'x')};
    int32_t sequence = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const InstantMessage there = Line("alice", "bob", text, ++sequence);
        ASSERT_TRUE(alice->SendMessage(there));
        const auto got = bob->WaitFor<InstantMessage>();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, there);
        // The ack repeats the sequence of the line it confirms and names both ends, so alice can
        // match it to what she sent.
        const MessageAck ack{.m_ackerId = Id("bob"), .m_senderId = Id("alice"), .m_sequence = sequence};
        ASSERT_TRUE(bob->SendMessage(ack));
        const auto gotAck = alice->WaitFor<MessageAck>();
        ASSERT_TRUE(gotAck);
        EXPECT_EQ(*gotAck, ack);

        // Bob's line reuses alice's sequence number. The numbers belong to their sender, so the
        // server must not take it for a repetition.
        const InstantMessage back = Line("bob", "alice", text, sequence);
        ASSERT_TRUE(bob->SendMessage(back));
        const auto gotBack = alice->WaitFor<InstantMessage>();
        ASSERT_TRUE(gotBack);
        EXPECT_EQ(*gotBack, back);
    }
    // Three texts with three frames each, the line, its ack and the line back, make 9. Other
    // relayed frames may be counted as well, hence at least.
    EXPECT_GE(m_server.Stats()["relayed"], 9);
}

TEST_F(ServerE2eTest, LeaveMessageIsRelayedByteForByte) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto bob = SignIn("bob", Transport::kUdp);
    ASSERT_TRUE(alice && bob);
    auto sent = LeaveMessage{.m_senderId = Id("alice"),
                             .m_addresseeId = Id("bob"),
                             .m_senderNickname = "Alice",
                             .m_text = Utf8ToGbk("留言：明天见"),
                             .m_red = 255,
                             .m_green = 0,
                             .m_blue = 128,
                             .m_textHeight = 180}
                    .Encode();
    ASSERT_TRUE(alice->Send(*sent));
    // Waits for the undecoded frame, because a comparison of decoded messages would miss a
    // difference in bytes that the decoder skips.
    const auto got = bob->WaitForCode(LeaveMessage::kCode);
    ASSERT_TRUE(got);
    // The headers are left out on both sides; just the body has to come through unchanged.
    const std::vector<uint8_t> sentBody(sent->Data() + kFrameHeaderSize, sent->Data() + sent->Length());
    const std::vector<uint8_t> gotBody(got->Data() + kFrameHeaderSize, got->Data() + got->Length());
    EXPECT_EQ(gotBody, sentBody);
}

TEST_F(ServerE2eTest, OfflineLinesArriveAtLoginOneFramePerFriendAndOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto dave = SignIn("dave");
    ASSERT_TRUE(alice && dave);
    // Three lines of two kinds from alice and one from dave: enough to show grouping by sender,
    // order within a group, and that a LeaveMessage joins the ordinary lines.
    const InstantMessage a1 = Line("alice", "bob", "first", 1);
    const InstantMessage a2 = Line("alice", "bob", Utf8ToGbk("第二句"), 2);
    const LeaveMessage a3{.m_senderId = Id("alice"),
                          .m_addresseeId = Id("bob"),
                          .m_senderNickname = "Alice",
                          .m_text = "left for you",
                          .m_red = 1,
                          .m_green = 2,
                          .m_blue = 3,
                          .m_textHeight = 180};
    const InstantMessage d1 = Line("dave", "bob", "from dave", 1);
    ASSERT_TRUE(alice->SendMessage(a1));
    ASSERT_TRUE(alice->SendMessage(a2));
    ASSERT_TRUE(alice->SendMessage(a3));
    ASSERT_TRUE(dave->SendMessage(d1));
    // The senders have links of their own. Both are synced so that all four lines are stored
    // before the count is read and before bob logs in.
    ASSERT_NO_FATAL_FAILURE(Sync(*alice, Id("alice")));
    ASSERT_NO_FATAL_FAILURE(Sync(*dave, Id("dave")));
    EXPECT_EQ(m_server.Stats()["offline_stored"], 4);

    auto bob = SignIn("bob");
    ASSERT_TRUE(bob);
    // Keyed by sender because the order of the two frames is not part of the rule; the order of
    // lines inside a frame is, and is checked below.
    std::map<int32_t, OfflineMessages> byFriend;
    for (int i = 0; i < 2; ++i) {
        auto frame = bob->WaitFor<OfflineMessages>();
        ASSERT_TRUE(frame) << "frame " << i + 1 << " of 2";
        EXPECT_FALSE(byFriend.count(frame->m_friendId)) << "two frames for one friend";
        byFriend[frame->m_friendId] = *frame;
    }
    // States how a chat line looks once stored. The sequence number has no place in an OfflineLine
    // and is not compared.
    const auto lineOf = [](const InstantMessage& m) {
        return OfflineLine{.m_senderId = m.m_senderId,
                           .m_receiverId = m.m_receiverId,
                           .m_senderNickname = m.m_senderNickname,
                           .m_text = m.m_text,
                           .m_red = m.m_red,
                           .m_green = m.m_green,
                           .m_blue = m.m_blue,
                           .m_textHeight = m.m_textHeight,
                           .m_senderFaceIndex = m.m_senderFaceIndex};
    };
    // Takes the received line by value in order to blank what is not to be compared: m_unused64
    // always, and the face index for the line made from a LeaveMessage, as the message sent here
    // gives none.
    const auto same = [](OfflineLine got, const OfflineLine& want, bool checkFace) {
        got.m_unused64 = 0;
        if (!checkFace) got.m_senderFaceIndex = want.m_senderFaceIndex;
        return got == want;
    };
    ASSERT_EQ(byFriend[Id("alice")].m_lines.size(), 3u);
    const auto& fromAlice = byFriend[Id("alice")].m_lines;
    EXPECT_TRUE(same(fromAlice[0], lineOf(a1), true)) << fromAlice[0].m_text;
    EXPECT_TRUE(same(fromAlice[1], lineOf(a2), true)) << fromAlice[1].m_text;
    EXPECT_TRUE(same(fromAlice[2],
                     OfflineLine{.m_senderId = a3.m_senderId,
                                 .m_receiverId = a3.m_addresseeId,
                                 .m_senderNickname = a3.m_senderNickname,
                                 .m_text = a3.m_text,
                                 .m_red = 1,
                                 .m_green = 2,
                                 .m_blue = 3,
                                 .m_textHeight = 180},
                     false))
        << fromAlice[2].m_text;
    ASSERT_EQ(byFriend[Id("dave")].m_lines.size(), 1u);
    EXPECT_TRUE(same(byFriend[Id("dave")].m_lines[0], lineOf(d1), true));

    // Delivered means gone: the next login brings none.
    ASSERT_NO_FATAL_FAILURE(Sync(*bob, Id("bob")));
    // No third frame followed the two, and below, a new login brings none either.
    EXPECT_FALSE(Holds(bob->InboxCodes(), OfflineMessages::kCode));
    bob->Close();
    bob = SignIn("bob");
    ASSERT_TRUE(bob);
    ASSERT_NO_FATAL_FAILURE(Sync(*bob, Id("bob")));
    EXPECT_FALSE(Holds(bob->InboxCodes(), OfflineMessages::kCode)) << "delivered twice";
}

TEST_F(ServerE2eTest, OfflineLineSurvivesKill9AndRestart) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    {
        auto alice = SignIn("alice");
        ASSERT_TRUE(alice);
        ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "kept on disk", 7)));
        // The answer shows that the line was handled. From here on it has to be on disk, since the
        // process is about to be killed and will run no shutdown code that could still save it.
        ASSERT_NO_FATAL_FAILURE(Sync(*alice, Id("alice")));
    }
    m_server.Kill9();
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    auto bob = SignIn("bob");
    ASSERT_TRUE(bob);
    const auto frame = bob->WaitFor<OfflineMessages>();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->m_friendId, Id("alice"));
    ASSERT_EQ(frame->m_lines.size(), 1u);
    // The text comes back from a new process, so it was read from the data folder.
    EXPECT_EQ(frame->m_lines[0].m_text, "kept on disk");
}

TEST_F(ServerE2eTest, BlacklistDropsLinesButStillDeliversRequests) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto bob = SignIn("bob");
    auto carol = SignIn("carol");
    auto dave = SignIn("dave");
    ASSERT_TRUE(alice && bob && carol && dave);
    // Alice is bob's friend and carol is not, so the test covers a blacklisted friend's lines as
    // well as a blacklisted stranger's request.
    ASSERT_TRUE(bob->SendMessage(AddEnemy{.m_userId = Id("bob"), .m_enemyId = Id("alice")}));
    ASSERT_TRUE(bob->SendMessage(AddEnemy{.m_userId = Id("bob"), .m_enemyId = Id("carol")}));
    // The next frames come over other links, which the server does not order against bob's.
    // Without this Sync alice's line could be handled before the blacklist entry exists.
    ASSERT_NO_FATAL_FAILURE(Sync(*bob, Id("bob")));
    bob->DiscardInbox();

    ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "blocked line", 1)));
    ASSERT_TRUE(alice->SendMessage(LeaveMessage{.m_senderId = Id("alice"),
                                                .m_addresseeId = Id("bob"),
                                                .m_senderNickname = "Alice",
                                                .m_text = "blocked note"}));
    // Both of alice's frames are dealt with before dave writes, so his line being the first to
    // arrive means hers were dropped and not just slower.
    ASSERT_NO_FATAL_FAILURE(Sync(*alice, Id("alice")));
    ASSERT_TRUE(dave->SendMessage(Line("dave", "bob", "from a friend", 1)));
    const auto line = bob->WaitFor<InstantMessage>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_text, "from a friend") << "the blacklisted sender's line came first";

    ASSERT_TRUE(carol->SendMessage(RequestFrom(User("carol"), Id("carol"), Id("bob"), "please")));
    const auto invitation = bob->WaitFor<FriendInvitation>();
    ASSERT_TRUE(invitation) << "requests pass the blacklist; the client refuses them";
    EXPECT_EQ(invitation->m_inviterId, Id("carol"));
    EXPECT_FALSE(Holds(bob->InboxCodes(), LeaveMessage::kCode));
    // The line and the note are the two; carol's request was delivered and is not counted.
    EXPECT_EQ(m_server.Stats()["dropped_blacklisted"], 2);
}

// ---- identity -----------------------------------------------------------------------------------

TEST_F(ServerE2eTest, RequestsNamingAnotherUserAreDroppedAndCounted) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto bob = SignIn("bob");
    ASSERT_TRUE(alice && bob);
    // Short names keep the table below readable; c and d are users who are not signed in, a is the
    // one who really sends.
    const int32_t a = Id("alice"), b = Id("bob"), c = Id("carol"), d = Id("dave");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CPackage>()> frame;
        uint32_t forbidden;  // the code that would show the frame took effect (at alice or bob)
    };
    const Case cases[] = {
        {"InstantMessage as carol", [&] { return Line("carol", "bob", "spoofed", 1).Encode(); },
         InstantMessage::kCode},
        {"LeaveMessage as carol",
         [&] { return LeaveMessage{.m_senderId = c, .m_addresseeId = b, .m_text = "spoofed"}.Encode(); },
         LeaveMessage::kCode},
        {"MessageAck as carol",
         [&] { return MessageAck{.m_ackerId = c, .m_senderId = b, .m_sequence = 1}.Encode(); }, MessageAck::kCode},
        {"FriendRequest as carol", [&] { return RequestFrom(User("carol"), c, b, "spoofed").Encode(); },
         FriendInvitation::kCode},
        {"PeerEndpoint as dave",
         [&] {
             // Dave is bob's friend, so the relay would be allowed if the frame really came from
             // him. The sender's identity is the only thing wrong with it.
             return PeerEndpointFromClient{
                 .m_userId = d, .m_friendId = b, .m_publicAddress = "203.0.113.9", .m_publicPort = 1}
                 .Encode();
         },
         PeerEndpointFromServer::kCode},
        {"DeleteFriend as bob", [&] { return DeleteFriend{.m_friendId = d, .m_userId = b}.Encode(); },
         FriendRemoved::kCode},
        {"SetOwnState as bob", [&] { return SetOwnState{.m_userId = b, .m_state = 0}.Encode(); },
         FriendState::kCode},
        {"FriendListRequest as bob", [&] { return FriendListRequest{b}.Encode(); }, FriendListReply::kCode},
        {"EnemyListRequest as bob", [&] { return EnemyListRequest{b}.Encode(); }, EnemyListReply::kCode},
        // Would make alice's own marker line below vanish.
        {"AddEnemy as bob", [&] { return AddEnemy{.m_userId = b, .m_enemyId = a}.Encode(); }, 0},
    };
    // Alice hears of bob's login on her own link: let it arrive before the inboxes start clean.
    ASSERT_NO_FATAL_FAILURE(Sync(*alice, a));
    // Both inboxes are emptied here and after each case, because the checks below expect them to
    // be completely empty.
    alice->DiscardInbox();
    bob->DiscardInbox();
    int32_t sequence = 100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(alice->Send(*k.frame()));
        // Follows the forged frame on the same link, so its arrival shows that the forged one has
        // been handled and that alice's link is still in service.
        ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "marker", ++sequence)));
        // Takes the first chat line bob gets. A forged one would come ahead of the marker and fail
        // on its text and on its sender.
        const auto marker = bob->WaitFor<InstantMessage>();
        ASSERT_TRUE(marker) << "alice's own line did not arrive";
        EXPECT_EQ(marker->m_text, "marker");
        EXPECT_EQ(marker->m_senderId, a);
        // Alice is synced too, since some of the forged requests, such as those for bob's lists,
        // would be answered to her and not to him.
        ASSERT_NO_FATAL_FAILURE(Sync(*alice, a));
        EXPECT_TRUE(bob->InboxCodes().empty()) << "bob got " << CodeList(bob->InboxCodes());
        EXPECT_TRUE(alice->InboxCodes().empty()) << "alice got " << CodeList(alice->InboxCodes());
        alice->DiscardInbox();
        bob->DiscardInbox();
    }
    // The forged deletion named dave, so bob still having both friends shows it had no effect. The
    // pair is put in order as Ids() sorts.
    EXPECT_EQ(Ids(FriendList(*bob, "bob").m_friends), (std::vector<int32_t>{std::min(a, d), std::max(a, d)}));
    // One count per case, 10 in all: no forged frame was counted twice or missed, and none of
    // alice's own markers was counted.
    EXPECT_EQ(m_server.Stats()["dropped_spoofed"], int64_t(std::size(cases)));
}

// ---- server-wide texts and documents --------------------------------------------------------------

TEST_F(ServerE2eTest, MotdIsSentAsSystemMessageAtEveryLogin) {
    ASSERT_NO_FATAL_FAILURE(MakeWorld());
    const std::string motd = "欢迎来到游戏大厅 — welcome";
    // Written before the start, so the server finds the text when it comes up.
    m_server.WriteDataFile("motd.txt", motd);
    ASSERT_NO_FATAL_FAILURE(Start());
    // The second turn logs in again over UDP: the message is due at each login and on either
    // transport.
    for (int login = 0; login < 2; ++login) {
        SCOPED_TRACE(login);
        auto alice = SignIn("alice", login == 0 ? Transport::kTcp : Transport::kUdp);
        ASSERT_TRUE(alice);
        const auto message = alice->WaitFor<SystemMessage>();
        ASSERT_TRUE(message);
        // The file is written as UTF-8 and must be converted on the way. Characters such as the
        // dash have a GBK form too, so the whole text can be compared.
        EXPECT_EQ(message->m_text, Utf8ToGbk(motd)) << "the wire carries GBK";
    }
}

// notify refuses what it cannot send before anything is queued, with a reason; a notice for a user who is not
// online is reported, not taken as sent.
TEST_F(ServerE2eTest, NotifyRefusesBadRequestsWithAReason) {
    // Registered but never signed in, which the last case needs: a user who exists and is not
    // online.
    const int32_t alice = m_server.AddUser("alice", Password("alice"), "Alice");
    ASSERT_GT(alice, 0) << m_server.LastToolErrors();
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string data = m_server.DataPath();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string reason;  // in standard error
    };
    // Exit code 2 is for a command line that cannot be understood, 1 for one that is understood
    // but cannot be carried out. The text of 513 bytes is one over the limit; the run after the
    // loop uses exactly 512.
    const Case cases[] = {
        {{"--system"}, 2, "usage:"},
        {{"--gift", "--system", "x"}, 2, "usage:"},
        {{"--system", "--to", "10001", "--all", "x"}, 2, "usage:"},
        {{"--system", "--to", "abc", "x"}, 2, "usage:"},
        {{"--system", "--loud", "x"}, 2, "usage:"},
        {{"--system", ""}, 1, "no text"},
        {{"--system", std::string(513, 'a')}, 1, "at most 512"},
        {{"--gift", "--to", "99", "x"}, 1, "no user 99"},
        {{"--gift", "--to", std::to_string(alice), "x"}, 1, "is not online"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"notify", "--data", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The last argument is the text or the offending option, which is enough to tell most
        // cases apart in a failure report.
        SCOPED_TRACE(args.back());
        const auto r = m_server.RunTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
        EXPECT_NE(r.errors.find(c.reason), std::string::npos) << r.errors;
        // A refusal goes to standard error alone, so a script reading standard output does not
        // take it for a result.
        EXPECT_EQ(r.output, "");
    }
    // 512 bytes fit, and "--" lets a text start with dashes.
    for (const std::vector<std::string>& text : {std::vector<std::string>{std::string(512, 'a')},
                                                 std::vector<std::string>{"--", "--all", "hands"}}) {
        // No addressee is named, so nobody being online is no error here, unlike in the case above
        // that names alice. The result is success with a count of 0.
        std::vector<std::string> args{"notify", "--data", data, "--system"};
        args.insert(args.end(), text.begin(), text.end());
        const auto r = m_server.RunTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.output, "sent to 0 users\n");
    }
}

// A bare HTTP client, so that a test sees status line and header exactly as sent. The target goes
// into the request unchanged, which allows a full URL there. If connecting or sending fails, the
// result is empty.
std::string RawHttpGet(int port, const std::string& requestTarget) {
    CBlockingTcp tcp;
    uint32_t address = 0;
    if (!CBlockingTcp::ResolveIPv4("127.0.0.1", address) || !tcp.Create() || !tcp.Connect(address, port, 5000)) {
        return {};
    }
    const std::string request = "GET " + requestTarget + " HTTP/1.0\r\n\r\n";
    if (!tcp.SendAll(request.data(), request.size())) return {};
    std::string response;
    char buffer[4096];
    // Reads until the server closes the connection, which ends an HTTP/1.0 response, or until 5
    // seconds pass without data. In the second case what has arrived is returned, and the caller's
    // length check shows whether it is complete.
    for (long n; (n = tcp.Receive(buffer, sizeof buffer, 5000)) > 0;) response.append(buffer, size_t(n));
    return response;
}

TEST_F(ServerE2eTest, ConfigDocumentNamesThisServer) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const std::string host = "http://127.0.0.1:" + std::to_string(m_server.HttpPort());
    // The server has to give the document whatever path stands before the file name: a single
    // folder, none, or two.
    for (const std::string prefix : {"/kelvagameconfig", "", "/a/b"}) {
        SCOPED_TRACE("prefix '" + prefix + "'");
        const std::string response = RawHttpGet(m_server.HttpPort(), host + prefix + "/FriendSrvConfig.xml");
        ASSERT_FALSE(response.empty());
        // rfind with position 0 can match only at the start, so this reads as starts with.
        EXPECT_EQ(response.rfind("HTTP/1.", 0), 0u) << response;
        EXPECT_NE(response.find(" 200 "), std::string::npos) << response.substr(0, 80);
        const size_t end = response.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        const std::string head = response.substr(0, end);
        const std::string body = response.substr(end + 4);
        const size_t cl = head.find("Content-Length: ");
        ASSERT_NE(cl, std::string::npos) << "the client finds the length by this exact spelling\n" << head;
        // The 16 is the length of the text searched for above, including its space, so the number
        // begins there. The body starts 4 characters after end, past the blank line.
        EXPECT_EQ(std::strtoul(head.c_str() + cl + 16, nullptr, 10), body.size());
        EXPECT_EQ(body.rfind("<?xml", 0), 0u) << body.substr(0, 40);

        std::vector<ServerRecord> servers;
        std::ostringstream log;
        // The same document goes through the client's own loader, which shows that it can be read
        // as well as fetched.
        ASSERT_TRUE(LoadServerConfig(servers, host + prefix, log)) << log.str();
        ASSERT_EQ(servers.size(), 1u);
        const ServerRecord& r = servers[0];
        EXPECT_STREQ(r.m_address, "127.0.0.1");
        // The ports are chosen when the server starts, so a document with fixed numbers would fail
        // here.
        EXPECT_EQ(r.m_port, m_server.TcpPort());
        EXPECT_STREQ(r.m_tailid, "0,1,2,3,4,5,6,7,8,9");
        EXPECT_STREQ(r.m_rendezvousAddress, "127.0.0.1");
        EXPECT_EQ(r.m_rendezvousPort, m_server.RendezvousPort());
    }
    EXPECT_EQ(m_server.UdpPort(), m_server.TcpPort()) << m_server.ReadyLine();
}

// ---- rendezvous and limits ----------------------------------------------------------------------

std::optional<CRawUdpSocket::Datagram> ReceiveWithin(CRawUdpSocket& socket, int timeoutMs) {
    // Waits for one datagram at most that long. A timeout and a failed poll look the same to the
    // caller: no datagram.
    pollfd p{socket.Fd(), POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    return socket.Receive();
}

TEST_F(ServerE2eTest, RendezvousAnswersEachProbeWithItsSourceEndpoint) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    CRawUdpSocket first, second;
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'r', 'a', 'm', 'e'};
    // Sent from the socket that probes next. If the junk were answered, that answer would be read
    // in place of the probe's, and if it stopped the server there would be none.
    ASSERT_TRUE(first.SendTo(m_server.RendezvousPort(), junk, sizeof junk));
    struct Case {
        CRawUdpSocket* socket;
        int32_t friendId;
    };
    // The second id belongs to no user. The socket has not logged in either: the server just
    // returns the id so that the client can tell which friend the answer is for.
    for (const Case& c : {Case{&first, Id("bob")}, Case{&second, 424242}}) {
        SCOPED_TRACE(c.friendId);
        auto probe = EndpointProbeFromClient{c.friendId}.Encode();
        const uint8_t* bytes = probe->Finish();
        ASSERT_TRUE(c.socket->SendTo(m_server.RendezvousPort(), bytes, probe->Length()));
        const auto answer = ReceiveWithin(*c.socket, 5000);
        ASSERT_TRUE(answer) << "no answer to the probe";
        auto frame = CPackage::FromBytes(answer->bytes.data(), answer->bytes.size());
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->Code(), EndpointProbeFromRendezvous::kCode);
        const auto body = EndpointProbeFromRendezvous::Decode(*frame);
        EXPECT_EQ(body.m_friendId, c.friendId);
        EXPECT_EQ(body.m_publicAddress, "127.0.0.1");
        // On loopback nothing translates the port, so the one the server sees is the socket's own.
        EXPECT_EQ(body.m_publicPort, c.socket->Port());
        EXPECT_FALSE(c.socket->Receive()) << "one answer per probe";
    }
}

// A flood of probes from one address gets its burst answered and then only the slow refill: the server is no
// reflector. Sent in small rounds so that no socket buffer drops what the test counts.
TEST_F(ServerE2eTest, RendezvousAnswersOneSourceOnlyUpToItsRateLimit) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    CRawUdpSocket flooder;
    auto probe = EndpointProbeFromClient{Id("bob")}.Encode();
    const uint8_t* bytes = probe->Finish();
    // Sends a batch and counts the answers, stopping at the first wait that runs out. A full batch
    // ends without waiting, so a long waitMs costs time only when an answer is missing.
    auto round = [&](int probes, int waitMs) {
        for (int i = 0; i < probes; ++i) EXPECT_TRUE(flooder.SendTo(m_server.RendezvousPort(), bytes, probe->Length()));
        int answers = 0;
        while (answers < probes && ReceiveWithin(flooder, waitMs)) ++answers;
        return answers;
    };
    constexpr int kRound = 16;
    int burst = 0;
    // The division drops a remainder, so kBurst must be a multiple of 16 for the sum to reach it:
    // with 40 there would be 2 rounds and 32 answers at most.
    for (int i = 0; i < int(server::CProbeRateLimit::kBurst) / kRound; ++i) burst += round(kRound, 5000);
    EXPECT_EQ(burst, int(server::CProbeRateLimit::kBurst));
    int beyond = 0;
    // The short wait is intended: these rounds are expected to fall short, and each then costs 100
    // ms. A longer wait would give the bucket more time to refill.
    for (int i = 0; i < 6; ++i) beyond += round(kRound, 100);
    // 96 probes are sent in the six rounds, and fewer than 48 may be answered. The loose bound
    // leaves room for what is refilled on a slow machine.
    EXPECT_LT(beyond, 6 * kRound / 2) << "only what the steady rate refilled meanwhile";
}

TEST_F(ServerE2eTest, TcpFramesAbove64KiBCloseTheLink) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto bob = SignIn("bob");
    ASSERT_TRUE(bob);
    // The largest length still accepted and the one above it. The length is that of the frame as a
    // whole, padded byte by byte to the exact number.
    for (const uint32_t length : {65536u, 65537u}) {
        SCOPED_TRACE(length);
        auto alice = SignIn("alice");
        ASSERT_TRUE(alice);
        // A FriendListRequest with trailing bytes, which a reader ignores.
        auto frame = FriendListRequest{Id("alice")}.Encode();
        while (frame->Length() < length) frame->WriteU8(0);
        alice->Send(*frame);  // may fail part-way when the server has already closed
        if (length <= 65536) {
            EXPECT_TRUE(alice->WaitFor<FriendListReply>()) << "a 64 KiB frame is still read";
            EXPECT_FALSE(alice->Closed());
            // Closed here so that both branches end with alice offline and the wait for bob's
            // notice below fits either.
            alice->Close();
        } else {
            EXPECT_TRUE(alice->WaitClosed()) << "the link stays open";
            // The frame must not be carried out either: the limit applies before the request is
            // looked at, not after it was answered.
            EXPECT_FALSE(Holds(alice->InboxCodes(), FriendListReply::kCode));
        }
        // Besides checking that friends are told, this keeps the turns apart: the next sign-in is
        // a new login and not the replacement of a link the server still holds.
        const auto offline = bob->WaitFor<FriendOffline>();
        ASSERT_TRUE(offline);
        EXPECT_EQ(offline->m_friendId, Id("alice"));
        bob->DiscardInbox();
    }
}

TEST_F(ServerE2eTest, TcpLinkThatStopsReadingIsClosedOnceItsOutputOverflows) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    auto alice = SignIn("alice");
    auto carol = SignIn("carol");
    auto bob = SignIn("bob");  // never reads from here on
    ASSERT_TRUE(alice && bob && carol);
    // Clears the notices of bob's login, so that alice's next news of him is the one the test
    // waits for.
    ASSERT_NO_FATAL_FAILURE(Sync(*alice, Id("alice")));
    alice->DiscardInbox();
    // Far more than bob's socket buffers and the 256 KiB the server may hold for him. Chat lines wait in
    // the server for room instead; the frames sent straight (here invitations) meet the output bound.
    const FriendRequest request{.m_userId = Id("carol"),
                                .m_targetId = Id("bob"),
                                .m_nickname = "Carol",
                                .m_targetName = "Bob",
                                .m_account = "carol",
                                .m_requestText = std::string(500, 'z')};
    // Carol is neither bob's friend nor on his blacklist, so her requests go on to him as
    // invitations. The texts alone come to 15 million bytes, while 256 KiB is filled by about 520
    // of them.
    for (int i = 0; i < 30000; ++i) ASSERT_TRUE(carol->SendMessage(request));
    // Alice is bob's friend and learns of the closed link like of any other logout, so the test
    // needs no look inside the server.
    const auto offline = alice->WaitFor<FriendOffline>();
    ASSERT_TRUE(offline) << "bob's link was never given up";
    EXPECT_EQ(offline->m_friendId, Id("bob"));
    EXPECT_TRUE(SignIn("bob")) << "the server still serves";
}

}  // namespace
}  // namespace zq::test
