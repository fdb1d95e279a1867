// End-to-end against the real zq-server: stored lines at a UDP login (all delivered, none lost when the link
// breaks midway), floods of lines from a stranger, and the strangers' share of the offline box. Lines are
// put in the box through the server's own storage on its SQLite file before the server starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "protocol/messages.h"
#include "server/friend_server.h"
#include "server/sqlite_storage.h"
#include "support/server_process.h"
#include "support/wire_client.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

class ChatFloodE2eTest : public testing::Test {
protected:
    void SetUp() override {
        if (CServerProcess::BinaryPath().empty()) GTEST_SKIP() << "zq-server not found";
        for (const char* account : {"alice", "bob", "carol", "dave"}) {
            m_ids[account] = m_server.AddUser(account, std::string(account) + "-pw", account);
            ASSERT_GT(m_ids[account], 0) << m_server.LastToolErrors();
        }
        ASSERT_TRUE(m_server.Befriend(Id("alice"), Id("bob")));
        ASSERT_TRUE(m_server.Befriend(Id("dave"), Id("bob")));
    }
    void TearDown() override {
        if (m_server.Running()) {
            EXPECT_EQ(m_server.Stop(), 0) << m_server.Diagnostics();
        }
    }

    int32_t Id(const std::string& account) const { return m_ids.at(account); }

    // Stored lines numbered from `first`, text "<n>:" padded to `size` bytes, through the server's storage
    // on its file. `senderStep` 1 gives each line a sender of its own (from, from + 1, ...).
    void StoreLines(int32_t from, const std::string& to, int first, int count, size_t size, int senderStep = 0) {
        std::string error;
        auto db = server::CSqliteStorage::Open(m_server.DataPath(), error);
        ASSERT_TRUE(db) << error;
        for (int n = first; n < first + count; ++n) {
            std::string text = std::to_string(n) + ":";
            text.resize(size, 'x');
            const server::StoredLine line{.m_senderId = from + (n - first) * senderStep,
                                          .m_receiverId = Id(to),
                                          .m_senderNickname = "sender",
                                          .m_text = text,
                                          .m_storedAt = 1};
            ASSERT_TRUE(db->StoreOfflineLine(line, server::kMaxOfflineLines)) << "line " << n;
        }
    }

    std::unique_ptr<CWireClient> SignIn(const std::string& account, bool udp) {
        const auto login = m_server.HttpLogin(account, account + "-pw");
        EXPECT_EQ(login.status, 200) << login.body;
        auto c = std::make_unique<CWireClient>();
        const bool up = udp ? c->ConnectUdp(m_server.UdpPort()) : c->ConnectTcp(m_server.TcpPort());
        if (!up) return ADD_FAILURE() << "no link for " << account, nullptr;
        const auto reply = c->Login(Id(account), login.ticket, "10.0.0.1");
        if (!reply || reply->m_result != 0) return ADD_FAILURE() << account << " not logged in", nullptr;
        return c;
    }

    // The numbers of the stored lines that arrive within the wait, until `want` have come.
    static std::vector<int> ReceiveStored(CWireClient& c, size_t want, int waitMs = 10000) {
        std::vector<int> got;
        while (got.size() < want) {
            const auto frame = c.WaitFor<OfflineMessages>(waitMs);
            if (!frame) break;
            for (const OfflineLine& l : frame->m_lines) got.push_back(std::stoi(l.m_text));
        }
        return got;
    }

    // A request answered on the same link: proves the link is up and that what was sent before it is here.
    bool Sync(CWireClient& c, const std::string& account) {
        return c.SendMessage(ProfileRequest{.m_userId = Id(account), .m_profileUserId = Id(account)}) &&
               c.WaitFor<ProfileReply>().has_value();
    }

    InstantMessage Line(const std::string& from, const std::string& to, std::string text, int32_t sequence) {
        return InstantMessage{.m_senderId = Id(from), .m_receiverId = Id(to), .m_senderNickname = from,
                              .m_text = std::move(text), .m_textHeight = 180, .m_sequence = sequence};
    }

