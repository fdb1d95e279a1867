// Endpoint discovery and peer connections of a real CMainDlg on loopback: a raw UDP socket plays the
// rendezvous server, one UDP channel the friend server, another the friend's client. Time is the manual loop's.
#include "protocol/peer_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/raw_udp_socket.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

// The id that the hall hello in SetUp logs the client in with. It comes back as the first field of
// each expected announcement and as the user in the client's own PeerHello.
constexpr int32_t kOwn = 12345;
constexpr int32_t kFriend = 777;
constexpr int32_t kOther = 888;  // another friend, with a probe socket of its own

// The whole HTTP answer, headers and body in one string. The body is built first because
// Content-Length is taken from its size. Both ports are parameters because the sockets get theirs
// from the system at run time.
std::string ConfigDocument(int serverPort, int rendezvousPort) {
    const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"" +
                            std::to_string(serverPort) + "\" tailid=\"0,1,2,3,4,5,6,7,8,9\" p2psrvip=\"127.0.0.1\"" +
                            " p2psrvport=\"" + std::to_string(rendezvousPort) + "\"/></root>";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

// Finishes the frame and copies it out. Finish() must run before the bytes are read, and the copy
// is needed because callers pass `*message.Encode()`, a temporary package that is gone at the end
// of the calling statement.
std::vector<uint8_t> Bytes(CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    return {bytes, bytes + frame.Length()};
}

// The far end of some connections: a UDP channel the test polls, keeping every frame it receives.
struct FarEnd {
    // A received frame, kept as a copy because the package that NextFrame() hands out lives for
    // just one turn of the loop in Pump. Package() rebuilds a frame from that copy for the Decode
    // functions.
    struct Frame {
        uint32_t code = 0;
        std::vector<uint8_t> bytes;
        int fromPort = 0;
        std::unique_ptr<CPackage> Package() const { return CPackage::FromBytes(bytes.data(), bytes.size()); }
    };

    // Port 0 lets the system choose a free port, which tests read back with LocalPort(). The
    // second argument is the clock, zero like the `clock` member that Pump advances.
    FarEnd() { EXPECT_TRUE(channel.Start(0, 0)); }
    // One round of the far end. The clock moves by the same 100 ms as the loop in Tick, so
    // time-outs on both sides run at one pace. Each connection reported as holding data is drained
    // until NextFrame() gives null, since one poll can complete several frames.
    void Pump() {
        clock += 100;
        channel.SetClock(clock);
        CUdpChannel::PollResult r = channel.Poll(clock);
        for (CUdpConnection* c : r.holdingData)
            while (auto f = c->NextFrame())
                frames.push_back({f->Code(), {f->Data(), f->Data() + f->Length()}, c->RemotePort()});
    }
    // The connection to the client's socket on `port`, or null if there is none. As the client has
    // a main socket and probe sockets, a hit also proves which of them the client used.
    CUdpConnection* To(int port) const { return channel.FindConnection("127.0.0.1", port); }
    // CUdpConnection::Send drops a frame while the connection is not yet connected, so tests run a
    // few rounds after a connect before they call this.
    void Send(CUdpConnection& c, CPackage& frame) {
        const std::vector<uint8_t> b = Bytes(frame);
        c.Send(b.data(), b.size());
    }
    // The pointers lead into `frames` and hold until the next Pump, which may make the vector
    // reallocate.
    std::vector<const Frame*> Of(uint32_t code) const {
        std::vector<const Frame*> out;
        for (const Frame& f : frames)
            if (f.code == code) out.push_back(&f);
        return out;
    }

    // Declared before `channel`, which keeps using it: the port is built first and destroyed last.
    CBsdDatagramSocketPort port;
    CUdpChannel channel{port};
    uint32_t clock = 0;
    std::vector<Frame> frames;
};

// The path under test: StartEndpointProbe sends a datagram to the rendezvous socket, the answer
// makes the channel adopt the probe's socket and queues an announcement, and a timer sends the
// queue to the friend server. An endpoint received from that server is then dialled from the same
// probe socket, and PeerHello frames tell both ends who is there. The tests drive each step
// through Tick and look at the far ends' recorded frames.
class PeerDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Built here and not as a plain member, because the document must name the ports that the
        // server channel and the rendezvous socket were given.
        http =
            std::make_unique<test::CScriptedHttpServer>(ConfigDocument(server.channel.LocalPort(), rendezvous.Port()));
        folder.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http->Url("/cfg") + "\n");
        // std::cout is diverted just for OnInitDialog and put back at once. Left in place, the
        // global stream would point into `diagnostics` after the fixture is gone.
        std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());
        dlg.OnInitDialog();
        std::cout.rdbuf(old);
        // Gives the client its own user id the way the hall does, as a data event that carries a
        // finished frame.
        HallHelloFromHall hello{kOwn, 77, "secret"};
        auto event = std::make_unique<HallEvent>();
        event->m_kind = HallEvent::Kind::kData;
        event->m_data = Bytes(*hello.Encode());
        dlg.OnHallEvent(std::move(event));
        // Connecting takes several rounds, as each side has to read the other's datagram. The loop
        // ends with the first connected link and gives up after ten rounds, one second of loop
        // time.
        for (int i = 0; i < 10 && !ServerLink(); ++i) Tick();
        ASSERT_TRUE(ServerLink());
        // Both users need a record in the tree before a test starts, since Record() dereferences
        // the lookup without a check.
        for (int32_t id : {kFriend, kOther}) {
            auto record = std::make_unique<CFriendInfo>();
            record->m_userId = id;
            dlg.Tree().AddFriend(record);
        }
    }

    // The client's link as the server sees it, or null while there is none or it is still
    // connecting. It takes the first connection, which suffices because these tests open no other
    // connection to the server.
    CUdpConnection* ServerLink() const {
        CUdpConnection* c = server.channel.Connections().empty() ? nullptr : server.channel.Connections().front().get();
        return c && c->State() == kStateConnected ? c : nullptr;
    }
    // The client runs first, then the far ends. What the client sends in a round can therefore be
    // read by a far end in the same round, but an answer from there reaches the client in the next
    // round at the earliest. That is why exchanges in the tests are given two or three rounds.
    void Tick(int rounds = 1) {
        for (int i = 0; i < rounds; ++i) {
            ports.loop.Advance(100);
            server.Pump();
            peer.Pump();
            second.Pump();
        }
    }
    CFriendInfo& Record(int32_t id) { return *dlg.Tree().FindAny(id); }
    CPeerDiscovery& Peers() { return dlg.Peers(); }

    // Probes for `id`; the rendezvous answer names `answerId` and the probe's source port. Returns that port.
    int ProbeAndAnswer(int32_t id, int32_t answerId) {
        Peers().StartEndpointProbe(Record(id));
        const auto probe = rendezvous.Receive();
        EXPECT_TRUE(probe);
        // A missing probe is already reported by the EXPECT, which does not stop the function; an
        // ASSERT cannot be used in a function that returns a value. The 0 stands for no port.
        if (!probe) return 0;
        rendezvous.SendTo(probe->port,
                          Bytes(*EndpointProbeFromRendezvous{answerId, "127.0.0.1", probe->port}.Encode()));
        // The round in which the client reads the answer. On return the socket is adopted and the
        // announcement queued, with its ten seconds just begun.
        Tick();
        return probe->port;
    }
    // The friend server hands the client a friend's endpoint.
    void ServerSendsEndpoint(int32_t id, int port) {
        server.Send(*ServerLink(), *PeerEndpointFromServer{0, id, "127.0.0.1", port}.Encode());
        Tick(2);
    }
    // Decodes what the server has received since the fixture started, in order of arrival. Nothing
    // is cleared in between, so expected sizes are running totals.
    std::vector<PeerEndpointFromClient> Announced() const {
        std::vector<PeerEndpointFromClient> out;
        for (const FarEnd::Frame* f : server.Of(msgcode::kPeerEndpoint))
            out.push_back(PeerEndpointFromClient::Decode(*f->Package()));
        return out;
    }
    // The client's peer connections (all but the server's).
    std::vector<const CUdpConnection*> PeerConnections() {
        // The server link shares the channel with the peers and is told apart by its handle. The
        // pointers hold just as long as the channel keeps the connections, so tests ask again
        // after a step that may replace one.
        std::vector<const CUdpConnection*> out;
        for (const auto& c : dlg.UdpChannel().Connections())
            if (c->Handle() != dlg.UdpServerConnection()) out.push_back(c.get());
        return out;
    }
    int HellosFrom(int port, int32_t id) const {
        int n = 0;
        // Adds 1 for a frame that matches in both port and id. The port is compared first, so
        // frames from another client socket are not decoded.
        for (const FarEnd::Frame* f : peer.Of(msgcode::kPeerHello))
            n += f->fromPort == port && PeerHello::Decode(*f->Package()).m_userId == id;
        return n;
    }

    // The order of these members matters. The folders and environment variables come first, so
    // they are in place when `dlg` is constructed. `dlg` comes last, so it is destroyed while its
    // ports, the far ends and the folders still exist.
    test::CTempFolder folder;
    test::CTempFolder config;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", config.Path()};
    FarEnd server;
    FarEnd peer;    // the friend's client
    FarEnd second;  // another endpoint of the friend's: a restarted client, or one that dials the main socket
    test::CRawUdpSocket rendezvous;
    std::unique_ptr<test::CScriptedHttpServer> http;
    std::ostringstream diagnostics;
    test::CMainDlgPorts ports;
    CMainDlg dlg{ports.Ports()};
};

