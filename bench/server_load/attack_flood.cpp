#include "bench/server_load/attack_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bench/server_load/load_worker.h"
#include "bench/server_load/udp_endpoints.h"
#include "core/package.h"
#include "protocol/messages.h"
#include "protocol/reliable_link.h"

namespace zq::bench {

namespace {
constexpr uint64_t kUdpTag = uint64_t(1) << 40;
constexpr uint32_t kFrameLength = 64 * 1024;  // the largest frame the server takes; one byte never comes
constexpr uint32_t kHeldPieces = 399;         // pieces 1..399 of a frame whose piece 0 never comes
constexpr uint16_t kHeldPieceCount = uint16_t((kFrameLength + kPiecePayload - 1) / kPiecePayload);
constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kTcpConnectTimeoutNs = 3000 * kMs;

void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

CAttackFlood::~CAttackFlood() {
    Stop();
    for (TcpSlot& s : m_tcp)
        if (s.m_fd >= 0) close(s.m_fd);
    for (int fd : m_udp) close(fd);
    m_udp.clear();
    if (m_epoll >= 0) close(m_epoll);
    m_epoll = -1;
}

std::string CAttackFlood::Open(const AttackOptions& options, uint16_t tcpPort, uint16_t udpPort) {
    m_options = options;
    m_tcpPort = tcpPort;
    m_udpPort = udpPort;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return std::string("epoll_create1: ") + strerror(errno);
    for (uint32_t p = 0; p < options.m_udpPorts; ++p) {
        const int fd = OpenPktinfoSocket(0);
        if (fd < 0) return std::string("attack UDP socket: ") + strerror(errno);
        // Replies are only counted: small buffers, so hundreds of sockets cannot pin much kernel memory.
        const int bytes = 256 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        m_udp.push_back(fd);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kUdpTag | p;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) return std::string("epoll_ctl: ") + strerror(errno);
    }
    m_tcp.resize(std::min<size_t>(size_t(options.m_sources) * options.m_tcpPerSource, options.m_maxTcp));
    // A LoginRequest header announcing 64 KB, then body bytes up to one short of that.
    m_frame.assign(kFrameLength - 1, 0x5A);
    StoreLe32(m_frame.data(), kFrameLength);
    StoreLe32(m_frame.data() + 4, msgcode::kLoginRequest);
    m_frame[8] = 0;
    return {};
}

void CAttackFlood::Start() {
    m_stop.store(false);
    m_thread = std::thread([this] { Run(); });
}

void CAttackFlood::Stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    for (uint32_t i = 0; i < m_tcp.size(); ++i)
        if (m_tcp[i].m_fd >= 0) CloseTcp(i, SteadyNs(), false);
}

void CAttackFlood::OpenTcp(uint32_t slot, uint64_t now) {
    TcpSlot& s = m_tcp[slot];
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_counters.m_tcpConnectFailures.fetch_add(1, std::memory_order_relaxed);
        s.m_reopenNs = now + 1000 * kMs;
        return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(AttackSourceAddress(slot % m_options.m_sources));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(m_tcpPort);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
        close(fd);
        m_counters.m_tcpConnectFailures.fetch_add(1, std::memory_order_relaxed);
        s.m_reopenNs = now + 1000 * kMs;
        return;
    }
    s.m_fd = fd;
    s.m_sent = 0;
    s.m_connected = false;
    s.m_openedNs = now;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    ev.data.u64 = slot;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    m_counters.m_tcpOpened.fetch_add(1, std::memory_order_relaxed);
    m_counters.m_tcpOpen.fetch_add(1, std::memory_order_relaxed);
}

void CAttackFlood::CloseTcp(uint32_t slot, uint64_t now, bool byServer) {
    TcpSlot& s = m_tcp[slot];
    if (s.m_fd < 0) return;
    close(s.m_fd);
    s.m_fd = -1;
    m_counters.m_tcpOpen.fetch_sub(1, std::memory_order_relaxed);
    if (byServer) m_counters.m_tcpClosedByServer.fetch_add(1, std::memory_order_relaxed);
    // A flood comes straight back; one refused at once waits a little longer, so it does not spin.
    s.m_reopenNs = now + (now - s.m_openedNs > 1000 * kMs ? 200 * kMs : 1000 * kMs);
}

void CAttackFlood::WriteTcp(uint32_t slot) {
    TcpSlot& s = m_tcp[slot];
    while (s.m_sent < m_frame.size()) {
        const ssize_t n =
            send(s.m_fd, m_frame.data() + s.m_sent, m_frame.size() - s.m_sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // full (EPOLLOUT comes again) or broken (the read side sees it)
        s.m_sent += uint32_t(n);
    }
    m_counters.m_tcpFilled.fetch_add(1, std::memory_order_relaxed);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.u64 = slot;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, s.m_fd, &ev);
}

void CAttackFlood::OnTcp(uint32_t slot, uint32_t events, uint64_t now) {
    TcpSlot& s = m_tcp[slot];
    if (s.m_fd < 0) return;
    if (!s.m_connected) {
        int error = 0;
        socklen_t len = sizeof error;
        getsockopt(s.m_fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0 || (events & (EPOLLERR | EPOLLHUP))) {
            m_counters.m_tcpConnectFailures.fetch_add(1, std::memory_order_relaxed);
            CloseTcp(slot, now, false);
            return;
        }
        if (!(events & EPOLLOUT)) return;
        s.m_connected = true;
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = recv(s.m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            CloseTcp(slot, now, true);
            return;
        }
    }
    if (events & EPOLLOUT) WriteTcp(slot);
}