    // The sequence numbers acknowledged to the sender by now (after a Sync).
    static std::set<int32_t> AckedSequences(CWireClient& c) {
        std::set<int32_t> out;
        for (const MessageAck& a : c.TakeAll<MessageAck>()) out.insert(a.m_sequence);
        return out;
    }

    CServerProcess m_server;
    std::map<std::string, int32_t> m_ids;
};

std::set<int> Range(int first, int count) {
    std::set<int> s;
    for (int n = first; n < first + count; ++n) s.insert(n);
    return s;
}

TEST_F(ChatFloodE2eTest, FiveHundredStoredLinesReachAUdpLoginAndLeaveTheBoxOnlyOnceDelivered) {
    ASSERT_NO_FATAL_FAILURE(StoreLines(Id("alice"), "bob", 0, 500, 512));
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();

    auto bob = SignIn("bob", true);
    ASSERT_TRUE(bob);
    const std::vector<int> got = ReceiveStored(*bob, 500);
    ASSERT_EQ(got.size(), 500u) << "the link broke or lines were lost\n" << m_server.Diagnostics();
    std::vector<int> inOrder(500);
    for (int n = 0; n < 500; ++n) inOrder[size_t(n)] = n;
    EXPECT_EQ(got, inOrder);
    ASSERT_TRUE(Sync(*bob, "bob")) << "bob is still logged in";
    EXPECT_EQ(m_server.Stats()["offline_delivered"], 500);

    bob->Close();
    bob = SignIn("bob", true);
    ASSERT_TRUE(bob && Sync(*bob, "bob"));
    EXPECT_TRUE(bob->TakeAll<OfflineMessages>().empty()) << "delivered lines came again";
}

TEST_F(ChatFloodE2eTest, ALinkLostMidwayLeavesTheUndeliveredLinesForTheNextLogin) {
    ASSERT_NO_FATAL_FAILURE(StoreLines(Id("alice"), "bob", 0, 500, 512));
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();

    auto bob = SignIn("bob", true);
    ASSERT_TRUE(bob);
    const std::vector<int> first = ReceiveStored(*bob, 1);  // one frame, then the link is gone
    ASSERT_FALSE(first.empty());
    std::vector<int> firstAll = first;
    for (const OfflineMessages& f : bob->TakeAll<OfflineMessages>())
        for (const OfflineLine& l : f.m_lines) firstAll.push_back(std::stoi(l.m_text));
    bob->Close();
    ASSERT_LT(firstAll.size(), 500u) << "the first login should have been cut short";

    bob = SignIn("bob", true);
    ASSERT_TRUE(bob);
    const std::vector<int> second = ReceiveStored(*bob, 500 - firstAll.size());
    std::set<int> all(firstAll.begin(), firstAll.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all, Range(0, 500)) << firstAll.size() << " lines at the first login, " << second.size()
                                  << " at the second";
}

