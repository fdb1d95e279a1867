// End-to-end: the HTTP front of a real zq-server under slow and oversized requests, its HTTPS sign-in, and the
// login limits per source address and account. One server for the whole suite: each test signs in from
// loopback sources of its own (127.0.0.x), so one test's failures never count against another's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/blocking_tcp.h"
#include "server/http_front.h"
#include "support/server_process.h"
#include "support/test_certificate.h"
#include "support/wire_client.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

// One TCP connection from `source` to the server's port on `target`.
std::unique_ptr<CBlockingTcp> ConnectFrom(const std::string& source, int port,
                                          const std::string& target = "127.0.0.1") {
    auto tcp = std::make_unique<CBlockingTcp>();
    uint32_t from = 0, to = 0;
    if (!CBlockingTcp::ResolveIPv4(source, from) || !CBlockingTcp::ResolveIPv4(target, to) || !tcp->Create() ||
        !tcp->Bind(from) || !tcp->Connect(to, port, 5000))
        return nullptr;
    return tcp;
}

// Everything the server answers until it closes (or 5 s pass).
std::string ReadAnswer(CBlockingTcp& tcp) {
    std::string answer;
    char buffer[4096];
    for (long n; (n = tcp.Receive(buffer, sizeof buffer, 5000)) > 0;) answer.append(buffer, size_t(n));
    return answer;
}

int StatusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

// POST /hall/login from `source` (to the same address when `toSource`); the answer's status, 0 when none came.
int SignInFrom(const std::string& source, int port, const std::string& account, const std::string& password,
               bool toSource = false) {
    auto tcp = ConnectFrom(source, port, toSource ? source : "127.0.0.1");
    if (!tcp) return 0;
    const std::string form = "account=" + account + "&password=" + password;
    const std::string request =
        "POST /hall/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        std::to_string(form.size()) + "\r\n\r\n" + form;
    if (!tcp->SendAll(request.data(), request.size())) return 0;
    return StatusOf(ReadAnswer(*tcp));
}

class HttpFrontTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (CServerProcess::BinaryPath().empty()) return;
        s_server = new CServerProcess;
        s_tls = new CTempFolder;
        if (!MakeTestCertificate(s_tls->Path(), "server")) return;
        for (const char* account : {"alice", "bob", "carol"})
            s_ids.push_back(s_server->AddUser(account, std::string(account) + "-pw", account));
        // A request must arrive whole within 2 s here (10 s by default), so the deadline test is short.
        s_server->SetServeOptions({"--tls-cert", *s_tls / "server.crt", "--tls-key", *s_tls / "server.key",
                                   "--https-port", "0", "--http-request-seconds", "2"});
        s_started = s_server->Start();
    }
    static void TearDownTestSuite() {
        if (s_server && s_server->Running()) {
            EXPECT_EQ(s_server->Stop(), 0) << s_server->Diagnostics();
        }
        delete s_server;
        delete s_tls;
        s_server = nullptr;
        s_tls = nullptr;
        s_ids.clear();
    }
    void SetUp() override {
        if (!s_server) GTEST_SKIP() << "zq-server not found: build it and set ZQ_BINARY_DIR to the build folder";
        ASSERT_TRUE(s_started) << "the server did not start with a test certificate\n" << s_server->Diagnostics();
    }

    static int Port() { return s_server->HttpPort(); }
    static int32_t Id(int index) { return s_ids[size_t(index)]; }

    // A ticket from an HTTPS sign-in that checks the server's certificate against the test's CA.
    static int32_t TicketOverHttps(const std::string& account) {
        httplib::SSLClient client("127.0.0.1", s_server->HttpsPort());
        client.set_ca_cert_path((*s_tls / "server.crt").c_str());
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(5, 0);
        const auto r = client.Post("/hall/login", httplib::Params{{"account", account}, {"password", account + "-pw"}});
        if (!r || r->status != 200) {
            ADD_FAILURE() << "HTTPS sign-in of " << account << ": "
                          << (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
            return 0;
        }
        const size_t at = r->body.find("\"ticket\":");
        return at == std::string::npos ? 0 : int32_t(uint32_t(std::stoul(r->body.substr(at + 9))));
    }

    static std::optional<LoginReply> LoginFrom(const std::string& source, int32_t id, int32_t ticket) {
        CWireClient link;
        if (!link.ConnectTcp(s_server->TcpPort(), CWireClient::kWaitMs, source)) return std::nullopt;
        return link.Login(id, ticket, "10.0.0.1");
    }

    static inline CServerProcess* s_server = nullptr;
    static inline CTempFolder* s_tls = nullptr;
    static inline std::vector<int32_t> s_ids;
    static inline bool s_started = false;
};

