// End to end: two or three real zq-text clients, each with its own program folder, runtime folder and zq-hall,
// on one real zq-server. Every wait on a line is bounded; ZQ_TIME_SCALE shortens the clients' own timers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/server_process.h"
#include "support/temp_folder.h"
#include "support/wire_client.h"
#include "tests/e2e/player.h"
#include "tests/frontends/text/line_process.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

const std::string kPassword = "pw-e2e";
// Timer 11 (10 s) runs at 2 s: the first line after login still goes through the server, and the peer
// connection follows soon. The one-minute delivery check counts wall-clock seconds and is not shortened.
constexpr int kFastClock = 5;

std::string Binary(const std::string& relative) {
    const char* dir = std::getenv("ZQ_BINARY_DIR");
    if (!dir || !*dir) return {};
    const std::string path = std::string(dir) + "/" + relative;
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A "tree:" line split into the friend group and the blacklist group.
struct Tree {
    std::string friends;
    std::string enemies;
};

std::optional<Tree> ParseTree(const std::string& line) {
    if (!StartsWith(line, "tree: ")) return std::nullopt;
    const size_t bar = line.find(" | ");
    if (bar == std::string::npos) return std::nullopt;
    return Tree{line.substr(6, bar - 6), line.substr(bar + 3)};
}

class ZqEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_textBinary = Binary("frontends/text/zq-text");
        m_hallBinary = Binary("tools/hall/zq-hall");
        if (m_textBinary.empty() || m_hallBinary.empty() || CServerProcess::BinaryPath().empty())
            GTEST_SKIP() << "build zq-text, zq-server and zq-hall and run with ZQ_BINARY_DIR set to the build folder";
        for (Player* p : {&m_a, &m_b, &m_c}) {
            p->id = m_server.AddUser(p->account, kPassword, p->nickname);
            ASSERT_NE(p->id, 0) << m_server.LastToolErrors();
        }
    }

    void Serve() { ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics(); }

    std::map<std::string, std::string> Env(const Player& p, int clockScale) const {
        return {{"ZQ_PROGRAM_FOLDER", p.program.Path()},
                {"ZQ_RUNTIME_DIR", p.runtime.Path()},
                {"XDG_CONFIG_HOME", p.home / "config"},
                {"XDG_DATA_HOME", p.home / "data"},
                {"ZQ_TIME_SCALE", std::to_string(clockScale)}};
    }

    // p's client, then its hall, which hands the user over; returns once the caption shows p online.
    void LogIn(Player& p, int clockScale = 1) {
        const std::string http = "http://127.0.0.1:" + std::to_string(m_server.HttpPort());
        p.program.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http + "/zqconfig\n");
        p.client = std::make_unique<CLineProcess>(m_textBinary, std::vector<std::string>{"--yes"}, Env(p, clockScale));
        ASSERT_TRUE(p.client->Started());
        ASSERT_TRUE(p.client->WaitForLine("window: hidden")) << p.client->Output();  // the hall link listens
        p.hall = std::make_unique<CLineProcess>(
            m_hallBinary, std::vector<std::string>{"--server", http, "--account", p.account, "--password", kPassword},
            Env(p, clockScale));
        ASSERT_TRUE(p.hall->WaitForLine("link up")) << p.hall->Output();
        ASSERT_TRUE(p.client->WaitForLine("caption: " + p.nickname + "（在线）")) << p.client->Output();
    }

    // The tray menu's exit: the client ends with code 0, then its hall is ended.
    static void LogOut(Player& p) {
        ASSERT_TRUE(p.client->Write("exit"));
        EXPECT_EQ(p.client->WaitExit(), 0) << p.client->Output();
        EXPECT_TRUE(p.client->WaitOutputEnd());
        p.hall->Write("quit");
        p.hall->WaitExit();
        p.client.reset();
        p.hall.reset();
    }

    // Asks for the tree and waits until a tree line (that one or a later change) passes `check`.
    static bool WaitTree(Player& p, const std::function<bool(const Tree&)>& check) {
        if (!p.client->Write("tree")) return false;
        return p.client
            ->WaitForLine([&](const std::string& line) {
                const std::optional<Tree> tree = ParseTree(line);
                return tree && check(*tree);
            })
            .has_value();
    }
    static bool WaitFriendOnline(Player& p, const Player& other) {
        return WaitTree(p, [&](const Tree& t) { return Contains(t.friends, other.Online()); });
    }

    // Waits for the next item queued for the user (the tray's 250 ms animation), then opens it with `next`.
    static bool OpenQueued(Player& p) {
        if (!p.client->WaitForLine([](const std::string& l) {
                return StartsWith(l, "tray: animate ") && Contains(l, "every 250 ms");
            }))
            return false;
        return p.client->Write("next");
    }

    // The receiver shows `text` from `sender`: at once when the chat window is on screen, else once the queued
    // line is opened with `next`.
    static bool ReceiveChat(Player& receiver, const Player& sender, const std::string& text) {
        auto isLine = [&](const std::string& l) {
            return StartsWith(l, "chat-line: " + sender.Id() + " ") && Contains(l, "| " + text + " {");
        };
        const std::optional<std::string> first = receiver.client->WaitForLine([&](const std::string& l) {
            return isLine(l) || (StartsWith(l, "tray: animate ") && Contains(l, "every 250 ms"));
        });
        if (!first) return false;
        if (isLine(*first)) return true;
        return receiver.client->Write("next") && receiver.client->WaitForLine(isLine).has_value();
    }

    // The not-delivered notice of a line to `to`: a chat line without a header that names the text.
    static bool IsUndeliveredNotice(const std::string& line, const Player& to, const std::string& text) {
        return StartsWith(line, "chat-line: " + to.Id() + " | ") && Contains(line, "[" + text + "]");
    }

    int64_t Stat(const std::string& name) const {
        auto stats = m_server.Stats();
        return stats.count(name) ? stats[name] : -1;
    }
    // Polls /stats until the counter passes `check` (bounded like a line wait).
    bool WaitStat(const std::string& name, const std::function<bool(int64_t)>& check) const {
        const auto end = std::chrono::steady_clock::now() + CLineProcess::kWait;
        while (std::chrono::steady_clock::now() < end) {
            if (check(Stat(name))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // B answers a profile request after every frame it sent before: once the reply is shown, the server has
    // handled B's earlier acknowledgement, if that went through it.
    static bool ServerBarrier(Player& b, const Player& a) {
        return b.client->Write("view-profile " + a.Id()) && b.client->WaitForLineStarting("profile: ").has_value();
    }

    std::string m_textBinary, m_hallBinary;
    CServerProcess m_server;
    Player m_a{"alice", "爱丽丝"};
    Player m_b{"bob", "鲍勃"};
    Player m_c{"carol", "卡萝"};
};

// The hall asks A's client to add B; B accepts from the queued invitation; both trees list each other, and
// still do after both restart: A from its cache, B (folder wiped) from the server's list.
TEST_F(ZqEndToEnd, FriendRequestFromTheHallMakesBothFriendsAcrossRestarts) {
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b));
    EXPECT_TRUE(WaitTree(m_a, [&](const Tree& t) { return !Contains(t.friends, m_b.Entry()); }));

    ASSERT_TRUE(m_a.hall->Write("add-friend " + m_b.Id() + " " + m_b.nickname));
    ASSERT_TRUE(m_a.client->WaitForLine("add-friend: open " + m_b.Id() + " " + m_b.nickname)) << m_a.client->Output();
    ASSERT_TRUE(m_a.client->Write("add-friend-send " + m_b.Id() + " 一起玩吧"));

    ASSERT_TRUE(OpenQueued(m_b)) << m_b.client->Output();
    const auto invite = m_b.client->WaitForLineStarting("invite: open " + m_a.Id() + " " + m_a.nickname + ": ");
    ASSERT_TRUE(invite) << m_b.client->Output();
    EXPECT_TRUE(Contains(*invite, m_a.account) && Contains(*invite, "一起玩吧")) << *invite;
    ASSERT_TRUE(m_b.client->Write("invite-accept " + m_a.Id()));
    EXPECT_TRUE(WaitFriendOnline(m_b, m_a)) << m_b.client->Output();
    EXPECT_TRUE(m_b.hall->WaitForLine([&](const std::string& l) { return Contains(l, "FriendAddedNotice " + m_a.Id()); }))
        << m_b.hall->Output();

    ASSERT_TRUE(OpenQueued(m_a)) << m_a.client->Output();
    EXPECT_TRUE(m_a.client->WaitForLine("request-result: " + m_b.nickname + " accepted")) << m_a.client->Output();
    EXPECT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();
    EXPECT_TRUE(m_a.hall->WaitForLine([&](const std::string& l) { return Contains(l, "FriendAddedNotice " + m_b.Id()); }))
        << m_a.hall->Output();

    ASSERT_NO_FATAL_FAILURE(LogOut(m_a));
    ASSERT_NO_FATAL_FAILURE(LogOut(m_b));
    EXPECT_FALSE(m_a.program.Read(m_a.Id() + "/friend.txt").empty());
    std::filesystem::remove_all(m_b.program / m_b.Id());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b));
    EXPECT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();
    EXPECT_TRUE(WaitFriendOnline(m_b, m_a)) << m_b.client->Output();
}

