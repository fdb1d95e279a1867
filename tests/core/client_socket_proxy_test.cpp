#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/client_socket.h"
#include "platform/bsd_stream_socket.h"
#include "platform/gbk_text.h"
#include "support/manual_event_loop.h"
#include "support/proxy_servers.h"
#include "support/recording_notices.h"
#include "support/socket_test_sink.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

using test::CScriptedPeer;
using Steps = std::vector<CScriptedPeer::Step>;

// The message boxes, as users see them.
const char* const kCannotReach = "连结不上代理服务器, 请取消连接，在登录对话框中重新设置";
const char* const kSettingsWrong = "代理服务器设置错误, 请取消连接，在登录对话框中重新设置";
const char* const kAuthFailed = "代理服务器验证错误, 请取消连接，在登录对话框中重新设置";

// The target the fake proxies are asked for: 127.0.0.1:8080.
constexpr Ipv4Endpoint kTarget{0x7F000001, 8080};
// 8080 is 0x1F90, sent high byte first. The explicit length keeps the zero bytes of the address,
// at which a plain C string would end.
const std::string kTargetWire4("\x1F\x90\x7F\x00\x00\x01", 6);  // SOCKS4: port, then address
const std::string kTargetWire5("\x7F\x00\x00\x01\x1F\x90", 6);  // SOCKS5: address, then port
const std::string kSocks5Granted = std::string("\x05\x00\x00\x01", 4) + kTargetWire5;

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

// The real adapter, watching the handshake's receives: each blocking one must have a time-out (a
// receive without one is refused here instead of hanging the test); `shortWaitMs` keeps the real
// wait short for proxies that never answer.
class CBoundedWaitPort : public CBsdStreamSocket {
public:
    using CBsdStreamSocket::CBsdStreamSocket;
    std::vector<uint32_t> timeouts;  // as the connection asked for them
    int unboundedReceives = 0;
    uint32_t shortWaitMs = 0;

    bool SetBlocking(SocketHandle s, bool blocking) override {
        m_blocking[s] = blocking;
        return CBsdStreamSocket::SetBlocking(s, blocking);
    }
    bool SetReceiveTimeout(SocketHandle s, uint32_t ms) override {
        timeouts.push_back(ms);
        m_bounded.insert(s);
        return CBsdStreamSocket::SetReceiveTimeout(s, shortWaitMs ? shortWaitMs : ms);
    }
    int Receive(SocketHandle s, void* buffer, size_t length) override {
        if (m_blocking[s] && !m_bounded.count(s)) {
            ++unboundedReceives;
            SetLastError(kWsaTimedOut);
            return -1;
        }
        return CBsdStreamSocket::Receive(s, buffer, length);
    }

private:
    std::map<SocketHandle, bool> m_blocking;
    std::set<SocketHandle> m_bounded;
};

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are static and outlive the socket, so they are cleared on both sides of a
        // test; otherwise one test's proxy would reach the next.
        CClientSocket::s_proxy = {};
        sink.socket = &socket;
        socket.SetUseProxy(1);
    }
    void TearDown() override { CClientSocket::s_proxy = {}; }

    void UseProxy(int32_t type, uint16_t proxyPort, int32_t authenticate = 0, std::string user = "",
                  std::string password = "") {
        auto& p = CClientSocket::s_proxy;
        p.type = type;
        p.host = "127.0.0.1";
        p.port = proxyPort;
        p.authenticate = authenticate;
        p.user = std::move(user);
        p.password = std::move(password);
    }

    // After a successful handshake: connect-finished without error, then a frame to the echo
    // target and back through the proxy.
    void ExpectFramedExchange() {
        ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdConnect) > 0; }));
        ASSERT_EQ(sink.Last(kFdConnect)->error, 0);
        CPackage frame(4321);
        frame.WriteString("through the proxy");
        frame.WriteU32(77);
        frame.Finish();
        ASSERT_TRUE(socket.Send(frame.Data(), frame.Length()));
        ASSERT_TRUE(loop.PumpUntil([&] { return !sink.frames.empty(); }));
        auto& echoed = *sink.frames[0].frame;
        EXPECT_EQ(echoed.Code(), 4321u);
        EXPECT_EQ(echoed.ReadString(), "through the proxy");
        EXPECT_EQ(echoed.ReadU32(), 77);
        EXPECT_TRUE(notices.messageBoxes.empty());
    }

    // A failed handshake: false, the code, the box (or none) and a connect-finished event with an error.
    void ExpectFailure(bool result, int32_t code, const char* box) {
        EXPECT_FALSE(result);
        EXPECT_EQ(socket.ProxyErrorCode(), code);
        if (box) {
            ASSERT_EQ(notices.messageBoxes.size(), 1u);
            EXPECT_EQ(notices.messageBoxes[0], Utf8ToGbk(box));
        } else {
            EXPECT_TRUE(notices.messageBoxes.empty());
        }
        loop.RunPosted();
        ASSERT_EQ(sink.Count(kFdConnect), 1);
        EXPECT_NE(sink.Last(kFdConnect)->error, 0);
    }

    // Declaration order matters: port and socket are built with references to members above them,
    // and destruction runs in reverse, so the socket goes before its port and loop.
    test::CManualEventLoop loop;
    CBoundedWaitPort port{loop};
    test::CRecordingNotices notices;
    CClientSocket socket{loop, port, notices};
    test::CSocketTestSink sink;
};