TEST_F(HttpFrontTest, SlowPeersHoldingConnectionsDoNotStopConfigDownloads) {
    // More slow peers than the front keeps connections for, each dripping its request head byte by byte.
    std::vector<std::unique_ptr<CBlockingTcp>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(ConnectFrom("127.0.0.9", Port()));
        ASSERT_TRUE(slow.back()) << "slow connection " << i;
        ASSERT_TRUE(slow.back()->SendAll("G", 1));
    }
    const std::string request =
        "GET http://127.0.0.1:" + std::to_string(Port()) + "/kelvagameconfig/FriendSrvConfig.xml HTTP/1.0\r\n\r\n";
    for (int round = 0; round < 3; ++round) {
        for (auto& tcp : slow) tcp->SendAll("E", 1);  // a peer the front dropped fails here: no matter
        auto download = ConnectFrom("127.0.0.1", Port());
        ASSERT_TRUE(download);
        ASSERT_TRUE(download->SendAll(request.data(), request.size()));
        const std::string answer = ReadAnswer(*download);
        EXPECT_EQ(StatusOf(answer), 200) << "round " << round << ": " << answer.substr(0, 80);
        EXPECT_NE(answer.find("<FriendSrvConfig>"), std::string::npos);
    }
    // A sign-in is answered too, while the slow peers still try.
    EXPECT_EQ(SignInFrom("127.0.0.1", Port(), "carol", "carol-pw"), 200);
}

TEST_F(HttpFrontTest, ARequestThatTakesLongerThanTheDeadlineIsCutOff) {
    // A byte every 200 ms: each read comes quickly, only the whole request is late.
    const std::string request =
        "GET /kelvagameconfig/FriendSrvConfig.xml HTTP/1.0\r\nX-Slow: " + std::string(100, 'a') + "\r\n\r\n";
    auto tcp = ConnectFrom("127.0.0.8", Port());
    ASSERT_TRUE(tcp);
    bool cut = false;
    for (size_t i = 0; i < request.size() && !cut; ++i) {
        if (!tcp->SendAll(&request[i], 1)) {
            cut = true;
            break;
        }
        char byte = 0;
        const long n = tcp->Receive(&byte, 1, 200);
        cut = n == 0 || (n < 0 && tcp->LastError() != ETIMEDOUT);
        ASSERT_LE(n, 0) << "answered before the request was whole";
    }
    EXPECT_TRUE(cut) << "the server waited for the whole slow request (" << request.size() / 5 << " s)";
}

TEST_F(HttpFrontTest, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string head =
        "POST /hall/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    chunked += "400\r\n" + std::string(1024, 'a') + "\r\n";  // and more to come, unbounded
    const Case cases[] = {
        {"512 MiB announced, nothing of it sent", head + "Content-Length: 536870912\r\n\r\n", 413},
        {"just above the limit, nothing sent", head + "Content-Length: 4097\r\n\r\n", 413},
        {"a chunked body, whose size is not known up front", chunked, 411},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tcp = ConnectFrom("127.0.0.1", Port());
        ASSERT_TRUE(tcp);
        ASSERT_TRUE(tcp->SendAll(c.request.data(), c.request.size()));
        EXPECT_EQ(StatusOf(ReadAnswer(*tcp)), c.status);
    }
}