TEST_F(ChatFloodE2eTest, AStrangersFloodNeitherLogsAUdpReceiverOutNorKeepsAFriendsLinesAway) {
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    auto bob = SignIn("bob", true);
    auto alice = SignIn("alice", false);
    auto carol = SignIn("carol", false);  // not bob's friend
    ASSERT_TRUE(bob && alice && carol);
    ASSERT_TRUE(Sync(*bob, "bob"));
    bob->DiscardInbox();

    // 600 one-piece lines in one burst, then two lines of 64 KB (a text can only be 512 bytes; the rest
    // rides as trailing bytes, which receivers ignore).
    for (int i = 1; i <= 600; ++i) ASSERT_TRUE(carol->SendMessage(Line("carol", "bob", "spam", i)));
    for (int i = 0; i < 2; ++i) {
        auto big = Line("carol", "bob", std::string(512, 'b'), 601 + i).Encode();
        while (big->Length() < 64 * 1024 - 8) big->WriteU32(0);
        ASSERT_TRUE(carol->Send(*big));
    }
    ASSERT_TRUE(Sync(*carol, "carol"));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "hi " + std::to_string(i), i)));

    std::vector<std::string> fromAlice;
    size_t fromCarol = 0;
    while (fromAlice.size() < 3) {
        const auto m = bob->WaitFor<InstantMessage>();
        if (!m) break;
        if (m->m_senderId == Id("alice")) fromAlice.push_back(m->m_text);
        if (m->m_senderId == Id("carol")) ++fromCarol;
    }
    EXPECT_EQ(fromAlice, (std::vector<std::string>{"hi 1", "hi 2", "hi 3"}));
    ASSERT_TRUE(Sync(*bob, "bob")) << "bob was logged out";
    for (const InstantMessage& m : bob->TakeAll<InstantMessage>()) fromCarol += m.m_senderId == Id("carol");
    EXPECT_GE(fromCarol, size_t(server::kLineBurst)) << "a stranger's burst within the allowance arrives";
    EXPECT_LT(fromCarol, 100u);

    const auto stats = m_server.Stats();
    EXPECT_EQ(stats.at("dropped_oversized"), 2);
    EXPECT_EQ(stats.at("lines_rate_limited"), int64_t(600 - fromCarol));
    EXPECT_EQ(stats.at("online"), 3);
}

TEST_F(ChatFloodE2eTest, LinesForAReceiverWhoseWindowIsFullWaitInTheServerAndOverflowIntoTheBox) {
    // Ten strangers with a few lines each: together more than the window and their share of the queue.
    constexpr int kPerStranger = server::kMaxOfflineLinesPerStranger;
    std::vector<std::string> strangers;
    for (int i = 1; i <= 10; ++i) {
        strangers.push_back("stranger" + std::to_string(i));
        m_ids[strangers.back()] = m_server.AddUser(strangers.back(), strangers.back() + "-pw", strangers.back());
        ASSERT_GT(m_ids[strangers.back()], 0);
    }
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    auto bob = SignIn("bob", true);
    ASSERT_TRUE(bob && Sync(*bob, "bob"));
    bob->DiscardInbox();
    // From here bob reads nothing until every line is sent, so he acknowledges nothing: the server's window
    // to him fills and the rest waits. Lines of the largest size: six pieces each.
    const auto big = [&](const std::string& from, int n) {
        InstantMessage m = Line(from, "bob", std::to_string(n) + ":" + std::string(500, 't'), n);
        m.m_senderNickname = std::string(512, 'n');
        return m;
    };
    std::vector<std::unique_ptr<CWireClient>> links;
    for (const std::string& account : strangers) {
        links.push_back(SignIn(account, false));
        ASSERT_TRUE(links.back());
        for (int n = 1; n <= kPerStranger; ++n) ASSERT_TRUE(links.back()->SendMessage(big(account, n)));
        ASSERT_TRUE(Sync(*links.back(), account));
    }
    auto alice = SignIn("alice", false);
    ASSERT_TRUE(alice);
    for (int n = 1; n <= server::kLineBurst; ++n) ASSERT_TRUE(alice->SendMessage(big("alice", n)));
    ASSERT_TRUE(Sync(*alice, "alice"));
    const auto stats = m_server.Stats();
    EXPECT_GT(stats.at("relay_queue_full"), 0) << "the strangers' share of the queue was never full";
    EXPECT_EQ(stats.at("offline_refused"), 0);
    EXPECT_EQ(stats.at("lines_rate_limited"), 0);

    // Every line comes: the friend's all as lines, the strangers' past their share as stored lines.
    const size_t want = size_t(kPerStranger) * strangers.size() + size_t(server::kLineBurst);
    std::map<int32_t, std::set<int>> got;
    std::set<int> aliceLive;  // the friend's lines came as lines, not pushed into the box by strangers
    size_t count = 0;
    while (count < want) {
        std::unique_ptr<CPackage> frame = bob->WaitForCode(InstantMessage::kCode, 200);
        if (frame) {
            const InstantMessage m = InstantMessage::Decode(*frame);
            count += got[m.m_senderId].insert(std::stoi(m.m_text)).second;
            if (m.m_senderId == Id("alice")) aliceLive.insert(std::stoi(m.m_text));
            continue;
        }
        const auto stored = bob->WaitFor<OfflineMessages>(200);
        if (!stored && !bob->PendingCodes().empty()) continue;
        if (!stored) break;
        for (const OfflineLine& l : stored->m_lines) count += got[l.m_senderId].insert(std::stoi(l.m_text)).second;
    }
    for (const std::string& account : strangers) EXPECT_EQ(got[Id(account)], Range(1, kPerStranger)) << account;
    EXPECT_EQ(aliceLive, Range(1, server::kLineBurst));
    ASSERT_TRUE(Sync(*bob, "bob"));
}