// The first line goes through the server (relayed and acknowledged); once both sides have probed and announced
// their endpoints a line goes over the peer connection and the server relays nothing. No line is reported
// undelivered: a later line to a friend whose client never acknowledges is reported a minute after it was
// sent, and the earlier lines would have been reported before it.
TEST_F(ZqEndToEnd, ChatGoesThroughTheServerThenDirectlyBetweenThePeers) {
    ASSERT_TRUE(m_server.Befriend(m_a.id, m_b.id));
    ASSERT_TRUE(m_server.Befriend(m_a.id, m_c.id));
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a, kFastClock));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b, kFastClock));
    ASSERT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();

    const int64_t before = Stat("relayed");
    ASSERT_TRUE(m_a.client->Write("say " + m_b.Id() + " hello"));
    ASSERT_TRUE(ReceiveChat(m_b, m_a, "hello")) << m_b.client->Output();
    ASSERT_TRUE(ServerBarrier(m_b, m_a)) << m_b.client->Output();
    EXPECT_EQ(Stat("relayed"), before + 2) << "the line and its acknowledgement through the server";

    // The peer connection comes up a few (scaled) seconds after the presence notices; until then lines still
    // go through the server. The pause only paces the attempts.
    bool direct = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int n = 1; !direct && std::chrono::steady_clock::now() < end; ++n) {
        const std::string text = "direct " + std::to_string(n);
        const int64_t relayed = Stat("relayed");
        ASSERT_TRUE(m_a.client->Write("say " + m_b.Id() + " " + text));
        ASSERT_TRUE(ReceiveChat(m_b, m_a, text)) << m_b.client->Output();
        ASSERT_TRUE(ServerBarrier(m_b, m_a)) << m_b.client->Output();
        direct = Stat("relayed") == relayed;
        if (!direct) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(direct) << "every line went through the server\n" << m_a.client->Output() << m_b.client->Output();

    // The marker goes to C on a bare client that never acknowledges (a line stored for an offline friend
    // is acknowledged by the server).
    const auto ticket = m_server.HttpLogin(m_c.account, kPassword);
    CWireClient silent;
    ASSERT_TRUE(ticket.status == 200 && silent.ConnectTcp(m_server.TcpPort()));
    const auto login = silent.Login(m_c.id, ticket.ticket, "127.0.0.1");
    ASSERT_TRUE(login && login->m_result == 0);
    ASSERT_TRUE(m_a.client->Write("say " + m_c.Id() + " marker"));
    EXPECT_TRUE(silent.WaitForCode(InstantMessage::kCode, int(std::chrono::milliseconds(CLineProcess::kWait).count())));
    bool reported = false;
    for (int round = 0; round < 6 && !reported; ++round)  // the report comes after a minute
        reported = m_a.client->WaitForLine([&](const std::string& l) { return IsUndeliveredNotice(l, m_c, "marker"); })
                       .has_value();
    EXPECT_TRUE(reported) << m_a.client->Output();
    for (const std::string& line : m_a.client->LinesStarting("chat-line: " + m_b.Id() + " | "))
        ADD_FAILURE() << "reported undelivered: " << line;
}

