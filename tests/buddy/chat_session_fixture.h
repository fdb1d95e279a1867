/*
 * SetUp takes the dialog through configuration, hall hello and login; the helpers then push frames
 * in and read back what came out. Tick moves time and traffic together, and frames that cross the
 * UDP sockets end up in toServer and toPeer. Arrives skips the sockets and returns the
 * dispatcher's verdict at once, though a reply it causes needs a Tick before it shows. Hall
 * notices are read with HallFrames, displayed text with Bodies.
 */
#pragma once
// A real CMainDlg signed in against a UDP channel playing the friend server, with the real hall library on
// the hall link and a second UDP channel playing a friend's client. Time is the manual loop's; wall time
// for the delivery and the chat windows follows it.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "client/main_dlg.h"
#include "platform/gbk_text.h"
#include "platform/hallipc/ipc_hall.h"
#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"
#include "ui/messaging/chat_dlg.h"

namespace zq::test {

class ChatSessionTest : public ::testing::Test {
protected:
    static constexpr int32_t kUser = 12345;
    static constexpr int64_t kWallBase = 1700000000;

    void SetUp() override {
        // The order follows the data: the XML names the server's port, known only after Start, and
        // the ini names the HTTP server's URL. All of it must be in place before OnInitDialog.
        ASSERT_TRUE(server.Start(0, 0));
        ASSERT_TRUE(peer.Start(0, 0));
        const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"" +
                                std::to_string(server.LocalPort()) + "\" tailid=\"5\"/></root>";
        http = std::make_unique<CScriptedHttpServer>("HTTP/1.0 200 OK\r\nContent-Length: " +
                                                     std::to_string(xml.size()) + "\r\n\r\n" + xml);
        folder.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http->Url("/cfg") + "\n");
        dlg.ChatWindows().SetViewFactory(ports.chatViews);
        // Whole seconds taken from the loop: advancing it by 61000 ms moves this clock by exactly
        // 61 s.
        dlg.Delivery().SetWallClock([this] { return kWallBase + int64_t(ports.loop.NowMs() / 1000); });
        std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());
        dlg.OnInitDialog();
        std::cout.rdbuf(old);

        ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
        ASSERT_TRUE(ports.loop.PumpUntil([&] { return dlg.HallConnected(); }));
        HallHelloFromHall hello{kUser, 77, "secret"};
        auto frame = hello.Encode();
        const uint8_t* bytes = frame->Finish();
        ASSERT_TRUE(hall.Send(bytes, frame->Length()));
        ASSERT_TRUE(ports.loop.PumpUntil([&] { return dlg.Profile().m_userId == kUser; }));
        // These rounds let the client open its UDP connection, which ServerSends requires.
        Tick(5);
        LoginReply reply;
        reply.m_listUserId = kUser;
        reply.m_nickname = Utf8ToGbk("小明");
        reply.m_faceIndex = 3;
        ServerSends(*reply.Encode());
        Tick(3);
        ASSERT_TRUE(dlg.LoggedIn());
        // Drops the sign-in traffic on both links, so a test sees just what it caused itself.
        toServer.clear();
        HallFrames();
    }

    // Both remote ends answer and keep what the client sent them; then the client's channel tick runs.
    void Pump(CUdpChannel& channel, uint32_t& clock, std::vector<std::unique_ptr<CPackage>>& frames) {
        clock += 100;
        channel.SetClock(clock);
        CUdpChannel::PollResult r = channel.Poll(clock);
        for (CUdpConnection* c : r.holdingData)
            while (auto f = c->NextFrame()) frames.push_back(std::move(f));
    }
    // One round is 100 ms. The client's timers run first, so what they send is there for both
    // remote ends to poll; PumpFds then lets the client read the answers in the same round.
    // Exchanges with several steps need several rounds.
    void Tick(int rounds = 1) {
        for (int i = 0; i < rounds; ++i) {
            ports.loop.Advance(100);
            Pump(server, serverClock, toServer);
            Pump(peer, peerClock, toPeer);
            ports.loop.PumpFds(0);
        }
    }
    // Needs a connected client, and uses the first connection. The client reads the frame once its
    // loop is pumped, so follow this with Tick.
    void ServerSends(CPackage& frame) {
        ASSERT_FALSE(server.Connections().empty());
        server.Connections().front()->Send(frame.Finish(), frame.Length());
    }
    // A frame of the server link as the dispatcher gets it (after the transport).
    DispatchResult Arrives(CPackage& frame) {
        auto copy = frame.Clone();
        return dlg.Dispatcher().Dispatch(*copy, CFrameOrigin::ServerTcp());
    }
    static std::vector<uint32_t> Codes(const std::vector<std::unique_ptr<CPackage>>& frames) {
        std::vector<uint32_t> codes;
        for (const auto& f : frames) codes.push_back(f->Code());
        return codes;
    }
    // The PendingMessagesNotice values the hall received since the last call.
    std::vector<int> HallFrames() {
        std::vector<int> notices;
        std::vector<uint8_t> bytes;
        // Never waits for a first byte: an idle link ends the loop. Frames with other codes are
        // consumed and dropped, so a call also empties the link.
        while (hall.WaitReadable(0) && hall.Receive(bytes, 100) == CIPCHall::ReceiveResult::kFrame) {
            auto f = CPackage::FromBytes(bytes.data(), bytes.size());
            if (f && f->Code() == msgcode::kPendingMessagesNotice) notices.push_back(PendingMessagesNotice::Decode(*f).m_signalling);
        }
        return notices;
    }
    // The record's endpoint is the peer channel, but no connection exists until ConnectPeer.
    // Change the friend through the returned pointer, which is the tree's record.
    CFriendInfo* AddFriend(int32_t id, const char* nickname, int face, uint8_t online = 1) {
        auto record = std::make_unique<CFriendInfo>();
        record->m_userId = id;
        record->m_nickname = Utf8ToGbk(nickname);
        record->m_faceIndex = face;
        record->m_online = online;
        record->m_peerAddress = "127.0.0.1";
        record->m_peerPort = peer.LocalPort();
        return dlg.Tree().AddFriend(record).record;
    }
    // The client's peer connection to the friend's channel, connected.
    void ConnectPeer() {
        dlg.Channel().OpenConnection("127.0.0.1", peer.LocalPort());
        // At most 20 rounds, 2 s of loop time, for the handshake.
        for (int i = 0; i < 20; ++i) {
            Tick();
            CUdpConnection* c = dlg.Channel().FindConnection("127.0.0.1", peer.LocalPort());
            if (c && c->State() == kStateConnected) return;
        }
        FAIL() << "the peer connection did not come up";
    }
    // The fixed values are colour 1, 2, 3, height 240 and face 7; tests compare the displayed
    // style with them.
    std::unique_ptr<CPackage> Im(int32_t sender, const char* nickname, const char* text, int32_t sequence) {
        InstantMessage m{sender, kUser, Utf8ToGbk(nickname), Utf8ToGbk(text), 1, 2, 3, 240, sequence, 7};
        return m.Encode();
    }
    CRecordingChatView* ChatView(int32_t id) { return ports.chatViews.Chat(id); }
    std::vector<std::string> Bodies(int32_t id) {
        std::vector<std::string> bodies;
        if (CRecordingChatView* v = ChatView(id))
            for (const auto& line : v->lines) bodies.push_back(GbkToUtf8(line.body));
        return bodies;
    }

    // Members are built in this order and destroyed in reverse: the folders exist before the
    // variables that name them, and those are set before the dialog is constructed.
    CTempFolder folder;
    CTempFolder config;
    CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", config.Path()};
    std::unique_ptr<CScriptedHttpServer> http;
    CMainDlgPorts ports;
    CMainDlg dlg{ports.Ports()};
    std::ostringstream diagnostics;
    CIPCHall hall;

    CBsdDatagramSocketPort serverPort;
    CUdpChannel server{serverPort};
    uint32_t serverClock = 0;
    std::vector<std::unique_ptr<CPackage>> toServer;
    CBsdDatagramSocketPort peerPort;
    CUdpChannel peer{peerPort};
    uint32_t peerClock = 0;
    std::vector<std::unique_ptr<CPackage>> toPeer;
};

}  // namespace zq::test
