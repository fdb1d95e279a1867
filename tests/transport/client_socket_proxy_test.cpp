#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "transport/client_socket.h"
#include "platform/bsd_stream_socket.h"
#include "platform/gbk_text.h"
#include "protocol/messages.h"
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
const std::string kTargetWire4("\x1F\x90\x7F\x00\x00\x01", 6);  // SOCKS4: port, then address
const std::string kTargetWire5("\x7F\x00\x00\x01\x1F\x90", 6);  // SOCKS5: address, then port
const std::string kSocks5Granted = std::string("\x05\x00\x00\x01", 4) + kTargetWire5;

// A granting HTTP answer of exactly `size` bytes, padded with a header line.
std::string HttpAnswerOf(size_t size) {
    std::string answer = "HTTP/1.1 200 OK\r\nX-Pad: ";
    answer += std::string(size - answer.size() - 4, 'a') + "\r\n\r\n";
    return answer;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

// The real adapter, watching the handshake: every wait must be bounded. A plain call on a blocking
// socket (a wait without a bound) is refused here instead of hanging the test; `shortWaitMs` keeps
// the real waits short for proxies that never answer.
class CBoundedWaitPort : public CBsdStreamSocket {
public:
    using CBsdStreamSocket::CBsdStreamSocket;
    std::vector<uint32_t> bounds;  // of the bounded calls, as the connection asked for them
    int unboundedCalls = 0;
    uint32_t shortWaitMs = 0;

    SocketHandle CreateSocket() override {
        const SocketHandle s = CBsdStreamSocket::CreateSocket();
        m_blocking[s] = true;
        return s;
    }
    bool SelectEvents(SocketHandle s, int mask, EventFn onEvent) override {
        if (mask != 0) m_blocking[s] = false;
        return CBsdStreamSocket::SelectEvents(s, mask, std::move(onEvent));
    }
    bool SetBlocking(SocketHandle s, bool blocking) override {
        m_blocking[s] = blocking;
        return CBsdStreamSocket::SetBlocking(s, blocking);
    }
    bool Connect(SocketHandle s, Ipv4Endpoint peer) override {
        return Unbounded(s) ? false : CBsdStreamSocket::Connect(s, peer);
    }
    int Send(SocketHandle s, const void* data, size_t length) override {
        return Unbounded(s) ? -1 : CBsdStreamSocket::Send(s, data, length);
    }
    int Receive(SocketHandle s, void* buffer, size_t length) override {
        return Unbounded(s) ? -1 : CBsdStreamSocket::Receive(s, buffer, length);
    }
    bool ConnectWithin(SocketHandle s, Ipv4Endpoint peer, uint32_t ms) override {
        return CBsdStreamSocket::ConnectWithin(s, peer, Bound(ms));
    }
    bool SendWithin(SocketHandle s, const void* data, size_t length, uint32_t ms) override {
        return CBsdStreamSocket::SendWithin(s, data, length, Bound(ms));
    }
    int ReceiveWithin(SocketHandle s, void* buffer, size_t least, size_t most, uint32_t ms) override {
        return CBsdStreamSocket::ReceiveWithin(s, buffer, least, most, Bound(ms));
    }
    int ReceiveThroughWithin(SocketHandle s, void* buffer, size_t most, const std::string& end,
                             uint32_t ms) override {
        return CBsdStreamSocket::ReceiveThroughWithin(s, buffer, most, end, Bound(ms));
    }

private:
    bool Unbounded(SocketHandle s) {
        if (!m_blocking[s]) return false;
        ++unboundedCalls;
        SetLastError(kWsaTimedOut);
        return true;
    }
    uint32_t Bound(uint32_t ms) {
        bounds.push_back(ms);
        return shortWaitMs ? shortWaitMs : ms;
    }
    std::map<SocketHandle, bool> m_blocking;
};

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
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

    // After a successful handshake: connect-finished without error, then, as the session does, the
    // login request to the echoing target and back through the proxy.
    void ExpectLoginExchange() {
        ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdConnect) > 0; }));
        ASSERT_EQ(sink.Last(kFdConnect)->error, 0) << "proxy error " << socket.ProxyErrorCode();
        ASSERT_EQ(sink.Last(kFdConnect)->handle, socket.Handle());
        LoginRequest login;
        login.m_userId = 10001;
        login.m_hallValue = 0x5EED1234;
        login.m_clientVersion = 2000;
        login.m_localAddress = "127.0.0.1";
        auto frame = login.Encode();
        const size_t before = sink.frames.size();
        ASSERT_TRUE(socket.Send(frame->Data(), frame->Length()));
        ASSERT_TRUE(loop.PumpUntil([&] { return sink.frames.size() > before; }));
        ASSERT_EQ(sink.frames.back().frame->Code(), LoginRequest::kCode);
        EXPECT_EQ(LoginRequest::Decode(*sink.frames.back().frame), login) << "the stream lost its framing";
        EXPECT_TRUE(notices.messageBoxes.empty());
        EXPECT_EQ(sink.Count(kFdClose), 0);
    }

    // A failed handshake: the call returned true (an attempt was started) and the failure arrives
    // once, as connect-finished with an error for the current handle; the code and the box (or none).
    void ExpectFailure(bool result, int32_t code, const char* box) {
        EXPECT_TRUE(result) << "a started attempt reports its failure only as the event";
        EXPECT_EQ(socket.ProxyErrorCode(), code);
        if (box) {
            ASSERT_EQ(notices.messageBoxes.size(), 1u);
            EXPECT_EQ(notices.messageBoxes[0], Utf8ToGbk(box));
        } else {
            EXPECT_TRUE(notices.messageBoxes.empty());
        }
        loop.RunPosted();
        for (int i = 0; i < 3; ++i) loop.PumpFds(1);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].event, kFdConnect);
        EXPECT_NE(sink.events[0].error, 0);
        EXPECT_EQ(sink.events[0].handle, socket.Handle());
        EXPECT_NE(socket.Handle(), kInvalidSocket);
    }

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
        ExpectLoginExchange();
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
    ExpectLoginExchange();
    socket.Close();

    sink.events.clear();
    UseProxy(CClientSocket::kProxySocks5, dante.Port(), 1, name, "wrong");
    ExpectFailure(socket.Connect("127.0.0.1", echo.Port(), &sink), 5, kAuthFailed);
}