// ---- real servers ----

TEST_F(ProxyTest, DanteCarriesFramesOverSocks4AndSocks5) {
    if (!test::IsExecutable(test::CDanteServer::kBinary)) GTEST_SKIP() << "dante-server is not installed";
    test::CEchoServer echo;
    test::CDanteServer dante;
    std::string why;
    ASSERT_TRUE(dante.Start("none", &why)) << why;
    for (int32_t type : {CClientSocket::kProxySocks4, CClientSocket::kProxySocks5}) {
        SCOPED_TRACE(type);
        sink.events.clear();
        sink.frames.clear();
        UseProxy(type, dante.Port());
        ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink)) << socket.ProxyErrorCode() << dante.Log();
        ExpectFramedExchange();
        socket.Close();
    }
}

TEST_F(ProxyTest, DanteChecksSocks5UserNameAndPassword) {
    if (!test::IsExecutable(test::CDanteServer::kBinary)) GTEST_SKIP() << "dante-server is not installed";
    // Dante checks user names against the system's accounts: a throwaway one, removed afterwards.
    test::CSystemUser account;
    std::string why;
    const std::string name = "zqt" + std::to_string(::getpid());
    const std::string password = "pw-" + std::to_string(::getpid());
    if (!account.Create(name, password, &why)) GTEST_SKIP() << why;
    test::CEchoServer echo;
    test::CDanteServer dante;
    ASSERT_TRUE(dante.Start("username", &why)) << why;

    UseProxy(CClientSocket::kProxySocks5, dante.Port(), 1, name, password);
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink)) << socket.ProxyErrorCode() << dante.Log();
    ExpectFramedExchange();
    socket.Close();

    sink.events.clear();
    UseProxy(CClientSocket::kProxySocks5, dante.Port(), 1, name, "wrong");
    ExpectFailure(socket.Connect("127.0.0.1", echo.Port(), &sink), 5, kAuthFailed);
}

TEST_F(ProxyTest, TinyproxyCarriesFramesOverHttpConnect) {
    if (!test::IsExecutable(test::CTinyProxy::kBinary)) GTEST_SKIP() << "tinyproxy is not installed";
    test::CEchoServer echo;
    std::string why;
    test::CTinyProxy open;
    ASSERT_TRUE(open.Start(echo.Port(), "", "", &why)) << why;
    UseProxy(CClientSocket::kProxyHttp, open.Port());
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink)) << socket.ProxyErrorCode() << open.Log();
    ExpectFramedExchange();
    socket.Close();

    test::CTinyProxy guarded;
    ASSERT_TRUE(guarded.Start(echo.Port(), "zquser", "zqpass", &why)) << why;
    sink.events.clear();
    sink.frames.clear();
    UseProxy(CClientSocket::kProxyHttp, guarded.Port(), 1, "zquser", "zqpass");
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink)) << socket.ProxyErrorCode() << guarded.Log();
    ExpectFramedExchange();
    socket.Close();

    sink.events.clear();
    UseProxy(CClientSocket::kProxyHttp, guarded.Port(), 1, "zquser", "wrong");  // 407 from the proxy
    ExpectFailure(socket.Connect("127.0.0.1", echo.Port(), &sink), 2, nullptr);
}