// B ends: A's tree keeps B online during the five-second delay and shows him offline after it.
TEST_F(ZqEndToEnd, FriendGoesOfflineOnlyAfterTheDelay) {
    ASSERT_TRUE(m_server.Befriend(m_a.id, m_b.id));
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b));
    ASSERT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();

    ASSERT_NO_FATAL_FAILURE(LogOut(m_b));
    ASSERT_TRUE(WaitStat("online", [](int64_t n) { return n == 1; })) << m_server.Diagnostics();
    ASSERT_TRUE(m_a.client->Write("tree"));
    const auto now = m_a.client->WaitForLineStarting("tree: ");
    ASSERT_TRUE(now) << m_a.client->Output();
    EXPECT_TRUE(Contains(*now, m_b.Online())) << *now;
    EXPECT_TRUE(m_a.client->WaitForLine([&](const std::string& l) {
        const std::optional<Tree> tree = ParseTree(l);
        return tree && Contains(tree->friends, m_b.Offline());
    })) << m_a.client->Output();
}

// A line to a logged-out friend is stored by the server and shown to him at his next login; the sender's
// history is on disk after a clean exit and shown again by a new client.
TEST_F(ZqEndToEnd, OfflineLineArrivesAtLoginAndHistoryOutlivesTheClient) {
    ASSERT_TRUE(m_server.Befriend(m_a.id, m_b.id));
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_TRUE(WaitTree(m_a, [&](const Tree& t) { return Contains(t.friends, m_b.Offline()); })) << m_a.client->Output();

    const std::string text = "while you were away";
    ASSERT_TRUE(m_a.client->Write("say " + m_b.Id() + " " + text));
    // A character GBK lacks is marked and asked about (answered by --yes), then goes as one "?".
    const std::string marked = "back soon ?";
    ASSERT_TRUE(m_a.client->Write("say " + m_b.Id() + " back soon 😀"));
    EXPECT_TRUE(m_a.client->WaitForLine("chat: " + m_b.Id() + " unsendable back soon [😀]")) << m_a.client->Output();
    EXPECT_TRUE(m_a.client->WaitForLine("confirm: 消息中标出的字符无法发送，对方将看到“?”，是否仍然发送 -> yes"))
        << m_a.client->Output();
    ASSERT_TRUE(WaitStat("offline_stored", [](int64_t n) { return n == 2; })) << m_server.Diagnostics();
    ASSERT_NO_FATAL_FAILURE(LogOut(m_a));
    const std::string history = m_a.program.Read(m_a.Id() + "/history/" + m_a.Id() + "_" + m_b.Id() + ".txt");
    EXPECT_TRUE(Contains(history, text)) << "history file: " << history.size() << " bytes";
    EXPECT_TRUE(Contains(history, marked)) << "history file: " << history.size() << " bytes";

    ASSERT_NO_FATAL_FAILURE(LogIn(m_b));
    EXPECT_TRUE(ReceiveChat(m_b, m_a, text)) << m_b.client->Output();
    EXPECT_TRUE(m_b.client->WaitForLine([&](const std::string& l) {
        return StartsWith(l, "chat-line: " + m_a.Id() + " ") && Contains(l, "| " + marked + " {");
    })) << m_b.client->Output();

    // The history shows both lines as the friend saw them.
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_TRUE(m_a.client->Write("history " + m_b.Id()));
    for (const std::string& line : {text, marked})
        EXPECT_TRUE(m_a.client->WaitForLine([&](const std::string& l) {
            return StartsWith(l, "history-line: " + m_b.Id() + " ") && Contains(l, "| " + line + " {");
        })) << m_a.client->Output();
}

