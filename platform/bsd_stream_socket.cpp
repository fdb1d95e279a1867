/*
 * Offers Winsock-style socket events and error numbers on top of POSIX stream sockets. Handles
 * lead to entries in m_sockets; the flags of an entry decide through UpdateWatch what the loop
 * watches, and the loop calls back into OnReady, which turns readiness into connect, read, write
 * and close events. Read and write events are one-shot: Receive re-arms the first, a Send that
 * finds no room the second. The calls ending in Within work on the same entries but wait in place
 * up to a deadline. Code that changes a flag UpdateWatch reads has to call it afterwards, or the
 * loop goes on watching for the old state.
 */
#include "platform/bsd_stream_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace zq {

namespace {

using Clock = std::chrono::steady_clock;

// Endpoints hold address and port in host byte order; the swap to network order happens here.
sockaddr_in ToSockaddr(Ipv4Endpoint peer) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(peer.address);
    sa.sin_port = htons(peer.port);
    return sa;
}

// Waits for `events` until the deadline; false with errno set (ETIMEDOUT when it passed).
bool WaitUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Recomputing the rest each round keeps interrupted polls from extending the deadline.
        // Rounding up matters for the last fraction: 0.4 ms left becomes 1, where cutting it to 0
        // would report the time-out early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, left > 0 ? int(left) : 0);
        if (r > 0) return true;
        if (r == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

}  // namespace

int CBsdStreamSocket::WsaError(int errnoValue) {
    // The one place where errno values become the Winsock numbers the core talks in.
    switch (errnoValue) {
        case 0:
            return 0;
        case EINTR:
            return kWsaInterrupted;
        case EBADF:
            return 10009;
        case EACCES:
            return 10013;
        case EFAULT:
            return 10014;
        case EINVAL:
            return kWsaInvalidArgument;
        case EMFILE:
            return 10024;
        case EAGAIN:
            return kWsaWouldBlock;
#if EWOULDBLOCK != EAGAIN
        // Compiled only where the two values differ; where they are equal this would be a
        // duplicate case label.
        case EWOULDBLOCK:
            return kWsaWouldBlock;
#endif
        case EINPROGRESS:
            return kWsaWouldBlock;  // a non-blocking connect under way, as Winsock says it
        case EALREADY:
            return 10037;
        case ENOTSOCK:
            return kWsaNotSocket;
        case EDESTADDRREQ:
            return 10039;
        case EMSGSIZE:
            return 10040;
        case EPROTOTYPE:
            return 10041;
        case ENOPROTOOPT:
            return 10042;
        case EPROTONOSUPPORT:
            return 10043;
        case EOPNOTSUPP:
            return 10045;
        case EAFNOSUPPORT:
            return 10047;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ENETRESET:
            return 10052;
        case ECONNABORTED:
            return kWsaConnAborted;
        case ECONNRESET:
            return kWsaConnReset;
        case EPIPE:
            return 10058;  // sending after the connection went down: Winsock's "shut down"
        case ENOBUFS:
            return 10055;
        case EISCONN:
            return 10056;
        case ENOTCONN:
            return kWsaNotConnected;
        case ESHUTDOWN:
            return 10058;
        case ETIMEDOUT:
            return kWsaTimedOut;
        case ECONNREFUSED:
            return kWsaConnRefused;
        case EHOSTDOWN:
            return 10064;
        case EHOSTUNREACH:
            return 10065;
        // An errno without an entry still has to come out as a nonzero number, since 0 means
        // success.
        default:
            return kWsaInvalidArgument;
    }
}

CBsdStreamSocket::~CBsdStreamSocket() {
    for (auto& [handle, e] : m_sockets) {
        // The loop lets go of the descriptor before it is closed, because the system may give the
        // same number to the next file opened.
        m_loop.UnwatchFd(e.fd);
        ::close(e.fd);
    }
}

// The pointer lasts only while the entry exists, so it has to be looked up again after an event
// handler has run, as that may close the socket.
CBsdStreamSocket::Entry* CBsdStreamSocket::Find(SocketHandle socket) {
    auto it = m_sockets.find(socket);
    return it == m_sockets.end() ? nullptr : &it->second;
}

int CBsdStreamSocket::FdOf(SocketHandle socket) const {
    auto it = m_sockets.find(socket);
    return it == m_sockets.end() ? -1 : it->second.fd;
}

SocketHandle CBsdStreamSocket::CreateSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = WsaError(errno);
        return kInvalidSocket;
    }
    // The handle is a running number separate from the descriptor, so a stale handle does not
    // reach a newer socket that was given the same descriptor number.
    const SocketHandle handle = m_next++;
    m_sockets[handle].fd = fd;
    return handle;
}