// ---- exact bytes, from scripted proxies ----

TEST_F(ProxyTest, HandshakesPutExactBytesOnTheWire) {
    const std::string longUser(40, 'u');
    const std::string longPassword(50, 'p');  // joined, beyond 75 bytes: still encoded whole
    const std::string longCredentials = longUser + ":" + longPassword;
    // `script` is the proxy's side and `wire` all it must receive, joined across its reads. The
    // read sizes follow from the requests: SOCKS4 sends 2 + 6 + 1 = 9 bytes, the SOCKS5 greeting 3
    // or 4, the name with an empty password 5, the connect request 4 + 6 = 10. With a domain set,
    // only the CONNECT line carries it; the host header keeps the bare address.
    struct Case {
        const char* name;
        int32_t type;
        int32_t authenticate;
        std::string user, password, domain;
        Steps script;
        std::string wire;
    } cases[] = {
        {"SOCKS4", CClientSocket::kProxySocks4, 0, "", "", "",
         {CScriptedPeer::Read(9), CScriptedPeer::Write(Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0}))},
         Bytes({4, 1}) + kTargetWire4 + Bytes({0})},
        {"SOCKS5 without authentication", CClientSocket::kProxySocks5, 0, "", "", "",
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 0})), CScriptedPeer::Read(10),
          CScriptedPeer::Write(kSocks5Granted)},
         Bytes({5, 1, 0}) + Bytes({5, 1, 0, 1}) + kTargetWire5},
        {"SOCKS5 user name and empty password", CClientSocket::kProxySocks5, 1, "ab", "", "",
         {CScriptedPeer::Read(4), CScriptedPeer::Write(Bytes({5, 2})), CScriptedPeer::Read(5),
          CScriptedPeer::Write(Bytes({1, 0})), CScriptedPeer::Read(10), CScriptedPeer::Write(kSocks5Granted)},
         Bytes({5, 2, 0, 2}) + Bytes({1, 2, 'a', 'b', 0}) + Bytes({5, 1, 0, 1}) + kTargetWire5},
        {"HTTP without credentials", CClientSocket::kProxyHttp, 0, "", "", "",
         {CScriptedPeer::ReadUntil("\r\n\r\n"), CScriptedPeer::Write("HTTP/1.0 200 Connection established\r\n\r\n")},
         "CONNECT 127.0.0.1:8080 HTTP/1.0\r\nhost: 127.0.0.1:8080\r\n\r\n"},
        {"HTTP with domain and long credentials", CClientSocket::kProxyHttp, 1, longUser, longPassword,
         "example.com",
         {CScriptedPeer::ReadUntil("\r\n\r\n"), CScriptedPeer::Write("HTTP/1.1 200 OK\r\n\r\n")},
         "CONNECT 127.0.0.1.example.com:8080 HTTP/1.0\r\nhost: 127.0.0.1:8080\r\nProxy-Authorization: Basic " +
             CClientSocket::EncodeBase64(longCredentials.data(), longCredentials.size()) + "\r\n\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        CScriptedPeer proxy(c.script);
        UseProxy(c.type, proxy.Port(), c.authenticate, c.user, c.password);
        // Set in every case, even to empty, because UseProxy does not touch the domain and the
        // previous case's would stay.
        CClientSocket::s_proxy.domain = c.domain;
        EXPECT_TRUE(socket.ConnectAddress(kTarget, &sink)) << socket.ProxyErrorCode();
        ASSERT_TRUE(proxy.Finish());
        EXPECT_EQ(proxy.Received(), c.wire);
        loop.RunPosted();
        ASSERT_EQ(sink.Count(kFdConnect), 1);
        EXPECT_EQ(sink.Last(kFdConnect)->error, 0);
        EXPECT_EQ(sink.Last(kFdConnect)->handle, socket.Handle());
        EXPECT_TRUE(notices.messageBoxes.empty());
        socket.Close();
    }
    // 40 + 1 + 50 = 91 bytes make 31 groups of three, the last one padded, and each group becomes
    // 4 characters: 124, with no line break inserted.
    EXPECT_EQ(CClientSocket::EncodeBase64(longCredentials.data(), longCredentials.size()).size(), 124u);
}