// A puts B on the blacklist: B's left message is dropped by the server and B's friend request is refused by
// A's client without showing anything. Moved back, B is a friend again through a new request and his line
// reaches A.
TEST_F(ZqEndToEnd, BlacklistDropsLinesAndRefusesRequestsUntilMovedBack) {
    ASSERT_TRUE(m_server.Befriend(m_a.id, m_b.id));
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b));
    ASSERT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();
    ASSERT_TRUE(WaitFriendOnline(m_b, m_a)) << m_b.client->Output();

    ASSERT_TRUE(m_a.client->Write("friend-to-blacklist " + m_b.Id()));
    EXPECT_TRUE(m_a.client->WaitForLine("confirm: 确认要把好友加入到黑名单吗? -> yes")) << m_a.client->Output();
    EXPECT_TRUE(WaitTree(m_a, [&](const Tree& t) {
        return Contains(t.enemies, m_b.Entry()) && !Contains(t.friends, m_b.Entry());
    })) << m_a.client->Output();
    EXPECT_TRUE(WaitTree(m_b, [&](const Tree& t) { return !Contains(t.friends, m_a.Entry()); })) << m_b.client->Output();

    ASSERT_TRUE(m_b.client->Write("leave " + m_a.Id() + " let me back"));
    EXPECT_TRUE(WaitStat("dropped_blacklisted", [](int64_t n) { return n == 1; })) << m_server.Diagnostics();
    ASSERT_TRUE(m_b.hall->Write("add-friend " + m_a.Id() + " " + m_a.nickname));
    ASSERT_TRUE(m_b.client->WaitForLine("add-friend: open " + m_a.Id() + " " + m_a.nickname)) << m_b.client->Output();
    ASSERT_TRUE(m_b.client->Write("add-friend-send " + m_a.Id() + " please"));
    ASSERT_TRUE(OpenQueued(m_b)) << m_b.client->Output();
    EXPECT_TRUE(m_b.client->WaitForLine("request-result: " + m_a.nickname + " refused")) << m_b.client->Output();
    // A handled the request (and anything B sent before it); nothing of B's waits or was shown.
    ASSERT_TRUE(m_a.client->Write("next"));
    ASSERT_TRUE(m_a.client->Write("status"));
    ASSERT_TRUE(m_a.client->WaitForLineStarting("status: logged-in"));
    EXPECT_TRUE(m_a.client->LinesStarting("invite:").empty()) << m_a.client->Output();
    EXPECT_TRUE(m_a.client->LinesStarting("chat-line: " + m_b.Id()).empty()) << m_a.client->Output();

    ASSERT_TRUE(m_a.client->Write("blacklist-to-friends " + m_b.Id()));
    EXPECT_TRUE(m_a.client->WaitForLine("confirm: 确认要把黑名单加入到好友吗? -> yes")) << m_a.client->Output();
    ASSERT_TRUE(m_a.client->WaitForLine("add-friend: open " + m_b.Id() + " " + m_b.nickname)) << m_a.client->Output();
    EXPECT_TRUE(WaitTree(m_a, [&](const Tree& t) { return !Contains(t.enemies, m_b.Entry()); })) << m_a.client->Output();
    ASSERT_TRUE(m_a.client->Write("add-friend-send " + m_b.Id() + " sorry"));
    ASSERT_TRUE(OpenQueued(m_b)) << m_b.client->Output();
    const auto invite = m_b.client->WaitForLineStarting("invite: open " + m_a.Id() + " ");
    ASSERT_TRUE(invite) << m_b.client->Output();
    EXPECT_TRUE(Contains(*invite, "sorry")) << *invite;
    ASSERT_TRUE(m_b.client->Write("invite-accept " + m_a.Id()));
    ASSERT_TRUE(OpenQueued(m_a)) << m_a.client->Output();
    EXPECT_TRUE(m_a.client->WaitForLine("request-result: " + m_b.nickname + " accepted")) << m_a.client->Output();
    EXPECT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();
    EXPECT_TRUE(WaitFriendOnline(m_b, m_a)) << m_b.client->Output();

    ASSERT_TRUE(m_b.client->Write("say " + m_a.Id() + " friends again"));
    EXPECT_TRUE(ReceiveChat(m_a, m_b, "friends again")) << m_a.client->Output();
    EXPECT_EQ(Stat("dropped_blacklisted"), 1);
}

