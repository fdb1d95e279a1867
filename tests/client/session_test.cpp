// The session of the main window against real loopback peers: a UDP channel playing the friend server,
// a TCP listener, the hall link through the real IPC library. Time is the manual loop's.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

#include "client/main_dlg.h"
#include "config/texts.h"
#include "config/user_paths.h"
#include "platform/bsd_datagram_socket.h"
#include "platform/bsd_stream_socket.h"
#include "platform/gbk_text.h"
#include "platform/hallipc/ipc_hall.h"
#include "platform/ini_file.h"
#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/manual_event_loop.h"
#include "support/recording_main_window.h"
#include "support/refusing_port.h"
#include "support/recording_notices.h"
#include "support/recording_chat_views.h"
#include "support/recording_request_views.h"
#include "support/recording_shell_ports.h"
#include "support/recording_shell_views.h"
#include "support/recording_tree_view.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

// The last digit, 5, must match the tailid in ConfigDocument, or no server would fit this user.
constexpr int32_t kUser = 12345;

std::string ConfigDocument(int port) {
    const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"" +
                            std::to_string(port) + "\" tailid=\"5\"/></root>";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

using test::RefusingPort;

// Wraps an encoded frame as the data event that the hall link would deliver. The bytes are copied,
// so the frame may be a temporary, as it is in HandOver.
std::unique_ptr<HallEvent> HallFrame(CPackage& frame) {
    auto event = std::make_unique<HallEvent>();
    event->m_kind = HallEvent::Kind::kData;
    // Finish comes first so that Length is taken from the finished frame.
    const uint8_t* bytes = frame.Finish();
    event->m_data.assign(bytes, bytes + frame.Length());
    return event;
}

class SessionTest : public ::testing::Test {
protected:
    // Starts the client with a server list that names `serverPort` for the user's last digit.
    void Init(int serverPort) {
        // The HTTP server has to be listening before OnInitDialog, which downloads the list during
        // the call.
        http = std::make_unique<test::CScriptedHttpServer>(ConfigDocument(serverPort));
        folder.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http->Url("/cfg") + "\n");
        window.onDestroy = [this] { dlg.OnDestroy(); };
        std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());
        dlg.OnInitDialog();
        std::cout.rdbuf(old);
    }
    // Plays the hall's hello straight into the dialog, without a link. This one event selects the
    // server, reads the user's settings and starts the login, and it may be repeated to read
    // changed settings again.
    void HandOver(int32_t userId = kUser, int32_t hallValue = 77) {
        HallHelloFromHall hello{userId, hallValue, "secret"};
        dlg.OnHallEvent(HallFrame(*hello.Encode()));
    }
    // The server's side of the UDP link: polls it, answers what the client sent, and keeps its frames.
    void PumpServer() {
        // The server's clock moves 100 ms per call, the same step as Tick gives the client, so
        // time-outs on both sides stay comparable.
        serverClock += 100;
        server.SetClock(serverClock);
        CUdpChannel::PollResult r = server.Poll(serverClock);
        // Empties every connection that holds data and keeps just the message codes, which is what
        // Count needs.
        for (CUdpConnection* c : r.holdingData)
            while (auto f = c->NextFrame()) received.push_back(f->Code());
    }
    // One round is 100 ms. The client's timers run first, then the server reads and answers, and
    // last the client's sockets are served without waiting.
    void Tick(int rounds = 1) {
        for (int i = 0; i < rounds; ++i) {
            loop.Advance(100);
            PumpServer();
            loop.PumpFds(0);
        }
    }
    // Null until the client's first datagram has created a connection, so tests call Tick before
    // they use it.
    CUdpConnection* ServerSide() { return server.Connections().empty() ? nullptr : server.Connections().front().get(); }
    // A failed ASSERT_TRUE leaves this helper but not the calling test. The frame reaches the
    // dialog during the Tick calls that follow.
    void ServerSends(CPackage& frame) {
        ASSERT_TRUE(ServerSide());
        ServerSide()->Send(frame.Finish(), frame.Length());
    }
    int Count(uint32_t code) const { return int(std::count(received.begin(), received.end(), code)); }

    // Folders and environment variables come before ports and dlg, so the dialog is constructed
    // with the temporary paths in place.
    test::CTempFolder folder;
    test::CTempFolder config;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", config.Path()};
    std::unique_ptr<test::CScriptedHttpServer> http;
    test::CMainDlgPorts ports;
    test::CManualEventLoop& loop = ports.loop;
    test::CRecordingNotices& notices = ports.notices;
    test::CRecordingMainWindow& window = ports.window;
    test::CRecordingDialogs& dialogs = ports.dialogs;
    test::CRecordingTray& tray = ports.tray;
    CMainDlg dlg{ports.Ports()};
    std::ostringstream diagnostics;

    // The channel works through this port, so the port is declared first and destroyed last.
    CBsdDatagramSocketPort serverPort;
    CUdpChannel server{serverPort};
    uint32_t serverClock = 0;
    std::vector<uint32_t> received;
};

