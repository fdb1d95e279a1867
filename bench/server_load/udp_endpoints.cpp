#include "bench/server_load/udp_endpoints.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zq::bench {

ssize_t SendFromAddress(int fd, uint32_t source, uint32_t destination, uint16_t port, const void* bytes, size_t length,
                        int flags) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(destination);
    iovec iov{const_cast<void*>(bytes), length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = IPPROTO_IP;
    cm->cmsg_type = IP_PKTINFO;
    cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(source);
    std::memcpy(CMSG_DATA(cm), &info, sizeof info);
    return sendmsg(fd, &msg, flags);
}

ssize_t ReceiveAt(int fd, void* buffer, size_t size, sockaddr_in& from, uint32_t& destination, int flags) {
    iovec iov{buffer, size};
    alignas(cmsghdr) char control[256];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, flags);
    destination = 0;
    if (n < 0) return n;
    for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level == IPPROTO_IP && cm->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(cm), sizeof info);
            destination = ntohl(info.ipi_addr.s_addr);
        }
    }
    return n;
}

namespace {
// 256 third octets times 254 last octets gives 65024 clients for each second octet.
constexpr uint32_t kPerSecondOctet = 256 * 254;
constexpr uint32_t kFirstSecondOctet = 10;

void SetBuffer(int fd, int option, int forced, int bytes) {
    // As root the forced variant passes the system maximum; otherwise take what is allowed.
    if (setsockopt(fd, SOL_SOCKET, forced, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
}

bool SendFrom(int fd, uint32_t source, uint32_t destination, uint16_t port, const char* text) {
    return SendFromAddress(fd, source, destination, port, text, strlen(text), 0) == ssize_t(strlen(text));
}

// Receives one datagram (waiting up to 1 s); fills source and destination addresses.
bool ReceiveOne(int fd, uint32_t& source, uint32_t& destination, std::string& text) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return false;
    char buffer[256];
    sockaddr_in from{};
    const ssize_t n = ReceiveAt(fd, buffer, sizeof buffer, from, destination, 0);
    if (n < 0) return false;
    text.assign(buffer, size_t(n));
    source = ntohl(from.sin_addr.s_addr);
    return true;
}
}  // namespace

uint32_t ClientSourceAddress(uint32_t index) {
    const uint32_t a = kFirstSecondOctet + index / kPerSecondOctet;
    const uint32_t b = (index / 254) % 256;
    const uint32_t c = 1 + index % 254;
    return 127u << 24 | a << 16 | b << 8 | c;
}

int64_t ClientIndexFromAddress(uint32_t address) {
    if (address >> 24 != 127) return -1;
    const uint32_t a = (address >> 16) & 0xFF, b = (address >> 8) & 0xFF, c = address & 0xFF;
    if (a < kFirstSecondOctet || c < 1 || c > 254) return -1;
    return int64_t(a - kFirstSecondOctet) * kPerSecondOctet + int64_t(b) * 254 + (c - 1);
}

uint32_t TcpSourceAddress(uint32_t index) {
    const uint32_t i = index % (256 * 254);
    return 127u << 24 | 1u << 16 | (i / 254) << 8 | (1 + i % 254);
}

uint32_t AttackSourceAddress(uint32_t index) {
    const uint32_t i = index % (256 * 254);
    return 127u << 24 | 100u << 16 | (i / 254) << 8 | (1 + i % 254);
}

int64_t AttackIndexFromAddress(uint32_t address) {
    if (address >> 16 != (127u << 8 | 100u)) return -1;
    const uint32_t b = (address >> 8) & 0xFF, c = address & 0xFF;
    if (c < 1 || c > 254) return -1;
    return int64_t(b) * 254 + (c - 1);
}

std::string AddressText(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Returns a non-blocking socket the caller must close, or -1 with errno set. Port 0 lets the
// kernel choose; LocalPort then tells which one.
int OpenPktinfoSocket(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    SetBuffer(fd, SO_RCVBUF, SO_RCVBUFFORCE, 64 << 20);
    SetBuffer(fd, SO_SNDBUF, SO_SNDBUFFORCE, 16 << 20);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // close may overwrite errno, and callers report the reason bind failed.
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

uint16_t LocalPort(int fd) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
    return ntohs(local.sin_port);
}

std::string CheckPktinfoRouting() {
    const int fd = OpenPktinfoSocket(0);
    if (fd < 0) return std::string("cannot open a UDP socket: ") + strerror(errno);
    const uint16_t port = LocalPort(fd);
    std::string error;
    uint32_t source = 0, destination = 0;
    std::string text;
    const uint32_t a = 127u << 24 | 3 << 8 | 4;  // 127.0.3.4
    const uint32_t b = 127u << 24 | 5 << 8 | 6;  // 127.0.5.6
    const uint32_t client = ClientSourceAddress(70000);
    if (!SendFrom(fd, a, 127u << 24 | 1, port, "one")) {
        error = std::string("sendmsg with IP_PKTINFO source 127.0.3.4 failed: ") + strerror(errno);
    } else if (!ReceiveOne(fd, source, destination, text) || text != "one") {
        error = "the datagram sent from 127.0.3.4 to our own socket never came back";
    } else if (source != a) {
        error = "the source address 127.0.3.4 was not kept (arrived as " + AddressText(source) + ")";
    } else if (!SendFrom(fd, client, b, port, "two")) {
        error = std::string("sendmsg to 127.0.5.6 failed: ") + strerror(errno);
    } else if (!ReceiveOne(fd, source, destination, text) || text != "two") {
        error = "a datagram to 127.0.5.6 was not received on the 0.0.0.0 socket";
    } else if (destination != b || source != client) {
        error = "IP_PKTINFO reported destination " + AddressText(destination) + " source " + AddressText(source) +
                ", wanted 127.0.5.6 and " + AddressText(client);
    }
    close(fd);
    return error;
}

}  // namespace zq::bench
