/*
 * Sends and receives exact UDP datagrams over one non-blocking IPv4 socket, which the constructor
 * binds to a loopback port chosen by the kernel. Receive takes one datagram from the socket's
 * queue, and ReceiveAll repeats it until nothing is waiting.
 */
#include "support/raw_udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zq::test {

CRawUdpSocket::CRawUdpSocket() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) throw std::runtime_error("socket");
    // 4 << 20 is 4194304 bytes, requested for each direction; the kernel may grant less, and the
    // result is not checked.
    const int size = 4 << 20;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) throw std::runtime_error("bind");
    socklen_t length = sizeof local;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

CRawUdpSocket::~CRawUdpSocket() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CRawUdpSocket::SendTo(int port, const void* bytes, size_t length, const std::string& address) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    // True only if the whole datagram was accepted for sending; a full send buffer gives false at
    // once instead of blocking.
    return ::sendto(m_fd, bytes, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(length);
}

std::optional<CRawUdpSocket::Datagram> CRawUdpSocket::Receive() {
    Datagram d;
    d.bytes.resize(65536);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    // An empty queue and a real error look the same here. A datagram of length 0 is still
    // returned, with empty bytes.
    if (n < 0) return std::nullopt;
    d.bytes.resize(size_t(n));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    d.address = text;
    d.port = ntohs(from.sin_port);
    return d;
}

std::vector<CRawUdpSocket::Datagram> CRawUdpSocket::ReceiveAll() {
    std::vector<Datagram> all;
    while (auto d = Receive()) all.push_back(std::move(*d));
    return all;
}

}  // namespace zq::test
