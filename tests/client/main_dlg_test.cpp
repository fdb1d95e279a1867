/*
 * Drives a CMainDlg through start-up, window events and frame delivery, with recording ports in
 * place of the window, notices, tray and dialogs. Time is the manual loop's: timers fire when a
 * test calls Advance, while sockets and the configuration download are real and run over loopback.
 * Each test first writes ZQ.ini with the address of the server list, then calls Init, because the
 * download happens inside OnInitDialog. After that a test either calls the dialog's event handlers
 * directly or lets a peer send frames and advances the loop.
 */
#include "client/main_dlg.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

#include "config/texts.h"
#include "platform/bsd_datagram_socket.h"
#include "platform/bsd_stream_socket.h"
#include "platform/gbk_text.h"
#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/manual_event_loop.h"
#include "support/proxy_servers.h"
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

using test::RefusingPort;

// Builds a complete HTTP response around a one-server list. The tailid attribute names all ten
// digits, so the entry fits a user id with any last digit.
std::string ConfigDocument(int port) {
    const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"" +
                            std::to_string(port) + "\" tailid=\"0,1,2,3,4,5,6,7,8,9\"/></root>";
    // The length covers the XML body alone and is computed, because the port may have a different
    // number of digits in each run.
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

class MainDlgTest : public ::testing::Test {
protected:
    void WriteProgramIni(const std::string& url) { folder.Write("ZQ.ini", "[common]\nSrvConfigXml=" + url + "\n"); }

    void Init() {
        // Leads the recorded window's destruction back into the dialog; the quit test needs this
        // to see its timers gone.
        window.onDestroy = [this] { dlg.OnDestroy(); };
        // The old buffer goes back right after the call, since std::cout outlives the fixture and
        // must not keep pointing into diagnostics.
        std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());  // the download's lines
        dlg.OnInitDialog();
        std::cout.rdbuf(old);
    }

    // Counts matches by searching again one character after each hit, so overlapping matches count
    // too: "aa" occurs twice in "aaa".
    int Occurrences(const std::string& needle) const {
        const std::string text = diagnostics.str();
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }

    // Declaration order matters: the folders exist and the environment variables are set before
    // ports and dlg are constructed, and on the way out dlg is destroyed before the ports it was
    // given.
    test::CTempFolder folder;
    test::CTempFolder config;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", config.Path()};
    test::CMainDlgPorts ports;
    // These references point into ports and so have to be declared after it.
    test::CManualEventLoop& loop = ports.loop;
    test::CRecordingNotices& notices = ports.notices;
    test::CRecordingMainWindow& window = ports.window;
    test::CRecordingDialogs& dialogs = ports.dialogs;
    test::CRecordingTray& tray = ports.tray;
    CMainDlg dlg{ports.Ports()};
    std::ostringstream diagnostics;
};

TEST_F(MainDlgTest, WithoutConfigurationItNoticesOnceAfterThreeAttemptsAndStaysIdle) {
    WriteProgramIni("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/cfg");
    Init();
    EXPECT_EQ(Occurrences("start load xml.."), 3);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0], CoreTexts::ConfigLoadFailed());
    EXPECT_EQ(GbkToUtf8(notices.notices[0]), "读取好友服务器配置文件失败");
    EXPECT_TRUE(dlg.Servers().empty());
    EXPECT_EQ(dlg.CurrentServer().m_port, 0);
    EXPECT_FALSE(dlg.Connecting());
    EXPECT_FALSE(dlg.LoggedIn());
    EXPECT_EQ(dlg.UdpMode(), 1);
    EXPECT_EQ(dlg.AttemptCount(), 0);
    // Before the hand-over the settings come from the absent "common" file.
    EXPECT_EQ(dlg.GetSettings().m_playSound, 0);
    EXPECT_EQ(GbkToUtf8(window.title), "蓝鸽");
    EXPECT_TRUE(dlg.HasMinimiseButton());
    EXPECT_TRUE(dlg.TitleIsPicture());
    EXPECT_FALSE(dlg.FixedSize());  // the main window can be resized by its borders
    EXPECT_TRUE(dlg.HideAtFirstShow());
    EXPECT_EQ(dlg.ClientVersion(), 0);  // 2000 only once the hall hands over the user
    // x comes to 804 and y to 134, as the integer division drops the half of 269 / 2.
    EXPECT_EQ(window.x, 1024 - 220);
    EXPECT_EQ(window.y, (769 - 500) / 2);
    EXPECT_TRUE(loop.HasTimer(&dlg, kTimerChannelTick));
    EXPECT_TRUE(loop.HasTimer(&dlg, kTimerAdvertisement));
    EXPECT_TRUE(loop.HasTimer(&dlg, kTimerAckCheck));
    EXPECT_FALSE(loop.HasTimer(&dlg, kTimerTcpRetry));
    EXPECT_NE(dlg.UdpChannel().LocalPort(), 0);

    loop.Advance(1);  // timer 2 runs once
    EXPECT_FALSE(loop.HasTimer(&dlg, kTimerAdvertisement));
    // Ten minutes is twice the five-minute reconnection wait, so a retry armed by mistake would
    // have fired by now.
    loop.Advance(10 * 60 * 1000);  // nothing ever tries to connect
    EXPECT_FALSE(dlg.Connecting());
    EXPECT_EQ(notices.notices.size(), 1u);
    EXPECT_TRUE(loop.HasTimer(&dlg, kTimerChannelTick));
}