TEST_F(ProxyTest, TinyproxyCarriesFramesOverHttpConnect) {
    if (!test::IsExecutable(test::CTinyProxy::kBinary)) GTEST_SKIP() << "tinyproxy is not installed";
    test::CEchoServer echo;
    std::string why;
    // A target that speaks first: its frame comes right behind the proxy's answer.
    CPackage greeting(99);
    greeting.Finish();
    CScriptedPeer greeter(
        {CScriptedPeer::Write(std::string(reinterpret_cast<const char*>(greeting.Data()), greeting.Length())),
         CScriptedPeer::Echo()});
    test::CTinyProxy open;
    ASSERT_TRUE(open.Start(greeter.Port(), "", "", &why)) << why;
    UseProxy(CClientSocket::kProxyHttp, open.Port());
    ASSERT_TRUE(socket.Connect("127.0.0.1", greeter.Port(), &sink));
    ASSERT_TRUE(loop.PumpUntil([&] { return !sink.frames.empty(); })) << open.Log();
    EXPECT_EQ(sink.frames[0].frame->Code(), 99u);
    ExpectLoginExchange();
    socket.Close();

    test::CTinyProxy guarded;
    ASSERT_TRUE(guarded.Start(echo.Port(), "zquser", "zqpass", &why)) << why;
    sink.events.clear();
    sink.frames.clear();
    UseProxy(CClientSocket::kProxyHttp, guarded.Port(), 1, "zquser", "zqpass");
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink)) << socket.ProxyErrorCode() << guarded.Log();
    ExpectLoginExchange();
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
         {CScriptedPeer::ReadUntil("\r\n\r\n"), CScriptedPeer::Write("SSH-2.0-OpenSSH_9.2\r\n"),
          CScriptedPeer::Close()},
         2, nullptr},
        {"HTTP answer header over 1024 bytes", CClientSocket::kProxyHttp, 0,
         {CScriptedPeer::ReadUntil("\r\n\r\n"),
          CScriptedPeer::Write(HttpAnswerOf(CClientSocket::kMaxHttpAnswer + 1))},
         2, nullptr},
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