TEST_F(PeerDiscoveryTest, ProbeAnswerIsAdoptedAndAnnouncedOnceOnTimer11) {
    Peers().StartEndpointProbe(Record(kFriend));
    const auto probe = rendezvous.Receive();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->bytes, Bytes(*EndpointProbeFromClient{kFriend}.Encode()));  // finished: checksum set
    ASSERT_EQ(Peers().ProbeSockets().size(), 1u);
    // Copied now, because the answer empties the list and the later checks must recognise the same
    // socket as probe entry and in the channel.
    const DatagramSocket socket = Peers().ProbeSockets()[0];
    Tick(30);
    EXPECT_FALSE(rendezvous.Receive()) << "a probe is sent once";
    EXPECT_EQ(Peers().ProbeSockets().size(), 1u) << "unanswered, it keeps waiting";

    rendezvous.SendTo(probe->port, Bytes(*EndpointProbeFromRendezvous{kFriend, "127.0.0.1", probe->port}.Encode()));
    Tick();
    EXPECT_TRUE(Peers().ProbeSockets().empty());
    EXPECT_EQ(Peers().ProbeEntry(kFriend), socket);
    const auto& sockets = dlg.UdpChannel().Sockets();
    EXPECT_NE(std::find(sockets.begin(), sockets.end(), socket), sockets.end()) << "the channel adopted it";

    // The answer was read one statement group earlier, in the single Tick. 98 rounds more make 9.8
    // s, just short of the timer; the next two complete the 10 s.
    Tick(98);
    EXPECT_TRUE(Announced().empty());
    Tick(2);
    ASSERT_EQ(Announced().size(), 1u);
    EXPECT_EQ(Announced()[0], (PeerEndpointFromClient{kOwn, kFriend, "127.0.0.1", probe->port}));
    Tick(250);  // the timer keeps running; the queue is empty
    EXPECT_EQ(Announced().size(), 1u);
    EXPECT_TRUE(ports.loop.HasTimer(&Peers(), CPeerDiscovery::kAnnounceTimer));
}