TEST_F(ChatFloodE2eTest, AStrangerFillsOnlyItsShareOfTheOfflineBoxAndRefusedLinesGetNoAck) {
    constexpr int kOtherStrangers = server::kMaxOfflineLinesFromStrangers - server::kMaxOfflineLinesPerStranger / 2;
    // Ids that are nobody's friends stand for other strangers who left lines before.
    ASSERT_NO_FATAL_FAILURE(StoreLines(900000, "bob", 1000, kOtherStrangers, 8, 1));
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    auto carol = SignIn("carol", false);
    auto alice = SignIn("alice", false);
    ASSERT_TRUE(carol && alice);

    struct Case {
        const char* what;
        CWireClient* sender;
        std::string account;
        int lines;
        int stored;  // the first ones are stored and acknowledged by the server
    };
    const Case cases[] = {
        {"a stranger up to what is left of the strangers' share", carol.get(), "carol", 12,
         server::kMaxOfflineLinesFromStrangers - kOtherStrangers},
        {"a friend after the strangers' share is used up", alice.get(), "alice", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 1; i <= c.lines; ++i) ASSERT_TRUE(c.sender->SendMessage(Line(c.account, "bob", "line", i)));
        ASSERT_TRUE(Sync(*c.sender, c.account));
        EXPECT_EQ(AckedSequences(*c.sender), Range(1, c.stored));
    }
    EXPECT_EQ(m_server.Stats().at("offline_refused"), 12 - (server::kMaxOfflineLinesFromStrangers - kOtherStrangers));

    // A full box refuses friends too, and says so the same way.
    {
        std::string error;
        auto db = server::CSqliteStorage::Open(m_server.DataPath(), error);
        ASSERT_TRUE(db) << error;
        const int held = server::kMaxOfflineLinesFromStrangers + 12;
        for (int n = 0; n < server::kMaxOfflineLines - held - 1; ++n)
            ASSERT_TRUE(db->StoreOfflineLine({.m_senderId = Id("dave"), .m_receiverId = Id("bob"), .m_text = "d"},
                                             server::kMaxOfflineLines));
    }
    for (int i = 101; i <= 103; ++i) ASSERT_TRUE(alice->SendMessage(Line("alice", "bob", "late", i)));
    ASSERT_TRUE(Sync(*alice, "alice"));
    EXPECT_EQ(AckedSequences(*alice), (std::set<int32_t>{101}));

    auto bob = SignIn("bob", true);
    ASSERT_TRUE(bob);
    size_t fromAlice = 0, total = 0;
    while (total < size_t(server::kMaxOfflineLines)) {
        const auto f = bob->WaitFor<OfflineMessages>();
        if (!f) break;
        total += f->m_lines.size();
        for (const OfflineLine& l : f->m_lines) fromAlice += l.m_senderId == Id("alice");
    }
    EXPECT_EQ(total, size_t(server::kMaxOfflineLines));
    EXPECT_EQ(fromAlice, 13u) << "every friend's line that was acknowledged arrives";
}

}  // namespace
}  // namespace zq::test