TEST_F(ProxyTest, SilentOrPacketDroppingProxyFailsAtTheBound) {
    test::CDroppingListener dropping;
    struct Case {
        const char* name;
        int32_t type;
        std::optional<Steps> script;  // reads the request, then stays silent; none: packets dropped
        int32_t code;
        const char* box;
    } cases[] = {
        {"SOCKS4 silent", CClientSocket::kProxySocks4, Steps{CScriptedPeer::Read(9)}, 2, nullptr},
        {"SOCKS5 silent", CClientSocket::kProxySocks5, Steps{CScriptedPeer::Read(3)}, 2, kSettingsWrong},
        {"HTTP silent", CClientSocket::kProxyHttp, Steps{CScriptedPeer::ReadUntil("\r\n\r\n")}, 2, nullptr},
        {"SOCKS4 dropping", CClientSocket::kProxySocks4, std::nullopt, 2, nullptr},
        {"SOCKS5 dropping", CClientSocket::kProxySocks5, std::nullopt, 1, kCannotReach},
        {"HTTP dropping", CClientSocket::kProxyHttp, std::nullopt, 2, nullptr},
    };
    port.shortWaitMs = 50;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.script && !dropping.Drops()) {
            ADD_FAILURE() << "the kernel answered a connect to a full accept queue";
            continue;
        }
        sink.events.clear();
        notices.messageBoxes.clear();
        port.bounds.clear();
        port.unboundedCalls = 0;
        std::optional<CScriptedPeer> proxy;
        if (c.script) proxy.emplace(*c.script);
        UseProxy(c.type, proxy ? proxy->Port() : dropping.Port());
        ExpectFailure(socket.ConnectAddress(kTarget, &sink), c.code, c.box);
        ASSERT_FALSE(port.bounds.empty());
        for (uint32_t ms : port.bounds) EXPECT_EQ(ms, CClientSocket::kHandshakeTimeoutMs);
        EXPECT_EQ(port.unboundedCalls, 0);
        socket.Close();
    }
}