TEST_F(PeerDiscoveryTest, EachAnswerStartsTheTenSecondsOver) {
    const int first = ProbeAndAnswer(kFriend, kFriend);
    Tick(60);
    const int second = ProbeAndAnswer(kOther, kOther);
    Tick(95);  // 15.6 s after the first answer, 9.6 s after the second
    EXPECT_TRUE(Announced().empty());
    // Now 10.1 s after the second answer. Both announcements leave, in the order of their answers.
    // With a delay of its own, the first would have been out before the check above.
    Tick(5);
    ASSERT_EQ(Announced().size(), 2u);
    EXPECT_EQ(Announced()[0], (PeerEndpointFromClient{kOwn, kFriend, "127.0.0.1", first}));
    EXPECT_EQ(Announced()[1], (PeerEndpointFromClient{kOwn, kOther, "127.0.0.1", second}));
}

TEST_F(PeerDiscoveryTest, DatagramsThatAreNotAnswersTakeTheProbeOffTheListUnused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        bool decodingError;
    };
    std::vector<uint8_t> cut = Bytes(*EndpointProbeFromClient{kFriend}.Encode());  // 900 without address and port
    std::vector<uint8_t> longer = Bytes(*EndpointProbeFromRendezvous{kFriend, "127.0.0.1", 4000}.Encode());
    // Only the first byte of the length field is changed, which works as long as the frame stays
    // shorter than 255 bytes.
    longer[0] = uint8_t(longer.size() + 1);  // the length field beyond the bytes
    const Case cases[] = {
        {"another code", Bytes(*PeerHello{kFriend}.Encode()), false},
        {"shorter than a header", {1, 2, 3}, false},
        {"length beyond the datagram", longer, false},
        {"body cut short", cut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second probe, answered properly, waits behind the faulty one.
        Peers().StartEndpointProbe(Record(kFriend));
        // Started second, so it is also second in the probe list and second to arrive at the
        // rendezvous socket. The code below relies on both orders.
        Peers().StartEndpointProbe(Record(kOther));
        const auto faulty = rendezvous.Receive();
        const auto good = rendezvous.Receive();
        ASSERT_TRUE(faulty && good);
        rendezvous.SendTo(faulty->port, c.datagram);
        rendezvous.SendTo(good->port, Bytes(*EndpointProbeFromRendezvous{kOther, "127.0.0.1", good->port}.Encode()));
        // Read before polling, since PollProbes takes the faulty probe off the list.
        const DatagramSocket faultySocket = Peers().ProbeSockets()[0];

        // A decoding error ends the tick: the next probe is read at the next one.
        EXPECT_EQ(Peers().PollProbes(), !c.decodingError);
        EXPECT_EQ(Peers().ProbeSockets().size(), c.decodingError ? 1u : 0u);
        if (c.decodingError) {
            EXPECT_TRUE(Peers().PollProbes());
        }
        EXPECT_TRUE(Peers().ProbeSockets().empty());
        // One announcement, for the good probe: the faulty datagram queued nothing, left no probe
        // entry for its user, and its socket did not get into the channel.
        ASSERT_EQ(Peers().QueuedAnnouncements().size(), 1u);
        EXPECT_EQ(Peers().QueuedAnnouncements()[0].m_userId, kOther);
        EXPECT_FALSE(Peers().ProbeEntry(kFriend));
        const auto& sockets = dlg.UdpChannel().Sockets();
        EXPECT_EQ(std::find(sockets.begin(), sockets.end(), faultySocket), sockets.end());
        Tick(100);  // announced, so the next case starts with an empty queue
    }
}

