// Two real clients (CMainDlg with recording ports) signed in to a real zq-server: each probes the rendezvous
// server for the other, announces its answer on timer 11, the server relays it, and the two connect
// directly. The clients' time is their manual loops'; between rounds the test waits only for their sockets.
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <sstream>

#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

struct Client {
    explicit Client(const std::string& runtimeDir) : runtime("ZQ_RUNTIME_DIR", runtimeDir) {
        StartQuietly(dlg, diagnostics);
    }
    void SignIn(int32_t userId, int32_t ticket, const std::string& password) {
        SendHallHello(dlg, userId, ticket, password);
    }
    CFriendInfo& Friend(int32_t id) {
        if (!dlg.Tree().FindAny(id)) {
            auto record = std::make_unique<CFriendInfo>();
            record->m_userId = id;
            dlg.Tree().AddFriend(record);
        }
        return *dlg.Tree().FindAny(id);
    }
    // The connection the friend's lines would take: the one at the record's peer endpoint, when it is
    // connected and belongs to that friend.
    const CUdpConnection* PeerLinkTo(int32_t id) {
        const CFriendInfo& record = Friend(id);
        const CUdpConnection* c = dlg.UdpChannel().FindConnection(record.m_peerAddress, record.m_peerPort);
        if (!c || c->State() != kStateConnected || dlg.Peers().UserOf(*c) != id) return nullptr;
        return c;
    }

    CScopedEnv runtime;  // one hall link per client
    CMainDlgPorts ports;
    CMainDlg dlg{ports.Ports()};
    std::ostringstream diagnostics;
};

class PeerDiscoveryE2eTest : public testing::Test {
protected:
    void SetUp() override {
        if (CServerProcess::BinaryPath().empty()) GTEST_SKIP() << "zq-server not found";
        alice = server.AddUser("alice", "alice-pw", "Alice");
        bob = server.AddUser("bob", "bob-pw", "Bob");
        ASSERT_TRUE(alice > 0 && bob > 0) << server.LastToolErrors();
        ASSERT_TRUE(server.Befriend(alice, bob));
        ASSERT_TRUE(server.Start()) << server.Diagnostics();
        folder.Write("ZQ.ini",
                     "[common]\nSrvConfigXml=http://127.0.0.1:" + std::to_string(server.HttpPort()) + "/cfg\n");
    }

    // One round: both clients' time moves 100 ms, after waiting (at most 10 ms) for a datagram to arrive.
    void Round() {
        std::vector<pollfd> fds;
        for (Client* c : {a.get(), b.get()}) {
            for (DatagramSocket s : c->dlg.UdpChannel().Sockets()) fds.push_back({s, POLLIN, 0});
            for (DatagramSocket s : c->dlg.Peers().ProbeSockets()) fds.push_back({s, POLLIN, 0});
        }
        poll(fds.data(), fds.size(), 10);
        for (Client* c : {a.get(), b.get()}) {
            c->ports.loop.Advance(100);
            c->ports.loop.PumpFds(0);
        }
    }
    bool RunUntil(const std::function<bool()>& done, int rounds) {
        for (int i = 0; i < rounds && !done(); ++i) Round();
        return done();
    }
    void SignIn(Client& c, const std::string& account, int32_t id) {
        const CServerProcess::HttpLoginResult login = server.HttpLogin(account, account + "-pw");
        ASSERT_EQ(login.status, 200) << login.body;
        c.SignIn(id, login.ticket, account + "-pw");
    }

    CTempFolder folder;
    CTempFolder config;
    CTempFolder secondRuntime;
    CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    CServerProcess server;
    int32_t alice = 0, bob = 0;
    std::unique_ptr<Client> a, b;
};

TEST_F(PeerDiscoveryE2eTest, FriendsConnectDirectlyAndEachKnowsTheOthersConnection) {
    a = std::make_unique<Client>(config.Path());
    b = std::make_unique<Client>(secondRuntime.Path());
    SignIn(*a, "alice", alice);
    SignIn(*b, "bob", bob);
    ASSERT_TRUE(RunUntil([&] { return a->dlg.LoggedIn() && b->dlg.LoggedIn(); }, 100)) << server.Diagnostics();

    // The presence notices of the sign-in may have probed already; one more each changes nothing.
    a->dlg.Peers().StartEndpointProbe(a->Friend(bob));
    b->dlg.Peers().StartEndpointProbe(b->Friend(alice));
    ASSERT_TRUE(RunUntil([&] { return a->dlg.Peers().ProbeEntry(bob) && b->dlg.Peers().ProbeEntry(alice); }, 50))
        << "the rendezvous server answers each probe";

    // Announced on timer 11, relayed, dialled from the probe sockets; PeerHello both ways then points each
    // record at the connection.
    ASSERT_TRUE(RunUntil([&] { return a->PeerLinkTo(bob) && b->PeerLinkTo(alice); }, 200)) << server.Diagnostics();
    EXPECT_NE(a->Friend(bob).m_peerPort, b->dlg.UdpChannel().LocalPort())
        << "the friend's probe socket, not its main one";

    // The link carries the friend's frames and nobody else's.
    int lines = 0;
    a->dlg.Dispatcher().Register(msgcode::kMessageAck,
                                 [&lines](CPackage&, const CFrameOrigin& origin) { lines += origin.IsPeer(); });
    for (int32_t acker : {alice, bob}) {
        auto frame = MessageAck{acker, alice, 1}.Encode();
        const uint8_t* bytes = frame->Finish();
        const CUdpConnection* link = b->PeerLinkTo(alice);
        b->dlg.UdpChannel().FindByHandle(link->Handle())->Send(bytes, frame->Length());
    }
    ASSERT_TRUE(RunUntil([&] { return lines > 0; }, 20));
    Round();
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace zq::test