TEST_F(ProxyTest, RepliesInPiecesOrWithLongerAddressesLeaveNothingInTheStream) {
    using P = CScriptedPeer;
    auto frameBytes = [](uint32_t code) {
        CPackage frame(code);
        frame.WriteU32(0xC0FFEE);
        frame.Finish();
        return std::string(reinterpret_cast<const char*>(frame.Data()), frame.Length());
    };
    const std::string greeting = frameBytes(99);  // the target speaking first, right behind the answer
    const std::string v6Grant = Bytes({5, 0, 0, 4}) + std::string(15, '\0') + Bytes({1, 0x1F, 0x90});
    const std::string nameGrant = Bytes({5, 0, 0, 3, 13}) + "proxy.example" + Bytes({0x1F, 0x90});
    const std::string established = "HTTP/1.1 200 Connection established\r\nProxy-agent: scripted/1.0\r\n\r\n";
    struct Case {
        const char* name;
        int32_t type;
        Steps handshake;  // the proxy's side, before it starts relaying (echoing)
        bool greets;
    } cases[] = {
        {"SOCKS4 reply in two segments", CClientSocket::kProxySocks4,
         {P::Read(9), P::Write(Bytes({0, 0x5A, 0})), P::Pause(30), P::Write(Bytes({0, 0, 0, 0, 0}))}, false},
        {"SOCKS5 method reply and grant in pieces", CClientSocket::kProxySocks5,
         {P::Read(3), P::Write(Bytes({5})), P::Pause(30), P::Write(Bytes({0})), P::Read(10),
          P::Write(kSocks5Granted.substr(0, 3)), P::Pause(30), P::Write(kSocks5Granted.substr(3))},
         false},
        {"SOCKS5 grant with an IPv6 bound address", CClientSocket::kProxySocks5,
         {P::Read(3), P::Write(Bytes({5, 0})), P::Read(10), P::Write(v6Grant + greeting)}, true},
        {"SOCKS5 grant with a domain name bound address", CClientSocket::kProxySocks5,
         {P::Read(3), P::Write(Bytes({5, 0})), P::Read(10), P::Write(nameGrant + greeting)}, true},
        {"HTTP answer in two segments", CClientSocket::kProxyHttp,
         {P::ReadUntil("\r\n\r\n"), P::Write(established.substr(0, 17)), P::Pause(30),
          P::Write(established.substr(17))},
         false},
        {"HTTP blank line split", CClientSocket::kProxyHttp,
         {P::ReadUntil("\r\n\r\n"), P::Write(established.substr(0, established.size() - 1)), P::Pause(30),
          P::Write("\n")},
         false},
        {"HTTP answer with the target's first frame behind it", CClientSocket::kProxyHttp,
         {P::ReadUntil("\r\n\r\n"), P::Write(established + greeting)}, true},
        {"HTTP answer of exactly 1024 bytes", CClientSocket::kProxyHttp,
         {P::ReadUntil("\r\n\r\n"), P::Write(HttpAnswerOf(CClientSocket::kMaxHttpAnswer) + greeting)}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        sink.frames.clear();
        Steps script = c.handshake;
        script.push_back(P::Echo());
        CScriptedPeer proxy(script);
        UseProxy(c.type, proxy.Port());
        ASSERT_TRUE(socket.ConnectAddress(kTarget, &sink));
        if (c.greets) {
            ASSERT_TRUE(loop.PumpUntil([&] { return !sink.frames.empty(); }));
            EXPECT_EQ(sink.frames[0].frame->Code(), 99u);
            EXPECT_EQ(sink.frames[0].frame->ReadU32(), 0xC0FFEEu);
        }
        ExpectLoginExchange();
        socket.Close();
    }
}

TEST_F(ProxyTest, OverLongCredentialsAreRefusedUnsent) {
    const std::string tooLong(CClientSocket::kMaxCredential + 1, 'x');
    const std::string huge(16 << 20, 'x');  // a proxy that never reads must not see it at all
    struct Case {
        const char* name;
        int32_t type;
        std::string user, password;
        Steps script;
        std::string wire;  // what the proxy got
        const char* box;
    } cases[] = {
        {"HTTP user name", CClientSocket::kProxyHttp, huge, "pw", {}, "", nullptr},
        {"HTTP password", CClientSocket::kProxyHttp, "user", tooLong, {}, "", nullptr},
        {"SOCKS5 user name", CClientSocket::kProxySocks5, tooLong, "pw",
         {CScriptedPeer::Read(4), CScriptedPeer::Write(Bytes({5, 2}))}, Bytes({5, 2, 0, 2}), kAuthFailed},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        notices.messageBoxes.clear();
        CScriptedPeer proxy(c.script);
        UseProxy(c.type, proxy.Port(), 1, c.user, c.password);
        ExpectFailure(socket.ConnectAddress(kTarget, &sink), 5, c.box);
        if (!c.script.empty()) {
            ASSERT_TRUE(proxy.Finish());
        }
        EXPECT_EQ(proxy.Received(), c.wire);
        socket.Close();
    }
}

TEST_F(ProxyTest, UnreachableProxy) {
    const uint16_t nobody = test::PickFreeLoopbackPort();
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
    ExpectLoginExchange();
    EXPECT_EQ(proxy.Received(), "");
}

TEST(ProxySettings, ComeFromTheProgramIniAndThePasswordOnlyFromTheEnvironment) {
    test::CTempFolder folder;
    test::CScopedEnv programFolder("ZQ_PROGRAM_FOLDER", folder.Path());
    using Settings = CClientSocket::ProxySettings;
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
    CClientSocket::s_proxy = {};
}

}  // namespace
}  // namespace zq