TEST_F(ProxyTest, RepliesThatEndTheHandshake) {
    const std::string auth = Bytes({1, 4, 'u', 's', 'e', 'r', 4, 'p', 'a', 's', 's'});
    struct Case {
        const char* name;
        int32_t type;
        int32_t authenticate;
        Steps script;
        int32_t code;
        const char* box;
    } cases[] = {
        {"SOCKS5 no acceptable method", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 0xFF}))}, 3, nullptr},
        {"SOCKS5 unsupported method", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 1}))}, 4, nullptr},
        {"SOCKS5 short method reply", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5})), CScriptedPeer::Close()}, 2, kSettingsWrong},
        {"SOCKS5 long method reply", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 0, 0}))}, 2, kSettingsWrong},
        {"SOCKS5 credentials asked, none offered", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 2}))}, 6, nullptr},
        {"SOCKS5 authentication refused", CClientSocket::kProxySocks5, 1,
         {CScriptedPeer::Read(4), CScriptedPeer::Write(Bytes({5, 2})), CScriptedPeer::Read(auth.size()),
          CScriptedPeer::Write(Bytes({1, 1}))},
         5, kAuthFailed},
        {"SOCKS5 authentication reply short", CClientSocket::kProxySocks5, 1,
         {CScriptedPeer::Read(4), CScriptedPeer::Write(Bytes({5, 2})), CScriptedPeer::Read(auth.size()),
          CScriptedPeer::Write(Bytes({1})), CScriptedPeer::Close()},
         5, kAuthFailed},
        {"SOCKS5 connect refused", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 0})), CScriptedPeer::Read(10),
          CScriptedPeer::Write(Bytes({5, 5, 0, 1}) + kTargetWire5)},
         2, nullptr},
        {"SOCKS5 connect reply short", CClientSocket::kProxySocks5, 0,
         {CScriptedPeer::Read(3), CScriptedPeer::Write(Bytes({5, 0})), CScriptedPeer::Read(10),
          CScriptedPeer::Write(Bytes({5, 0, 0, 1})), CScriptedPeer::Close()},
         2, nullptr},
        {"SOCKS4 not granted", CClientSocket::kProxySocks4, 0,
         {CScriptedPeer::Read(9), CScriptedPeer::Write(Bytes({0, 0x5B, 0, 0, 0, 0, 0, 0}))}, 2, nullptr},
        {"SOCKS4 short reply", CClientSocket::kProxySocks4, 0,
         {CScriptedPeer::Read(9), CScriptedPeer::Write(Bytes({0, 0x5A, 0})), CScriptedPeer::Close()}, 2, nullptr},
        {"HTTP refused", CClientSocket::kProxyHttp, 0,
         {CScriptedPeer::ReadUntil("\r\n\r\n"), CScriptedPeer::Write("HTTP/1.0 403 Forbidden\r\n\r\n")}, 2, nullptr},
        {"HTTP answer that is no HTTP", CClientSocket::kProxyHttp, 0,
         {CScriptedPeer::ReadUntil("\r\n\r\n"), CScriptedPeer::Write("SSH-2.0-OpenSSH_9.2\r\n")}, 2, nullptr},
        {"HTTP closed without answer", CClientSocket::kProxyHttp, 0,
         {CScriptedPeer::ReadUntil("\r\n\r\n"), CScriptedPeer::Close()}, 2, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        notices.messageBoxes.clear();
        CScriptedPeer proxy(c.script);
        UseProxy(c.type, proxy.Port(), c.authenticate, "user", "pass");
        ExpectFailure(socket.ConnectAddress(kTarget, &sink), c.code, c.box);
        socket.Close();
    }
}

TEST_F(ProxyTest, ProxyThatNeverAnswersFailsAtTheReceiveTimeOut) {
    struct Case {
        const char* name;
        int32_t type;
        Steps script;  // reads the request, then stays silent
        const char* box;
    } cases[] = {
        {"SOCKS4", CClientSocket::kProxySocks4, {CScriptedPeer::Read(9)}, nullptr},
        {"SOCKS5", CClientSocket::kProxySocks5, {CScriptedPeer::Read(3)}, kSettingsWrong},
        {"HTTP", CClientSocket::kProxyHttp, {CScriptedPeer::ReadUntil("\r\n\r\n")}, nullptr},
    };
    port.shortWaitMs = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        notices.messageBoxes.clear();
        port.timeouts.clear();
        port.unboundedReceives = 0;
        CScriptedPeer proxy(c.script);
        UseProxy(c.type, proxy.Port());
        ExpectFailure(socket.ConnectAddress(kTarget, &sink), 2, c.box);
        EXPECT_EQ(port.timeouts, std::vector<uint32_t>{5000});
        EXPECT_EQ(port.unboundedReceives, 0);
        socket.Close();
    }
}

