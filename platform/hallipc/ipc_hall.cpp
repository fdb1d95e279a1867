/*
 * Connects the hall to a client's channel and exchanges whole frames with it. Connect stores the
 * descriptor in m_fd only after its checks have passed, and the other methods take m_fd as the
 * sign of a live link. Receive alternates between WaitReadable and hallipc::ReadFrame, and closes
 * the link itself once the client is gone, after which Connect may be called again.
 */
#include "platform/hallipc/ipc_hall.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zq {

bool CIPCHall::Fail(std::string error) {
    m_lastError = std::move(error);
    return false;
}

bool CIPCHall::Connect(const std::string& name) {
    if (m_fd >= 0) return Fail("connected already");
    const std::string path = hallipc::SocketPath(name);
    if (path.empty()) return Fail("bad channel name \"" + name + "\"");
    sockaddr_un address{};
    if (!hallipc::FillAddress(path, address)) return Fail("socket path too long: " + path);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Fail("socket: " + hallipc::ErrnoText(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // EAGAIN: the listener's queue is full; like nobody answering, the caller may try again.
        const int e = errno;
        ::close(fd);
        return Fail("cannot connect to " + path + ": " + hallipc::ErrnoText(e));
    }
    uid_t uid = 0;
    if (!hallipc::PeerUid(fd, uid)) {
        // Saved first, because close may overwrite errno before the text is built.
        const int e = errno;
        ::close(fd);
        return Fail("cannot tell who listens on " + path + ": " + hallipc::ErrnoText(e));
    }
    if (uid != ::geteuid()) {
        ::close(fd);
        return Fail("refusing " + path + ": the listener runs as uid " + std::to_string(uid) + ", not as uid " +
                    std::to_string(::geteuid()));
    }
    m_fd = fd;
    m_lastError.clear();
    return true;
}

bool CIPCHall::Send(const uint8_t* data, size_t length, int timeoutMs) {
    // The size of m_buffer, set by the constructor, is the frame limit for sending as well as for
    // receiving.
    if (m_fd < 0 || !data || length > m_buffer.size()) return false;
    return hallipc::SendFrame(m_fd, data, length, timeoutMs);
}

CIPCHall::ReceiveResult CIPCHall::Receive(std::vector<uint8_t>& frame, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (m_fd < 0) return ReceiveResult::kClosed;
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Kept from going negative, which poll would take as a wait without end. At 0 it still
            // picks up what has already arrived.
            wait = left > 0 ? int(left) : 0;
        }
        if (!WaitReadable(wait)) return ReceiveResult::kTimeout;
        size_t length = 0;
        switch (hallipc::ReadFrame(m_fd, m_buffer.data(), m_buffer.size(), length)) {
            case hallipc::ReadResult::kFrame:
                // Copied out, because the next Receive overwrites m_buffer.
                frame.assign(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(length));
                return ReceiveResult::kFrame;
            case hallipc::ReadResult::kClosed:
                Close();
                return ReceiveResult::kClosed;
            case hallipc::ReadResult::kDropped:
                // This break leaves only the switch: the loop waits again for what is left of the
                // same deadline, so bad datagrams do not lengthen the wait.
                ++m_dropped;
                break;
            case hallipc::ReadResult::kNothing:
                break;
        }
    }
}

bool CIPCHall::WaitReadable(int timeoutMs) const {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);  // a signal restarts the full wait: callers bound it themselves
    // poll also counts errors and hang-ups, so the end of the link shows as readable and ReadFrame
    // gets to report it.
    return rc > 0;
}

// Resetting m_fd makes a second call harmless, such as the destructor's after Receive has closed
// the link.
void CIPCHall::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace zq
