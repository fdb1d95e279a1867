// Peer connections through address translation: two real zq-text clients (each with its zq-hall), each in a
// network namespace of its own behind a translating router (nftables masquerade), and zq-server with its
// rendezvous server on a public host. Made with `ip netns` and veth pairs and removed after each test; skipped
// where namespaces cannot be made (not root, no nftables).
//
//   c1 192.168.1.2 -- nat1 -- 10.0.1.2 --+
//   lan 192.168.3.2 -/                    pub (10.0.0.1: zq-server, rendezvous)
//   c2 192.168.2.2 -- nat2 -- 10.0.2.2 --+
//
// Plain masquerade keeps the source port and so maps a socket to one public port for every destination
// (endpoint-independent); with fully-random every destination gets a new random port (symmetric). Either way
// the router only lets in answers to what went out, which is why both sides dial. Unasked datagrams to the
// router are dropped in its input hook, as a home router's firewall does: otherwise the first side's connect
// leaves a connection-tracking entry on the other router that takes the port its own dial would be mapped to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/bsd_datagram_socket.h"
#include "protocol/messages.h"
#include "transport/udp_channel.h"
#include "support/net_namespaces.h"
#include "support/server_process.h"
#include "support/temp_folder.h"
#include "tests/e2e/player.h"
#include "tests/frontends/text/line_process.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

const std::string kPassword = "pw-nat";
const std::string kServerAddress = "10.0.0.1";
constexpr int kFastClock = 5;  // timer 11 at 2 s, connect time-outs at 0.6 s

std::string Binary(const std::string& relative) {
    const char* dir = std::getenv("ZQ_BINARY_DIR");
    if (!dir || !*dir) return {};
    const std::string path = std::string(dir) + "/" + relative;
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string Topology(bool symmetricSecond) {
    const std::string script = R"(
for n in {pub} {nat1} {nat2} {c1} {c2} {lan}; do ip -n $n link set lo up; done
ip -n {pub} link add w1 type veth peer name wan netns {nat1}
ip -n {pub} link add w2 type veth peer name wan netns {nat2}
ip -n {nat1} link add lan type veth peer name eth0 netns {c1}
ip -n {nat1} link add lan2 type veth peer name eth0 netns {lan}
ip -n {nat2} link add lan type veth peer name eth0 netns {c2}
ip -n {pub} addr add 10.0.0.1/32 dev lo
ip -n {pub} addr add 10.0.1.1/24 dev w1
ip -n {pub} addr add 10.0.2.1/24 dev w2
ip -n {nat1} addr add 10.0.1.2/24 dev wan
ip -n {nat1} addr add 192.168.1.1/24 dev lan
ip -n {nat1} addr add 192.168.3.1/24 dev lan2
ip -n {nat2} addr add 10.0.2.2/24 dev wan
ip -n {nat2} addr add 192.168.2.1/24 dev lan
ip -n {c1} addr add 192.168.1.2/24 dev eth0
ip -n {lan} addr add 192.168.3.2/24 dev eth0
ip -n {c2} addr add 192.168.2.2/24 dev eth0
for l in w1 w2; do ip -n {pub} link set $l up; done
for l in wan lan lan2; do ip -n {nat1} link set $l up; done
for l in wan lan; do ip -n {nat2} link set $l up; done
for n in {c1} {c2} {lan}; do ip -n $n link set eth0 up; done
ip -n {nat1} route add default via 10.0.1.1
ip -n {nat2} route add default via 10.0.2.1
ip -n {c1} route add default via 192.168.1.1
ip -n {lan} route add default via 192.168.3.1
ip -n {c2} route add default via 192.168.2.1
for n in {pub} {nat1} {nat2}; do ip netns exec $n sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'; done
for n in {nat1} {nat2}; do
    ip netns exec $n nft add table ip zq
    ip netns exec $n nft 'add chain ip zq in { type filter hook input priority filter; }'
    ip netns exec $n nft add rule ip zq in iifname wan ct state new drop
    ip netns exec $n nft 'add chain ip zq post { type nat hook postrouting priority srcnat; }'
done
ip netns exec {nat1} nft add rule ip zq post oifname wan masquerade
ip netns exec {nat2} nft add rule ip zq post oifname wan masquerade $secondMode
)";
    return std::string("secondMode=") + (symmetricSecond ? "fully-random" : "") + "\n" + script;
}