TEST_F(PeerDiscoveryTest, PeerEndpointConnectsFromTheProbeSocketAndPeerHelloGoesBothWays) {
    const int probePort = ProbeAndAnswer(kFriend, kFriend);
    const int peerPort = peer.channel.LocalPort();

    // Without a probe entry for the user nothing opens.
    ServerSendsEndpoint(kOther, peerPort);
    EXPECT_TRUE(PeerConnections().empty());

    ServerSendsEndpoint(kFriend, peerPort);
    ASSERT_EQ(PeerConnections().size(), 1u);
    const CUdpConnection* link = PeerConnections()[0];
    // The port of this socket is the one the rendezvous server saw and the friend is told about,
    // so the connect has to leave from it. The socket is also what ties the connection to a user.
    EXPECT_EQ(link->Socket(), *Peers().ProbeEntry(kFriend));
    EXPECT_EQ(Peers().UserOf(*link), kFriend);
    const uint32_t handle = link->Handle();
    Tick(3);
    EXPECT_EQ(link->State(), kStateConnected);
    ASSERT_TRUE(peer.To(probePort)) << "the friend saw the connect come from the probe socket";
    // The hello names its sender, so the client's carries kOwn and the friend's, further down,
    // carries kFriend.
    EXPECT_EQ(HellosFrom(probePort, kOwn), 1);

    // A repeated accept reports the connection again; it is greeted once.
    peer.To(probePort)->SendControl(kDatagramAccept);
    Tick(3);
    EXPECT_EQ(HellosFrom(probePort, kOwn), 1);

    // A wrong address on purpose: the hello must overwrite it with the connection's real remote
    // end. Otherwise the lookup below, which goes by the record's address and port, would miss the
    // open connection.
    Record(kFriend).m_peerAddress = "10.0.0.9";  // what an earlier presence notice said
    peer.Send(*peer.To(probePort), *PeerHello{kFriend}.Encode());
    Tick(2);
    EXPECT_EQ(Record(kFriend).m_peerAddress, "127.0.0.1");
    EXPECT_EQ(Record(kFriend).m_peerPort, peerPort);
    const CUdpConnection* found =
        dlg.UdpChannel().FindConnection(Record(kFriend).m_peerAddress, Record(kFriend).m_peerPort);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Handle(), handle);

    // The endpoint already has a connected connection: nothing opens, nothing is replaced.
    ServerSendsEndpoint(kFriend, peerPort);
    ASSERT_EQ(PeerConnections().size(), 1u);
    EXPECT_EQ(PeerConnections()[0]->Handle(), handle);
}