TEST_F(SessionTest, HallHelloSelectsTheServerReadsTheUsersSettingsAndLogsInOverUdpOnce) {
    // The server starts before Init because its port number goes into the downloaded list.
    ASSERT_TRUE(server.Start(0, 0));
    // Written to the user's own file before the hand-over, which is when that file is read.
    WriteProfileInt(SettingPath(kUser), "common", "playsound", 1);
    Init(server.LocalPort());
    HandOver();
    EXPECT_EQ(dlg.Profile().m_userId, kUser);
    EXPECT_EQ(dlg.ClientVersion(), 2000);
    EXPECT_EQ(dlg.CurrentServer().m_port, server.LocalPort());
    EXPECT_EQ(dlg.GetSettings().m_playSound, 1);  // the user's own folder now
    EXPECT_TRUE(dlg.Connecting());
    EXPECT_EQ(dlg.AttemptCount(), 1);
    EXPECT_NE(dlg.UdpServerConnection(), 0u);

    // Five rounds make 500 ms, well inside the 3300 ms after which a connect attempt counts as
    // failed.
    Tick(5);
    // The counter returns to zero once the connection stands, even though the login has not been
    // answered yet.
    EXPECT_EQ(dlg.AttemptCount(), 0);
    EXPECT_EQ(Count(msgcode::kLoginRequest), 1);
    // A repeated accept reports the connection again; it still carries one login.
    ServerSide()->SendControl(kDatagramAccept);
    Tick(5);
    EXPECT_EQ(Count(msgcode::kLoginRequest), 1);

    LoginReply reply;
    reply.m_listUserId = kUser;
    reply.m_nickname = Utf8ToGbk("小明");
    reply.m_faceIndex = -1;  // 0xFFFF on the wire
    reply.m_enemyListVersion = 9;
    ServerSends(*reply.Encode());
    Tick(3);
    EXPECT_TRUE(dlg.LoggedIn());
    EXPECT_FALSE(dlg.Connecting());
    EXPECT_EQ(dlg.Profile().m_face, -1);
    EXPECT_EQ(dlg.Profile().m_enemyListVersion, 9);
    EXPECT_EQ(dlg.OwnOnline(), 1);
    EXPECT_EQ(GbkToUtf8(dlg.CaptionText()), "小明（在线）");
    EXPECT_GE(window.captionRepaints, 1);

    dlg.OnCommand(kCmdStateOffline);
    // The caption changes at once; the state message needs the following rounds to reach the
    // server.
    EXPECT_EQ(GbkToUtf8(dlg.CaptionText()), "小明（离线）");
    Tick(3);
    EXPECT_EQ(Count(msgcode::kSetOwnState), 1);
}

