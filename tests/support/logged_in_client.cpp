/*
 * Brings a client to the logged-in state and then moves frames between it and two played peers.
 * The constructor starts the server and writes the configuration; Login builds the dialog, hands
 * the user over from the hall, waits for the UDP connection and sends the reply. From then on Tick
 * moves both clocks together and gathers server frames, while Drain gathers hall frames.
 */
#include "support/logged_in_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace zq::test {

namespace {

std::string ConfigDocument(int port) {
    const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"" +
                            std::to_string(port) + "\" tailid=\"5\"/></root>";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

}  // namespace

CLoggedInClient::CLoggedInClient() {
    EXPECT_TRUE(m_server.Start(0, 0));
    // The server must be running by now, because its port goes into the document served here.
    m_http = std::make_unique<CScriptedHttpServer>(ConfigDocument(m_server.LocalPort()));
    m_folder.Write("ZQ.ini", "[common]\nSrvConfigXml=" + m_http->Url("/cfg") + "\n");
}

CLoggedInClient::~CLoggedInClient() {
    m_hall.Close();
    // Login creates m_ports before m_dlg, so this check covers both pointers when Login never ran.
    if (m_dlg) m_ports->window.onDestroy = nullptr;
    m_dlg.reset();
}

void CLoggedInClient::WriteUserFile(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories(m_folder / std::to_string(kUser));
    m_folder.Write(std::to_string(kUser) + "/" + name, content);
}

void CLoggedInClient::Login(LoginReply reply) {
    m_ports = std::make_unique<CMainDlgPorts>();
    const CMainDlg::Ports p = m_ports->Ports();
    m_dlg = m_window ? std::make_unique<CMainDlg>(CMainDlg::Ports{p.loop, p.notices, *m_window, p.streams, p.datagrams,
                                                                  p.dialogs, p.shell, p.tray, p.hotKeys, p.sound,
                                                                  p.views})
                     : std::make_unique<CMainDlg>(p);
    m_dlg->Lists().SetViews(m_ports->shellViews);
    m_dlg->Presence().SetViews(m_ports->shellViews);
    m_dlg->Requests().SetViews(m_ports->requestViews);
    std::ostringstream diagnostics;
    // Console output of the start is diverted, and the old buffer is put back before the local
    // stream ends.
    std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());
    m_dlg->OnInitDialog();
    std::cout.rdbuf(old);

    ASSERT_TRUE(m_hall.Connect("zq")) << m_hall.LastError();
    ASSERT_TRUE(m_ports->loop.PumpUntil([&] { return m_dlg->HallConnected(); }));
    HallHelloFromHall hello{kUser, 77, "secret"};
    HallSends(*hello.Encode());
    // Gives the client up to 50 ticks, 5 seconds of manual time, to connect.
    for (int i = 0; i < 50 && m_server.Connections().empty(); ++i) Tick();
    ASSERT_FALSE(m_server.Connections().empty());
    for (int i = 0; i < 10; ++i) Tick();

    if (reply.m_listUserId == 0) reply.m_listUserId = kUser;
    ServerSends(*reply.Encode());
    ASSERT_TRUE(m_dlg->LoggedIn());
}

void CLoggedInClient::Tick() {
    m_ports->loop.Advance(100);
    m_serverClock += 100;
    m_server.SetClock(m_serverClock);
    CUdpChannel::PollResult r = m_server.Poll(m_serverClock);
    for (CUdpConnection* c : r.holdingData)
        while (auto f = c->NextFrame()) m_serverFrames.push_back(std::move(f));
    m_ports->loop.PumpFds(0);
}

void CLoggedInClient::ServerSends(CPackage& frame) {
    ASSERT_FALSE(m_server.Connections().empty());
    m_server.Connections().front()->Send(frame.Finish(), frame.Length());
    // The frame is handled within a few ticks; more pass so the client's answers reach the server too.
    for (int i = 0; i < 6; ++i) Tick();
}

void CLoggedInClient::HallSends(CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    ASSERT_TRUE(m_hall.Send(bytes, frame.Length()));
    // The library's reader thread posts the frame onto the loop.
    const uint32_t code = frame.Code();
    (void)code;
    // The condition is never true, so all 20 rounds run, each waiting up to 10 ms for the other
    // thread.
    m_ports->loop.PumpUntil([&] { return false; }, 20);
}

void CLoggedInClient::Pump() {
    for (int i = 0; i < 6; ++i) Tick();
    Drain();
}

void CLoggedInClient::Drain() {
    std::vector<uint8_t> bytes;
    while (m_hall.IsConnected() && m_hall.WaitReadable(0)) {
        // Any result other than a whole frame ends the draining.
        if (m_hall.Receive(bytes, 100) != CIPCHall::ReceiveResult::kFrame) break;
        if (auto f = CPackage::FromBytes(bytes.data(), bytes.size())) m_hallFrames.push_back(std::move(f));
    }
}

std::vector<std::unique_ptr<CPackage>> CLoggedInClient::TakeServerFrames() {
    Pump();
    // Moving the vector out leaves the member empty, so the next take starts afresh; ServerCodes
    // leaves the frames in place.
    return std::move(m_serverFrames);
}

std::vector<std::unique_ptr<CPackage>> CLoggedInClient::TakeHallFrames() {
    Pump();
    return std::move(m_hallFrames);
}

std::vector<uint32_t> CLoggedInClient::ServerCodes() {
    Pump();
    std::vector<uint32_t> codes;
    for (const auto& f : m_serverFrames) codes.push_back(f->Code());
    return codes;
}

std::vector<uint32_t> CLoggedInClient::HallCodes() {
    Pump();
    std::vector<uint32_t> codes;
    for (const auto& f : m_hallFrames) codes.push_back(f->Code());
    return codes;
}

void CLoggedInClient::Clear() {
    // Pumping first also discards frames still on their way.
    Pump();
    m_serverFrames.clear();
    m_hallFrames.clear();
}

}  // namespace zq::test