// The local UDP ports of every socket in a process's network namespace (/proc/PID/net/udp).
std::vector<int> UdpPortsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/net/udp");
    std::vector<int> ports;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        const size_t colon = local.find(':');
        if (colon != std::string::npos) ports.push_back(std::stoi(local.substr(colon + 1), nullptr, 16));
    }
    return ports;
}

// A socket on a host beside c1, with a UDP channel of its own that the test pumps in real time.
struct Intruder {
    explicit Intruder(const std::string& space) {
        // Sockets belong to the namespace of the thread that opens them.
        std::thread([&] {
            CInNetNamespace in(space);
            started = in.Entered() && channel.Start(0, 0);
        }).join();
        origin = std::chrono::steady_clock::now();
    }
    void Pump() {
        const uint32_t now = uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin).count());
        channel.SetClock(now);
        CUdpChannel::PollResult r = channel.Poll(now);
        for (CUdpConnection* c : r.holdingData)
            while (auto f = c->NextFrame()) codes.push_back(f->Code());
    }
    static void PumpAll(std::vector<std::unique_ptr<Intruder>>& all, std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            for (auto& one : all) one->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Send(CUdpConnection& c, CPackage& frame) {
        const uint8_t* bytes = frame.Finish();
        c.Send(bytes, frame.Length());
    }

    CBsdDatagramSocketPort port;
    CUdpChannel channel{port};
    bool started = false;
    std::chrono::steady_clock::time_point origin;
    std::vector<uint32_t> codes;  // of every frame it received
};

class PeerAcrossNat : public ::testing::Test {
protected:
    void SetUp() override {
        m_textBinary = Binary("frontends/text/zq-text");
        m_hallBinary = Binary("tools/hall/zq-hall");
        if (m_textBinary.empty() || m_hallBinary.empty() || CServerProcess::BinaryPath().empty())
            GTEST_SKIP() << "build zq-text, zq-server and zq-hall and run with ZQ_BINARY_DIR set to the build folder";
        if (const std::string why = CNetNamespaces::Unavailable(); !why.empty())
            GTEST_SKIP() << "no network namespaces: " << why;
        for (Player* p : {&m_a, &m_b}) {
            p->id = m_server.AddUser(p->account, kPassword, p->nickname);
            ASSERT_NE(p->id, 0) << m_server.LastToolErrors();
        }
        ASSERT_TRUE(m_server.Befriend(m_a.id, m_b.id));
    }

    // The hosts, then zq-server on the public one (this thread stays there: it reads the server's counters).
    void Build(bool symmetricSecond) {
        ASSERT_TRUE(m_lab.Add({"pub", "nat1", "nat2", "c1", "c2", "lan"}));
        ASSERT_TRUE(m_lab.Run(Topology(symmetricSecond))) << m_lab.Errors();
        m_inPub = std::make_unique<CInNetNamespace>(m_lab.Name("pub"));
        ASSERT_TRUE(m_inPub->Entered());
        m_server.SetHost(kServerAddress);
        m_server.SetServeOptions({"--allow-plain-login"});  // a private test network: the halls sign in over plain HTTP
        ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    }

