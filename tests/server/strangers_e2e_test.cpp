// The real zq-server against reconnecting clients and against strangers: links that connect and never log
// in, floods of connect datagrams from many loopback sources, forged closes. One server for the file; the
// tests read its /stats counters as differences. The server's clock is real: where its connect time-out
// matters the test waits for real, as briefly as the case allows.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "protocol/messages.h"
#include "server/stranger_book.h"
#include "server/tcp_link.h"
#include "server/udp_link.h"
#include "support/main_dlg_ports.h"
#include "support/raw_udp_socket.h"
#include "support/server_process.h"
#include "support/temp_folder.h"
#include "support/wire_client.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;
using Clock = std::chrono::steady_clock;

// A real client (CMainDlg with recording ports) whose time is its manual loop's.
struct Client {
    Client() {
        StartQuietly(dlg, diagnostics);
    }
    void HallHello(int32_t userId, int32_t ticket, const std::string& password) {
        SendHallHello(dlg, userId, ticket, password);
    }
    // Waits (at most 10 ms) for a datagram, then moves the client's time on by `ms`.
    void Round(uint32_t ms = 10) {
        std::vector<pollfd> fds;
        for (DatagramSocket s : dlg.UdpChannel().Sockets()) fds.push_back({s, POLLIN, 0});
        poll(fds.data(), fds.size(), 10);
        ports.loop.Advance(ms);
        ports.loop.PumpFds(0);
    }
    bool RunUntil(const std::function<bool()>& done, int rounds = 1000) {
        for (int i = 0; i < rounds && !done(); ++i) Round();
        return done();
    }
    // Keeps the client running for `ms` of real time.
    void RunFor(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) Round();
    }
    bool LoggedInOverUdp() {
        const CUdpConnection* c = dlg.UdpChannel().FindByHandle(dlg.UdpServerConnection());
        return dlg.LoggedIn() && dlg.UdpMode() == 1 && c && c->State() == kStateConnected;
    }

    CMainDlgPorts ports;
    CMainDlg dlg{ports.Ports()};
    std::ostringstream diagnostics;
};

class StrangersE2eTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (CServerProcess::BinaryPath().empty()) return;
        s_server = new CServerProcess;
        s_alice = s_server->AddUser("alice", "alice-pw", "Alice");
        if (s_alice <= 0 || !s_server->Start()) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (CServerProcess::BinaryPath().empty()) GTEST_SKIP() << "zq-server not found";
        ASSERT_NE(s_server, nullptr) << "the server did not start";
        m_folder.Write("ZQ.ini",
                       "[common]\nSrvConfigXml=http://127.0.0.1:" + std::to_string(s_server->HttpPort()) + "/cfg\n");
    }

    CServerProcess& Server() { return *s_server; }
    int32_t Ticket() {
        const auto login = Server().HttpLogin("alice", "alice-pw");
        EXPECT_EQ(login.status, 200) << login.body;
        return login.ticket;
    }
    int64_t Stat(const std::string& name) {
        const auto stats = Server().Stats();
        auto it = stats.find(name);
        EXPECT_NE(it, stats.end()) << "no " << name << " in /stats";
        return it == stats.end() ? -1 : it->second;
    }
    // Waits (at most 15 s) until the counters satisfy `done`.
    bool WaitForStats(const std::function<bool(const std::map<std::string, int64_t>&)>& done) {
        const auto end = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < end) {
            if (done(Server().Stats())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done(Server().Stats());
    }

    static inline CServerProcess* s_server = nullptr;
    static inline int32_t s_alice = 0;
    CTempFolder m_folder;
    CTempFolder m_config;
    CScopedEnv m_programFolder{"ZQ_PROGRAM_FOLDER", m_folder.Path()};
    CScopedEnv m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    CScopedEnv m_runtime{"ZQ_RUNTIME_DIR", m_config.Path()};
};

// The hall greets the client again shortly after a login over UDP (within the connect time-out, and
// after it): the client replaces its connection and logs in again each time.
TEST_F(StrangersE2eTest, ASecondHallHelloAfterAUdpLoginLogsInAgain) {
    Client client;
    const int32_t ticket = Ticket();
    client.HallHello(s_alice, ticket, "alice-pw");
    ASSERT_TRUE(client.RunUntil([&] { return client.LoggedInOverUdp(); })) << Server().Diagnostics();
    for (int delay : {500, 1000, 2000, 3500}) {
        SCOPED_TRACE(delay);
        const int64_t logins = Stat("logins");
        const uint32_t before = client.dlg.UdpServerConnection();
        client.RunFor(delay);
        client.HallHello(s_alice, ticket, "alice-pw");
        EXPECT_FALSE(client.dlg.LoggedIn()) << "logging in again";
        ASSERT_TRUE(client.RunUntil([&] { return client.LoggedInOverUdp(); })) << Server().Diagnostics();
        EXPECT_NE(client.dlg.UdpServerConnection(), before);
        EXPECT_EQ(Stat("logins"), logins + 1);
    }
    EXPECT_EQ(Stat("online"), 1);
}