TEST_F(PeerDiscoveryTest, ProbeSocketTakesAConnectOnlyFromTheAnnouncedEndpointAfterTheAnnouncement) {
    const int probePort = ProbeAndAnswer(kFriend, kFriend);
    // The friend dials before his endpoint was announced to us: refused, unanswered.
    CUdpConnection* early = peer.channel.OpenConnection("127.0.0.1", probePort);
    Tick(3);
    EXPECT_EQ(early->State(), kStateConnecting);
    EXPECT_TRUE(PeerConnections().empty());

    // The announcement comes; the dial that follows it makes the link (the friend's pending connect is
    // replaced by ours), and both ends greet.
    ServerSendsEndpoint(kFriend, peer.channel.LocalPort());
    Tick(3);
    ASSERT_EQ(PeerConnections().size(), 1u);
    EXPECT_EQ(PeerConnections()[0]->State(), kStateConnected);
    EXPECT_EQ(Peers().UserOf(*PeerConnections()[0]), kFriend);
    EXPECT_EQ(HellosFrom(probePort, kOwn), 1);

    // Another endpoint is still refused; the announced one may connect again, and is greeted as the friend.
    CUdpConnection* stranger = second.channel.OpenConnection("127.0.0.1", probePort);
    CUdpConnection* again = peer.channel.OpenConnection("127.0.0.1", probePort);
    Tick(3);
    EXPECT_EQ(stranger->State(), kStateConnecting);
    ASSERT_EQ(again->State(), kStateConnected);
    ASSERT_EQ(PeerConnections().size(), 1u);
    EXPECT_EQ(Peers().UserOf(*PeerConnections()[0]), kFriend);
    EXPECT_EQ(HellosFrom(probePort, kOwn), 2) << "the accepting end greets too";

    peer.Send(*again, *PeerHello{kFriend}.Encode());
    Tick(2);
    EXPECT_EQ(Record(kFriend).m_peerPort, peer.channel.LocalPort());
}