// Time line: an attempt fails within 3300 ms, the next starts 2000 ms later, and after the second
// failure the same wait leads to TCP. A refused TCP connect then holds everything back for 300000
// ms.
TEST_F(SessionTest, TwoFailedUdpAttemptsThenTcpThenTheFiveMinuteWait) {
    // Nobody answers on this UDP port, and nobody listens on the TCP port of the same number.
    const int port = RefusingPort();
    Init(port);
    HandOver();
    EXPECT_EQ(dlg.AttemptCount(), 1);
    EXPECT_TRUE(dlg.Tray().Animating());
    EXPECT_EQ(dlg.Tray().IconList(), (std::vector<TrayIcon>{TrayIcon::Resource(248), TrayIcon::Resource(137)}));
    loop.Advance(3300);  // the connect time-out fails the first attempt
    EXPECT_FALSE(dlg.Connecting());
    EXPECT_TRUE(loop.HasTimer(&dlg, kTimerUdpRetry));
    loop.Advance(2000);
    EXPECT_EQ(dlg.AttemptCount(), 2);
    EXPECT_EQ(dlg.UdpMode(), 1);
    loop.Advance(3300 + 2000);  // second failure, 2 s later the TCP attempt
    EXPECT_EQ(dlg.UdpMode(), 0);
    EXPECT_EQ(dlg.AttemptCount(), 0);
    // The refusal comes from the operating system through the socket, not from the manual clock,
    // so the loop is pumped until it shows.
    ASSERT_TRUE(loop.PumpUntil([&] { return loop.HasTimer(&dlg, kTimerTcpRetry); }));
    EXPECT_EQ(dlg.UdpMode(), 1);  // the refused connect: the next attempt is UDP, in five minutes
    EXPECT_FALSE(dlg.Tray().Animating());
    ASSERT_FALSE(tray.shown.empty());
    EXPECT_EQ(tray.shown.back(), TrayIcon::Resource(242));
    // Checks the wait from both sides: after 299 s nothing has started, and one more second brings
    // the next attempt.
    loop.Advance(299000);
    EXPECT_EQ(dlg.AttemptCount(), 0);
    loop.Advance(1000);
    EXPECT_EQ(dlg.AttemptCount(), 1);
}

TEST_F(SessionTest, LoginRefusedShowsItsNoticeAndVersionErrorEndsTheClient) {
    ASSERT_TRUE(server.Start(0, 0));
    Init(server.LocalPort());
    HandOver();
    Tick(5);
    LoginReply refused;
    refused.m_result = 1;
    // A refusal leaves the connection open, which the version error further down relies on.
    ServerSends(*refused.Encode());
    Tick(3);
    EXPECT_FALSE(dlg.LoggedIn());
    ASSERT_FALSE(notices.notices.empty());
    EXPECT_EQ(GbkToUtf8(notices.notices.back()), "登录验证错误");
    EXPECT_EQ(GbkToUtf8(dlg.CaptionText()), "登录中");
    EXPECT_EQ(window.destroys, 0);

    ServerSends(*VersionError{}.Encode());
    Tick(3);
    EXPECT_EQ(GbkToUtf8(notices.notices.back()), "好友客户端版本错误，请关闭大厅重新启动");
    EXPECT_EQ(window.destroys, 1);
    EXPECT_TRUE(dlg.Destroyed());
}