    // p's client and hall, both started on host `space`; returns once the caption shows p online.
    void LogIn(Player& p, const std::string& space) {
        const std::string http = "http://" + kServerAddress + ":" + std::to_string(m_server.HttpPort());
        p.program.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http + "/zqconfig\n");
        const std::map<std::string, std::string> env{{"ZQ_PROGRAM_FOLDER", p.program.Path()},
                                                     {"ZQ_RUNTIME_DIR", p.runtime.Path()},
                                                     {"XDG_CONFIG_HOME", p.home / "config"},
                                                     {"XDG_DATA_HOME", p.home / "data"},
                                                     {"ZQ_TIME_SCALE", std::to_string(kFastClock)}};
        CInNetNamespace in(m_lab.Name(space));
        ASSERT_TRUE(in.Entered());
        p.client = std::make_unique<CLineProcess>(m_textBinary, std::vector<std::string>{"--yes"}, env);
        ASSERT_TRUE(p.client->Started());
        ASSERT_TRUE(p.client->WaitForLine("window: hidden")) << p.client->Output();
        p.hall = std::make_unique<CLineProcess>(
            m_hallBinary, std::vector<std::string>{"--server", http, "--account", p.account, "--password", kPassword},
            env);
        ASSERT_TRUE(p.hall->WaitForLine("link up")) << p.hall->Output();
        ASSERT_TRUE(p.client->WaitForLine("caption: " + p.nickname + "（在线）")) << p.client->Output();
    }

    static bool WaitFriendOnline(Player& p, const Player& other) {
        if (!p.client->Write("tree")) return false;
        const std::string entry = other.nickname + "(" + other.Id() + ",online)";
        return p.client
            ->WaitForLine([&](const std::string& l) { return StartsWith(l, "tree: ") && Contains(l, entry); })
            .has_value();
    }

    // `from` says `text`; true once `to` shows it (at once, or after opening it from the queue).
    static bool Say(Player& from, Player& to, const std::string& text) {
        if (!from.client->Write("say " + to.Id() + " " + text)) return false;
        auto isLine = [&](const std::string& l) {
            return StartsWith(l, "chat-line: " + from.Id() + " ") && Contains(l, "| " + text + " {");
        };
        const std::optional<std::string> first = to.client->WaitForLine([&](const std::string& l) {
            return isLine(l) || (StartsWith(l, "tray: animate ") && Contains(l, "every 250 ms"));
        });
        if (!first) return false;
        if (isLine(*first)) return true;
        return to.client->Write("next") && to.client->WaitForLine(isLine).has_value();
    }

    // Once `b` shows a profile it asked for, the server has handled every frame b sent before it (b's
    // acknowledgement, when that went through the server).
    static bool ServerBarrier(Player& b, const Player& a) {
        return b.client->Write("view-profile " + a.Id()) && b.client->WaitForLineStarting("profile: ").has_value();
    }

    int64_t Relayed() const {
        auto stats = m_server.Stats();
        return stats.count("relayed") ? stats["relayed"] : -1;
    }

    // Lines from a to b until one passes the server by (bounded): the direct link is up.
    bool UntilDirect() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int n = 1; std::chrono::steady_clock::now() < end; ++n) {
            const int64_t before = Relayed();
            const std::string text = "try-" + std::to_string(n);
            if (!Say(m_a, m_b, text) || !ServerBarrier(m_b, m_a)) return false;
            if (Relayed() == before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // paces the attempts only
        }
        return false;
    }

    std::string Outputs() { return m_a.client->Output() + "\n----\n" + m_b.client->Output(); }

    // Declared first, so the namespaces go last, after every process in them.
    CNetNamespaces m_lab;
    std::unique_ptr<CInNetNamespace> m_inPub;
    std::string m_textBinary, m_hallBinary;
    CServerProcess m_server;
    Player m_a{"alice", "爱丽丝"};
    Player m_b{"bob", "鲍勃"};
};