// The operator's notices reach the clients online through `zq-server notify`: a gift notice for A alone (its
// window has the view button), then a system message for everyone; nothing for a user who has left.
TEST_F(ZqEndToEnd, OperatorNoticesFromTheNotifyCommandReachOnlineClients) {
    ASSERT_NO_FATAL_FAILURE(Serve());
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b));
    auto notify = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"notify", "--data", m_server.DataPath()});
        return m_server.RunTool(args);
    };

    const auto gift = notify({"--gift", "--to", m_a.Id(), "新年礼物", "已到"});
    EXPECT_EQ(gift.exitCode, 0) << gift.errors;
    EXPECT_EQ(gift.output, "sent to 1 user\n");
    ASSERT_TRUE(OpenQueued(m_a)) << m_a.client->Output();
    EXPECT_TRUE(m_a.client->WaitForLine("system-message: 新年礼物 已到 [view]")) << m_a.client->Output();

    const auto all = notify({"--system", "--all", "今晚十点停机维护"});
    EXPECT_EQ(all.exitCode, 0) << all.errors;
    EXPECT_EQ(all.output, "sent to 2 users\n");
    for (Player* p : {&m_a, &m_b}) {
        ASSERT_TRUE(OpenQueued(*p)) << p->client->Output();
        EXPECT_TRUE(p->client->WaitForLine("system-message: 今晚十点停机维护")) << p->client->Output();
    }
    EXPECT_EQ(m_b.client->LinesStarting("system-message:").size(), 1u) << m_b.client->Output();

    ASSERT_NO_FATAL_FAILURE(LogOut(m_b));
    ASSERT_TRUE(WaitStat("online", [](int64_t n) { return n == 1; })) << m_server.Diagnostics();
    const auto gone = notify({"--system", "--to", m_b.Id(), "hello"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.errors.find("is not online"), std::string::npos) << gone.errors;
}

}  // namespace
}  // namespace zq::test
