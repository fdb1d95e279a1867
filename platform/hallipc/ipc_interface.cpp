#include "platform/hallipc/ipc_interface.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/package.h"
#include "platform/hallipc/hall_socket.h"

namespace zq {

namespace {
constexpr int kListenBacklog = 4;
// Frames wait here, beyond the socket's own buffer, for a hall that is slow to read; past it they are dropped.
constexpr size_t kSendQueueBytes = 256 * 1024;
constexpr int kLockAttempts = 8;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

// Everything of an open channel: the lock, the listening socket, the hall's socket and the thread that reads
// them. The reader thread alone accepts, reads, closes the hall's socket and calls the handler; SendData and the
// reader share the hall's socket and the send queue under m_sendMutex. SendData never waits: what the socket
// cannot take now is queued and written by the reader thread when the hall reads again.
class CIPCInterface::CReader {
public:
    CReader(CIPCHandler* handler, uint32_t maxFrame) : m_handler(handler), m_buffer(maxFrame) {}
    ~CReader() {
        if (m_thread.joinable()) {
            m_stopping.store(true);
            Wake();
            m_thread.join();
        }
        Flush();  // what the socket takes now still reaches the hall after we close
        CloseFd(m_hallFd);
        CloseFd(m_listenFd);
        CloseFd(m_wakeFd);
        if (!m_socketPath.empty()) ::unlink(m_socketPath.c_str());
        if (m_lockFd >= 0) {
            // Removed while still held: a client that opened the old file finds it gone and takes a fresh one.
            ::unlink(m_lockPath.c_str());
            CloseFd(m_lockFd);
        }
    }

    bool Open(const std::string& socketPath, std::string& error) {
        sockaddr_un address{};
        if (!hallipc::FillAddress(socketPath, address)) {
            error = "socket path too long: " + socketPath;
            return false;
        }
        if (!TakeLock(socketPath + ".lock", error)) return false;
        if (!Listen(socketPath, address, error)) return false;
        m_socketPath = socketPath;
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0) {
            error = "eventfd: " + hallipc::ErrnoText(errno);
            return false;
        }
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    bool Send(const uint8_t* data, size_t length) {
        if (length > m_buffer.size()) return false;
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_hallFd < 0) return false;
        if (m_queue.empty()) {
            switch (hallipc::TrySendFrame(m_hallFd, data, length)) {
                case hallipc::SendResult::kSent: return true;
                case hallipc::SendResult::kFailed: return false;  // the reader sees the end of the link
                case hallipc::SendResult::kFull: break;
            }
        }
        if (m_queuedBytes + length > kSendQueueBytes) {
            ++m_dropped;
            if (m_droppedInRun++ == 0)
                std::fprintf(stderr, "zq hall link: the hall is not reading; frames to it are dropped\n");
            return false;
        }
        m_queue.emplace_back(data, data + length);
        m_queuedBytes += length;
        if (m_queue.size() == 1) Wake();  // the reader now waits for room as well
        return true;
    }

