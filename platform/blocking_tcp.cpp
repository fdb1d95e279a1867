/*
 * Makes a TCP connection and moves bytes over it with system calls on one descriptor, m_fd, which
 * is -1 while none is open. Create comes first, then an optional Bind, then Connect, SendAll and
 * Receive; ResolveIPv4 can supply the address. Wait applies the time-out to connecting and
 * receiving, and failed socket calls leave their errno in m_lastError.
 */
#include "platform/blocking_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zq {

namespace {

// Waits for the event; false with errno set (ETIMEDOUT when the time ran out).
bool Wait(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        // Also true when poll reports an error or hang-up; the caller's next call on the socket
        // finds out which.
        if (r > 0) return true;
        if (r == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool CBlockingTcp::ResolveIPv4(const std::string& host, uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(list);
    return true;
}

bool CBlockingTcp::Create() {
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_lastError = m_fd < 0 ? errno : 0;
    return m_fd >= 0;
}

bool CBlockingTcp::Bind(uint32_t address) {
    if (m_fd < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    const bool ok = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    m_lastError = ok ? 0 : errno;
    return ok;
}

bool CBlockingTcp::Connect(uint32_t address, int port, int timeoutMs) {
    if (m_fd < 0) return false;
    // Checked before the cast to uint16_t, which would turn 65536 into port 0.
    if (port <= 0 || port > 65535) {
        m_lastError = EINVAL;
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = address;
    // Non-blocking only while connecting, so the time-out holds.
    const int flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            err = 0;
            if (!Wait(m_fd, POLLOUT, timeoutMs)) {
                err = errno;
            } else {
                // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for
                // connected.
                socklen_t len = sizeof err;
                if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
    }
    ::fcntl(m_fd, F_SETFL, flags);
    m_lastError = err;
    return err == 0;
}

bool CBlockingTcp::SendAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // send may take only part of the data, so the loop goes on with the rest. With
        // MSG_NOSIGNAL a closed peer gives EPIPE instead of a SIGPIPE.
        const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_lastError = errno;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

long CBlockingTcp::Receive(void* buffer, size_t size, int timeoutMs) {
    if (m_fd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    // A negative time-out would make poll wait forever; as 0 it only tests for data.
    if (!Wait(m_fd, POLLIN, timeoutMs < 0 ? 0 : timeoutMs)) {
        m_lastError = errno;
        return -1;
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        m_lastError = errno;
        return -1;
    }
}

void CBlockingTcp::Close() {
    if (m_fd >= 0) ::close(m_fd);
    // Makes a second Close harmless, including the destructor's; m_lastError stays readable.
    m_fd = -1;
}

}  // namespace zq
