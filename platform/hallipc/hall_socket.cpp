#include "platform/hallipc/hall_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/package.h"

namespace zq::hallipc {

namespace {
std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Little-endian whatever the host's byte order: the bytes 09 00 00 00 give 9.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

std::string ErrnoText(int error) { return std::strerror(error); }

std::string RuntimeDir() {
    std::string dir = EnvOrEmpty("ZQ_RUNTIME_DIR");
    if (dir.empty()) dir = EnvOrEmpty("XDG_RUNTIME_DIR");
    if (dir.empty()) dir = "/tmp/zq-" + std::to_string(::geteuid());
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string SocketPath(const std::string& name) {
    // A '/' would lead out of the runtime folder, and a NUL would end the path early wherever it
    // is used as a C string.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return {};
    return RuntimeDir() + "/zq-hall-" + name + ".sock";
}

bool PrepareRuntimeDir(const std::string& dir, std::string& error) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = "runtime folder " + dir + ": " + ErrnoText(errno);
            return false;
        }
        // EEXIST is no failure: another process may have made the folder since the first lstat.
        // The second lstat fills st for the checks below, whoever created it.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create runtime folder " + dir + ": " + ErrnoText(errno);
            return false;
        }
        if (::lstat(dir.c_str(), &st) != 0) {
            error = "runtime folder " + dir + ": " + ErrnoText(errno);
            return false;
        }
    }
    // A folder named by a variable may be a link to the real one; judge what it leads to.
    if (S_ISLNK(st.st_mode) && ::stat(dir.c_str(), &st) != 0) {
        error = "runtime folder " + dir + ": " + ErrnoText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "runtime folder " + dir + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = "refusing runtime folder " + dir + ": owned by uid " + std::to_string(st.st_uid) + ", not by uid " +
                std::to_string(::geteuid());
        return false;
    }
    // Write permission on the folder would let others remove or replace the socket file. Reading
    // is tolerated: mode 0755 passes, 0775 does not.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        error = "refusing runtime folder " + dir + ": others may write to it";
        return false;
    }
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The size must stay below that of sun_path, so that at least one zero byte from the memset
    // remains as the terminator.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool PeerUid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
    uid = cred.uid;
    return true;
}

ReadResult ReadFrame(int fd, uint8_t* buffer, size_t capacity, size_t& length) {
    ssize_t n;
    do {
        // MSG_TRUNC: the result is the datagram's real size even when it did not fit.
        n = ::recv(fd, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReadResult::kNothing : ReadResult::kClosed;
    if (n == 0) return ReadResult::kClosed;  // end of stream (an empty datagram is no frame either)
    const size_t size = size_t(n);
    // Order matters: size may exceed capacity because of MSG_TRUNC, and LoadU32 may only look at
    // bytes that really arrived. A datagram of 12 bytes passes only if its first four bytes say
    // 12.
    if (size > capacity || size < kFrameHeaderSize || LoadU32(buffer) != size) return ReadResult::kDropped;
    length = size;
    return ReadResult::kFrame;
}

bool SendFrame(int fd, const uint8_t* data, size_t length, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return size_t(sent) == length;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // Computed anew each round, so signals and early wakeups use up timeoutMs instead of
        // restarting it. With a timeout of 0 a full socket fails after the first try.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        // An error or hang-up on the socket ends this wait too; the next send then reports it.
        if (::poll(&p, 1, int(left)) < 0 && errno != EINTR) return false;
    }
}

SendResult TrySendFrame(int fd, const uint8_t* data, size_t length) {
    for (;;) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return size_t(sent) == length ? SendResult::kSent : SendResult::kFailed;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? SendResult::kFull : SendResult::kFailed;
    }
}

}  // namespace zq::hallipc