TEST_F(MainDlgTest, ReadsTheServerListAtTheFirstAttempt) {
    test::CScriptedHttpServer http(ConfigDocument(7000));
    WriteProgramIni(http.Url("/cfg"));
    Init();
    // One line in the log means that a successful download ends the attempts; the failing case
    // above logs three.
    EXPECT_EQ(Occurrences("start load xml.."), 1);
    EXPECT_TRUE(notices.notices.empty());
    ASSERT_EQ(dlg.Servers().size(), 1u);
    EXPECT_EQ(dlg.Servers()[0].m_port, 7000);
    EXPECT_EQ(dlg.CurrentServer().m_port, 0);  // selection waits for the hall's hand-over
}

TEST_F(MainDlgTest, WindowEventsCloseHidesTrayShowsQuitEnds) {
    WriteProgramIni("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/cfg");
    Init();
    dlg.OnClose();
    EXPECT_EQ(window.hides, 1);
    EXPECT_FALSE(dlg.Destroyed());
    dlg.OnTrayNotify();  // not logged in: only shows the window
    EXPECT_EQ(window.shows, 1);
    dlg.OnQuitClient();  // at once, without asking
    EXPECT_EQ(window.destroys, 1);
    EXPECT_TRUE(dlg.Destroyed());
    EXPECT_TRUE(notices.confirmations.empty());
    // Timers are registered under the dialog's address, so destruction has to remove them before
    // that address becomes invalid.
    EXPECT_FALSE(loop.HasTimer(&dlg, kTimerChannelTick));
    EXPECT_FALSE(loop.HasTimer(&dlg, kTimerAckCheck));
}

// The same CClientSocket object serves both connections, so its pointer cannot tell an old frame
// from a new one. The handle recorded in the frame's origin does.
TEST_F(MainDlgTest, FrameOfAReopenedTcpConnectionIsDiscarded) {
    WriteProgramIni("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/cfg");
    Init();
    int handled = 0;
    dlg.Dispatcher().SetShouldQueue(nullptr);  // handled at once: this test is about the connection's handle
    dlg.Dispatcher().Register(msgcode::kSystemMessage, [&](CPackage&, const CFrameOrigin& origin) {
        EXPECT_TRUE(origin.IsServerLink());
        ++handled;
    });
    // Encodes a new frame for each delivery, so no call receives one that an earlier handler has
    // already read.
    auto frame = [] {
        SystemMessage m;
        m.m_text = "hi";
        auto p = m.Encode();
        return p->Clone();
    };
    test::CLoopbackListener listener;
    CClientSocket& socket = dlg.ClientSocket();
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port(), &dlg));
    const SocketHandle first = socket.Handle();
    dlg.OnClientPackage({0, 0, &socket, first, 1}, frame());
    EXPECT_EQ(handled, 1);

    socket.Close();
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port(), &dlg));
    // Precondition for the next step: with equal handles the late frame would look current and the
    // test would prove nothing.
    ASSERT_NE(socket.Handle(), first);
    dlg.OnClientPackage({0, 0, &socket, first, 1}, frame());
    EXPECT_EQ(handled, 1);  // from the closed connection: dropped without dispatch
    dlg.OnClientPackage({0, 0, &socket, socket.Handle(), 1}, frame());
    EXPECT_EQ(handled, 2);
}

TEST_F(MainDlgTest, ChannelTickDispatchesUdpFramesAndStopsAtADecodingError) {
    WriteProgramIni("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/cfg");
    Init();
    std::vector<std::string> texts;
    dlg.Dispatcher().SetShouldQueue(nullptr);  // handled at once: this test is about the tick
    // Accepts every sender, because the remote channel below is no known friend.
    dlg.Dispatcher().SetPeerCheck([](const CFrameOrigin&, int32_t) { return true; });
    dlg.Dispatcher().Register(msgcode::kInstantMessage, [&](CPackage& f, const CFrameOrigin& origin) {
        EXPECT_TRUE(origin.IsPeer());
        texts.push_back(InstantMessage::Decode(f).m_text);
    });

    CBsdDatagramSocketPort remotePort;
    CUdpChannel remote(remotePort);
    ASSERT_TRUE(remote.Start(0, 0));
    uint32_t remoteClock = 0;
    CUdpConnection* link = remote.OpenConnection("127.0.0.1", dlg.UdpChannel().LocalPort());
    ASSERT_TRUE(link);
    // Moves both sides on by 100 ms: the remote polls on its own clock, then the loop serves the
    // dialog's sockets and timers.
    auto pump = [&] {
        remoteClock += 100;
        remote.SetClock(remoteClock);
        remote.Poll(remoteClock);
        loop.PumpFds(5);
        loop.Advance(100);
    };
    // Gives the handshake at most 20 rounds, which is 2000 ms on either clock, instead of looping
    // for ever.
    for (int i = 0; i < 20 && link->State() != kStateConnected; ++i) pump();
    ASSERT_EQ(link->State(), kStateConnected);

    auto send = [&](const std::string& text) {
        InstantMessage m;
        m.m_text = text;
        auto f = m.Encode();
        link->Send(f->Finish(), f->Length());
    };
    send("a");
    send("b");  // loopback datagrams are in the socket as soon as they are sent
    loop.Advance(100);
    ASSERT_EQ(texts, (std::vector<std::string>{"a", "b"}));  // one tick takes every waiting frame
    texts.clear();

    // The length 40 has no bytes behind it, so Decode fails before the handler's push_back and
    // texts stays empty.
    CPackage broken(msgcode::kInstantMessage);  // a body that ends inside its first string
    broken.WriteU32(1).WriteU32(2).WriteU16(40);
    link->Send(broken.Finish(), broken.Length());
    send("second");
    loop.Advance(100);
    EXPECT_TRUE(texts.empty());  // the broken frame ended that tick
    // The good frame behind the broken one was not lost: it stays waiting and the next tick
    // delivers it.
    loop.Advance(100);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "second");
}

}  // namespace
}  // namespace zq
