#include "platform/bsd_datagram_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zq {

namespace {
// A burst of up to 500 pieces must fit the queue while the other side reads 101 per poll.
constexpr int kReceiveBufferBytes = 1 << 20;
}  // namespace

DatagramSocket CBsdDatagramSocketPort::Open(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kNoSocket;
    const int size = kReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);  // best effort: the system may cap it
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

bool CBsdDatagramSocketPort::SendTo(DatagramSocket socket, const uint8_t* bytes, size_t length,
                                    const std::string& address, int port) {
    if (socket < 0 || port < 0 || port > 65535) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    ssize_t sent;
    do {
        sent = ::sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(length);
}

bool CBsdDatagramSocketPort::Waiting(DatagramSocket socket) {
    if (socket < 0) return false;
    Pending& p = m_pending[socket];
    if (p.waiting) return true;
    // Room for anything the channel accepts and enough to tell an overlong datagram by its length.
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t n;
    do {
        // MSG_TRUNC reports the full length of a datagram longer than the buffer, so the caller can refuse it.
        n = ::recvfrom(socket, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                       &fromLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // A pending error (an ICMP report) was consumed by this read; something else may wait behind it.
        return errno != EAGAIN && errno != EWOULDBLOCK && Waiting(socket);
    }
    if (from.sin_family != AF_INET) return Waiting(socket);
    p.waiting = true;
    p.length = long(n);
    p.bytes.assign(buffer, buffer + std::min<size_t>(size_t(n), sizeof buffer));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    p.address = text;
    p.port = ntohs(from.sin_port);
    return true;
}

long CBsdDatagramSocketPort::Read(DatagramSocket socket, uint8_t* buffer, size_t capacity, std::string& address,
                                  int& port) {
    if (!Waiting(socket)) return -1;
    Pending& p = m_pending[socket];
    const size_t n = std::min(capacity, p.bytes.size());
    std::copy(p.bytes.begin(), p.bytes.begin() + long(n), buffer);
    address = p.address;
    port = p.port;
    p.waiting = false;
    return p.length;
}

int CBsdDatagramSocketPort::LocalPort(DatagramSocket socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

void CBsdDatagramSocketPort::Close(DatagramSocket socket) {
    m_pending.erase(socket);
    if (socket >= 0) ::close(socket);
}

CBsdDatagramSocketPort& CBsdDatagramSocketPort::Instance() {
    static CBsdDatagramSocketPort port;
    return port;
}

}  // namespace zq