// A raw client: datagrams of its own making from one socket.
struct RawClient {
    void Connect(int port) { socket.SendTo(port, Datagram(kDatagramConnect)); }
    static std::vector<uint8_t> Datagram(uint8_t type, uint32_t sequence = 0) {
        std::vector<uint8_t> d(kDatagramHeaderSize);
        WriteDatagramHeader(d.data(), {type, sequence, 0, 0});
        return d;
    }
    // The frame as piece `sequence` (it must fit one piece).
    void SendPiece(int port, uint32_t sequence, CPackage& frame) {
        const uint8_t* bytes = frame.Finish();
        std::vector<uint8_t> d(kDatagramHeaderSize);
        WriteDatagramHeader(d.data(), {kDatagramData, sequence, frame.Length(), 1});
        d.insert(d.end(), bytes, bytes + frame.Length());
        socket.SendTo(port, d);
    }
    // Waits (at most 5 s) for a data piece numbered `sequence` that starts a frame of `code`; acknowledges
    // every piece. Counts the accepts seen meanwhile.
    bool WaitForFrameStart(int port, uint32_t sequence, uint32_t code, uint8_t* firstBodyByte = nullptr) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            for (const auto& d : socket.ReceiveAll()) {
                const DatagramHeader h = ReadDatagramHeader(d.bytes.data());
                if (h.type == kDatagramAccept) ++accepts;
                if (h.type != kDatagramData) continue;
                socket.SendTo(port, Datagram(kDatagramAck, h.sequence));
                if (h.sequence != sequence || d.bytes.size() < kDatagramHeaderSize + kFrameHeaderSize) continue;
                const uint8_t* f = d.bytes.data() + kDatagramHeaderSize;
                const uint32_t frameCode = uint32_t(f[4] | f[5] << 8 | f[6] << 16 | uint32_t(f[7]) << 24);
                if (frameCode != code) continue;
                if (firstBodyByte) *firstBodyByte = f[kFrameHeaderSize];
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    int TakeAccepts() {
        for (const auto& d : socket.ReceiveAll()) accepts += ReadDatagramHeader(d.bytes.data()).type == kDatagramAccept;
        const int n = accepts;
        accepts = 0;
        return n;
    }

    CRawUdpSocket socket;
    int accepts = 0;
};

// A client that connects again from the same endpoint after it has sent data (its close lost, or never
// sent) gets a new link at once; a copy of the first connect before any data keeps the link.
TEST_F(StrangersE2eTest, AConnectAfterDataReplacesTheUdpLinkAndACopyBeforeDataKeepsIt) {
    const int port = Server().UdpPort();
    const int32_t ticket = Ticket();
    RawClient raw;
    const int64_t linksBefore = Stat("udp_links");
    raw.Connect(port);
    raw.Connect(port);  // the copy
    auto login =
        LoginRequest{.m_userId = s_alice, .m_hallValue = ticket, .m_clientVersion = 2000, .m_localAddress = "10.0.0.1"}
            .Encode();
    raw.SendPiece(port, 0, *login);
    uint8_t result = 9;
    ASSERT_TRUE(raw.WaitForFrameStart(port, 0, msgcode::kLoginReply, &result)) << Server().Diagnostics();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(raw.TakeAccepts(), 2) << "the copy is answered again";
    EXPECT_EQ(Stat("udp_links"), linksBefore + 1) << "and changes nothing";

    // Well within the connect time-out of that link: a new connection, numbered from 0 again.
    const int64_t logins = Stat("logins");
    raw.Connect(port);
    raw.SendPiece(port, 0, *login);
    result = 9;
    ASSERT_TRUE(raw.WaitForFrameStart(port, 0, msgcode::kLoginReply, &result))
        << "the LoginRequest of the new connection was taken for a duplicate";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Stat("logins"), logins + 1);
    EXPECT_EQ(Stat("udp_links"), linksBefore + 1);
    raw.socket.SendTo(port, RawClient::Datagram(kDatagramClose));
}