TEST_F(ProxyTest, UnreachableProxy) {
    const uint16_t nobody = test::PickFreeLoopbackPort();
    // SOCKS5 stops at the failed connect with code 1 and a box. SOCKS4 and HTTP end with code 2
    // and no box, the same as for a refusing answer, so their code alone does not tell an absent
    // proxy from an unwilling one.
    struct Case {
        const char* name;
        int32_t type;
        const char* host;
        int32_t code;
        const char* box;
    } cases[] = {
        {"SOCKS5", CClientSocket::kProxySocks5, "127.0.0.1", 1, kCannotReach},
        {"SOCKS5, proxy name unknown", CClientSocket::kProxySocks5, "", 1, kCannotReach},
        {"SOCKS4 goes on and fails the exchange", CClientSocket::kProxySocks4, "127.0.0.1", 2, nullptr},
        {"HTTP: no tunnel", CClientSocket::kProxyHttp, "127.0.0.1", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        notices.messageBoxes.clear();
        UseProxy(c.type, nobody);
        CClientSocket::s_proxy.host = c.host;
        ExpectFailure(socket.ConnectAddress(kTarget, &sink), c.code, c.box);
        socket.Close();
    }
}

TEST_F(ProxyTest, WithoutTheUseProxyFlagTheConnectionIsDirect) {
    test::CEchoServer echo;
    CScriptedPeer proxy({CScriptedPeer::Read(3)});
    UseProxy(CClientSocket::kProxySocks5, proxy.Port());
    socket.SetUseProxy(0);
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink));
    ExpectFramedExchange();
    EXPECT_EQ(proxy.Received(), "");
}

TEST(ProxySettings, ComeFromTheProgramIniAndThePasswordOnlyFromTheEnvironment) {
    test::CTempFolder folder;
    test::CScopedEnv programFolder("ZQ_PROGRAM_FOLDER", folder.Path());
    using Settings = CClientSocket::ProxySettings;
    // The file spells its proxy section with a capital in one case and without in another, and
    // both must be found. A type of 7 and a port of 70000 each fall back to 0 while the host is
    // kept. A password in the file does not show up in the expected values: it comes from the
    // environment variable or stays empty.
    struct Case {
        const char* name;
        std::string ini;
        std::optional<std::string> password;
        Settings expected;
    } cases[] = {
        {"all keys",
         "[common]\nSrvConfigXml=http://127.0.0.1:7080/x\n[Proxy]\nType=2\nhost=proxy.example\nport=1080\n"
         "user=alice\npassword=from-the-file\ndomain=corp\nauthenticate=1\n",
         "s3cret", Settings{2, "proxy.example", 1080, "alice", "s3cret", "corp", 1}},
        {"no section", "[common]\n", std::nullopt, Settings{}},
        {"values out of range", "[proxy]\ntype=7\nhost=h\nport=70000\npassword=from-the-file\n", std::nullopt,
         Settings{0, "h", 0, "", "", "", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("ZQ.ini", c.ini);
        test::CScopedEnv password(CClientSocket::kProxyPasswordVariable, c.password);
        // The result says whether a proxy is in use: a type of 0, given or fallen back to, makes
        // it false even when a host was read.
        EXPECT_EQ(CClientSocket::ReadProxySettings(), c.expected.type != 0);
        const Settings& got = CClientSocket::s_proxy;
        EXPECT_EQ(got.type, c.expected.type);
        EXPECT_EQ(got.host, c.expected.host);
        EXPECT_EQ(got.port, c.expected.port);
        EXPECT_EQ(got.user, c.expected.user);
        EXPECT_EQ(got.password, c.expected.password);
        EXPECT_EQ(got.domain, c.expected.domain);
        EXPECT_EQ(got.authenticate, c.expected.authenticate);
    }
    // This test has no fixture to clear the static settings, so it does so itself for whatever
    // runs next in the process.
    CClientSocket::s_proxy = {};
}

}  // namespace
}  // namespace zq