TEST_F(HttpFrontTest, SignInOverHttpsIssuesATicketThatLogsIn) {
    ASSERT_GT(s_server->HttpsPort(), 0) << s_server->ReadyLine();
    const int32_t ticket = TicketOverHttps("alice");
    ASSERT_NE(ticket, 0);
    const auto reply = LoginFrom("127.0.0.1", Id(0), ticket);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_result, 0);
}

TEST_F(HttpFrontTest, WrongTicketsFromAnotherSourceNeverLockTheUserOut) {
    const int32_t ticket = TicketOverHttps("bob");
    ASSERT_NE(ticket, 0);
    for (int i = 0; i < 8; ++i) {
        const auto r = LoginFrom("127.0.0.2", Id(1), ticket + 1 + i);
        ASSERT_TRUE(r);
        EXPECT_NE(r->m_result, 0);
    }
    const auto locked = LoginFrom("127.0.0.2", Id(1), ticket);
    ASSERT_TRUE(locked);
    EXPECT_NE(locked->m_result, 0) << "the source that failed is refused even the right ticket for the minute";
    const auto own = LoginFrom("127.0.0.1", Id(1), ticket);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->m_result, 0) << "the user's own source logs in whatever others tried";
}

TEST_F(HttpFrontTest, ParallelWrongPasswordsAreCheckedNoMoreThanTheLimit) {
    std::atomic<int> checked{0}, limited{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 40; ++i) {
        threads.emplace_back([&] {
            const int status = SignInFrom("127.0.0.3", Port(), "carol", "wrong");
            (status == 403 ? checked : status == 429 ? limited : other)++;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(checked.load(), 5) << "wrong passwords checked";
    EXPECT_EQ(limited.load(), 35);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(SignInFrom("127.0.0.3", Port(), "carol", "carol-pw"), 429) << "that source, within the minute";
    EXPECT_EQ(SignInFrom("127.0.0.1", Port(), "carol", "carol-pw"), 200) << "the user's own source";
}

// A non-loopback IPv4 address of this machine, or empty.
std::string NonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "";
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) != 127) found = inet_ntoa(address);
    }
    ::freeifaddrs(list);
    return found;
}

TEST(PlainSignInE2e, RefusedOnANonLoopbackAddressUnlessTheOptionAllowsIt) {
    if (CServerProcess::BinaryPath().empty()) GTEST_SKIP() << "zq-server not found";
    const std::string address = NonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no address but loopback ones";
    CServerProcess server;
    ASSERT_GT(server.AddUser("alice", "alice-pw", "alice"), 0) << server.LastToolErrors();
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "with --allow-plain-login" : "without the option");
        std::vector<std::string> options{"--host", address};
        if (allowed) options.push_back("--allow-plain-login");
        server.SetServeOptions(options);
        ASSERT_TRUE(server.Start()) << server.Diagnostics();
        EXPECT_EQ(SignInFrom(address, server.HttpPort(), "alice", "alice-pw", true), allowed ? 200 : 403);
        EXPECT_EQ(server.Stop(), 0);
    }
}

TEST(PlainSignIn, AllowedOnLoopbackAddressesOnlyUnlessAllowedEverywhere) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1", true},     {"127.1.2.3", true},  {"::1", true},      {"::ffff:127.0.0.1", true},
        {"192.168.1.10", false}, {"10.0.0.1", false},  {"0.0.0.0", false}, {"::ffff:10.0.0.1", false},
        {"fe80::1", false},      {"128.0.0.1", false}, {"", false},        {"localhost", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server::PlainSignInAllowed(c.address, false), c.allowed) << c.address;
        EXPECT_TRUE(server::PlainSignInAllowed(c.address, true)) << c.address << " with the option";
    }
}

}  // namespace
}  // namespace zq::test