TEST_F(PeerDiscoveryTest, ProbeAnswerFromAnotherSourceIsIgnored) {
    Peers().StartEndpointProbe(Record(kFriend));
    const auto probe = rendezvous.Receive();
    ASSERT_TRUE(probe);
    // Someone who learnt the probe port names his own endpoint for the friend.
    test::CRawUdpSocket forger;
    forger.SendTo(probe->port, Bytes(*EndpointProbeFromRendezvous{kFriend, "127.0.0.1", forger.Port()}.Encode()));
    forger.SendTo(probe->port, Bytes(*PeerHello{kFriend}.Encode()));
    Tick(2);
    EXPECT_EQ(Peers().ProbeSockets().size(), 1u) << "still waiting for the rendezvous server";
    EXPECT_FALSE(Peers().ProbeEntry(kFriend));
    EXPECT_TRUE(Peers().QueuedAnnouncements().empty());

    rendezvous.SendTo(probe->port, Bytes(*EndpointProbeFromRendezvous{kFriend, "127.0.0.1", probe->port}.Encode()));
    Tick();
    EXPECT_TRUE(Peers().ProbeSockets().empty());
    EXPECT_TRUE(Peers().ProbeEntry(kFriend));
    ASSERT_EQ(Peers().QueuedAnnouncements().size(), 1u);
    EXPECT_EQ(Peers().QueuedAnnouncements()[0].m_port, probe->port);
}

// A third program that reaches the client's sockets: the probe socket refuses it, the main socket's connection
// belongs to nobody. It cannot speak for the friend, repoint him, or receive the user's lines.
TEST_F(PeerDiscoveryTest, ThirdSocketCanNeitherSpeakForTheFriendNorTakeHisLines) {
    const int probePort = ProbeAndAnswer(kFriend, kFriend);
    ServerSendsEndpoint(kFriend, peer.channel.LocalPort());
    Tick(3);
    ASSERT_TRUE(peer.To(probePort));
    peer.Send(*peer.To(probePort), *PeerHello{kFriend}.Encode());
    Tick(2);
    ASSERT_EQ(Record(kFriend).m_peerPort, peer.channel.LocalPort());
    Record(kFriend).m_online = 1;

    // One socket at the probe socket, another at the main socket (the channel knows connections by their
    // remote endpoint, so one socket would reach only one of them).
    FarEnd& intruder = second;
    FarEnd atMainEnd;
    auto tick = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            Tick();
            atMainEnd.Pump();
        }
    };
    CUdpConnection* atProbe = intruder.channel.OpenConnection("127.0.0.1", probePort);
    CUdpConnection* atMain = atMainEnd.channel.OpenConnection("127.0.0.1", dlg.UdpChannel().LocalPort());
    tick(3);
    EXPECT_EQ(atProbe->State(), kStateConnecting) << "refused on the probe socket";
    ASSERT_EQ(atMain->State(), kStateConnected);
    EXPECT_TRUE(atMainEnd.Of(msgcode::kPeerHello).empty()) << "nobody's connection is not greeted";

    atMainEnd.Send(*atMain, *InstantMessage{.m_senderId = kFriend, .m_receiverId = kOwn, .m_text = "forged"}.Encode());
    atMainEnd.Send(*atMain, *PeerHello{kFriend}.Encode());
    tick(3);
    EXPECT_EQ(dlg.ChatWindows().Find(kFriend), nullptr) << "the forged line was not taken as the friend's";
    EXPECT_TRUE(dlg.Delivery().UnreadQueue().Empty());
    EXPECT_EQ(Record(kFriend).m_peerPort, peer.channel.LocalPort()) << "the friend was not repointed";

    dlg.Delivery().SendInstantMessage(kFriend, "for the friend only", 0, 0, 0, 180);
    tick(3);
    EXPECT_EQ(peer.Of(msgcode::kInstantMessage).size(), 1u);
    EXPECT_TRUE(intruder.Of(msgcode::kInstantMessage).empty());
    EXPECT_TRUE(atMainEnd.Of(msgcode::kInstantMessage).empty());
    EXPECT_TRUE(server.Of(msgcode::kInstantMessage).empty()) << "it went over the direct link";
}

