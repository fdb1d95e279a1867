#pragma once
// Strangers flooding zq-server without ever logging in, from many loopback source addresses (127.100.x.y):
// TCP links that send all of a 64 KB frame but its last byte and wait (reopened when the server drops them),
// UDP connects from every (source address, port) pair, and, on a few accepted UDP links per source, the
// pieces of a frame whose first piece never comes. One thread, beside the real clients.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zq::bench {

struct AttackOptions {
    uint32_t m_sources = 1000;
    uint32_t m_tcpPerSource = 5;
    uint32_t m_udpPorts = 300;            // UDP sockets; every source connects from each of them
    uint32_t m_pieceLinksPerSource = 2;   // accepted UDP links per source that are sent held pieces
    double m_datagramRate = 40'000;       // connects and pieces per second, together
    double m_tcpOpenRate = 2'000;         // TCP connects per second
    uint32_t m_maxTcp = UINT32_MAX;       // TCP links at most (descriptors)
};

// Cumulative; read while the flood runs.
struct AttackCounters {
    std::atomic<uint64_t> m_tcpOpened{0}, m_tcpConnectFailures{0}, m_tcpFilled{0}, m_tcpClosedByServer{0};
    std::atomic<uint64_t> m_udpConnects{0}, m_udpAccepts{0}, m_udpCloses{0}, m_piecesSent{0}, m_udpAcks{0};
    std::atomic<uint64_t> m_sendFailures{0}, m_connectCycles{0};
    std::atomic<uint32_t> m_tcpOpen{0};  // links open now
};

class CAttackFlood {
public:
    CAttackFlood() = default;
    ~CAttackFlood();
    CAttackFlood(const CAttackFlood&) = delete;
    CAttackFlood& operator=(const CAttackFlood&) = delete;

    // Opens the UDP sockets and the epoll set; empty on success, else what failed.
    std::string Open(const AttackOptions& options, uint16_t tcpPort, uint16_t udpPort);
    void Start();
    // Ends the thread and closes every socket (TCP links simply close; no UDP close is sent).
    void Stop();

    const AttackCounters& Counters() const { return m_counters; }
    uint32_t TcpLinks() const { return uint32_t(m_tcp.size()); }
    uint64_t UdpEndpoints() const { return uint64_t(m_options.m_sources) * m_options.m_udpPorts; }

private:
    struct TcpSlot {
        int m_fd = -1;
        uint32_t m_sent = 0;      // bytes of the partial frame written
        uint64_t m_reopenNs = 0;  // when a closed slot may connect again
        uint64_t m_openedNs = 0;
        bool m_connected = false;
    };
    struct PieceJob {
        uint32_t m_source = 0, m_port = 0, m_next = 1;
    };

    void Run();
    void OpenTcp(uint32_t slot, uint64_t now);
    void CloseTcp(uint32_t slot, uint64_t now, bool byServer);
    void OnTcp(uint32_t slot, uint32_t events, uint64_t now);
    void WriteTcp(uint32_t slot);
    void ReadUdp(uint32_t port);
    bool SendFrom(uint32_t port, uint32_t source, const uint8_t* bytes, size_t length);

    AttackOptions m_options;
    AttackCounters m_counters;
    uint16_t m_tcpPort = 0, m_udpPort = 0;
    int m_epoll = -1;
    std::vector<int> m_udp;  // by port index
    std::vector<TcpSlot> m_tcp;
    std::vector<PieceJob> m_pieces;
    std::vector<uint8_t> m_frame;  // the partial frame every TCP link sends
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace zq::bench