// Opens a UDP socket on `address` (any 127.x.y.z), sends one connect to the port and closes it again.
void ConnectFrom(const std::string& address, int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    uint8_t connect[kDatagramHeaderSize];
    WriteDatagramHeader(connect, {kDatagramConnect, 0, 0, 0});
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
        ::sendto(fd, connect, sizeof connect, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

// A flood of connects from thousands of loopback sources, more than the strangers' share of the table,
// and one source that tries far more than its share. A real client logs in over UDP meanwhile, the
// strangers stay within their bounds, and the login deadline clears them all.
TEST_F(StrangersE2eTest, ARealClientLogsInOverUdpDuringAConnectFloodAndStrangersStayBounded) {
    const int port = Server().UdpPort();
    const int64_t evicted = Stat("strangers_evicted"), refused = Stat("strangers_refused");
    const int64_t deadlineCloses = Stat("login_deadline_closes");
    constexpr int kAddresses = 1000, kPortsEach = 20;  // 20,000 connects, all within one address's share
    constexpr int kGreedyConnects = int(server::kMaxStrangersPerAddress) + 40;
    std::atomic<int> sent{0};
    std::thread flood([&] {
        for (int i = 0; i < kGreedyConnects; ++i) {
            ConnectFrom("127.3.0.1", port);
            if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int round = 0; round < kPortsEach; ++round) {
            for (int a = 0; a < kAddresses; ++a) {
                ConnectFrom("127.2." + std::to_string(a / 250) + "." + std::to_string(a % 250 + 1), port);
                if (++sent % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    });
    while (sent < 4000) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    Client client;
    client.HallHello(s_alice, Ticket(), "alice-pw");
    const bool loggedIn = client.RunUntil([&] { return client.LoggedInOverUdp(); });
    const int sentAtLogin = sent;
    flood.join();
    EXPECT_TRUE(loggedIn) << "no UDP login during the flood\n" << Server().Diagnostics();
    EXPECT_LT(sentAtLogin, kAddresses * kPortsEach) << "the login came before the flood ended";

    // Read once the server has taken in the whole flood (loopback may drop some of it when the socket's
    // queue is full): every stranger it let in is one still, or was evicted, or met its deadline, and that
    // sum has stopped growing.
    std::map<std::string, int64_t> stats;
    int64_t taken = -1;
    ASSERT_TRUE(WaitForStats([&](const auto& s) {
        stats = s;
        const int64_t sum = s.at("strangers_evicted") - evicted + s.at("login_deadline_closes") - deadlineCloses +
                            s.at("udp_strangers");
        const bool settled = sum == taken && sum >= int64_t(server::kMaxStrangers);
        taken = sum;
        return settled;
    })) << "evicted "
        << stats["strangers_evicted"] - evicted << ", strangers " << stats["udp_strangers"];
    EXPECT_GT(stats.at("strangers_evicted") - evicted, 0) << "more came than the table takes";
    // Loopback drops a datagram now and then when the server's queue is full: at most this many.
    EXPECT_GT(stats.at("strangers_refused") - refused, 0);
    EXPECT_LE(stats.at("strangers_refused") - refused, kGreedyConnects - int64_t(server::kMaxStrangersPerAddress));
    EXPECT_LE(stats.at("udp_strangers"), int64_t(server::kMaxStrangers));
    EXPECT_LE(stats.at("udp_links"), int64_t(server::kMaxStrangers) + 1);
    EXPECT_LE(stats.at("udp_stranger_bytes"), int64_t(server::kMaxStrangers * sizeof(server::CUdpLink)));
    EXPECT_TRUE(client.LoggedInOverUdp()) << "the user is no stranger: never evicted";

    // None of them tries to log in: the deadline ends them all, the user stays.
    ASSERT_TRUE(WaitForStats([](const auto& s) { return s.at("udp_strangers") == 0; }));
    stats = Server().Stats();
    EXPECT_GT(stats.at("login_deadline_closes") - deadlineCloses, 0);
    EXPECT_EQ(stats.at("udp_stranger_bytes"), 0);
    EXPECT_EQ(stats.at("udp_links"), 1);
    client.Round();
    EXPECT_TRUE(client.LoggedInOverUdp());
}

// TCP links that never log in: a partial frame larger than a LoginRequest ends the link at once, a smaller
// one is all a link may hold, one address gets its share of links and no more, and the deadline ends the
// rest. A link that tried to log in and was refused stays (its client shows the refusal).
TEST_F(StrangersE2eTest, TcpStrangersHoldLittleAndLeaveAtTheLoginDeadline) {
    const int64_t refused = Stat("strangers_refused"), deadlineCloses = Stat("login_deadline_closes");
    auto connectFrom = [&](const std::string& address) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(Server().TcpPort()));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        return fd;
    };
    // The start of a frame of `declared` bytes, `sent` of them sent.
    auto partialFrame = [](int fd, uint32_t declared, size_t sent) {
        std::vector<uint8_t> bytes(sent, 0x5a);
        for (int i = 0; i < 4; ++i) bytes[size_t(i)] = uint8_t(declared >> (8 * i));
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    };
    auto ended = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        char c;
        return ::recv(fd, &c, 1, 0) <= 0;
    };

    const int big = connectFrom("127.4.0.1");
    partialFrame(big, 60000, 1500);
    EXPECT_TRUE(ended(big)) << "a frame beyond a LoginRequest's size before a login";
    ::close(big);

    std::vector<int> holders;
    for (int i = 0; i < 40; ++i) {
        holders.push_back(connectFrom("127.4.1." + std::to_string(i + 1)));
        partialFrame(holders.back(), server::kMaxStrangerTcpFrame, server::kMaxStrangerTcpFrame - 10);
    }
    std::vector<int> greedy;
    for (uint32_t i = 0; i < server::kMaxStrangersPerAddress + 8; ++i) greedy.push_back(connectFrom("127.4.2.1"));
    CWireClient refusedLogin;
    ASSERT_TRUE(refusedLogin.ConnectTcp(Server().TcpPort()));
    const auto reply = refusedLogin.Login(s_alice, Ticket() + 1, "10.0.0.1");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->m_result, 0);

    std::map<std::string, int64_t> stats;
    ASSERT_TRUE(WaitForStats([&](const auto& s) {
        stats = s;
        return s.at("strangers_refused") - refused == 8 &&
               s.at("tcp_strangers") >= 40 + int64_t(server::kMaxStrangersPerAddress) + 1 &&
               s.at("tcp_stranger_bytes") > 40 * int64_t(server::kMaxStrangerTcpFrame - 10);
    })) << "refused "
        << stats["strangers_refused"] - refused << ", strangers " << stats["tcp_strangers"] << ", bytes "
        << stats["tcp_stranger_bytes"];
    const int64_t perLink = int64_t(sizeof(server::CTcpLink) + server::kMaxStrangerTcpFrame);
    EXPECT_LE(stats.at("tcp_stranger_bytes"), stats.at("tcp_strangers") * perLink);
    int endedNow = 0;
    for (size_t i = server::kMaxStrangersPerAddress; i < greedy.size(); ++i) endedNow += ended(greedy[i]);
    EXPECT_EQ(endedNow, 8) << "beyond the address's share";

    ASSERT_TRUE(WaitForStats([](const auto& s) { return s.at("tcp_strangers") == 1; }))
        << "only the refused login is left";
    EXPECT_GE(Stat("login_deadline_closes") - deadlineCloses, 40 + int64_t(server::kMaxStrangersPerAddress));
    for (int fd : holders) EXPECT_TRUE(ended(fd));
    for (int fd : holders) ::close(fd);
    for (int fd : greedy) ::close(fd);
    EXPECT_FALSE(refusedLogin.WaitClosed(200)) << "a refused login keeps its link";
}

// A close datagram from the endpoint of a logged-in, healthy UDP link is counted (the wire cannot tell a
// forged one from the client's own); closes of strangers and from unknown endpoints are not.
TEST_F(StrangersE2eTest, ClosesOfHealthyUdpLinksAreCounted) {
    ASSERT_TRUE(WaitForStats([](const auto& s) { return s.at("online") == 0; })) << "earlier users have left";
    const int64_t before = Stat("udp_closes_while_healthy");
    RawClient stranger;
    stranger.Connect(Server().UdpPort());
    ASSERT_TRUE(WaitForStats([&](const auto& s) { return s.at("udp_strangers") >= 1; }));
    stranger.socket.SendTo(Server().UdpPort(), RawClient::Datagram(kDatagramClose));
    RawClient unknown;
    unknown.socket.SendTo(Server().UdpPort(), RawClient::Datagram(kDatagramClose));

    CWireClient user;
    ASSERT_TRUE(user.ConnectUdp(Server().UdpPort()));
    const auto reply = user.Login(s_alice, Ticket(), "10.0.0.1");
    ASSERT_TRUE(reply && reply->m_result == 0);
    user.Close();
    ASSERT_TRUE(WaitForStats([](const auto& s) { return s.at("online") == 0; }));
    EXPECT_EQ(Stat("udp_closes_while_healthy"), before + 1);
}

}  // namespace
}  // namespace zq::test