bool CAttackFlood::SendFrom(uint32_t port, uint32_t source, const uint8_t* bytes, size_t length) {
    if (SendFromAddress(m_udp[port], source, INADDR_LOOPBACK, m_udpPort, bytes, length, MSG_DONTWAIT) ==
        ssize_t(length))
        return true;
    m_counters.m_sendFailures.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void CAttackFlood::ReadUdp(uint32_t port) {
    uint8_t buffer[2048];
    for (int i = 0; i < 256; ++i) {
        sockaddr_in from{};
        uint32_t destination = 0;
        const ssize_t n = ReceiveAt(m_udp[port], buffer, sizeof buffer, from, destination, MSG_DONTWAIT);
        if (n < 0) return;
        if (size_t(n) < kDatagramHeaderSize) continue;
        switch (ReadDatagramHeader(buffer).type) {
            case kDatagramAccept: {
                m_counters.m_udpAccepts.fetch_add(1, std::memory_order_relaxed);
                const int64_t source = AttackIndexFromAddress(destination);
                if (source >= 0 && source < int64_t(m_options.m_sources) && port < m_options.m_pieceLinksPerSource)
                    m_pieces.push_back({uint32_t(source), port, 1});
                break;
            }
            case kDatagramClose:
                m_counters.m_udpCloses.fetch_add(1, std::memory_order_relaxed);
                break;
            case kDatagramAck:
                m_counters.m_udpAcks.fetch_add(1, std::memory_order_relaxed);
                break;
            default:
                break;
        }
    }
}

void CAttackFlood::Run() {
    epoll_event events[512];
    uint64_t last = SteadyNs();
    double datagramTokens = 0, tcpTokens = 0;
    uint32_t nextSource = 0, nextPort = 0;  // the connect cycle: every source on one port, then the next port
    size_t tcpScan = 0;
    uint8_t connect[kDatagramHeaderSize];
    WriteDatagramHeader(connect, {kDatagramConnect, 0, 0, 0});
    uint8_t piece[kMaxDataDatagram];
    std::memset(piece, 0xA5, sizeof piece);
    while (!m_stop.load(std::memory_order_relaxed)) {
        const int n = epoll_wait(m_epoll, events, 512, 1);
        const uint64_t now = SteadyNs();
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag & kUdpTag) {
                ReadUdp(uint32_t(tag & 0xFFFFFFFF));
            } else {
                OnTcp(uint32_t(tag), events[i].events, now);
            }
        }
        const double dt = double(now - last) / 1e9;
        last = now;
        datagramTokens = std::min(datagramTokens + m_options.m_datagramRate * dt, m_options.m_datagramRate * 0.01 + 1);
        tcpTokens = std::min(tcpTokens + m_options.m_tcpOpenRate * dt, m_options.m_tcpOpenRate * 0.01 + 1);

        // TCP: (re)open what is due, and give up connects the server never completes.
        for (size_t scanned = 0; scanned < std::min<size_t>(m_tcp.size(), 4096) && tcpTokens >= 1; ++scanned) {
            const uint32_t slot = uint32_t(tcpScan);
            tcpScan = (tcpScan + 1) % m_tcp.size();
            TcpSlot& s = m_tcp[slot];
            if (s.m_fd < 0 && now >= s.m_reopenNs) {
                OpenTcp(slot, now);
                tcpTokens -= 1;
            } else if (s.m_fd >= 0 && !s.m_connected && now - s.m_openedNs > kTcpConnectTimeoutNs) {
                m_counters.m_tcpConnectFailures.fetch_add(1, std::memory_order_relaxed);
                CloseTcp(slot, now, false);
            }
        }

        // UDP: held pieces first, for links just accepted, then the connect cycle.
        while (datagramTokens >= 1 && !m_pieces.empty()) {
            PieceJob& job = m_pieces.back();
            WriteDatagramHeader(piece, {kDatagramData, job.m_next, uint32_t(kPiecePayload), kHeldPieceCount});
            if (SendFrom(job.m_port, AttackSourceAddress(job.m_source), piece, sizeof piece))
                m_counters.m_piecesSent.fetch_add(1, std::memory_order_relaxed);
            datagramTokens -= 1;
            if (++job.m_next > kHeldPieces) m_pieces.pop_back();
        }
        while (datagramTokens >= 1 && !m_udp.empty()) {
            if (SendFrom(nextPort, AttackSourceAddress(nextSource), connect, sizeof connect))
                m_counters.m_udpConnects.fetch_add(1, std::memory_order_relaxed);
            datagramTokens -= 1;
            if (++nextSource == m_options.m_sources) {
                nextSource = 0;
                if (++nextPort == m_udp.size()) {
                    nextPort = 0;
                    m_counters.m_connectCycles.fetch_add(1, std::memory_order_relaxed);
                }
            }
        }
    }
}

}  // namespace zq::bench