bool CBsdStreamSocket::SelectEvents(SocketHandle socket, int mask, EventFn onEvent) {
    Entry* e = Find(socket);
    if (!e) return Refuse(kWsaNotSocket);
    // Asking for events makes the socket non-blocking, as a Winsock async select does. A mask of 0
    // ends the events but leaves the mode alone; going back to blocking calls takes SetBlocking.
    if (mask != 0 && e->blocking) {
        if (::fcntl(e->fd, F_SETFL, ::fcntl(e->fd, F_GETFL) | O_NONBLOCK) < 0) return Refuse(WsaError(errno));
        e->blocking = false;
    }
    e->mask = mask;
    e->onEvent = mask != 0 ? std::move(onEvent) : EventFn();
    // A new registration reports what is already true, as a fresh async select does.
    e->readArmed = true;
    e->writeArmed = (mask & kFdWrite) != 0;
    UpdateWatch(socket, *e);
    return true;
}

bool CBsdStreamSocket::SetBlocking(SocketHandle socket, bool blocking) {
    Entry* e = Find(socket);
    if (!e) return Refuse(kWsaNotSocket);
    const int flags = ::fcntl(e->fd, F_GETFL);
    if (::fcntl(e->fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0)
        return Refuse(WsaError(errno));
    e->blocking = blocking;
    return true;
}

bool CBsdStreamSocket::SetReceiveTimeout(SocketHandle socket, uint32_t ms) {
    Entry* e = Find(socket);
    if (!e) return Refuse(kWsaNotSocket);
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 µs. Zero in both fields means no time-out to the kernel. When
    // the time runs out, recv fails with EAGAIN, which Receive reports as kWsaTimedOut on a
    // blocking socket.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (::setsockopt(e->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0) return Refuse(WsaError(errno));
    return true;
}

// On a non-blocking socket, false with kWsaWouldBlock means the attempt is under way; its outcome
// arrives later as kFdConnect through OnReady. A blocking socket has its result on return and gets
// no connect event.
bool CBsdStreamSocket::Connect(SocketHandle socket, Ipv4Endpoint peer) {
    Entry* e = Find(socket);
    if (!e) return Refuse(kWsaNotSocket);
    const sockaddr_in sa = ToSockaddr(peer);
    if (::connect(e->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
        if (e->blocking) {
            e->connected = true;
        } else {
            e->connecting = true;  // finished at once; the connect event still follows
        }
        UpdateWatch(socket, *e);
        return true;
    }
    const int err = errno;
    if (err == EINPROGRESS && !e->blocking) {
        e->connecting = true;
        UpdateWatch(socket, *e);
        return Refuse(kWsaWouldBlock);
    }
    return Refuse(WsaError(err));
}

int CBsdStreamSocket::Send(SocketHandle socket, const void* data, size_t length) {
    Entry* e = Find(socket);
    if (!e) return Fail(kWsaNotSocket);
    // An error that ended the connection sticks: once broken is nonzero, later calls fail with it
    // and do not touch the descriptor.
    if (e->broken) return Fail(e->broken);
    ssize_t n;
    do {
        n = ::send(e->fd, data, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return int(n);
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        // A blocking socket reports no room only after a time-out set on it has run out, hence the
        // different error.
        if (e->blocking) return Fail(kWsaTimedOut);
        e->writeArmed = true;  // writable is reported once room opens up
        UpdateWatch(socket, *e);
        return Fail(kWsaWouldBlock);
    }
    return Fail(WsaError(err));
}

int CBsdStreamSocket::Receive(SocketHandle socket, void* buffer, size_t length) {
    Entry* e = Find(socket);
    if (!e) return Fail(kWsaNotSocket);
    if (e->broken) return Fail(e->broken);
    ssize_t n;
    do {
        n = ::recv(e->fd, buffer, length, 0);
    } while (n < 0 && errno == EINTR);
    // errno is saved at once because UpdateWatch calls into the loop, which may change it. The
    // value means something only when n is negative.
    const int err = errno;
    // OnReady disarms readable before it reports it. Re-arming here, whatever recv returned, gives
    // one new read event per Receive while data remains.
    if (!e->readArmed) {
        e->readArmed = true;
        UpdateWatch(socket, *e);
    }
    // The reset was noticed while the connect finished, and reading SO_ERROR cleared it in the
    // kernel. Data received before it is delivered first; at the end of the stream the reset is
    // reported in place of an orderly 0.
    if (n == 0 && e->lateReset) e->broken = e->lateReset;
    if (e->broken) return Fail(e->broken);
    if (n >= 0) return int(n);
    if (err == EAGAIN || err == EWOULDBLOCK) return Fail(e->blocking ? kWsaTimedOut : kWsaWouldBlock);
    return Fail(WsaError(err));
}

bool CBsdStreamSocket::ConnectWithin(SocketHandle socket, Ipv4Endpoint peer, uint32_t ms) {
    Entry* e = Find(socket);
    if (!e) return Refuse(kWsaNotSocket);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Non-blocking only while connecting, so the bound holds.
    const int flags = ::fcntl(e->fd, F_GETFL);
    if (!(flags & O_NONBLOCK)) ::fcntl(e->fd, F_SETFL, flags | O_NONBLOCK);
    const sockaddr_in sa = ToSockaddr(peer);
    int err = 0;
    if (::connect(e->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            err = 0;
            socklen_t len = sizeof err;
            // A failed wait skips getsockopt and leaves the reason in errno. Otherwise getsockopt
            // stores the result of the connect in err, where 0 means connected.
            if (!WaitUntil(e->fd, POLLOUT, deadline) || ::getsockopt(e->fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
                err = errno;
        }
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(e->fd, F_SETFL, flags);
    if (err != 0) return Refuse(WsaError(err));
    e->connected = true;
    // The result is returned directly, so no connect event follows; this only starts the watch for
    // events already selected.
    UpdateWatch(socket, *e);
    return true;
}

bool CBsdStreamSocket::SendWithin(SocketHandle socket, const void* data, size_t length, uint32_t ms) {
    Entry* e = Find(socket);
    if (!e) return Refuse(kWsaNotSocket);
    if (e->broken) return Refuse(e->broken);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // MSG_DONTWAIT makes just this call non-blocking, so the deadline holds on a blocking
        // socket too without changing its mode.
        const ssize_t n = ::send(e->fd, p, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            length -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline covers the whole buffer, not each piece. A false return does not mean
            // that nothing went out: bytes the kernel accepted earlier stay sent.
            if (!WaitUntil(e->fd, POLLOUT, deadline)) return Refuse(WsaError(errno));
            continue;
        }
        return Refuse(WsaError(n < 0 ? errno : EPIPE));
    }
    return true;
}

// Returns as soon as `least` bytes are in, though each read accepts up to `most`: with 10 and 100,
// pieces of 4 and 30 bytes give 34. A result below `least` means the peer ended the stream, or
// that `most` was the smaller bound. A time-out is a failure even if some bytes have arrived.
int CBsdStreamSocket::ReceiveWithin(SocketHandle socket, void* buffer, size_t least, size_t most, uint32_t ms) {
    Entry* e = Find(socket);
    if (!e) return Fail(kWsaNotSocket);
    if (e->broken) return Fail(e->broken);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    char* out = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < least && got < most) {
        const ssize_t n = ::recv(e->fd, out + got, most - got, MSG_DONTWAIT);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n == 0) break;  // the peer ended the stream
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(WsaError(errno));
        if (!WaitUntil(e->fd, POLLIN, deadline)) return Fail(WsaError(errno));
    }
    return int(got);
}

// Reads up to and including the marker `end` and leaves what follows in the kernel for the next
// call. It also returns a count when the peer closes or `most` is reached, so the caller has to
// check whether the marker is there.
int CBsdStreamSocket::ReceiveThroughWithin(SocketHandle socket, void* buffer, size_t most, const std::string& end,
                                           uint32_t ms) {
    Entry* e = Find(socket);
    if (!e) return Fail(kWsaNotSocket);
    if (e->broken) return Fail(e->broken);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    char* out = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < most) {
        // Look first, then take only what belongs to this answer.
        const ssize_t n = ::recv(e->fd, out + got, most - got, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(WsaError(errno));
            if (!WaitUntil(e->fd, POLLIN, deadline)) return Fail(WsaError(errno));
            continue;
        }
        // The marker may straddle two reads, so the search steps back by its length less one: with
        // a 4-byte marker and 10 bytes taken it starts at 7. Starting at 0 for small counts keeps
        // the subtraction from wrapping around.
        const size_t from = end.empty() || got < end.size() - 1 ? 0 : got - (end.size() - 1);
        const std::string_view seen(out, got + size_t(n));
        const size_t at = end.empty() ? std::string_view::npos : seen.find(end, from);
        // Takes only through the marker: with got 10, a peek of 20 bytes and a 4-byte marker at
        // 12, take is 12 + 4 - 10 = 6. An empty marker is never found, so everything peeked is
        // taken.
        const size_t take = at == std::string_view::npos ? size_t(n) : at + end.size() - got;
        ssize_t taken;
        do {
            taken = ::recv(e->fd, out + got, take, MSG_DONTWAIT);
        } while (taken < 0 && errno == EINTR);
        if (taken <= 0) return taken == 0 ? int(got) : Fail(WsaError(errno));
        got += size_t(taken);
        // A read shorter than asked goes round again and finds the rest of the marker.
        if (at != std::string_view::npos && size_t(taken) == take) break;
    }
    return int(got);
}

void CBsdStreamSocket::Close(SocketHandle socket) {
    auto it = m_sockets.find(socket);
    if (it == m_sockets.end()) return;
    const int fd = it->second.fd;
    // The entry goes first, so a late callback for this handle finds nothing in OnReady; the
    // descriptor was copied out because erasing destroys the entry.
    m_sockets.erase(it);
    m_loop.UnwatchFd(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

bool CBsdStreamSocket::ResolveIPv4(const std::string& host, uint32_t& address) {
    in_addr a{};
    // Numeric addresses are settled here without a name lookup. Both paths return host byte order,
    // as ToSockaddr expects.
    if (::inet_aton(host.c_str(), &a) != 0) {
        address = ntohl(a.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    return true;
}

void CBsdStreamSocket::UpdateWatch(SocketHandle socket, Entry& e) {
    bool read = false;
    bool write = false;
    if (!e.ended) {
        if (e.connecting) {
            // While connecting only writability counts, since that is how the kernel signals the
            // end of the attempt.
            write = (e.mask & kFdConnect) != 0;
        } else if (e.connected) {
            // While readable is disarmed only a Receive brings news; a close shows itself then.
            read = (e.mask & kFdRead) ? e.readArmed : (e.mask & kFdClose) != 0;
            // A socket with free buffer space is writable nearly all the time, so watching it
            // unarmed would wake the loop for nothing.
            write = e.writeArmed && (e.mask & kFdWrite);
        }
    }
    if (!read && !write) {
        m_loop.UnwatchFd(e.fd);
        return;
    }
    // The callback captures the handle and not the entry, so a call after Close fails the lookup
    // instead of using a dangling reference.
    m_loop.WatchFd(e.fd, read, write,
                   [this, socket](bool readable, bool writable) { OnReady(socket, readable, writable); });
}

void CBsdStreamSocket::Report(SocketHandle socket, int event, int error) {
    Entry* e = Find(socket);
    if (!e || !(e->mask & event) || !e->onEvent) return;
    EventFn fn = e->onEvent;  // the handler may close the socket
    fn(socket, event, error);
}

void CBsdStreamSocket::OnReady(SocketHandle socket, bool readable, bool writable) {
    Entry* e = Find(socket);
    if (!e) return;
    if (e->connecting) {
        int err = 0;
        socklen_t len = sizeof err;
        // Reading SO_ERROR also clears it, so the outcome has to be kept here.
        if (::getsockopt(e->fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
        e->connecting = false;
        if (err == ECONNRESET) {
            // Only an established connection is reset: it connected, and the peer has since
            // reset it, perhaps after sending data that is still to be read.
            e->lateReset = kWsaConnReset;
            err = 0;
        }
        if (err == 0) {
            e->connected = true;
            e->writeArmed = true;  // Winsock reports writable right after the connect
        } else {
            e->ended = true;  // a failed connect reports no close
        }
        // Flags and watch are settled before the report, because the handler may send, receive or
        // close from inside it and e may be gone afterwards.
        UpdateWatch(socket, *e);
        Report(socket, kFdConnect, WsaError(err));
        return;
    }
    if (writable && e->writeArmed && (e->mask & kFdWrite)) {
        // Disarmed before the report: a Send in the handler that fills the buffer arms it again,
        // and clearing it afterwards would lose that next write event.
        e->writeArmed = false;
        UpdateWatch(socket, *e);
        Report(socket, kFdWrite, 0);
        e = Find(socket);
        if (!e) return;
    }
    if (!readable || e->ended) return;

    int pending = 0;
    if (::ioctl(e->fd, FIONREAD, &pending) < 0) pending = 0;
    char probe;
    // With bytes pending no probe is needed. Otherwise a one-byte peek, which consumes nothing,
    // tells an ended stream (0) from an error or a false alarm.
    const ssize_t n = pending > 0 ? 1 : ::recv(e->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        if ((e->mask & kFdRead) && e->readArmed) {
            // No further read event comes until Receive arms it again, however much data arrives
            // meanwhile.
            e->readArmed = false;
            UpdateWatch(socket, *e);
            Report(socket, kFdRead, 0);
        }
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // Nothing left to read: the peer ended the stream (0) or reset it (the error).
    const int error = n == 0 ? e->lateReset : WsaError(errno);
    // After an orderly end error is 0, so broken stays clear and Receive goes on returning 0.
    // Setting ended stops the watch, which keeps the close from being reported twice.
    e->broken = error;
    e->ended = true;
    UpdateWatch(socket, *e);
    Report(socket, kFdClose, error);
}

}  // namespace zq