// A connect refused on the probe socket leaves no direct link: the user's lines go over the server.
TEST_F(PeerDiscoveryTest, LinesGoOverTheServerWhenTheDirectLinkIsRefused) {
    const int probePort = ProbeAndAnswer(kFriend, kFriend);
    Record(kFriend).m_online = 1;
    Record(kFriend).m_peerAddress = "127.0.0.1";
    Record(kFriend).m_peerPort = second.channel.LocalPort();
    CUdpConnection* early = second.channel.OpenConnection("127.0.0.1", probePort);
    Tick(3);
    ASSERT_EQ(early->State(), kStateConnecting);
    dlg.Delivery().SendInstantMessage(kFriend, "over the server", 0, 0, 0, 180);
    Tick(3);
    EXPECT_EQ(server.Of(msgcode::kInstantMessage).size(), 1u);
    EXPECT_TRUE(second.Of(msgcode::kInstantMessage).empty());
}

TEST_F(PeerDiscoveryTest, ASecondPeerEndpointForTheFriendReplacesTheConnection) {
    ProbeAndAnswer(kFriend, kFriend);
    // An endpoint that never answers: the second PeerEndpoint for it replaces the connecting connection.
    test::CRawUdpSocket silent;
    ServerSendsEndpoint(kFriend, silent.Port());
    ASSERT_EQ(PeerConnections().size(), 1u);
    const uint32_t first = PeerConnections()[0]->Handle();
    ServerSendsEndpoint(kFriend, silent.Port());
    ASSERT_EQ(PeerConnections().size(), 1u);
    EXPECT_NE(PeerConnections()[0]->Handle(), first);
    EXPECT_EQ(PeerConnections()[0]->State(), kStateConnecting);
    // Two datagrams in total, so dropping the first connection sent no close.
    EXPECT_EQ(silent.ReceiveAll().size(), 2u) << "one connect each";
    // Four seconds, more than the connect time-out of three.
    Tick(40);  // it fails and is destroyed
    EXPECT_TRUE(PeerConnections().empty());

    // Connected at one endpoint, the friend's client restarts and announces another. A later answer for the
    // same user replaces the probe entry; the new endpoint is dialled from that socket, and its PeerHello
    // makes it the connection that the friend's lines find.
    const int firstProbe = ProbeAndAnswer(kFriend, kFriend);
    ServerSendsEndpoint(kFriend, peer.channel.LocalPort());
    Tick(3);
    ASSERT_TRUE(peer.To(firstProbe));
    peer.Send(*peer.To(firstProbe), *PeerHello{kFriend}.Encode());
    Tick(2);
    EXPECT_EQ(Record(kFriend).m_peerPort, peer.channel.LocalPort());

    // Probed for kOther but answered for kFriend: the entry is filed under the id in the answer,
    // so this socket becomes kFriend's.
    const int secondProbe = ProbeAndAnswer(kOther, kFriend);
    ServerSendsEndpoint(kFriend, second.channel.LocalPort());
    Tick(3);
    ASSERT_TRUE(second.To(secondProbe));
    second.Send(*second.To(secondProbe), *PeerHello{kFriend}.Encode());
    Tick(2);
    EXPECT_EQ(Record(kFriend).m_peerPort, second.channel.LocalPort());
    const CUdpConnection* found =
        dlg.UdpChannel().FindConnection(Record(kFriend).m_peerAddress, Record(kFriend).m_peerPort);
    ASSERT_TRUE(found);
    // Taken through the record, the lookup now ends at the connection on the newer probe socket.
    EXPECT_EQ(found->Socket(), *Peers().ProbeEntry(kFriend));
    EXPECT_EQ(found->State(), kStateConnected);
    EXPECT_EQ(Peers().UserOf(*found), kFriend);
}