TEST_F(SessionTest, TcpLoginWhenUdpIsUnreachableAndAStaleConnectFailureIsIgnored) {
    // A TCP listener whose port number has no UDP server.
    const int listenFd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind lets the system choose a free one, and getsockname reads it
    // back for the server list.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listenFd, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    Init(ntohs(a.sin_port));
    HandOver();
    // 10600 ms in all: two UDP attempts of 3300 ms, each followed by the 2000 ms wait.
    loop.Advance(3300 + 2000 + 3300 + 2000);
    ASSERT_EQ(dlg.UdpMode(), 0);
    // The kernel completes the connection from the listen backlog, so accept needs no help from
    // the loop.
    const int peer = accept(listenFd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    uint8_t header[9];
    // Peeking leaves the bytes in place until all nine have arrived; the recv below then takes
    // them in one go. The loop keeps running meanwhile, so that the client can send.
    ASSERT_TRUE(loop.PumpUntil([&] { return recv(peer, header, 9, MSG_PEEK | MSG_DONTWAIT) == 9; }));
    ASSERT_EQ(recv(peer, header, 9, 0), 9);
    // Compares a single byte of the header, which works for a code below 256.
    EXPECT_EQ(header[4], msgcode::kLoginRequest);

    // A connect failure of an earlier socket says nothing about this one.
    dlg.OnClientSocket(dlg.ClientSocket().Handle() + 1000, kFdConnect, kWsaConnRefused);
    EXPECT_EQ(dlg.UdpMode(), 0);
    EXPECT_FALSE(loop.HasTimer(&dlg, kTimerTcpRetry));

    // The server closes: five minutes, icon 242 without connecting, five more, then UDP.
    close(peer);
    ASSERT_TRUE(loop.PumpUntil([&] { return loop.HasTimer(&dlg, kTimerTcpRetry); }));
    // A lost connection costs two waits, 600 s in all, whereas the refused connect in the test
    // above goes back to UDP after one.
    loop.Advance(300000);
    EXPECT_EQ(dlg.UdpMode(), 1);
    EXPECT_EQ(dlg.AttemptCount(), 0);
    EXPECT_TRUE(loop.HasTimer(&dlg, kTimerTcpRetry));
    loop.Advance(300000);
    EXPECT_EQ(dlg.AttemptCount(), 1);
    close(listenFd);
}

// One row of the exit table: the stored mode and the user's answers going in, the expected outcome
// coming out.
struct ExitCase {
    const char* name;
    // As the rows show, 0 ends the client, 1 keeps it running, 2 asks for confirmation and 10
    // opens the first-exit dialog.
    int exitMode;
    int confirmAnswer;  // CConfirmDlg: 1 confirm, 2 cancel
    bool dialogAccepts;
    int destroys;
    int storedMode;  // "ExitMode" in the user's file afterwards, -1 when untouched
};

TEST_F(SessionTest, HallClosedFollowsTheExitMode) {
    // In the last row the dialog is declined, so nothing is destroyed, yet mode 2 is still stored:
    // the choice is kept apart from the decision to close.
    const ExitCase cases[] = {
        {"close", 0, 1, true, 1, -1},
        {"keep running", 1, 1, true, 0, -1},
        {"ask, confirmed", 2, 1, true, 1, -1},
        {"ask, cancelled", 2, 2, true, 0, -1},
        {"first exit, closed", 10, 1, true, 1, 2},
        {"first exit, kept running", 10, 1, false, 0, 2},
    };
    Init(RefusingPort());
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string setting = SettingPath(kUser);
        // Has to precede HandOver, which loads the mode that the close event will follow.
        WriteProfileInt(setting, "common", "ExitMode", c.exitMode);
        HandOver();  // re-reads the settings
        // Each case ends with the link closed, so it is opened anew here; a close without an open
        // link would be ignored.
        dlg.OnHallEvent(std::make_unique<HallEvent>(HallEvent{HallEvent::Kind::kOpen, {}}));
        ASSERT_TRUE(dlg.HallConnected());
        notices.confirmAnswer = c.confirmAnswer;
        dialogs.answerAccepted = c.dialogAccepts;
        dialogs.answerChoice = 2;
        // The window is shared by all cases, so its counter starts again from zero.
        window.destroys = 0;
        window.onDestroy = nullptr;  // keep the client alive for the next case
        dlg.OnHallEvent(std::make_unique<HallEvent>(HallEvent{HallEvent::Kind::kClose, {}}));
        EXPECT_FALSE(dlg.HallConnected());
        EXPECT_EQ(window.destroys, c.destroys);
        if (c.exitMode == 10) {
            EXPECT_EQ(dialogs.presetSeen, 1);
        }
        if (c.storedMode >= 0) {
            EXPECT_EQ(GetProfileInt(setting, "common", "ExitMode", -1), c.storedMode);
        }
        // The link closing again while not connected does nothing.
        dlg.OnHallEvent(std::make_unique<HallEvent>(HallEvent{HallEvent::Kind::kClose, {}}));
        EXPECT_EQ(window.destroys, c.destroys);
    }
}