TEST_F(PeerAcrossNat, EndpointIndependentNatsConnectDirectlyAndAHostOnTheLanCannotTakeTheLinkOver) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a, "c1"));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b, "c2"));
    ASSERT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();
    ASSERT_TRUE(UntilDirect()) << "every line went through the server\n" << Outputs();

    const int64_t relayed = Relayed();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Say(m_a, m_b, "a-to-b-" + std::to_string(i))) << Outputs();
        ASSERT_TRUE(Say(m_b, m_a, "b-to-a-" + std::to_string(i))) << Outputs();
    }
    ASSERT_TRUE(ServerBarrier(m_b, m_a) && ServerBarrier(m_a, m_b));
    EXPECT_EQ(Relayed(), relayed) << "the chat went over the direct link";

    // A host beside c1 learns the client's UDP ports (the probe sockets among them) and dials every one, from a
    // socket of its own each: it speaks for b, claims b's record with PeerHello, and waits for a's lines.
    const std::vector<int> ports = UdpPortsOf(m_a.client->Pid());
    ASSERT_GE(ports.size(), 2u) << "the main socket and at least one probe socket";
    std::vector<std::unique_ptr<Intruder>> intruders;
    for (int port : ports) {
        intruders.push_back(std::make_unique<Intruder>(m_lab.Name("lan")));
        ASSERT_TRUE(intruders.back()->started);
        intruders.back()->channel.OpenConnection("192.168.1.2", port);
    }
    Intruder::PumpAll(intruders, std::chrono::milliseconds(1000));
    int accepted = 0;
    for (auto& intruder : intruders) {
        for (const auto& c : intruder->channel.Connections()) {
            if (c->State() != kStateConnected) continue;
            ++accepted;
            InstantMessage forged{
                .m_senderId = m_b.id, .m_receiverId = m_a.id, .m_text = "forged-line", .m_sequence = 1};
            intruder->Send(*c, *forged.Encode());
            intruder->Send(*c, *PeerHello{m_b.id}.Encode());
        }
    }
    EXPECT_EQ(accepted, 1) << "only the main socket, whose connections belong to nobody, takes a connect";
    Intruder::PumpAll(intruders, std::chrono::milliseconds(1000));

    ASSERT_TRUE(Say(m_a, m_b, "after-the-intruder")) << Outputs();
    ASSERT_TRUE(Say(m_b, m_a, "still-bob")) << Outputs();
    ASSERT_TRUE(ServerBarrier(m_b, m_a) && ServerBarrier(m_a, m_b));
    EXPECT_EQ(Relayed(), relayed) << "still the direct link";
    Intruder::PumpAll(intruders, std::chrono::milliseconds(300));
    for (auto& intruder : intruders) {
        for (uint32_t code : intruder->codes) {
            EXPECT_NE(code, msgcode::kInstantMessage) << "a line reached the intruder";
            EXPECT_NE(code, msgcode::kPeerHello) << "the intruder was greeted";
        }
    }
    EXPECT_FALSE(Contains(m_a.client->Output(), "forged-line")) << m_a.client->Output();
}

TEST_F(PeerAcrossNat, BehindASymmetricNatLinesGoOverTheServerAndNoneIsLost) {
    ASSERT_NO_FATAL_FAILURE(Build(true));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_a, "c1"));
    ASSERT_NO_FATAL_FAILURE(LogIn(m_b, "c2"));
    ASSERT_TRUE(WaitFriendOnline(m_a, m_b)) << m_a.client->Output();

    // Long enough for both sides to probe, announce (timer 11 runs at 2 s) and dial each other in vain.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    int lines = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++lines;
        const int64_t before = Relayed();
        Player& from = lines % 2 ? m_a : m_b;
        Player& to = lines % 2 ? m_b : m_a;
        ASSERT_TRUE(Say(from, to, "line-" + std::to_string(lines))) << "line " << lines << " lost\n" << Outputs();
        ASSERT_TRUE(ServerBarrier(to, from));
        EXPECT_EQ(Relayed(), before + 2) << "the line and its acknowledgement through the server";
        std::this_thread::sleep_for(std::chrono::milliseconds(250));  // paces the lines only
    }
    EXPECT_GE(lines, 4);
}

}  // namespace
}  // namespace zq::test