TEST_F(PeerDiscoveryTest, PeerFramesPassOnlyWhenTheyNameTheConnectionsUser) {
    const int probePort = ProbeAndAnswer(kFriend, kFriend);
    ServerSendsEndpoint(kFriend, peer.channel.LocalPort());
    // The friend also dials the main socket, which keeps no user.
    CUdpConnection* toMain = second.channel.OpenConnection("127.0.0.1", dlg.UdpChannel().LocalPort());
    Tick(3);
    CUdpConnection* toProbe = peer.To(probePort);
    ASSERT_TRUE(toProbe);
    ASSERT_EQ(toProbe->State(), kStateConnected);
    ASSERT_EQ(toMain->State(), kStateConnected);
    const CUdpConnection* friendLink = dlg.UdpChannel().FindConnection("127.0.0.1", peer.channel.LocalPort());
    const CUdpConnection* mainLink = dlg.UdpChannel().FindConnection("127.0.0.1", second.channel.LocalPort());
    ASSERT_TRUE(friendLink && mainLink);
    const CFrameOrigin fromFriend = CFrameOrigin::Peer(friendLink->Handle(), std::nullopt);
    const CFrameOrigin fromMain = CFrameOrigin::Peer(mainLink->Handle(), std::nullopt);

    std::vector<uint32_t> handled;
    for (uint32_t code : {msgcode::kInstantMessage, msgcode::kMessageAck, msgcode::kProfileReply, msgcode::kLoginReply})
        dlg.Dispatcher().Register(code, [&handled](CPackage& f, const CFrameOrigin&) { handled.push_back(f.Code()); });

    ProfileReply profile;
    profile.m_unused1 = kFriend;  // the first field names the friend, yet the code is not a peer code
    struct Case {
        const char* name;
        std::unique_ptr<CPackage> frame;
        CFrameOrigin origin;
        bool passes;
    };
    Case cases[] = {
        {"line from the friend", InstantMessage{.m_senderId = kFriend, .m_receiverId = kOwn}.Encode(), fromFriend,
         true},
        {"line from another user", InstantMessage{.m_senderId = kOther, .m_receiverId = kOwn}.Encode(), fromFriend,
         false},
        {"ack of the friend", MessageAck{kFriend, kOwn, 1}.Encode(), fromFriend, true},
        {"ack of another user", MessageAck{kOther, kOwn, 1}.Encode(), fromFriend, false},
        {"hello of the friend", PeerHello{kFriend}.Encode(), fromFriend, true},
        {"hello of another user", PeerHello{kOther}.Encode(), fromFriend, false},
        {"server-only code", profile.Encode(), fromFriend, false},
        {"code 1 on a peer connection", LoginReply{}.Encode(), fromFriend, false},
        {"line on the main socket", InstantMessage{.m_senderId = kFriend}.Encode(), fromMain, false},
        {"hello on the main socket", PeerHello{kFriend}.Encode(), fromMain, false},
        {"connection that is gone", PeerHello{kFriend}.Encode(), CFrameOrigin::Peer(99999, kFriend), false},
        {"hello on the server link", PeerHello{kFriend}.Encode(), CFrameOrigin::ServerUdp(dlg.UdpServerConnection()),
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record(kFriend).m_peerPort = 0;
        Record(kOther).m_peerPort = 0;
        handled.clear();
        c.frame->Finish();
        const DispatchResult result = dlg.Dispatcher().Dispatch(*c.frame, c.origin);
        EXPECT_EQ(result != DispatchResult::kIgnored, c.passes) << int(result);
        if (c.frame->Code() == msgcode::kPeerHello) {
            EXPECT_EQ(Record(kFriend).m_peerPort != 0, c.passes);
            EXPECT_EQ(Record(kOther).m_peerPort, 0);
        } else if (!c.passes) {
            EXPECT_TRUE(handled.empty());
        }
    }

    // The same over the wire: only the friend's own frames arrive.
    handled.clear();
    peer.Send(*toProbe, *InstantMessage{.m_senderId = kOther, .m_receiverId = kOwn}.Encode());
    peer.Send(*toProbe, *PeerHello{kOther}.Encode());
    peer.Send(*toProbe, *MessageAck{kFriend, kOwn, 5}.Encode());
    second.Send(*toMain, *MessageAck{kFriend, kOwn, 6}.Encode());
    Tick(2);
    EXPECT_EQ(handled, (std::vector<uint32_t>{msgcode::kMessageAck}));
    EXPECT_EQ(Record(kOther).m_peerPort, 0);
}

}  // namespace
}  // namespace zq