    size_t Dropped() const {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        return m_dropped;
    }

private:
    // The lock marks a live channel. A lock file replaced between open and flock (its holder removed it on the
    // way out) is taken again.
    bool TakeLock(const std::string& lockPath, std::string& error) {
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                error = "cannot open " + lockPath + ": " + hallipc::ErrnoText(errno);
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int e = errno;
                ::close(fd);
                error = e == EWOULDBLOCK ? "another client holds the channel (" + lockPath + " is locked)"
                                         : "cannot lock " + lockPath + ": " + hallipc::ErrnoText(e);
                return false;
            }
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                m_lockFd = fd;
                m_lockPath = lockPath;
                return true;
            }
            ::close(fd);
        }
        error = "cannot lock " + lockPath + ": it keeps being replaced";
        return false;
    }

    bool Listen(const std::string& path, const sockaddr_un& address, std::string& error) {
        m_listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_listenFd < 0) {
            error = "socket: " + hallipc::ErrnoText(errno);
            return false;
        }
        const auto* sa = reinterpret_cast<const sockaddr*>(&address);
        if (::bind(m_listenFd, sa, sizeof address) != 0) {
            if (errno != EADDRINUSE || !RemoveStale(path, error)) {
                if (error.empty()) error = "cannot bind " + path + ": " + hallipc::ErrnoText(errno);
                return false;
            }
            if (::bind(m_listenFd, sa, sizeof address) != 0) {
                error = "cannot bind " + path + ": " + hallipc::ErrnoText(errno);
                return false;
            }
        }
        ::chmod(path.c_str(), 0600);
        if (::listen(m_listenFd, kListenBacklog) != 0) {
            error = "listen on " + path + ": " + hallipc::ErrnoText(errno);
            ::unlink(path.c_str());
            return false;
        }
        return true;
    }

    // The path is taken. With the lock held no client of this library listens there; a socket nobody answers is
    // stale and goes, anything else (a listener that answers, a file that is no socket) stays and fails the open.
    bool RemoveStale(const std::string& path, std::string& error) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return true;  // gone meanwhile: bind again
            error = path + ": " + hallipc::ErrnoText(errno);
            return false;
        }
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return false;
        }
        sockaddr_un address{};
        hallipc::FillAddress(path, address);
        const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0) {
            error = "socket: " + hallipc::ErrnoText(errno);
            return false;
        }
        const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int e = rc == 0 ? 0 : errno;
        ::close(probe);
        if (e == ECONNREFUSED || e == ENOENT) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                error = "cannot remove the stale socket " + path + ": " + hallipc::ErrnoText(errno);
                return false;
            }
            return true;
        }
        error = e == 0 || e == EAGAIN ? "another program listens on " + path
                                      : "cannot probe " + path + ": " + hallipc::ErrnoText(e);
        return false;
    }

    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    }

    void Run() {
        for (;;) {
            short hallEvents = POLLIN;
            {
                std::lock_guard<std::mutex> lock(m_sendMutex);
                if (!m_queue.empty()) hallEvents |= POLLOUT;
            }
            pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_hallFd, hallEvents, 0}};
            const nfds_t count = m_hallFd >= 0 ? 3 : 2;
            if (::poll(fds, count, -1) < 0) {
                if (errno == EINTR) continue;
                return;  // nothing sensible is left to wait on
            }
            if (fds[0].revents) {
                uint64_t wakes = 0;
                [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &wakes, sizeof wakes);
                if (m_stopping.load()) return;
            }
            if (count == 3 && (fds[2].revents & POLLOUT)) Flush();
            // The hall's end first: a hall that left and one that arrives in the same round are taken in order.
            if (count == 3 && (fds[2].revents & ~POLLOUT)) ReadHall();
            if (fds[1].revents & POLLIN) Accept();
        }
    }

    // Writes queued frames while the socket takes them.
    void Flush() {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        while (!m_queue.empty() && m_hallFd >= 0) {
            const std::vector<uint8_t>& frame = m_queue.front();
            const hallipc::SendResult result = hallipc::TrySendFrame(m_hallFd, frame.data(), frame.size());
            if (result == hallipc::SendResult::kFull) return;
            // A broken link ends on the read side; the frame goes, so that the queue cannot stall.
            if (result == hallipc::SendResult::kFailed) ++m_dropped;
            m_queuedBytes -= frame.size();
            m_queue.pop_front();
        }
        if (!m_queue.empty()) return;
        if (m_droppedInRun > 0)
            std::fprintf(stderr, "zq hall link: the hall reads again; %zu frames to it were dropped\n", m_droppedInRun);
        m_droppedInRun = 0;
    }

    void ReadHall() {
        size_t length = 0;
        switch (hallipc::ReadFrame(m_hallFd, m_buffer.data(), m_buffer.size(), length)) {
            case hallipc::ReadResult::kFrame:
                m_handler->OnData(m_buffer.data(), length);
                break;
            case hallipc::ReadResult::kClosed:
                CloseHall();
                m_handler->OnClose();
                break;
            case hallipc::ReadResult::kDropped:
            case hallipc::ReadResult::kNothing:
                break;
        }
    }

    void CloseHall() {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        CloseFd(m_hallFd);
        m_queue.clear();  // meant for the hall that left
        m_queuedBytes = 0;
        m_droppedInRun = 0;
    }

    // A hall of another uid, and any hall while one is connected, is accepted and closed at once.
    void Accept() {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        uid_t uid = 0;
        if (m_hallFd >= 0 || !hallipc::PeerUid(fd, uid) || uid != ::geteuid()) {
            ::close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_sendMutex);
            m_hallFd = fd;
        }
        m_handler->OnOpen();
    }

    CIPCHandler* m_handler;
    std::vector<uint8_t> m_buffer;  // one frame of at most maxFrame bytes; the reader thread's own
    mutable std::mutex m_sendMutex;  // m_hallFd changes, sends and the queue
    std::deque<std::vector<uint8_t>> m_queue;  // frames the socket could not take yet, oldest first
    size_t m_queuedBytes = 0;
    size_t m_dropped = 0;       // frames refused because the queue was full, in all
    size_t m_droppedInRun = 0;  // ... since the queue last ran empty (one warning per run)
    std::atomic<bool> m_stopping{false};
    int m_hallFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_lockFd = -1;
    std::string m_lockPath;
    std::string m_socketPath;  // set once bound: removed at the end
    std::thread m_thread;
};

CIPCInterface::CIPCInterface() = default;
CIPCInterface::~CIPCInterface() = default;

CIPCInterface* CIPCInterface::CreateInstance() { return new CIPCInterface(); }

void CIPCInterface::Release() { delete this; }

bool CIPCInterface::Fail(std::string error) {
    m_lastError = std::move(error);
    std::fprintf(stderr, "zq hall link: %s\n", m_lastError.c_str());
    return false;
}

bool CIPCInterface::OpenChannel(CIPCHandler* handler, int /*reserved*/, const std::string& name, uint32_t maxFrame) {
    if (m_reader) return Fail("the channel is open already");
    if (!handler) return Fail("no handler");
    if (maxFrame < kFrameHeaderSize) return Fail("a frame limit below the frame header");
    const std::string path = hallipc::SocketPath(name);
    if (path.empty()) return Fail("bad channel name \"" + name + "\"");
    std::string error;
    if (!hallipc::PrepareRuntimeDir(hallipc::RuntimeDir(), error)) return Fail(error);
    auto reader = std::make_unique<CReader>(handler, maxFrame);
    if (!reader->Open(path, error)) return Fail(error);
    m_reader = std::move(reader);
    m_socketPath = path;
    m_lastError.clear();
    return true;
}

bool CIPCInterface::SendData(const uint8_t* data, size_t length) {
    return m_reader && data && m_reader->Send(data, length);
}

size_t CIPCInterface::DroppedFrames() const { return m_reader ? m_reader->Dropped() : 0; }

void CIPCInterface::Unused() {}

}  // namespace zq