TEST_F(SessionTest, HallLinkThroughTheRealLibrary) {
    Init(RefusingPort());
    ASSERT_TRUE(notices.notices.empty() || GbkToUtf8(notices.notices.back()) != "连接不上大厅");
    // Plays the hall's end of the channel that the dialog opened during Init.
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(loop.PumpUntil([&] { return dlg.HallConnected(); }));
    std::vector<uint8_t> frame;
    // Polls with a zero wait between loop steps. Client and hall share this thread, so a blocking
    // wait alone would keep the client from sending its hello.
    ASSERT_TRUE(loop.PumpUntil([&] { return hall.WaitReadable(0); }));
    ASSERT_EQ(hall.Receive(frame, 2000), CIPCHall::ReceiveResult::kFrame);
    auto hello = CPackage::FromBytes(frame.data(), frame.size());
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->Code(), msgcode::kHallHello);

    // A hall frame with a code the hall never sends is ignored; HallShowWindow shows the window.
    for (uint32_t code : {msgcode::kFriendIdList, msgcode::kHallShowWindow}) {
        CPackage f(code);
        const uint8_t* bytes = f.Finish();
        ASSERT_TRUE(hall.Send(bytes, f.Length()));
    }
    // The ignored frame went first, so reaching this point also proves that it did not break the
    // link.
    ASSERT_TRUE(loop.PumpUntil([&] { return window.shows > 0; }));
    EXPECT_GE(window.shows, 1);  // shown, then shown again by the forced foreground
    EXPECT_GE(window.fronts, 1);

    HallHelloFromHall hello2{kUser, 5, "pw"};
    auto h = hello2.Encode();
    ASSERT_TRUE(hall.Send(h->Finish(), h->Length()));
    ASSERT_TRUE(loop.PumpUntil([&] { return dlg.Profile().m_userId == kUser; }));
    EXPECT_TRUE(dlg.Connecting());

    // With the hook removed, the destruction is merely counted and the dialog stays whole while
    // the loop is still running.
    window.onDestroy = nullptr;
    hall.Close();  // exit mode 0: the client ends
    ASSERT_TRUE(loop.PumpUntil([&] { return window.destroys > 0; }));
}

// Uses no fixture, because another handler must hold the channel before the dialog tries to open
// it.
TEST(SessionHallLink, ASecondClientCannotOpenTheChannelAndSaysSo) {
    test::CTempFolder folder, config;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", config.Path()};
    folder.Write("ZQ.ini", "[common]\nSrvConfigXml=http://127.0.0.1:" + std::to_string(RefusingPort()) + "/cfg\n");
    test::CMainDlgPorts ports;
    CHallIPCHandler first(ports.loop);
    ASSERT_TRUE(first.Open());
    test::CRecordingNotices& notices = ports.notices;
    CMainDlg dlg{ports.Ports()};
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(quiet.rdbuf());
    dlg.OnInitDialog();
    // Both streams are restored before the first check that can leave the test, as quiet is a
    // local object.
    std::cout.rdbuf(old);
    std::cerr.rdbuf(oldErr);
    ASSERT_FALSE(notices.notices.empty());
    // The refused download raises a notice of its own, so the hall's notice is looked for at the
    // end of the list.
    EXPECT_EQ(GbkToUtf8(notices.notices.back()), "连接不上大厅");
    EXPECT_FALSE(dlg.HallConnected());
    EXPECT_FALSE(dlg.Destroyed());  // the client keeps running
}

}  // namespace
}  // namespace zq
